#include "Xvfb.h"

#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <unistd.h>

XvfbDisplay::XvfbDisplay(int width, int height) {
    // A display number no one holds: its lock file is the X server's own claim.
    for (int n = 90 + int(getpid() % 97); n < 400; ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
        m_name = QStringLiteral(":%1").arg(n);
        m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -noreset: an X server resets when its last client leaves, and refuses the
        // next one meanwhile; between two programs of a test nobody may be connected.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-fbdir"),
                      m_frameBuffer.path()});
        if (!m_xvfb.waitForStarted(5000)) return;
        // Two tests may start a server on one free number at once, and a loaded machine
        // may take seconds to tell the loser: the number is ours when its lock file
        // names our server. Then it is up when a client gets through (a socket left
        // behind by a server that was killed would be there before this one listens).
        const QByteArray ourPid = QByteArray::number(m_xvfb.processId());
        const auto lockHolder = [n] {
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
            return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed() : QByteArray();
        };
        m_ok = WaitFor(
                   [&] {
                       if (m_xvfb.state() != QProcess::Running) return true;
                       const QByteArray holder = lockHolder();
                       if (!holder.isEmpty() && holder != ourPid) return true; // another's
                       if (holder != ourPid) return false;
                       QProcess probe;
                       probe.setProcessEnvironment(Environment());
                       probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
                       return probe.waitForFinished(3000) && probe.exitCode() == 0;
                   },
                   std::chrono::seconds(30)) &&
               m_xvfb.state() == QProcess::Running && lockHolder() == ourPid;
        if (m_ok) return;
        m_xvfb.kill();
        m_xvfb.waitForFinished(3000);
    }
}

XvfbDisplay::~XvfbDisplay() {
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(3000)) m_xvfb.kill();
    m_xvfb.waitForFinished(3000);
}

QProcessEnvironment XvfbDisplay::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool XvfbDisplay::Key(const QString& keys) const {
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment());
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

bool XvfbDisplay::Type(const QString& text) const {
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment());
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

QString XvfbDisplay::WaitFocused(const QString& title, int seconds, const QString& notWindow) const {
    QString found;
    const auto run = [&](const QStringList& args) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(Environment());
        xdotool.start(QStringLiteral("xdotool"), args);
        if (!xdotool.waitForFinished(5000) || xdotool.exitCode() != 0) return QString();
        return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    };
    const auto focused = [&] {
        const QString id = run({QStringLiteral("getwindowfocus")});
        if (id.isEmpty() || id == notWindow) return false;
        // Qt names a window by its title and, after a dash, the program's display name.
        const QString name = run({QStringLiteral("getwindowname"), id});
        if (name != title && !name.startsWith(title + QStringLiteral(" \u2014 "))) return false;
        found = id;
        return true;
    };
    QDeadlineTimer deadline(std::chrono::seconds{seconds});
    // A look every tenth of a second: each costs two short programs.
    while (!focused() && !deadline.hasExpired())
        WaitFor([] { return false; }, std::chrono::milliseconds(100));
    return found;
}

QImage XvfbDisplay::Picture() const {
    QFile dump(m_frameBuffer.filePath(QStringLiteral("Xvfb_screen0")));
    if (!dump.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = dump.readAll();
    // The header: 25 numbers, most significant byte first whatever the machine.
    if (data.size() < 100) return {};
    const auto field = [&](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), bitsPerPixel = field(11),
                  bytesPerLine = field(12), redMask = field(14), greenMask = field(15), blueMask = field(16),
                  colours = field(19);
    // The pixels are in the server's own byte order.
    const bool lsbFirst = field(7) == 0;
    const qint64 pixels = qint64(headerSize) + qint64(colours) * 12; // each colour map entry: 12 bytes
    if (bitsPerPixel != 32 || width == 0 || height == 0 ||
        pixels + qint64(bytesPerLine) * height > data.size())
        return {};
    // A mask's value scaled to 0..255.
    const auto channel = [](quint32 pixel, quint32 mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        return int(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    QImage img(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const char* row = data.constData() + pixels + qint64(bytesPerLine) * y;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const quint32 p =
                lsbFirst ? qFromLittleEndian<quint32>(row + 4 * x) : qFromBigEndian<quint32>(row + 4 * x);
            out[x] = qRgb(channel(p, redMask), channel(p, greenMask), channel(p, blueMask));
        }
    }
    return img;
}
