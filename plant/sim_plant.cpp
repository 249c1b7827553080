// vorn-sim plant: the plant controller, a client of the DBF server like the stations.
#include "plantsim.h"
#include "sim_common.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {
// Usage line passed to AnswerHelpOrVersion for the help output.
const QString kUsage = QStringLiteral("vorn-sim plant [--host HOST] [--port N] [options]");

// Set as the application description, so --help documents the commands, control commands and log
// format.
const char* const kDescription =
    R"(The plant controller: polls the command record of each system in the DBF
server's table pkgcmd, acts on the plant's status tables, empties PKG_CMD so that
the station sees the command taken, and posts what it could not do in pkgerrs.

Commands (PKG_CMD, DATA_1, DATA_2 on record S of pkgcmd):
  P g 2   start a dump of the bin at gate g (0..7), record g + 1 of grinder<S>
          (an empty one, WEIGHT <= 0, is refused): its dump fields in pkgstat
          record S get PMSTEP<d> = 1, its bit of PMSTART<d> and LASTBIN<d> = g.
          The fields are the side's own (d = g / 4 + 1, bit g mod 4), but on
          systems 3 and 4 both rows share d = 1 (bit g) and the canline (7) has
          d = 2 (bit g) - the one numbering the stations' bin screens read. A
          dump ends by itself after --run-ms: the bit is cleared (PMSTEP with
          the last one) and the bin is emptied (WEIGHT 0, no ready time).
  V g 1   close the dump gate: the bit is cleared, the bin keeps its coffee.
  V g 0   end the dump: the bit is cleared and the bin is emptied.
  H g 1   vibrate the bin (system 8 only); nothing changes in the tables.
On record 14 (pkgst14 record 1, the ICA filler line; A/B is 0 or 1, c is 0..2):
  D A/B   dump the filler bin to the ICA hopper: DT_207 512 (A) or 2048 (B), and
          128 (hopper has coffee); a bin without coffee (8 / 32) is refused. At
          its end the bin's dumping, level and coffee bits are cleared.
  E A/B 0 cancel the dump; E A/B 1 end it and empty the bin.
  F c A/B fill filler bin A/B from canline 401 bin c: STEP 1, SRC_BIN, DEST_BIN,
          the gate bit of bin c in DT_212. At its end STEP 0, the gate closed and
          the filler bin's level and coffee bits set (4+8 or 16+32).
  A c A/B the same as an automatic fill: while the filler bin's level is high it
          waits with STEP 4, and starts when the bin has room.
  C c 0   cancel the fill.
On record 8 (pkgstat record 8):
  B n f   batch from whole-bean bin n (30 or 31): GSTEP 1 and SWIFLG bit 4;
          at its end GSTEP 0, the bit cleared and TOTWT one more.
  C 0 0   cancel batching.
On record 7:
  G 1 1   close the canline 401 bin 1-3 dump gates (DT_212 bits 1, 2, 4 of
          pkgst14 record 1); a fill from them stops.
Anything else is refused. A refused command is emptied all the same, and its
reason posted for its system: ERR_REFD<S> one more, PKG_ERRD<S> the text.

Control commands (--control, one a line, e.g. echo hold > FIFO):
  hold            leave commands untaken, as a busy controller does
  take            take them again
  error S TEXT    post TEXT for system S (ERR_REFD<S>, PKG_ERRD<S>)
  batch-error TEXT  post TEXT under ERR_REF8 / PKG_ERR8 (flavour batching)
  finish          end every dump, fill and batch under way now
  run-ms N        the running time of what starts from now on
  report          prints the counts
  quit            stops, as SIGINT, SIGTERM and SIGHUP do
The counts are one line on standard output (and a "counts" line in the log):
  NAME: connected=yes|no taken=N refused=N finished=N posted=N running=N holding=yes|no

Log (--log): one JSON object a line, written as it happens. Each line has seq,
time, device (--name) and kind, then by kind:
  start       host, port, systems, poll_ms, run_ms
  connected   host, port             disconnected   why
  command     system, command, data_1, data_2, data_3, result (done, refused),
              error (when refused)
  started     what (dump, filler-dump, fill, batch), system, index
  finished    what, system, index, why (time, finish), result
  posted      system, field, ref, text
  control     command (after it was carried out)
  error       what                   counts   as above      end   why)";

