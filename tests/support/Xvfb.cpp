#include "Xvfb.h"

#include "TestEnv.h"

#include <QFileInfo>
#include <QRegularExpression>

XvfbDisplay::XvfbDisplay(int width, int height) {
    // The server takes a display number nobody holds and says which once it listens:
    // tests running side by side never share one, and nothing is tried too early.
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb.setReadChannel(QProcess::StandardOutput);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(5000)) return;
    QByteArray said;
    WaitFor(
        [&] {
            said += m_xvfb.readAllStandardOutput();
            return said.contains('\n') || m_xvfb.state() != QProcess::Running;
        },
        std::chrono::seconds(15));
    bool ok = false;
    const int n = said.trimmed().toInt(&ok);
    if (!ok || m_xvfb.state() != QProcess::Running) return;
    m_name = QStringLiteral(":%1").arg(n);
    m_ok = true;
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
