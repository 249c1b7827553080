// The plant's web server (vorn-sim web) against raw HTTP: each file with its type and
// never cached, the folder's index, nothing outside its folder whatever the address
// tries, refusals for what it does not serve, and clients that send nothing let go
// so that the ones waiting for a place are served.
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <iterator>
#include <memory>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The bytes every file outside the served folder holds: no reply may carry them.
const QByteArray kSecret = "SECRET-7f3a outside the root";

// Parsed reply. Status stays 0 when the reply has no blank line ending its head or its status line
// is not HTTP/1.1. Raw keeps every byte for failure messages and for the kSecret check.
struct TReply {
    int Status = 0;
    QMap<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
    QByteArray Raw;
};

// Splits at the first blank line. Head lines are split on '\n' and trimmed, which drops the '\r'.
// A header line with no colon, or one that starts with a colon, is skipped. A repeated header name
// keeps its last value. The body is everything after the blank line, whatever Content-Length says.
// Example: "HTTP/1.1 404 Not Found" gives Status 404.
TReply parse(const QByteArray& raw) {
    TReply r;
    r.Raw = raw;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return r;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    // A status field that is not a number gives 0 from toInt, so such a reply fails any status
    // check.
    if (status.value(0) == "HTTP/1.1") r.Status = status.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) r.Headers[lines[i].left(colon).toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    r.Body = raw.mid(end + 4);
    return r;
}

// Sends the bytes as they are (no client library to tidy the address up) and reads
// until the server closes.
TReply exchange(quint16 port, const QByteArray& request) {
    // Connects to loopback. If no connection is made within 5 seconds it returns an empty TReply
    // with Status 0.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    QByteArray raw;
    // The handler appends data as it arrives, so data sent before the close is collected even when
    // the socket's buffer is handed out in pieces.
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { raw += s.readAll(); });
    s.write(request);
    // The end of a reply is the server's close, not Content-Length, which suits replies marked
    // "connection: close". After 20 seconds whatever has arrived is parsed.
    WaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 20s);
    // Takes any bytes still buffered when the close was seen.
    raw += s.readAll();
    return parse(raw);
}

TReply get(quint16 port, const QByteArray& target, const QByteArray& method = "GET") {
    // The target goes onto the request line unaltered, so percent sequences, absolute forms and
    // dot segments reach the server exactly as written.
    return exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// Runs "vorn-sim web" in the background and reads the port it chose. It writes the server's log to
// a file in its own temporary folder and can stop the server the way a service manager does.
class WebSim {
public:
    WebSim(const QString& root, const QStringList& extra = {}) {
        m_log = m_dir.filePath(QStringLiteral("web.log"));
        // Port 0 leaves the choice of a free port to the system. The port actually used is read
        // back from stdout.
        m_proc.start(SimPath(), QStringList{"web", "--root", root, "--port", "0", "--log", m_log} + extra);
        QByteArray out;
        // Waits for the first full line of stdout, or for the process to end early, for example
        // because it rejected its arguments.
        WaitFor([&] {
            out += m_proc.readAllStandardOutput();
            return out.contains('\n') || m_proc.state() == QProcess::NotRunning;
        });
        // mid(10) skips the 10 characters of "listening ", so "listening 43817\n" gives 43817. Any
        // other first line leaves m_port at 0, which callers assert against.
        if (out.startsWith("listening ")) m_port = quint16(out.mid(10).trimmed().toUInt());
    }
    // Kills a server still running, so no process outlives the test.
    ~WebSim() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
    quint16 Port() const { return m_port; }

    // Rereads the whole log on each call, one JSON object per line, and keeps those whose "kind"
    // matches, in file order. Blank or unparsable lines become empty objects and match no kind
    // that is not empty.
    QList<QJsonObject> Log(const QString& kind) const {
        QList<QJsonObject> lines;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("kind")).toString() == kind) lines << o;
        }
        return lines;
    }
    // Stops it as a service manager does: its exit code.
    int Terminate() {
        // terminate() asks the process to stop rather than killing it. -1 means it did not finish
        // within 5 seconds or did not exit normally.
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000)) return -1;
        return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
    }

private:
    // Declared before m_proc, so the folder holding the log is removed only after the process has
    // been destroyed.
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_proc;
    quint16 m_port = 0;
};

