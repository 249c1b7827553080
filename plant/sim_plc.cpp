// vorn-sim plc: machine 18's controller behind its network interface (MEWTOCOL-COM
// over TCP), with the packing machine's four signals in data register 700.
#include "mewtocol.h"
#include "sim_common.h"
#include "simlog.h"

#include <QHash>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {
// Simulates a controller answering MEWTOCOL-COM on a loopback TCP port, one client at a time.
// RunPlc parses the options, opens the log and the control channel, and only then listens, so the
// "start" line can report the port actually bound. One poll loop then watches three descriptors:
// the control channel, the listening socket while no client is connected, and the client. Each
// CR-terminated request is answered by plant::MewtocolReply over the `registers` hash, then passed
// through misreply for the current mode. The `obey` lambda changes the same locals the loop reads:
// registers, silent, split, closeAtOnce, replyMode and quit.
const QString kUsage = QStringLiteral("vorn-sim plc [--port N] [options]");

// This is the --help description. Keep it in step with replyModeByWords and obey, which parse the
// commands it lists.
const char* const kDescription =
    R"(Machine 18's controller as its network interface answers on TCP (127.0.0.1): one
request a connection, MEWTOCOL-COM. "%01#RDD0070000700**" (CR) reads data register
700, answered "%01$RD" + the word (four hex digits, the low byte first) + the block
check code + CR. A request it does not understand gets an error reply ("%01!" + code
+ check code + CR): 40 check code wrong, 41 malformed, 42 unknown command, 61 bad
register range. Register 700 holds the machine's four signals in bits 0-3 (F, S, C,
N); other registers read 0.

Control commands (--control, one a line, e.g. echo "word 5" > FIFO):
  word N       register 700 := N (decimal, or hexadecimal with 0x)
  silent on    read requests and answer nothing (the interface hangs); off: answer
  split on     send each reply in two pieces, 100 ms apart (split N: the first
               piece N bytes long); off: in one
  close on     close each connection as soon as its request is read; off: answer
  reply MODE   how replies go out (also --reply MODE at the start):
                 good      as the interface makes them (the default)
                 nocheck   "**" in place of the block check code
                 badcheck  a block check code that does not match
                 garbage   line noise ending in CR ("~line noise~")
                 long      one word more than was asked for, with its check code
                 error [N] the error reply N (default 42) to every request
  quit         stops, as SIGINT, SIGTERM and SIGHUP do

Log (--log): one JSON object a line: start (port), request (bytes), reply (bytes),
closed (why), control (command), error.)";

// How the controller's replies go out: a link that trusts any reply is caught by these.
struct TReplyMode {
    // Each kind has its own branch in misreply. Good, and Long on a reply that is not a read,
    // leave the reply unchanged.
    enum class TKind { Good, NoCheck, BadCheck, Garbage, Long, Error };
    TKind Kind = TKind::Good;
    // Only misreply's Error branch reads Code. It stays plant::kMewNotSupported unless an "error
    // N" command sets another value.
    int Code = plant::kMewNotSupported;
};

// Matches the first word against the table. "error" may take one more word: a number from 0 to 99
// written in at most two characters. Every other mode must stand alone. An empty list matches
// nothing and returns false. For example, {"error","7"} gives Code 7, {"error","100"} and
// {"good","x"} fail, and a plain {"error"} resets Code to the default because the mode is built
// fresh.
bool replyModeByWords(const QStringList& w, TReplyMode& out) {
    static const struct {
        const char* Name;
        TReplyMode::TKind Kind;
    } kModes[] = {{"good", TReplyMode::TKind::Good},         {"nocheck", TReplyMode::TKind::NoCheck},
                  {"badcheck", TReplyMode::TKind::BadCheck}, {"garbage", TReplyMode::TKind::Garbage},
                  {"long", TReplyMode::TKind::Long},         {"error", TReplyMode::TKind::Error}};
    for (const auto& m : kModes) {
        if (w.value(0) != QLatin1String(m.Name)) continue;
        TReplyMode mode{m.Kind, plant::kMewNotSupported};
        if (w.size() == 2 && m.Kind == TReplyMode::TKind::Error) {
            bool ok = false;
            mode.Code = w[1].toInt(&ok);
            // The length test rejects "007" even though its value fits.
            if (!ok || mode.Code < 0 || mode.Code > 99 || w[1].size() > 2) return false;
        } else if (w.size() != 1) {
            return false;
        }
        // `out` is written only on success, so a rejected "reply" command leaves the previous mode
        // in force.
        out = mode;
        return true;
    }
    return false;
}

