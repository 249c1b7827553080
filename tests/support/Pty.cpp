/*
 * Runs socat to join two pseudo-terminals whose links sit in a temporary folder, and writes raw
 * bytes to a terminal path. The constructor names both links and starts socat. Stop ends socat and
 * removes the links, and Start brings them back under the same names.
 */
#include "Pty.h"

#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    m_a = QDir(m_dir.path()).filePath(QStringLiteral("station"));
    m_b = QDir(m_dir.path()).filePath(QStringLiteral("device"));
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Start();
}

bool PtyPair::Start() {
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + m_a,
                                            QStringLiteral("pty,raw,echo=0,link=") + m_b});
    // Ok only once socat has started and both links exist, since a test that opened an end before
    // then would find no file.
    m_ok = m_socat.waitForStarted(5000) &&
           WaitFor([&] { return QFileInfo::exists(m_a) && QFileInfo::exists(m_b); });
    return m_ok;
}

void PtyPair::Stop() {
    if (m_socat.state() == QProcess::NotRunning) return;
    m_socat.terminate();
    // Kill if socat has not exited after two seconds.
    if (!m_socat.waitForFinished(2000)) m_socat.kill();
    m_socat.waitForFinished(2000);
    // Links left behind are removed, so the ends are gone until Start makes them again.
    QFile::remove(m_a);
    QFile::remove(m_b);
}

PtyPair::~PtyPair() {
    Stop();
}

bool WriteDevice(const QString& path, const QByteArray& bytes) {
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An error or a zero return ends the loop, and the short count then makes the result
        // false.
        if (n <= 0) break;
        done += n;
    }
    // Waits until the written bytes have been transmitted before the descriptor is closed.
    tcdrain(fd);
    ::close(fd);
    return done == bytes.size();
}
