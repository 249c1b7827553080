#pragma once
// What the device simulators of vorn-sim share: the device's end of a serial line,
// the command line's conventions, and the wait for bytes, commands or a signal.
#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <termios.h>
#include <type_traits>

namespace sim {

// Each device's entry point: args[0] is the program, then the device's own arguments.
int RunScale(const QStringList& args);
int RunLabeller(const QStringList& args);
int RunZebra(const QStringList& args);
int RunPlant(const QStringList& args);
int RunPlc(const QStringList& args);
int RunWeb(const QStringList& args);

// Opens the device's end of a line raw (no echo, no line editing, no flow control of
// its own) at the given speed; -1 with errno set when it does not open.
int OpenDevice(const QString& path, speed_t speed = B9600);
// The termios speed of a baud rate; false when the line has no such speed.
bool BaudSpeed(long long baud, speed_t& out);
bool WriteAll(int fd, const QByteArray& bytes);

QTextStream& Err();
// One line on stdout, flushed at once: a test or a script reads it while we run.
void Say(const QString& line);

// A mistake on the command line: one line on stderr, and the exit code of a usage error.
int UsageError(const QString& who, const QString& text);

// Help and version answer alone, whatever else is on the line; true when one of them
// answered (the device then exits 0).
bool AnswerHelpOrVersion(const QCommandLineParser& p, const QCommandLineOption& help,
                         const QCommandLineOption& version, const QString& usage);

// A number from an option's value: false, with the reason given, when it is not one
// or is below `least`.
template <class T>
bool NumberOption(const QCommandLineParser& p, const QCommandLineOption& o, T least, T& out,
                  const QString& who) {
    bool ok = false;
    const QString v = p.value(o);
    QString wanted;
    if constexpr (std::is_floating_point_v<T>) {
        out = T(v.toDouble(&ok));
        ok = ok && std::isfinite(out) && out >= least;
        wanted = least == std::numeric_limits<T>::lowest()
                     ? QStringLiteral("a number")
                     : QStringLiteral("a number of at least %1").arg(least);
    } else {
        out = T(v.toLongLong(&ok));
        ok = ok && out >= least;
        wanted = QStringLiteral("a whole number of at least %1").arg(least);
    }
    if (ok) return true;
    UsageError(who, QStringLiteral("--%1 needs %2, not \"%3\"").arg(o.names().constFirst(), wanted, v));
    return false;
}

// Lines of commands from a FIFO the device creates (and removes when it made it), or
// from standard input ("-"). The FIFO is held open for writing too, so that it never
// reads an end of file between two writers: `echo quit > FIFO` from any shell works.
class TControlChannel {
public:
    TControlChannel() = default;
    TControlChannel(const TControlChannel&) = delete;
    TControlChannel& operator=(const TControlChannel&) = delete;
    ~TControlChannel();
    // False, with the reason, when the path is taken by something that is not a FIFO.
    bool Open(const QString& path, QString& why);
    // -1 when there is no channel (or standard input has ended).
    int Fd() const { return m_fd; }
    // Reads what is there; the complete lines, without their ends and blanks around.
    QStringList ReadLines();

private:
    int m_fd = -1;
    bool m_ownsFd = false;
    QString m_made;
    QByteArray m_partial;
};

// SIGINT, SIGTERM and SIGHUP end a device's loop cleanly (its counts are reported):
// they are held back except while the device waits, so none is lost between a check
// and the wait.
void HoldStopSignals();
bool StopRequested();

} // namespace sim
namespace plant {
class TSimLog;
}
namespace sim {
// A device's log (--log, named by --name) and control FIFO (--control), opened as its
// command line asks; false after saying why on stderr.
bool OpenLogAndControl(const QCommandLineParser& p, const QCommandLineOption& log,
                       const QCommandLineOption& name, const QCommandLineOption& control, const QString& who,
                       plant::TSimLog& logFile, TControlChannel& channel);
// Waits until one of the descriptors (-1 ones are skipped) can be read, the time is up
// (-1: no limit) or a stop signal came; the readable ones are flagged in `ready`.
void WaitReadable(const int* fds, bool* ready, int count, int timeoutMs);

} // namespace sim