// `reply` (a whole reply, CR last) as the mode has it go out.
QByteArray misreply(const QByteArray& reply, const TReplyMode& mode) {
    // Strips the last three bytes, the two check characters and the CR. A read reply "%01$RD" +
    // "0500" + check + CR becomes the body "%01$RD0500".
    const QByteArray body = reply.left(reply.size() - 3);
    switch (mode.Kind) {
    case TReplyMode::TKind::Good:
        break;
    case TReplyMode::TKind::NoCheck:
        return body + "**\r";
    case TReplyMode::TKind::BadCheck: {
        // Parses the real check code as hex and flips its lowest bit, so the result always
        // differs. Written back as two uppercase digits, 0x1A becomes "1B" and 0x00 becomes "01".
        const int right = plant::MewtocolBcc(body).toInt(nullptr, 16);
        return body + QByteArray::number(right ^ 0x01, 16).toUpper().rightJustified(2, '0') + '\r';
    }
    case TReplyMode::TKind::Garbage:
        return "~line noise~\r";
    case TReplyMode::TKind::Long:
        // Only read replies ("$RD") get the extra word. Any other reply falls through and is sent
        // unchanged.
        if (!body.contains("$RD")) break;
        // Appends a zero word and computes the check code over the lengthened body, so only the
        // length is wrong.
        return body + "0000" + plant::MewtocolBcc(body + "0000") + '\r';
    case TReplyMode::TKind::Error: {
        // Builds a new error reply and discards the original. The code is padded to two digits, so
        // 7 becomes "%01!07".
        const QByteArray error = "%01!" + QByteArray::number(mode.Code).rightJustified(2, '0');
        return error + plant::MewtocolBcc(error) + '\r';
    }
    }
    return reply;
}

int listenOn(int port, int& bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0, only getsockname knows the chosen port.
    bound = ntohs(a.sin_port);
    return fd;
}
} // namespace

