// vorn-sim labeller: a bag labeller (Intermec or SATO) on the device's end of a line.
#include "labellersim.h"
#include "sim_common.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {
// Usage line passed to AnswerHelpOrVersion, so the help output can show it.
const QString kUsage = QStringLiteral("vorn-sim labeller --port DEVICE [options]");

// Set as the application description, so --help prints the protocols, states, control commands and
// log format in full.
const char* const kDescription =
    R"(A bag labeller: answers each ENQ (05) at once with its status, acknowledges
format records, and takes each label command through a label cycle.

Protocols:
  intermec  The status is one byte. Each STX ... ETX format record is acknowledged
            with ACK (06). STX ESC E form CAN, the lot code and each date line
            ending in CR, US quantity ETB ETX is a label command; STX FF ETX a
            form feed; STX SI data ETX a labeller command: these get no reply.
  sato      The status is a frame: STX '0' '0' LETTER nnnnnn ETX (nnnnnn: labels
            taken so far). ESC A ESC 0 lot ... [ESC %1 pull date] ESC Q n ESC Z is
            a label command; any other ESC A ... ESC Z job is a format record.
            Nothing gets a reply but an ENQ.

States (--state, and the control command "state"):    intermec  sato
  ready     ready, holding no label                         17      A
  empty     the same, said with the other byte              18      A
  notempty  ready, still holding a label                     4      A
  out       out of labels                                   25      E
  takeup    take-up full                                    19      T
  buffer    buffer full                                     20      C
  format    format problem                                   7      F
  silent    answers nothing at all, as when off             -       -
A label cycle: busy for the label time (21 / B), then "label taken" (28 / G) on the
next ENQ, once, then the state again. A label that comes during a cycle waits for
it; a cycle stands still while a fault or silence lasts.

Control commands (--control, one a line, e.g. echo "state out" > FIFO):
  state [NAME]   sets the state (no NAME: keeps it), then prints the counts
  label-ms N     the label time, for the label under way too
  report         prints the counts
  noise on       an STX, then printable noise without end (never an ETX) as fast
                 as the line takes it, and no answer to an ENQ; off: the state
                 again (--noise: noise from the start)
  quit           stops, as SIGINT, SIGTERM and SIGHUP do
The counts are one line on standard output (and a "counts" line in the log), at
each state and report command and at the end (folded here):
  NAME: state=S answer=A labels=N taken=N queued=N records=N commands=N
        formfeeds=N polls=N errors=N ignored=N
(answer: what the next ENQ would get, a state or busy or taken).

Log (--log): one JSON object a line, written as it happens. Each line has seq,
time, device (--name), kind and protocol, then by kind:
  start     port, state, label_ms
  label     label (its number), form (intermec), lot, dates (a list), quantity,
            while (the answer an ENQ would have had when it came), after_ready_us
            (microseconds from the last "ready" answer written to this command read)
  record    bytes          formfeed                command   data
  state     state          control   command       ignored   bytes (while silent)
  noise     noise (on, off)
  error     what, bytes    counts    as above        end       why
Texts hold the bytes received, one character per byte: ESC is "\u001b".)";

// Milliseconds on the steady clock, which does not jump with wall-clock changes; every time handed
// to the simulator (Answer, Receive, SetState, CountsLine) comes from here.
qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Microseconds on the same clock, used only for the after_ready_us figure in label lines.
qint64 nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Noise goes out in chunks this often, each as much as the line takes at once: a
// station that stops reading holds up neither the commands nor the rest.
constexpr int kNoiseMs = 10;
// At most this many noise bytes are asked of the simulator in one pass.
constexpr qsizetype kNoiseChunk = 1024;

// Writes one noise chunk only if the line can take bytes right now. The zero-timeout poll means a
// line that cannot take data returns at once, before NoiseBytes is called. O_NONBLOCK is set only
// around the write, so the write takes just what fits. The original flags are then restored, so
// later WriteAll calls for replies behave as before.
void writeNoise(int fd, plant::TLabellerSim& sim) {
    pollfd out{fd, POLLOUT, 0};
    // A timeout of 0 makes poll check without waiting; any error or a line not writable skips this
    // chunk.
    if (::poll(&out, 1, 0) <= 0 || !(out.revents & POLLOUT)) return;
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // Whatever part of these bytes the write does not take is dropped, not kept for the next pass.
    const QByteArray bytes = sim.NoiseBytes(kNoiseChunk);
    // What the line did not take is noise that never was.
    [[maybe_unused]] const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::fcntl(fd, F_SETFL, flags);
}

