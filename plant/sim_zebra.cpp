// vorn-sim zebra: the Zebra GL bag printer, reading ZPL, with XON/XOFF flow control.
#include "sim_common.h"
#include "zplprinter.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace sim {

namespace {
const QString kUsage = QStringLiteral("vorn-sim zebra --port DEVICE [options]");

// The --help text; it also lists the log kinds, the control commands and the counts line that the
// code below produces.
const char* const kDescription = R"(The Zebra GL bag printer: reads ZPL, logs each label format, and refuses
what it cannot read.

ZPL read (line ends are ignored; names in either case):
  ~JA            cancel
  ^XA ... ^XZ    one label format, of:
  ^PRp[,s,b]     speed (A to E or 1 to 14)
  ^FWo[,j]       default orientation (N, R, I, B)
  ^FOx,y[,z]     field origin (0 to 32000)
  ^Afo,h,w       font (A-Z, 0-9), orientation (optional), height, width
  ^FDtext^FS     a field; the text is bytes (code page 850 accents too) up to
                 the next ^ or ~, which must be ^FS
  ^PQq,p,r,o     quantity, pause, replicates, override (Y or N)
Refused, with an error line: an unknown command, a command outside a format, a
bad parameter, a field without ^FS, ^FS without ^FD, a format without ^XZ (found
at the next ^XA or ~JA, or at the end), ^XZ without ^XA, bytes outside a command.
A format with a mistake is refused whole.

Flow control: the printer reads what comes into a buffer and prints from it at
--slow bytes a second (0: at once). It sends XOFF (13) when --xoff-at bytes wait,
and XON (11) when no more than --xon-at wait.

Control commands (--control, one a line, e.g. echo report > FIFO):
  slow N     bytes a second from now on (0: at once)
  report     prints the counts
  quit       stops, as SIGINT, SIGTERM and SIGHUP do
The counts are one line on standard output (and a "counts" line in the log), at
each report and at the end:
  NAME: formats=N fields=N cancels=N errors=N xoffs=N waiting=N

Log (--log): one JSON object a line, written as it happens. Each line has seq,
time, device (--name) and kind, then by kind:
  start    port, slow, xoff_at, xon_at
  format   format (its number), speed, orientation, fields (a list of x, y,
           font, orientation, h, w, text, hex), quantity, pause, replicates,
           override, bytes (the format as read, line ends left out)
  cancel
  error    what, bytes; for a refused format also errors (a list)
  flow     sent (XOFF or XON), waiting (bytes in the buffer)
  control  command        counts   as above        end   why
Texts hold the bytes received, one character per byte: 0x82 is "\u0082".)";

// Each is written to the device as a single byte by send(); only XOFF adds to xoffs.
constexpr char XON = 0x11, XOFF = 0x13;