// Builds the test tree and then starts the server on site/. The tree holds files of several types,
// a secret.txt beside site/, a sibling folder site2/, symbolic links that point inside and outside
// site/, and a named pipe.
class WebServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QDir d(m_dir.path());
        // site/empty gets no index file, so "/empty/" has nothing to serve and expects 404.
        for (const char* folder : {"site/procs", "site/empty", "site2"})
            ASSERT_TRUE(d.mkpath(QString::fromLatin1(folder)));
        write("site/index.htm", "<html><body>The plant's help</body></html>\n");
        write("site/procs/index.html", "<html>Procedures</html>\n");
        write("site/procs/film.html", "<html>Film splice: 1. Stop the machine.</html>\n");
        write("site/procs/plant.css", "body { font-family: sans-serif; }\n");
        // The explicit length of 16 keeps the NUL bytes. Without it the literal would end at its
        // first NUL.
        write("site/logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        write("site/manual.pdf", "%PDF-1.4\n%%EOF\n");
        write("site/notes.txt", "Shift notes\n");
        // An extension with no type of its own; the cases expect application/octet-stream for it.
        write("site/layout.dwn", "no type of its own\n");
        write("secret.txt", kSecret);
        // A sibling whose name starts with the root's: only a whole folder name counts.
        write("site2/secret.txt", kSecret);
        link("index.htm", "site/alias.htm"); // inside: served
        // Relative link targets are resolved from the link's folder: site/out reaches the test
        // folder's secret.txt, site/up the test folder itself, and site/sibling the copy in site2.
        link("../secret.txt", "site/out");
        link("..", "site/up");
        link("../site2/secret.txt", "site/sibling");
        // An absolute target, so escaping does not depend on any ".." in the link.
        link(m_dir.filePath("secret.txt"), "site/absolute");
        // Opening a named pipe for reading waits for a writer. The cases expect a 404 for it
        // rather than a read that waits.
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("site/pipe")).constData(), 0600), 0);
        m_sim = std::make_unique<WebSim>(Root());
        // A port of 0 means the server never printed its "listening" line.
        ASSERT_NE(m_sim->Port(), 0) << "vorn-sim web never said it listens";
    }

    QString Root() const { return m_dir.filePath(QStringLiteral("site")); }
    // Reads bytes under the test folder as they are now, or returns an empty array if the file
    // cannot be opened.
    QByteArray file(const char* path) const {
        QFile f(m_dir.filePath(QString::fromLatin1(path)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const char* path, const QByteArray& bytes) {
        QFile f(m_dir.filePath(QString::fromLatin1(path)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
        f.write(bytes);
    }
    // QFile::link stores `to` as written, so relative targets stay relative to the link's folder.
    void link(const QString& to, const char* at) {
        ASSERT_TRUE(QFile::link(to, m_dir.filePath(QString::fromLatin1(at)))) << at;
    }
    quint16 port() const { return m_sim->Port(); }

    QTemporaryDir m_dir;
    std::unique_ptr<WebSim> m_sim;
};

} // namespace

TEST_F(WebServer, ServesEachFileWithItsTypeNeverCached) {
    // Each row gives a request, its expected status and Content-Type, and the file whose bytes the
    // body must equal. The file is nullptr for error replies, whose body is checked only against
    // Content-Length.
    const struct {
        const char* method;
        const char* target;
        int status;
        const char* type;
        const char* file; // the body's bytes, under the test's folder
    } cases[] = {
        {"GET", "/", 200, "text/html; charset=utf-8", "site/index.htm"},
        {"GET", "/index.htm", 200, "text/html; charset=utf-8", "site/index.htm"},
        {"GET", "/procs/film.html", 200, "text/html; charset=utf-8", "site/procs/film.html"},
        {"GET", "/procs/film.html?from=F1", 200, "text/html; charset=utf-8", "site/procs/film.html"},
        {"GET", "/procs/", 200, "text/html; charset=utf-8", "site/procs/index.html"},
        {"GET", "/procs/plant.css", 200, "text/css; charset=utf-8", "site/procs/plant.css"},
        {"GET", "/logo.png", 200, "image/png", "site/logo.png"},
        {"GET", "/manual.pdf", 200, "application/pdf", "site/manual.pdf"},
        {"GET", "/notes.txt", 200, "text/plain; charset=utf-8", "site/notes.txt"},
        {"GET", "/layout.dwn", 200, "application/octet-stream", "site/layout.dwn"},
        {"GET", "/alias.htm", 200, "text/html; charset=utf-8", "site/index.htm"},
        {"GET", "/%70rocs/film.html", 200, "text/html; charset=utf-8", "site/procs/film.html"},
        {"GET", "http://127.0.0.1/procs/film.html", 200, "text/html; charset=utf-8", "site/procs/film.html"},
        {"GET", "/missing.htm", 404, "text/plain; charset=utf-8", nullptr},
        {"GET", "/procs/missing.html", 404, "text/plain; charset=utf-8", nullptr},
        {"GET", "/empty/", 404, "text/plain; charset=utf-8", nullptr},
        {"GET", "/index.htm/", 404, "text/plain; charset=utf-8", nullptr},
        {"GET", "/pipe", 404, "text/plain; charset=utf-8", nullptr},
        {"GET", "/procs", 301, "text/plain; charset=utf-8", nullptr},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.method) + ' ' + c.target;
        const TReply r = get(port(), c.target, c.method);
        EXPECT_EQ(r.Status, c.status) << what << "\n" << r.Raw.left(300).constData();
        EXPECT_EQ(r.Headers.value("content-type"), c.type) << what;
        EXPECT_EQ(r.Headers.value("cache-control"), "no-store") << what;
        EXPECT_EQ(r.Headers.value("connection"), "close") << what;
        // Content-Length must equal the bytes actually received after the head, so a short or
        // padded body shows. A missing header reads as 0.
        EXPECT_EQ(r.Headers.value("content-length").toLongLong(), r.Body.size()) << what;
        if (c.file) {
            EXPECT_EQ(r.Body, file(c.file)) << what;
        }
    }
    // The 301 for a folder named without its slash points to the same path with the slash added.
    EXPECT_EQ(get(port(), "/procs").Headers.value("location"), "/procs/");

    // HEAD: the same head, the length of the body it does not send.
    const TReply head = get(port(), "/procs/film.html", "HEAD");
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Headers.value("content-type"), "text/html; charset=utf-8");
    // HEAD reports the length of the file, not of the empty body it sends.
    EXPECT_EQ(head.Headers.value("content-length").toLongLong(), file("site/procs/film.html").size());
    EXPECT_EQ(head.Body, "");

    // A page is read as it is now, not as it was.
    write("site/notes.txt", "Shift notes, changed\n");
    // A GET after the rewrite returns the new bytes, so contents are not held from one request to
    // the next.
    EXPECT_EQ(get(port(), "/notes.txt").Body, "Shift notes, changed\n");

    // The first request line logged is the table's first row, "GET /", because the log is written
    // in order and nothing was requested before it.
    const QList<QJsonObject> log = m_sim->Log(QStringLiteral("request"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(log.first().value(QStringLiteral("path")).toString(), QStringLiteral("/"));
    EXPECT_EQ(log.first().value(QStringLiteral("status")).toInt(), 200);
    // A requested stop ends the server with code 0, and it logs exactly one "stop" line.
    EXPECT_EQ(m_sim->Terminate(), 0);
    EXPECT_EQ(m_sim->Log(QStringLiteral("stop")).size(), 1);
}

TEST_F(WebServer, NothingOutsideItsFolderWhateverTheAddress) {
    // Each target tries to reach a secret.txt outside site/. The routes are dot segments,
    // percent-encoded dots, slashes and backslashes (%2e, %2f, %5c), a doubly encoded %25, a NUL,
    // links leading out, a doubled slash, and the absolute form.
    const char* const targets[] = {
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/secret.txt",
        "/.%2e/secret.txt",
        "/procs/../../secret.txt",
        "/procs/%2e%2e/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "/%2e%2e%2fsecret.txt",
        "//../secret.txt",
        "/..%5csecret.txt",
        "/%5c..%5csecret.txt",
        "/procs%5c..%5c..%5csecret.txt",
        "/%252e%252e/secret.txt",
        "/index.htm%00/../../secret.txt",
        "/out",
        "/up/secret.txt",
        "/up/site2/secret.txt",
        "/sibling",
        "/absolute",
        "http://127.0.0.1/../secret.txt",
    };
    for (const char* t : targets) {
        const TReply r = get(port(), t);
        EXPECT_EQ(r.Status, 404) << t << "\n" << r.Raw.left(300).constData();
        // kSecret must be absent from the whole reply, head included, not only the body.
        EXPECT_FALSE(r.Raw.contains(kSecret)) << t;
    }
    // An ordinary request afterwards shows that none of the attempts stopped the server.
    EXPECT_EQ(get(port(), "/").Status, 200) << "still serving";
}

TEST_F(WebServer, RefusesWhatItDoesNotServeAndGoesOn) {
    // Each of these three is 20 KiB. neverEnds never sends the blank line that closes a head, yet
    // all three expect 431.
    const QByteArray longHeader = "GET / HTTP/1.1\r\nX-Padding: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n";
    const QByteArray longTarget = "GET /" + QByteArray(20 * 1024, 'a') + " HTTP/1.1\r\n\r\n";
    const QByteArray neverEnds = "GET / HTTP/1.1\r\n" + QByteArray(20 * 1024, 'b');
    // 512 bytes from i*37 wrapped into a char, so NUL and high bytes appear throughout. The
    // request has no readable method.
    QByteArray binary(512, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    // A null method means the request has no method to log, so that column is not checked.
    const struct {
        QByteArray request;
        int status;
        const char* method; // in the log
    } cases[] = {
        {"POST /index.htm HTTP/1.1\r\nContent-Length: 9\r\n\r\nname=Jane", 405, "POST"},
        {"DELETE /index.htm HTTP/1.1\r\n\r\n", 405, "DELETE"},
        {"OPTIONS * HTTP/1.1\r\n\r\n", 405, "OPTIONS"},
        {longHeader, 431, "GET"},
        {longTarget, 431, "GET"},
        {neverEnds, 431, "GET"},
        {"GET /\r\n\r\n", 400, "GET"},
        {"GET / HTTP/1.1 extra\r\n\r\n", 400, "GET"},
        {"GET index.htm HTTP/1.1\r\n\r\n", 400, "GET"},
        {"GET /%zz HTTP/1.1\r\n\r\n", 400, "GET"},
        {"GET /%2 HTTP/1.1\r\n\r\n", 400, "GET"},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400, "GET"},
        {"GET / HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n", 400, "GET"},
        {"GET / HTTP/2.0\r\n\r\n", 505, "GET"},
        {QByteArrayLiteral("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n"), 400, nullptr},
        {binary + "\r\n\r\n", 400, nullptr},
    };
    // Counting the request lines first lets the later checks look only at this test's own lines.
    const qsizetype before = m_sim->Log(QStringLiteral("request")).size();
    for (const auto& c : cases) {
        const std::string what = c.request.left(40).toStdString();
        // exchange() sends the bytes untouched, since several of these requests are malformed on
        // purpose.
        const TReply r = exchange(port(), c.request);
        EXPECT_EQ(r.Status, c.status) << what << "\n" << r.Raw.left(300).constData();
        // No refusal may carry the index page's text.
        EXPECT_FALSE(r.Body.contains("plant's help")) << what;
        EXPECT_EQ(r.Headers.value("connection"), "close") << what;
        if (c.status == 405) {
            // Every 405 names the two methods that are served.
            EXPECT_EQ(r.Headers.value("allow"), "GET, HEAD") << what;
        }
    }
    // One line for each, with what it was and how it was answered.
    const QList<QJsonObject> log = m_sim->Log(QStringLiteral("request")).mid(before);
    // There must be exactly one log line per row, in row order. Each exchange waits for the
    // server's close, so the next request starts only after the previous one was answered.
    ASSERT_EQ(log.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].value(QStringLiteral("status")).toInt(), cases[i].status) << i;
        if (cases[i].method) {
            EXPECT_EQ(log[i].value(QStringLiteral("method")).toString(), QLatin1String(cases[i].method)) << i;
        }
    }
    // A plain GET after all the refusals still gets the index file unchanged.
    const TReply after = get(port(), "/");
    EXPECT_EQ(after.Status, 200) << "still serving";
    EXPECT_EQ(after.Body, file("site/index.htm"));
}