// Returns 0 after a quit command or a stop signal, 1 when the log, the control channel or the
// socket cannot be opened, and 2 for a bad --port.
int RunPlc(const QStringList& args) {
    const QString who = QStringLiteral("vorn-sim plc");
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port on 127.0.0.1 (0: any free one)."),
                                  QStringLiteral("n"), QStringLiteral("9094"));
    const QCommandLineOption word(
        QStringLiteral("word"),
        QStringLiteral("Register 700 at the start (decimal, or hexadecimal with 0x)."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append what the controller does to this file (-: stdout)."),
                                 QStringLiteral("file"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Read control commands from this FIFO, made when missing "
                                                    "and removed at the end (-: stdin)."),
                                     QStringLiteral("path"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The device's name in the log."),
                                  QStringLiteral("name"), QStringLiteral("plc"));
    const QCommandLineOption replyOption(QStringLiteral("reply"),
                                         QStringLiteral("How replies go out (see reply MODE): good, nocheck, "
                                                        "badcheck, garbage, long, or \"error N\"."),
                                         QStringLiteral("mode"), QStringLiteral("good"));
    p.addOptions({port, word, log, control, name, replyOption});
    if (!p.parse(args)) return UsageError(who, p.errorText());
    if (AnswerHelpOrVersion(p, help, version, kUsage)) return 0;
    if (!p.positionalArguments().isEmpty())
        return UsageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    long long portNo = 0;
    // NumberOption enforces the lower bound of 0. The upper bound is checked on the next line.
    if (!NumberOption(p, port, 0LL, portNo, who)) return 2;
    if (portNo > 65535) return UsageError(who, QStringLiteral("--port %1 is not a port").arg(portNo));
    bool ok = false;
    QHash<int, int> registers;
    // Base 0 accepts "0x" hexadecimal as well as decimal. Only register 700 is placed in the hash.
    registers[700] = p.value(word).toInt(&ok, 0);
    if (!ok) return UsageError(who, QStringLiteral("--word needs a number, not \"%1\"").arg(p.value(word)));
    TReplyMode replyMode;
    // The option value is split on spaces, so --reply "error 41" works like the control command.
    if (!replyModeByWords(p.value(replyOption).split(QLatin1Char(' '), Qt::SkipEmptyParts), replyMode))
        return UsageError(who, QStringLiteral("unknown reply mode \"%1\"").arg(p.value(replyOption)));

    plant::TSimLog logFile;
    TControlChannel channel;
    if (!OpenLogAndControl(p, log, name, control, who, logFile, channel)) return 1;
    HoldStopSignals();
    // A client gone before its reply is written is that client's affair.
    std::signal(SIGPIPE, SIG_IGN);
    int bound = 0;
    // Listening starts after the log is open, so the start line can carry the bound port.
    const int server = listenOn(int(portNo), bound);
    if (server < 0) {
        Err() << who << ": cannot listen on port " << portNo << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    logFile.Write(plant::TLogLine("start").Add("port", qint64(bound)));

    bool silent = false, closeAtOnce = false, quit = false;
    int split = 0; // bytes of a reply's first piece; -1: half of it; 0: not split
    // Every command is logged before it is parsed, including rejected ones.
    const auto obey = [&](const QString& line) {
        logFile.Write(plant::TLogLine("control").Add("command", line.toLocal8Bit()));
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Holds the on/off test shared by "silent" and "close". The branches for word, split,
        // reply and quit overwrite it with their own verdict.
        bool good = w.size() == 2 && (w[1] == QLatin1String("on") || w[1] == QLatin1String("off"));
        const bool on = w.value(1) == QLatin1String("on");
        if (w.value(0) == QLatin1String("word") && w.size() == 2) {
            // Base 0 again, so "word 0x0F" and "word 15" set the same value.
            const int n = w[1].toInt(&good, 0);
            if (good) registers[700] = n;
        } else if (good && w[0] == QLatin1String("silent")) {
            silent = on;
        } else if (w.value(0) == QLatin1String("split") && w.size() == 2) {
            // A positive count sets the first piece's length. Otherwise only on or off is
            // accepted, so "split 0" and "split -3" are logged as unknown.
            const int n = w[1].toInt(&good);
            if (good && n > 0)
                split = n;
            else if ((good = w[1] == QLatin1String("on") || w[1] == QLatin1String("off")))
                split = on ? -1 : 0;
        } else if (good && w[0] == QLatin1String("close")) {
            closeAtOnce = on;
        } else if (w.value(0) == QLatin1String("reply")) {
            good = replyModeByWords(w.mid(1), replyMode);
        } else {
            good = w.value(0) == QLatin1String("quit") && w.size() == 1;
            // quit is sticky: once set, no later line clears it.
            quit = quit || good;
        }
        // A rejected command changes no state. It only goes to the log and to stderr.
        if (!good) {
            logFile.Write(plant::TLogLine("error")
                              .Add("what", "unknown control command")
                              .Add("bytes", line.toLocal8Bit()));
            Err() << who << ": unknown control command \"" << line << "\"\n";
            Err().flush();
        }
    };

    int client = -1;
    QByteArray request;
    // Does nothing without a client. It drops any partial request so the next connection starts
    // with an empty buffer.
    const auto closeClient = [&](const char* why) {
        if (client < 0) return;
        ::close(client);
        client = -1;
        request.clear();
        logFile.Write(plant::TLogLine("closed").Add("why", why));
    };
    while (!quit && !StopRequested()) {
        // One connection at a time, as the interface serves them; a client that sends
        // nothing whole within 5 s is let go.
        const int fds[3] = {channel.Fd(), client < 0 ? server : -1, client};
        bool ready[3] = {};
        // Waits without a limit while idle, and up to 5 s while a client is connected. The 5 s
        // restarts on every pass, including after a control line.
        WaitReadable(fds, ready, 3, client < 0 ? -1 : 5000);
        if (ready[0])
            for (const QString& line : channel.ReadLines())
                if (!quit) obey(line);
        // A failed accept leaves client at -1, and the next line loops back to the wait.
        if (ready[1]) client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        if (!ready[2]) {
            // A client accepted in this pass was not among the watched descriptors, so ready[2] is
            // false and it must be kept. Only a wait in which nothing became ready closes the
            // client.
            if (!ready[1] && !ready[0]) closeClient("nothing sent in 5 s");
            continue;
        }
        char buf[512];
        const ssize_t n = ::read(client, buf, sizeof buf);
        // 0 means the peer closed the connection, and a negative value means a read error. Both
        // end the connection.
        if (n <= 0) {
            closeClient("closed by the client");
            continue;
        }
        request.append(buf, n);
        // A request ends at CR. Bytes after it stay buffered for a later pass.
        const qsizetype cr = request.indexOf('\r');
        if (cr < 0) {
            // Without a CR, the buffer is capped at just over 2 KiB before the client is dropped.
            if (request.size() > 2048) closeClient("no CR in 2 KiB");
            continue;
        }
        const QByteArray one = request.left(cr + 1);
        logFile.Write(plant::TLogLine("request").Add("bytes", one));
        // The request is logged but no reply is written.
        if (closeAtOnce) {
            closeClient("closed at once (control)");
            continue;
        }
        if (silent) {
            // Consumes the request but keeps the connection open without an answer.
            request.remove(0, cr + 1);
            continue; // the client gives up and closes
        }
        const QByteArray reply = misreply(plant::MewtocolReply(one, registers), replyMode);
        if (split != 0) {
            // -1 sends half, rounded down: a 17-byte reply goes out as 8 bytes, then 9. "split 20"
            // on a 17-byte reply sends all 17 bytes, then nothing.
            const qsizetype first = split < 0 ? reply.size() / 2 : std::min<qsizetype>(split, reply.size());
            WriteAll(client, reply.left(first));
            // This sleep blocks the whole loop, including control input.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            WriteAll(client, reply.mid(first));
        } else {
            WriteAll(client, reply);
        }
        // The log records the bytes as sent, after any misreply change.
        logFile.Write(plant::TLogLine("reply").Add("bytes", reply));
        request.remove(0, cr + 1);
    }
    // Closes a client still connected when the loop ends.
    closeClient("end");
    ::close(server);
    return 0;
}

} // namespace sim