// Steady-clock milliseconds used for the reply deadline, the connect and scan schedule, and the
// controller's own timing.
qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The DBF server's wire, blocking with a time-out: one request, one reply line.
class TDbfLink : public plant::TPlantTables {
public:
    // Serves the controller's table reads and writes over one TCP connection. Each request is a
    // tab-separated line, and its reply is the next line from the server. The connection is made
    // only by Connect, and there is at most one at a time. Any send or receive failure closes it
    // and records why, which the main loop then logs.
    TDbfLink(QByteArray host, int port) : m_host(std::move(host)), m_port(port) {}
    ~TDbfLink() override { Close(); }
    // The link counts as connected exactly while it holds a socket.
    bool Connected() const { return m_fd >= 0; }
    QString LastWhy() const { return m_why; }

    // Closes any current connection first. It resolves the host for IPv4 or IPv6 and tries each
    // address in turn until one connects. Sockets are created with SOCK_CLOEXEC.
    bool Connect() {
        Close();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(m_host.constData(), QByteArray::number(m_port).constData(), &hints, &found) != 0) {
            // getaddrinfo allocated nothing on failure, so there is nothing to free here.
            m_why = QStringLiteral("unknown host");
            return false;
        }
        for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
                m_fd = fd;
            else
                ::close(fd);
        }
        // errno here comes from the last socket or connect attempt that failed.
        if (m_fd < 0) m_why = QString::fromLocal8Bit(std::strerror(errno));
        ::freeaddrinfo(found);
        return m_fd >= 0;
    }

    // The input buffer is cleared with the socket, so a partial reply from a lost connection never
    // joins the next one.
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_in.clear();
    }

    // Sends "R", table and record. A reply that is empty, "ERROR" or "DONE" means no record, and
    // any other reply is split on tabs into fields. Example: reply "P\t3\t2" gives the three
    // fields P, 3 and 2.
    bool Read(const QByteArray& table, int record, plant::TPlantRecord& out) override {
        QByteArray reply;
        if (!request("R\t" + table + '\t' + QByteArray::number(record) + '\n', reply)) return false;
        if (reply.isEmpty() || reply == "ERROR" || reply == "DONE") return false;
        out = reply.split('\t');
        return true;
    }

    // Example: table pkgcmd, record 7 and fields {"A", "B"} send "W\tpkgcmd\t7\tA\tB\t\n", ending
    // with a tab before the newline. Only a reply of exactly "DONE" counts as success.
    bool Write(const QByteArray& table, int record, const plant::TPlantRecord& fields) override {
        QByteArray line = "W\t" + table + '\t' + QByteArray::number(record);
        for (const QByteArray& f : fields)
            line += '\t' + f;
        QByteArray reply;
        return request(line + "\t\n", reply) && reply == "DONE";
    }

