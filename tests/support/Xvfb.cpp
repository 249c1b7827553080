#include "Xvfb.h"

#include "TestEnv.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

XvfbDisplay::XvfbDisplay(int width, int height) {
    // A display number no one holds: its lock file is the X server's own claim.
    for (int n = 90 + int(getpid() % 97); n < 400; ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
        m_name = QStringLiteral(":%1").arg(n);
        m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_xvfb.start(QStringLiteral("Xvfb"), {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("%1x%2x24").arg(width).arg(height),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(5000)) return;
        // Up when a client gets through: a socket left behind by a server that was
        // killed would be there before this one listens.
        m_ok = WaitFor(
                   [&] {
                       if (m_xvfb.state() != QProcess::Running) return true;
                       QProcess probe;
                       probe.setProcessEnvironment(Environment());
                       probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
                       return probe.waitForFinished(3000) && probe.exitCode() == 0;
                   },
                   std::chrono::seconds(10)) &&
               m_xvfb.state() == QProcess::Running;
        // Two tests may have started a server on one free number at once: the one that
        // lost the claim ends at once, and a client may have reached the other's
        // server meanwhile. Ours must still be there.
        if (m_ok)
            WaitFor([&] { return m_xvfb.state() != QProcess::Running; }, std::chrono::milliseconds(500));
        m_ok = m_ok && m_xvfb.state() == QProcess::Running;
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

bool XvfbDisplay::WaitWindow(const QString& title, int seconds) const {
    return WaitFor(
        [&] {
            QProcess xdotool;
            xdotool.setProcessEnvironment(Environment());
            xdotool.start(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"),
                           QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
            return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
        },
        std::chrono::seconds(seconds));
}
