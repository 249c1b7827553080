/*
 * Gives each device simulator its raw serial line end, complete writes, flushed output and help or
 * version answers, plus a command channel and a wait that wakes on bytes, a command or a stop
 * signal. TControlChannel holds the descriptor and an unfinished line between calls, so a command
 * split across reads still arrives whole. HoldStopSignals should run before the loop: the stop
 * signals then stay blocked everywhere except inside ppoll in WaitReadable, so one that comes
 * after a StopRequested check interrupts the wait that follows it.
 */
#include "sim_common.h"

#include "simlog.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

int OpenDevice(const QString& path, speed_t speed) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    // When tcgetattr fails, for example on a path that is not a terminal, the descriptor is still
    // returned, unconfigured.
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, speed);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

bool BaudSpeed(long long baud, speed_t& out) {
    static const struct {
        long long Baud;
        speed_t Speed;
    } kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    // Only these eight rates match; 300, for example, returns false and leaves `out` untouched.
    for (const auto& s : kSpeeds)
        if (s.Baud == baud) {
            out = s.Speed;
            return true;
        }
    return false;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is retried and a short write goes on from where it stopped: 10
        // bytes with 4 written resume at offset 4 for the other 6.
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

QTextStream& Err() {
    static QTextStream s(stderr);
    return s;
}

void Say(const QString& line) {
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
    std::fflush(stdout);
}

int UsageError(const QString& who, const QString& text) {
    Err() << who << ": " << text << "\n";
    Err().flush();
    return 2;
}

bool AnswerHelpOrVersion(const QCommandLineParser& p, const QCommandLineOption& help,
                         const QCommandLineOption& version, const QString& usage) {
    // Qt adds --help-all beside --help; we have no Qt options worth listing, so both
    // show the same help. Qt's help starts with a usage line for the whole program; a
    // device's help starts with the device's own.
    if (p.isSet(help) || p.isSet(QStringLiteral("help-all"))) {
        const QString text = p.helpText();
        // Qt's help text opens with its own usage line; everything from its first newline on is
        // kept, so the device's usage replaces only that line.
        const qsizetype eol = text.indexOf(QLatin1Char('\n'));
        QTextStream(stdout) << "Usage: " << usage << (eol < 0 ? QStringLiteral("\n") : text.mid(eol));
        return true;
    }
    if (p.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return true;
    }
    return false;
}

TControlChannel::~TControlChannel() {
    if (m_ownsFd && m_fd >= 0) ::close(m_fd);
    if (!m_made.isEmpty()) QFile::remove(m_made);
}

bool TControlChannel::Open(const QString& path, QString& why) {
    // Standard input is never marked as owned, so neither ReadLines nor the destructor closes it.
    if (path == QLatin1String("-")) {
        m_fd = STDIN_FILENO;
        return true;
    }
    const QByteArray native = path.toLocal8Bit();
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            why = QStringLiteral("%1 is there and is not a FIFO").arg(path);
            return false;
        }
    } else if (::mkfifo(native.constData(), 0600) == 0) {
        // Only a FIFO this call created is recorded, so the destructor removes that one and leaves
        // an existing FIFO in place.
        m_made = path;
    } else {
        why = QStringLiteral("cannot make the FIFO %1: %2")
                  .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // O_NONBLOCK makes ReadLines return at once with EAGAIN when nothing is waiting.
    m_fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        why = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_ownsFd = true;
    return true;
}

QStringList TControlChannel::ReadLines() {
    QStringList lines;
    if (m_fd < 0) return lines;
    char buf[512];
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    // End of file or a real error ends the channel; EAGAIN and EINTR only mean nothing was read
    // this time.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // Standard input ended: commands stop, the device goes on.
        if (m_ownsFd) ::close(m_fd);
        m_fd = -1;
    }
    if (n > 0) m_partial.append(buf, n);
    qsizetype eol;
    // With "quit\nsta" buffered, "quit" is returned and "sta" waits for the rest of its line.
    while ((eol = m_partial.indexOf('\n')) >= 0) {
        lines << QString::fromLocal8Bit(m_partial.left(eol)).trimmed();
        m_partial.remove(0, eol + 1);
    }
    // Once the channel has ended, an unterminated remainder counts as the last line.
    if (m_fd < 0 && !m_partial.trimmed().isEmpty()) lines << QString::fromLocal8Bit(m_partial).trimmed();
    if (m_fd < 0) m_partial.clear();
    lines.removeAll(QString());
    return lines;
}

namespace {
volatile std::sig_atomic_t g_stop = 0;
sigset_t g_waitMask;

void onStop(int) {
    g_stop = 1;
}
} // namespace

void HoldStopSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&held, s);
        struct sigaction sa {};
        sa.sa_handler = onStop;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }
    // The mask from before the call is saved, then these three are taken out of it, so ppoll waits
    // with them unblocked.
    sigprocmask(SIG_BLOCK, &held, &g_waitMask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigdelset(&g_waitMask, s);
}

bool StopRequested() {
    return g_stop != 0;
}

void WaitReadable(const int* fds, bool* ready, int count, int timeoutMs) {
    pollfd pfds[8];
    int map[8];
    nfds_t n = 0;
    for (int i = 0; i < count && n < 8; ++i) {
        ready[i] = false;
        if (fds[i] < 0) continue;
        pfds[n] = pollfd{fds[i], POLLIN, 0};
        map[n++] = i;
    }
    // A stop that has already come returns without waiting, with nothing flagged.
    if (g_stop) return;
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{timeoutMs / 1000, long(timeoutMs % 1000) * 1'000'000L};
    const int r = ::ppoll(pfds, n, timeoutMs < 0 ? nullptr : &ts, &g_waitMask);
    // A timeout, a poll error or a signal leaves every flag false.
    if (r <= 0) return;
    for (nfds_t k = 0; k < n; ++k)
        if (pfds[k].revents != 0) ready[map[k]] = true;
}

bool OpenLogAndControl(const QCommandLineParser& p, const QCommandLineOption& log,
                       const QCommandLineOption& name, const QCommandLineOption& control, const QString& who,
                       plant::TSimLog& logFile, TControlChannel& channel) {
    QString why;
    if (p.isSet(log) && !logFile.Open(p.value(log), why)) {
        Err() << who << ": " << why << "\n";
        return false;
    }
    // The device name is set even when no --log was given.
    logFile.SetDevice(p.value(name).toLocal8Bit());
    if (p.isSet(control) && !channel.Open(p.value(control), why)) {
        Err() << who << ": " << why << "\n";
        return false;
    }
    return true;
}

} // namespace sim
