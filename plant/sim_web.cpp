// vorn-sim web: the plant's web server, serving a folder's pages (the help page the
// station opens with F1, the procedures it lists) over HTTP.
#include "sim_common.h"
#include "simlog.h"
#include "webserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace sim {

namespace {
// Serves a folder over HTTP through plant::TWebServer. RunWeb validates the options, opens the
// log, connects the server's request and dropped callbacks to log lines, and starts listening. It
// then runs the Qt event loop until a stop signal arrives through a self-pipe. The log must be
// opened before the server is created and started, so the callbacks and the start line have
// somewhere to write.
const QString kUsage = QStringLiteral("vorn-sim web --root DIR [--port N] [options]");

// This is the --help description. Keep it in step with what TWebServer and its limits actually do.
const char* const kDescription =
    R"(The plant's web server: the files under the folder DIR over HTTP/1.1, GET and
HEAD, one request a connection ("Connection: close"), each reply marked
"Cache-Control: no-store" so that a station always reads a page as it is now.
"/" and any address ending in "/" serve that folder's index.htm, or index.html.
Once it listens it prints "listening PORT" on stdout.

It answers 404 for anything that is not a regular file inside DIR, symbolic
links followed ("..", escaped or not, backslashes, NUL, a link out of DIR), 301
for a folder named without its "/", 405 for a method other than GET and HEAD,
431 for a head (request line and headers) over 16 KiB, 505 for an HTTP version
other than 1.x and 400 for a head it cannot read. A client with no whole head
within --timeout, or that stops reading its reply for as long, is let go.

Log (--log): one JSON object a line: start (port, root), request (method, path,
status), dropped (why), stop.)";

// The write end of the pipe a stop signal writes a byte to: a signal handler may do
// next to nothing, the event loop reads the byte and ends.
int g_stopPipe = -1;
} // namespace

// Needs a QCoreApplication to exist already, because it connects to instance() and calls exec().
// Returns 0 after a stop signal, 1 when the log, the socket or the pipe fails, and 2 for a bad
// number option.
int RunWeb(const QStringList& args) {
    const QString who = QStringLiteral("vorn-sim web");
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    const QCommandLineOption root(
        QStringLiteral("root"), QStringLiteral("The folder whose files are served."), QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (0: any free one)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("The address it listens on (127.0.0.1)."),
                                     QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds a client has for its request, and for "
                                                    "each step of reading the reply (10)."),
                                     QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                            QStringLiteral("Clients served at once; more wait (64)."),
                                            QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append each request to this file (-: stdout)."),
                                 QStringLiteral("file"));
    p.addOptions({root, port, address, timeout, maxConnections, log});
    if (!p.parse(args)) return UsageError(who, p.errorText());
    if (AnswerHelpOrVersion(p, help, version, kUsage)) return 0;
    if (!p.positionalArguments().isEmpty())
        return UsageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    if (!p.isSet(root)) return UsageError(who, QStringLiteral("--root is required"));
    // The root must be a folder when the server starts.
    if (!QFileInfo(p.value(root)).isDir())
        return UsageError(who, QStringLiteral("--root %1 is not a folder").arg(p.value(root)));
    long long portNo = 0, seconds = 0, most = 0;
    // --timeout and --max-connections must be at least 1. Port 0 is allowed.
    if (!NumberOption(p, port, 0LL, portNo, who) || !NumberOption(p, timeout, 1LL, seconds, who) ||
        !NumberOption(p, maxConnections, 1LL, most, who))
        return 2;
    if (portNo > 65535) return UsageError(who, QStringLiteral("--port %1 is not a port").arg(portNo));
    // These caps keep `seconds * 1000` within int: 3600 s is 3,600,000 ms.
    if (seconds > 3600) return UsageError(who, QStringLiteral("--timeout %1 is over an hour").arg(seconds));
    if (most > 1024) return UsageError(who, QStringLiteral("--max-connections %1 is over 1024").arg(most));
    QHostAddress listenOn;
    // Only a numeric IPv4 or IPv6 address is accepted, not a host name.
    if (!listenOn.setAddress(p.value(address)))
        return UsageError(who,
                          QStringLiteral("--address needs an IP address, not \"%1\"").arg(p.value(address)));

    plant::TSimLog logFile;
    QString why;
    if (p.isSet(log) && !logFile.Open(p.value(log), why)) {
        Err() << who << ": " << why << "\n";
        return 1;
    }
    logFile.SetDevice("web");
    // A client gone before its reply is written is that client's affair.
    std::signal(SIGPIPE, SIG_IGN);

    plant::TWebLimits limits;
    limits.TimeoutMs = int(seconds * 1000);
    limits.MaxConnections = int(most);
    plant::TWebServer server(p.value(root), limits);
    // The callbacks capture logFile by reference. It is declared before server, so it is destroyed
    // after it.
    server.OnRequest([&](const plant::TWebRequest& r) {
        logFile.Write(
            plant::TLogLine("request").Add("method", r.Method).Add("path", r.Target).Add("status", r.Status));
    });
    server.OnDropped(
        [&](const QByteArray& reason) { logFile.Write(plant::TLogLine("dropped").Add("why", reason)); });
    if (!server.Listen(listenOn, quint16(portNo))) {
        Err() << who << ": cannot listen on " << p.value(address) << ":" << portNo << ": "
              << server.ErrorText() << "\n";
        return 1;
    }
    logFile.Write(
        plant::TLogLine("start").Add("port", qint64(server.Port())).Add("root", server.Root().toLocal8Bit()));

    int stop[2];
    // The non-blocking write end means the signal handler cannot block if the pipe fills. CLOEXEC
    // keeps the pipe out of child processes.
    if (::pipe2(stop, O_CLOEXEC | O_NONBLOCK) != 0) {
        Err() << who << ": cannot make a pipe\n";
        return 1;
    }
    // Set before the handlers are installed, so no handler writes to -1.
    g_stopPipe = stop[1];
    QSocketNotifier stopped(stop[0], QSocketNotifier::Read);
    // The notifier fires in the event loop when the handler's byte arrives, and quit ends exec().
    QObject::connect(&stopped, &QSocketNotifier::activated, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, [](int) {
            const char b = 0;
            [[maybe_unused]] const ssize_t n = ::write(g_stopPipe, &b, 1);
        });
    // Printed only after listening succeeded and the stop handlers were in place, so a script that
    // waits for this line can stop the server at once.
    Say(QStringLiteral("listening %1").arg(server.Port()));
    QCoreApplication::exec();
    // Written after the event loop returns. The server is destroyed as the function returns.
    logFile.Write(plant::TLogLine("stop"));
    return 0;
}

} // namespace sim