private:
    // The whole reply line must arrive within this many milliseconds after the request has been
    // sent.
    static constexpr int kReplyMs = 2000;

    // Returns the first line received after sending. Bytes left over from an earlier reply are
    // discarded first, so each request sees only its own reply. Partial sends are continued, and
    // EINTR retries the send. A timeout, a closed server or a receive error closes the link
    // through lost().
    bool request(const QByteArray& line, QByteArray& reply) {
        if (m_fd < 0) return false;
        m_in.clear();
        qsizetype done = 0;
        while (done < line.size()) {
            // A server gone must not kill us with SIGPIPE.
            const ssize_t n = ::send(m_fd, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return lost(QStringLiteral("send failed"));
            done += n;
        }
        // The deadline starts once the last byte is sent, so a slow send does not eat into the
        // reply time.
        const qint64 deadline = nowMs() + kReplyMs;
        qsizetype lf;
        while ((lf = m_in.indexOf('\n')) < 0) {
            const qint64 left = deadline - nowMs();
            if (left <= 0) return lost(QStringLiteral("no reply"));
            const int fds[1] = {m_fd};
            bool ready[1] = {};
            // The wait is capped at the time left, so the loop re-checks the deadline after each
            // wake-up.
            WaitReadable(fds, ready, 1, int(left));
            // On a stop request it fails without closing the link, and the main loop then ends.
            if (StopRequested()) return false;
            if (!ready[0]) continue;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n == 0) return lost(QStringLiteral("closed by the server"));
            if (n < 0 && errno != EINTR && errno != EAGAIN) return lost(QStringLiteral("receive failed"));
            if (n > 0) m_in.append(buf, n);
        }
        reply = m_in.left(lf);
        // A trailing CR is dropped, so a server ending lines with CRLF still gives "DONE" exactly.
        if (reply.endsWith('\r')) reply.chop(1);
        // Only the line and its newline are removed; anything after stays buffered until the next
        // request clears it.
        m_in.remove(0, lf + 1);
        return true;
    }

    // Returns false, so callers can write "return lost(...)". The reason stays in m_why for
    // LastWhy.
    bool lost(const QString& why) {
        m_why = why;
        Close();
        return false;
    }

    QByteArray m_host;
    int m_port;
    int m_fd = -1;
    QByteArray m_in;
    QString m_why;
};

// "1-57", "7,8,14", "1-3,14".
bool parseSystems(const QString& text, QList<int>& out) {
    // Parses comma-separated numbers and ranges, keeping the order each system is first seen and
    // dropping repeats. Example: "3,1-3,14" gives 3, 1, 2, 14. A range like "5-3", a 0, "-5",
    // "1-2-3" or anything above 99999 makes the whole text fail. A text with no parts, such as
    // ",", also fails.
    out.clear();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        const int from = ends.value(0).trimmed().toInt(&ok1);
        const int to = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2) : from;
        if (ends.size() > 2 || !ok1 || !ok2 || from < 1 || to < from || to > 99999) return false;
        for (int s = from; s <= to; ++s)
            if (!out.contains(s)) out << s;
    }
    return !out.isEmpty();
}

// Reads the controller's counts and running and holding states; whether it is connected is passed
// in from the link.
QString countsText(const QString& name, bool connected, const plant::TPlantController& c) {
    const plant::TPlantCounts& n = c.Counts();
    return QStringLiteral("%1: connected=%2 taken=%3 refused=%4 finished=%5 posted=%6 running=%7 holding=%8")
        .arg(name, QLatin1String(connected ? "yes" : "no"))
        .arg(n.Taken)
        .arg(n.Refused)
        .arg(n.Finished)
        .arg(n.Posted)
        .arg(c.Running())
        .arg(QLatin1String(c.Holding() ? "yes" : "no"));
}
} // namespace