// Two silent clients fill the only two places. A third client's GET can be answered only after the
// server drops a silent one.
TEST(WebServerLimits, SilentClientsAreLetGoAndTheWaitingOneIsServed) {
    QTemporaryDir dir;
    QFile index(dir.filePath(QStringLiteral("index.htm")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html>Help</html>\n");
    index.close();
    WebSim sim(dir.path(), {"--timeout", "1", "--max-connections", "2"});
    ASSERT_NE(sim.Port(), 0);
    // Two clients take both places and say nothing; a third asks for a page.
    QTcpSocket silent[2];
    for (QTcpSocket& s : silent) {
        s.connectToHost(QHostAddress::LocalHost, sim.Port());
        ASSERT_TRUE(s.waitForConnected(5000));
    }
    // get() waits up to 20 seconds for the close, which leaves room for the drop to happen first.
    const TReply served = get(sim.Port(), "/");
    EXPECT_EQ(served.Status, 200);
    EXPECT_EQ(served.Body, "<html>Help</html>\n");
    for (QTcpSocket& s : silent) {
        // Each silent client must be closed within 10 seconds.
        EXPECT_TRUE(WaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 10s));
        EXPECT_EQ(s.readAll(), "") << "a silent client gets no reply, only its close";
    }
    // The third was taken only once a place was free: after a silent one was let go.
    const QList<QJsonObject> dropped = sim.Log(QStringLiteral("dropped"));
    const QList<QJsonObject> requests = sim.Log(QStringLiteral("request"));
    // Both silent clients were dropped, and only the waiting client produced a request line.
    ASSERT_EQ(dropped.size(), 2);
    ASSERT_EQ(requests.size(), 1);
    // The "seq" numbers order the log lines. The first drop coming before the request shows that
    // the third client was served only after a place was freed.
    EXPECT_LT(dropped.first().value(QStringLiteral("seq")).toInt(),
              requests.first().value(QStringLiteral("seq")).toInt());
}