// The answer field is computed with the current time, so it shows what an ENQ arriving now would
// get, which may differ during a label cycle.
QString countsText(const QString& name, const plant::TLabellerSim& sim) {
    const plant::TLabellerCounts c = sim.Counts();
    return QStringLiteral("%1: state=%2 answer=%3 labels=%4 taken=%5 queued=%6 records=%7 commands=%8 "
                          "formfeeds=%9 polls=%10 errors=%11 ignored=%12")
        .arg(name, QLatin1String(plant::LabellerStateName(sim.State())),
             QString::fromLatin1(sim.Answer(nowMs())))
        .arg(c.Labels)
        .arg(c.Taken)
        .arg(c.Queued)
        .arg(c.Records)
        .arg(c.Commands)
        .arg(c.FormFeeds)
        .arg(c.Polls)
        .arg(c.Errors)
        .arg(c.Ignored);
}
} // namespace

// Returns 0 after any run that got the device open, including one ended by a closed device or a
// failed write. It returns 1 when the log, control channel or device cannot be opened, and 2 when
// a number option is rejected. Usage errors return whatever UsageError gives.
int RunLabeller(const QStringList& args) {
    const QString who = QStringLiteral("vorn-sim labeller");
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device to answer on."),
                                  QStringLiteral("device"));
    const QCommandLineOption protocol(QStringLiteral("protocol"),
                                      QStringLiteral("intermec or sato (intermec)."), QStringLiteral("name"),
                                      QStringLiteral("intermec"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("The state at start, see States (ready)."),
                                   QStringLiteral("name"), QStringLiteral("ready"));
    const QCommandLineOption labelMs(
        QStringLiteral("label-ms"),
        QStringLiteral("Milliseconds from a label command to the label taken (800)."), QStringLiteral("n"),
        QStringLiteral("800"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Line speed (9600)."),
                                  QStringLiteral("n"), QStringLiteral("9600"));
    const QCommandLineOption log(
        QStringLiteral("log"), QStringLiteral("Append what the labeller receives to this file (-: stdout)."),
        QStringLiteral("file"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Read control commands from this FIFO, made when missing "
                                                    "and removed at the end (-: stdin)."),
                                     QStringLiteral("path"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The device's name in the log and the counts."),
                                  QStringLiteral("name"), QStringLiteral("labeller"));
    const QCommandLineOption noise(QStringLiteral("noise"),
                                   QStringLiteral("Noise on the line from the start (see noise on)."));
    p.addOptions({port, protocol, state, labelMs, baud, log, control, name, noise});
    if (!p.parse(args)) return UsageError(who, p.errorText());
    if (AnswerHelpOrVersion(p, help, version, kUsage)) return 0;
    if (!p.positionalArguments().isEmpty())
        return UsageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    if (!p.isSet(port)) return UsageError(who, QStringLiteral("--port is required"));
    // The protocol name is matched exactly, so "Intermec" or "SATO" is refused.
    plant::TLabellerProtocol proto;
    if (p.value(protocol) == QLatin1String("intermec"))
        proto = plant::TLabellerProtocol::Intermec;
    else if (p.value(protocol) == QLatin1String("sato"))
        proto = plant::TLabellerProtocol::Sato;
    else
        return UsageError(who,
                          QStringLiteral("unknown protocol \"%1\" (intermec, sato)").arg(p.value(protocol)));
    plant::TLabellerState initial;
    if (!plant::LabellerStateByName(p.value(state), initial))
        return UsageError(who, QStringLiteral("unknown state \"%1\" (ready, empty, notempty, out, takeup, "
                                              "buffer, format, silent)")
                                   .arg(p.value(state)));
    long long ms = 0, baudRate = 0;
    // The label time may be 0 but the baud rate must be at least 1.
    if (!NumberOption(p, labelMs, 0LL, ms, who) || !NumberOption(p, baud, 1LL, baudRate, who)) return 2;
    speed_t speed;
    // BaudSpeed turns the number into a termios speed; a number it does not map, such as 1000, is
    // refused here.
    if (!BaudSpeed(baudRate, speed))
        return UsageError(who, QStringLiteral("--baud %1 is not a line speed").arg(baudRate));

    plant::TSimLog logFile;
    TControlChannel channel;
    // The log and control channel are opened before the device, so a failure there leaves the
    // device untouched.
    if (!OpenLogAndControl(p, log, name, control, who, logFile, channel)) return 1;
    HoldStopSignals();
    // OpenDevice is given the speed already checked above; a negative result leaves errno for the
    // message below.
    const int fd = OpenDevice(p.value(port), speed);
    if (fd < 0) {
        Err() << who << ": cannot open " << p.value(port) << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    const QString device = p.value(name);
    const QByteArray protocolName = p.value(protocol).toLatin1();
    // The lines of the device itself, beside the labeller's own, say its protocol too.
    const auto deviceLine = [&](const char* kind) {
        return plant::TLogLine(kind).Add("protocol", protocolName);
    };
    // A label line says how long after the last "ready" answer went out its command
    // came in: the station's reaction time, seen from the line.
    qint64 readyWrittenUs = -1, readUs = 0;
    // Log callback for the simulator. A label line is copied, because the original is const, and
    // gets after_ready_us added. Example: a ready answer finished writing at 5,000,000 us and the
    // label bytes were read at 5,350,000 us, giving 350000.
    plant::TLabellerSim sim(proto, initial, ms, [&](const plant::TLogLine& l) {
        if (l.Kind() == "label" && readyWrittenUs >= 0) {
            plant::TLogLine timed = l;
            logFile.Write(timed.Add("after_ready_us", readUs - readyWrittenUs));
        } else {
            logFile.Write(l);
        }
    });
    logFile.Write(deviceLine("start")
                      .Add("port", p.value(port).toLocal8Bit())
                      .Add("state", plant::LabellerStateName(initial))
                      .Add("label_ms", qint64(ms)));
    // Noise is switched on only after the start line, so the log opens with start even under
    // --noise.
    if (p.isSet(noise)) sim.SetNoise(true);
    // Writes the counts both to the log (with the current time) and to standard output.
    auto report = [&] {
        logFile.Write(sim.CountsLine(nowMs()));
        Say(countsText(device, sim));
    };

    bool quit = false;
    // The control line is logged before it is carried out, so the log shows it even when it turns
    // out unknown. Words are split on spaces with empty parts skipped, so extra spaces are
    // harmless. Each verb is accepted only with its exact word count, and anything else falls
    // through to the error below.
    const auto obey = [&](const QString& line) {
        logFile.Write(deviceLine("control").Add("command", line.toLocal8Bit()));
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = w.value(0);
        bool ok = false;
        // "state" alone keeps the current state and only reports. An unknown name leaves ok false,
        // so nothing changes and no counts are printed.
        if (verb == QLatin1String("state") && w.size() <= 2) {
            plant::TLabellerState s = sim.State();
            // s starts as the current state, so with one word it is passed on unchanged and
            // SetState is skipped.
            ok = w.size() == 1 || plant::LabellerStateByName(w[1], s);
            if (ok) {
                if (w.size() == 2) sim.SetState(s, nowMs());
                report();
            }
        } else if (verb == QLatin1String("label-ms") && w.size() == 2) {
            const long long n = w[1].toLongLong(&ok);
            // A negative or non-numeric time, such as "label-ms -5", counts as an unknown command.
            ok = ok && n >= 0;
            if (ok) sim.SetLabelMs(n);
        } else if (verb == QLatin1String("noise") && w.size() == 2 &&
                   (w[1] == QLatin1String("on") || w[1] == QLatin1String("off"))) {
            ok = true;
            sim.SetNoise(w[1] == QLatin1String("on"));
        } else if (verb == QLatin1String("report") && w.size() == 1) {
            ok = true;
            report();
        } else if (verb == QLatin1String("quit") && w.size() == 1) {
            // Setting quit also stops the remaining lines of the same batch from being obeyed,
            // because the loop checks quit before each one.
            ok = quit = true;
        }
        if (!ok) {
            logFile.Write(
                deviceLine("error").Add("what", "unknown control command").Add("bytes", line.toLocal8Bit()));
            Err() << who << ": unknown control command \"" << line << "\"\n";
            Err().flush();
        }
    };

    // Left empty when the loop ends by quit or by a signal; the end line then picks one of those
    // two words.
    QByteArray ended;
    while (!quit && !StopRequested()) {
        const int fds[2] = {channel.Fd(), fd};
        bool ready[2] = {};
        // With noise on, the wait is capped at kNoiseMs so chunks keep going out even when nothing
        // arrives.
        WaitReadable(fds, ready, 2, sim.Noise() ? kNoiseMs : -1);
        // Noise is written on every pass while it is on, whether or not bytes came in or a command
        // arrived.
        if (sim.Noise()) writeNoise(fd, sim);
        // Commands first: one written before a byte reached the line is in force for it.
        if (ready[0])
            for (const QString& line : channel.ReadLines())
                if (!quit) obey(line);
        // After quit, bytes waiting on the device are not read.
        if (!ready[1] || quit) continue;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            readUs = nowUs();
            // The count of ready answers is compared across Receive. If it grew, this reply
            // carried a ready answer, and readyWrittenUs is stamped only after WriteAll has
            // returned.
            const qint64 readyBefore = sim.ReadyAnswers();
            const QByteArray reply = sim.Receive(QByteArray(buf, n), nowMs());
            // Many inputs, such as SATO format records, give an empty reply, so nothing is written
            // for them.
            if (!reply.isEmpty() && !WriteAll(fd, reply)) {
                ended = "write failed";
                break;
            }
            if (sim.ReadyAnswers() != readyBefore) readyWrittenUs = nowUs();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The other end of the line is gone.
            ended = "device closed";
            break;
        }
    }
    // Finish runs before the final report, so the last counts line follows whatever Finish logs.
    sim.Finish();
    report();
    // The why field is the loop's own reason if it set one; otherwise it is "quit" or "signal",
    // according to the quit flag.
    logFile.Write(
        deviceLine("end").Add("why", ended.isEmpty() ? QByteArray(quit ? "quit" : "signal") : ended));
    ::close(fd);
    return 0;
}

} // namespace sim