// Returns 0 after a run ended by quit or a signal, 1 when the log or control channel cannot be
// opened, and 2 when a number option is rejected.
int RunPlant(const QStringList& args) {
    const QString who = QStringLiteral("vorn-sim plant");
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("The DBF server's host (127.0.0.1)."),
                                  QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The DBF server's TCP port (6061)."),
                                  QStringLiteral("n"), QStringLiteral("6061"));
    const QCommandLineOption systems(QStringLiteral("systems"),
                                     QStringLiteral("The systems whose commands it takes, e.g. 1-57 or "
                                                    "7,8,14 (1-57)."),
                                     QStringLiteral("list"), QStringLiteral("1-57"));
    const QCommandLineOption pollMs(QStringLiteral("poll-ms"),
                                    QStringLiteral("Milliseconds between passes over the command records "
                                                   "(250)."),
                                    QStringLiteral("n"), QStringLiteral("250"));
    const QCommandLineOption runMs(QStringLiteral("run-ms"),
                                   QStringLiteral("Milliseconds a dump, fill or batch runs before it ends by "
                                                  "itself; 0: until a command or \"finish\" ends it "
                                                  "(20000)."),
                                   QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption hold(QStringLiteral("hold"),
                                  QStringLiteral("Start holding: take no command until \"take\"."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append what the controller does to this file (-: stdout)."),
                                 QStringLiteral("file"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Read control commands from this FIFO, made when missing "
                                                    "and removed at the end (-: stdin)."),
                                     QStringLiteral("path"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The device's name in the log and the counts."),
                                  QStringLiteral("name"), QStringLiteral("plant"));
    const QCommandLineOption live(QStringLiteral("live"),
                                  QStringLiteral("A plant that moves by itself: the roaster bins and totes "
                                                 "temper, an empty grinder bin is filled again every "
                                                 "--refill-s (ready half an hour later), and a bin whose "
                                                 "ready time has come is ready."));
    const QCommandLineOption refillS(QStringLiteral("refill-s"),
                                     QStringLiteral("With --live, seconds between two refills (30)."),
                                     QStringLiteral("n"), QStringLiteral("30"));
    p.addOptions({host, port, systems, pollMs, runMs, hold, log, control, name, live, refillS});
    if (!p.parse(args)) return UsageError(who, p.errorText());
    if (AnswerHelpOrVersion(p, help, version, kUsage)) return 0;
    if (!p.positionalArguments().isEmpty())
        return UsageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    // The port, poll time and refill time must be at least 1. The run time may be 0, which the
    // help text gives as running until a command or finish ends it.
    long long portNo = 0, poll = 0, run = 0, refill = 0;
    if (!NumberOption(p, port, 1LL, portNo, who) || !NumberOption(p, pollMs, 1LL, poll, who) ||
        !NumberOption(p, runMs, 0LL, run, who) || !NumberOption(p, refillS, 1LL, refill, who))
        return 2;
    // The lower bound was checked by NumberOption, so this only adds the upper bound of a TCP
    // port.
    if (portNo > 65535) return UsageError(who, QStringLiteral("--port %1 is not a TCP port").arg(portNo));
    QList<int> systemList;
    if (!parseSystems(p.value(systems), systemList))
        return UsageError(who, QStringLiteral("--systems needs numbers and ranges such as 1-57 or 7,8,14, "
                                              "not \"%1\"")
                                   .arg(p.value(systems)));

    plant::TSimLog logFile;
    TControlChannel channel;
    if (!OpenLogAndControl(p, log, name, control, who, logFile, channel)) return 1;
    HoldStopSignals();

    const QByteArray hostName = p.value(host).toLocal8Bit();
    // The link starts unconnected; the loop below makes the first connection.
    TDbfLink link(hostName, int(portNo));
    // The controller reaches the tables only through the link, and its log lines go straight to
    // the file.
    plant::TPlantController plantCtl(link, run, [&](const plant::TLogLine& l) { logFile.Write(l); });
    plantCtl.SetHolding(p.isSet(hold));
    // Refill seconds become milliseconds here, so 30 gives 30000.
    if (p.isSet(live)) plantCtl.SetLive(systemList, refill * 1000);
    QList<QByteArray> systemTexts;
    for (int s : systemList)
        systemTexts << QByteArray::number(s);
    logFile.Write(plant::TLogLine("start")
                      .Add("host", hostName)
                      .Add("port", qint64(portNo))
                      .Add("systems", systemTexts)
                      .Add("poll_ms", qint64(poll))
                      .Add("run_ms", qint64(run)));
    const QString device = p.value(name);
    auto report = [&] {
        // The controller's counts line gets the connected field added here, because only the link
        // knows it.
        logFile.Write(plantCtl.CountsLine().Add("connected", link.Connected() ? "yes" : "no"));
        Say(countsText(device, link.Connected(), plantCtl));
    };

    bool quit = false;
    // Splits at the first space only and trims the rest, so "error 7 bin is empty" keeps the
    // spaces inside its text. ok starts true, and only the branches with arguments or an unknown
    // verb clear it.
    const auto obey = [&](const QString& line) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString verb = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        bool ok = true;
        if (verb == QLatin1String("hold") && rest.isEmpty()) {
            plantCtl.SetHolding(true);
        } else if (verb == QLatin1String("take") && rest.isEmpty()) {
            plantCtl.SetHolding(false);
        } else if (verb == QLatin1String("error")) {
            const qsizetype sp = rest.indexOf(QLatin1Char(' '));
            const int system = rest.left(sp).toInt(&ok);
            // "error 7" with no text has no space in rest, so sp is negative and it is refused
            // even though the number parsed.
            ok = ok && sp > 0 && system >= 1;
            // A post that fails is reported on standard error only; the command still counts as
            // known.
            if (ok && !plantCtl.PostError(system, rest.mid(sp + 1).trimmed().toLatin1()))
                Err() << who << ": the error could not be posted\n";
        } else if (verb == QLatin1String("batch-error") && !rest.isEmpty()) {
            // Batching errors go to system 8; the third argument selects the batching fields
            // ERR_REF8 and PKG_ERR8.
            if (!plantCtl.PostError(8, rest.toLatin1(), true))
                Err() << who << ": the error could not be posted\n";
        } else if (verb == QLatin1String("finish") && rest.isEmpty()) {
            plantCtl.FinishAll(nowMs());
        } else if (verb == QLatin1String("run-ms")) {
            const long long n = rest.toLongLong(&ok);
            ok = ok && n >= 0;
            if (ok) plantCtl.SetRunMs(n);
        } else if (verb == QLatin1String("report") && rest.isEmpty()) {
            report();
        } else if (verb == QLatin1String("quit") && rest.isEmpty()) {
            quit = true;
        } else {
            ok = false;
        }
        if (!ok) {
            logFile.Write(plant::TLogLine("error")
                              .Add("what", "unknown control command")
                              .Add("bytes", line.toLocal8Bit()));
            Err() << who << ": unknown control command \"" << line << "\"\n";
        }
        // Standard error is flushed after every command, known or not.
        Err().flush();
        // Logged once carried out: whoever waits for this line finds its effect in the tables.
        logFile.Write(plant::TLogLine("control").Add("command", line.toLocal8Bit()));
    };

    // Remembers that a connection existed, so a loss is logged once, whether it happened in
    // Connect's pass, in Scan or in Tick.
    bool wasConnected = false;
    // Both times start at 0, so the first pass connects and scans at once. A failed connect is
    // retried every 1000 ms without a log line.
    qint64 nextConnect = 0, nextScan = 0;
    while (!quit && !StopRequested()) {
        const qint64 now = nowMs();
        if (!link.Connected() && now >= nextConnect) {
            if (link.Connect()) {
                wasConnected = true;
                logFile.Write(plant::TLogLine("connected").Add("host", hostName).Add("port", qint64(portNo)));
            } else {
                nextConnect = now + 1000;
            }
        }
        if (link.Connected() && now >= nextScan) {
            // Scan and Tick share one time. Each table request can wait up to kReplyMs, so a pass
            // over many systems can run well past poll.
            plantCtl.Scan(systemList, now);
            plantCtl.Tick(now);
            nextScan = now + poll;
        }
        // Checked after the scan, so a link lost inside Scan or Tick is logged in the same pass.
        // The next connect attempt waits a full second.
        if (wasConnected && !link.Connected()) {
            wasConnected = false;
            nextConnect = nowMs() + 1000;
            logFile.Write(plant::TLogLine("disconnected").Add("why", link.LastWhy().toLocal8Bit()));
        }
        // While connected the wait ends at the next scan, otherwise at the next connect attempt. A
        // time already past gives a wait of 0.
        const qint64 until = link.Connected() ? nextScan : nextConnect;
        const int fds[1] = {channel.Fd()};
        bool ready[1] = {};
        WaitReadable(fds, ready, 1, int(std::max<qint64>(0, until - nowMs())));
        if (ready[0])
            for (const QString& line : channel.ReadLines())
                if (!quit) obey(line);
    }
    // The final counts are printed whether the loop ended by quit or a signal; the link's
    // destructor closes the socket afterwards.
    report();
    logFile.Write(plant::TLogLine("end").Add("why", quit ? "quit" : "signal"));
    return 0;
}

} // namespace sim