// Steady clock: pacing needs only differences, and a change of the wall clock cannot stretch or
// shrink them.
qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Returns 1 when the log, the control channel or the device cannot be opened, and 0 once the loop
// ends by quit, a signal or the device closing; option errors return before anything is opened.
int RunZebra(const QStringList& args) {
    const QString who = QStringLiteral("vorn-sim zebra");
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device to read from."),
                                  QStringLiteral("device"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Line speed (9600)."),
                                  QStringLiteral("n"), QStringLiteral("9600"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append what the printer receives to this file (-: stdout)."),
                                 QStringLiteral("file"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Read control commands from this FIFO, made when missing "
                                                    "and removed at the end (-: stdin)."),
                                     QStringLiteral("path"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The device's name in the log and the counts."),
                                  QStringLiteral("name"), QStringLiteral("zebra"));
    const QCommandLineOption slow(
        QStringLiteral("slow"),
        QStringLiteral("Bytes a second the printer reads from its buffer (0, at once)."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption xoffAt(
        QStringLiteral("xoff-at"),
        QStringLiteral("Bytes waiting in the buffer that make it send XOFF (1024)."), QStringLiteral("n"),
        QStringLiteral("1024"));
    const QCommandLineOption xonAt(
        QStringLiteral("xon-at"),
        QStringLiteral("Bytes waiting, at most, that make it send XON again (256)."), QStringLiteral("n"),
        QStringLiteral("256"));
    p.addOptions({port, baud, log, control, name, slow, xoffAt, xonAt});
    if (!p.parse(args)) return UsageError(who, p.errorText());
    if (AnswerHelpOrVersion(p, help, version, kUsage)) return 0;
    if (!p.positionalArguments().isEmpty())
        return UsageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    if (!p.isSet(port)) return UsageError(who, QStringLiteral("--port is required"));
    // Lower bounds: --baud and --xoff-at at least 1, --slow and --xon-at at least 0.
    long long baudRate = 0, bytesPerSecond = 0, high = 0, low = 0;
    if (!NumberOption(p, baud, 1LL, baudRate, who) || !NumberOption(p, slow, 0LL, bytesPerSecond, who) ||
        !NumberOption(p, xoffAt, 1LL, high, who) || !NumberOption(p, xonAt, 0LL, low, who))
        return 2;
    speed_t speed;
    if (!BaudSpeed(baudRate, speed))
        return UsageError(who, QStringLiteral("--baud %1 is not a line speed").arg(baudRate));
    // Equal levels would make one buffer size both stop and restart the flow. With low below high
    // there is a gap between them: XOFF when 1024 bytes wait, XON once the buffer drains to 256.
    if (low >= high) return UsageError(who, QStringLiteral("--xon-at must be below --xoff-at"));

    plant::TSimLog logFile;
    TControlChannel channel;
    if (!OpenLogAndControl(p, log, name, control, who, logFile, channel)) return 1;
    HoldStopSignals();
    const int fd = OpenDevice(p.value(port), speed);
    if (fd < 0) {
        Err() << who << ": cannot open " << p.value(port) << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    // Lines the printer reports go through the same log, so their seq numbers mix with the flow
    // and control lines.
    plant::TZplPrinter printer([&](const plant::TLogLine& l) { logFile.Write(l); });
    logFile.Write(plant::TLogLine("start")
                      .Add("port", p.value(port).toLocal8Bit())
                      .Add("slow", qint64(bytesPerSecond))
                      .Add("xoff_at", qint64(high))
                      .Add("xon_at", qint64(low)));
    QByteArray waiting; // received, not yet read by the printer
    bool stopped = false;
    qint64 xoffs = 0;
    // Bytes the printer may still take, kept fractional so that slow rates build up over short
    // passes.
    double credit = 0;
    qint64 lastTick = nowMs();
    const QString device = p.value(name);
    // Logs a counts line (the printer's counts plus xoffs and waiting) and prints the same counts
    // on standard output. The report command calls it, and so does the end of the run.
    auto report = [&] {
        plant::TLogLine counts = printer.CountsLine();
        counts.Add("xoffs", xoffs).Add("waiting", qint64(waiting.size()));
        logFile.Write(counts);
        const plant::TZebraCounts c = printer.Counts();
        Say(QStringLiteral("%1: formats=%2 fields=%3 cancels=%4 errors=%5 xoffs=%6 waiting=%7")
                .arg(device)
                .arg(c.Formats)
                .arg(c.Fields)
                .arg(c.Cancels)
                .arg(c.Errors)
                .arg(xoffs)
                .arg(waiting.size()));
    };
    // Writes one flow-control byte to the device and logs it with the buffer size at that moment.
    auto send = [&](char byte) {
        WriteAll(fd, QByteArray(1, byte));
        logFile.Write(plant::TLogLine("flow")
                          .Add("sent", byte == XOFF ? "XOFF" : "XON")
                          .Add("waiting", qint64(waiting.size())));
    };

    bool quit = false;
    // Every control line is logged before it is parsed, so an unknown one leaves a trace too. A
    // command needs exactly its listed number of words: "slow -5", "slow x" and "report now" are
    // refused.
    const auto obey = [&](const QString& line) {
        logFile.Write(plant::TLogLine("control").Add("command", line.toLocal8Bit()));
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        if (w.value(0) == QLatin1String("slow") && w.size() == 2) {
            const long long n = w[1].toLongLong(&ok);
            ok = ok && n >= 0;
            if (ok) bytesPerSecond = n;
        } else if (w.value(0) == QLatin1String("report") && w.size() == 1) {
            ok = true;
            report();
        } else if (w.value(0) == QLatin1String("quit") && w.size() == 1) {
            // Quit only sets the flag: the loop finishes this pass and the buffer is drained after
            // it.
            ok = quit = true;
        }
        if (!ok) {
            logFile.Write(plant::TLogLine("error")
                              .Add("what", "unknown control command")
                              .Add("bytes", line.toLocal8Bit()));
            Err() << who << ": unknown control command \"" << line << "\"\n";
            Err().flush();
        }
    };

    // Set only when reading the device ends or fails; empty means the loop ended by quit or a
    // signal.
    QByteArray ended;
    while (!quit && !StopRequested()) {
        // Index 0 is the control channel and index 1 the device; ready[] follows the same order.
        const int fds[2] = {channel.Fd(), fd};
        bool ready[2] = {};
        // The 10 ms timeout is used only while pacing has bytes left to hand over, so the loop
        // wakes to feed them with no new input; otherwise -1 is passed.
        WaitReadable(fds, ready, 2, bytesPerSecond > 0 && !waiting.isEmpty() ? 10 : -1);
        if (ready[0])
            for (const QString& line : channel.ReadLines())
                if (!quit) obey(line);
        // After quit the device is not read, so nothing new enters the buffer before the final
        // drain.
        if (ready[1] && !quit) {
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                waiting.append(buf, n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ended = "device closed";
                break;
            }
        }
        // The printer reads its buffer at its own pace.
        const qint64 now = nowMs();
        // Unpaced (slow 0), the whole buffer is fed at once.
        qsizetype take = waiting.size();
        if (bytesPerSecond > 0) {
            // Credit grows by elapsed time times the rate, capped at one second's worth, so a long
            // idle wait cannot release a burst. At 100 bytes a second, 25 ms add 2.5: the floor
            // takes 2 bytes and 0.5 is kept for the next pass.
            credit = std::min(credit + double(now - lastTick) * double(bytesPerSecond) / 1000.0,
                              double(std::max<long long>(bytesPerSecond, 1)));
            take = std::min(waiting.size(), qsizetype(std::floor(credit)));
            credit -= double(take);
        }
        // Updated on every pass, paced or not, so a rate set later by the slow command counts time
        // from now.
        lastTick = now;
        if (take > 0) {
            printer.Feed(waiting.left(take));
            waiting.remove(0, take);
        }
        // The stopped flag sends each XOFF and XON once per crossing, not on every pass. The check
        // comes after feeding, so a read that jumps well past --xoff-at still sends one XOFF.
        if (!stopped && waiting.size() >= high) {
            stopped = true;
            ++xoffs;
            send(XOFF);
        } else if (stopped && waiting.size() <= low) {
            stopped = false;
            send(XON);
        }
    }
    // What is left is fed at once, whatever the pace. Finish is called before the last report, so
    // the final counts include what the printer finds at the end.
    printer.Feed(waiting);
    waiting.clear();
    printer.Finish();
    report();
    // The reason is the device text when set, else quit or signal.
    logFile.Write(
        plant::TLogLine("end").Add("why", ended.isEmpty() ? QByteArray(quit ? "quit" : "signal") : ended));
    ::close(fd);
    return 0;
}

} // namespace sim
