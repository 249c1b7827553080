/*
 * Runs the simulator as a child process, with a log file and a control FIFO in its own temporary
 * folder, and by default on the device end of a fresh pty pair. It counts as ready once its log
 * holds a "start" line. Lines reads the log as one JSON object per line, and WaitLine polls it.
 * Control writes a command into the FIFO and waits for the simulator to log it back. Quit and
 * Terminate end the process and report its exit code.
 */
#include "DeviceSim.h"

#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

DeviceSim::DeviceSim(const QString& device, const QStringList& args) : m_pty(std::make_unique<PtyPair>()) {
    // Without a pty nothing is started, and Ok stays false.
    if (!m_pty->Ok()) return;
    start(device, QStringList{QStringLiteral("--port"), m_pty->DeviceEnd()} + args);
}

// m_pty stays null here, so StationPath is empty.
DeviceSim::DeviceSim(const QString& device, const QStringList& args, TNoLine) {
    start(device, args);
}

void DeviceSim::start(const QString& device, const QStringList& args) {
    m_log = m_dir.filePath(QStringLiteral("log"));
    m_control = m_dir.filePath(QStringLiteral("control"));
    m_proc.setProcessChannelMode(QProcess::SeparateChannels);
    m_proc.start(SimPath(),
                 QStringList{device, QStringLiteral("--log"), m_log, QStringLiteral("--control"), m_control} +
                     args);
    // The result is ignored: a failed start writes no "start" line, so m_ok ends false when the
    // wait times out.
    m_proc.waitForStarted(5000);
    // The device is open once it has said so.
    m_ok = WaitFor([&] { return !Lines(QStringLiteral("start")).isEmpty(); });
}

DeviceSim::~DeviceSim() {
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000)) m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

QByteArray DeviceSim::RawLog() const {
    QFile f(m_log);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QJsonObject> DeviceSim::Lines(const QString& kind) const {
    QList<QJsonObject> out;
    for (const QByteArray& line : RawLog().split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // Each non-empty line must be a JSON object; a bad line records a failure and is still
        // returned, as an empty object, when `kind` is empty.
        EXPECT_FALSE(o.isEmpty()) << "not a JSON object: " << line.constData();
        if (kind.isEmpty() || o.value(QStringLiteral("kind")).toString() == kind) out << o;
    }
    return out;
}

QJsonObject DeviceSim::WaitLine(const QString& kind, qsizetype count) const {
    QList<QJsonObject> l;
    // On timeout `l` holds the last read, which has fewer than `count` lines, so an empty object
    // is returned.
    WaitFor([&] { return (l = Lines(kind)).size() >= count; });
    return l.size() >= count ? l[count - 1] : QJsonObject();
}

void DeviceSim::Control(const QString& line) {
    // The count before writing picks out this command's echo even when the same command was sent
    // earlier.
    const qsizetype before = Lines(QStringLiteral("control")).size();
    // With O_NONBLOCK, opening a FIFO that nobody reads fails at once instead of blocking.
    const int fd = ::open(m_control.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "no control FIFO";
    const QByteArray text = line.toLocal8Bit() + '\n';
    EXPECT_EQ(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
    EXPECT_EQ(WaitLine(QStringLiteral("control"), before + 1).value(QStringLiteral("command")).toString(),
              line);
}

int DeviceSim::Quit(QByteArray* out) {
    Control(QStringLiteral("quit"));
    // It may have ended while the control line was awaited.
    if (m_proc.state() != QProcess::NotRunning && !m_proc.waitForFinished(5000)) return -1;
    if (out) *out = m_proc.readAllStandardOutput();
    // A crash or a signal gives -1, as does a timeout.
    return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
}

int DeviceSim::Terminate(QByteArray* out) {
    m_proc.terminate();
    if (m_proc.state() != QProcess::NotRunning && !m_proc.waitForFinished(5000)) return -1;
    if (out) *out = m_proc.readAllStandardOutput();
    return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
}
