// vorn-dbfserver: the plant's DBF server in miniature. Serves read and write
// requests for the plant tables to many stations at once over TCP; every table is
// a dBASE III file in the data folder.
//   vorn-dbfserver --data DIR [--listen ADDR] [--port N] [--catalogue FILE] [--seed FILE]
//                  [--max-connections N] [--max-per-address N] [--idle-timeout SECONDS]
//                  [--request-timeout SECONDS] [--max-new-records N] [--max-records N]
//                  [--max-data-size MIB]
#include "dbf/catalogue.h"
#include "dbf/protocol.h"
#include "dbf/store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <limits>
#include <unordered_map>
#include <vector>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// A seed line: "table | record | FIELD=value | FIELD=value ...".
bool applySeed(plant::TDbfStore& store, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err() << "vorn-dbfserver: cannot read " << path << "\n";
        return false;
    }
    int lineNo = 0, applied = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        QList<QByteArray> parts = line.split('|');
        for (QByteArray& p : parts)
            p = p.trimmed();
        QByteArray request = "W\t" + parts.value(0) + '\t' + parts.value(1);
        for (qsizetype i = 2; i < parts.size(); ++i)
            request += '\t' + parts[i];
        QString why;
        if (store.HandleLine(request + '\t', why) != "DONE") {
            err() << "vorn-dbfserver: " << path << ":" << lineNo << ": " << why << "\n";
            return false;
        }
        ++applied;
    }
    err() << "vorn-dbfserver: seeded " << applied << " records\n";
    err().flush();
    return true;
}

// What keeps one client from taking the server from the others.
struct TLimits {
    int MaxConnections = 256;
    // A station holds two or three (its own, a bin screen's); a crowd from one
    // address is a program gone wrong or someone holding the others out.
    int MaxPerAddress = 16;
    // The tests, the demo and the plant board all connect from this machine, as
    // many as they need, unless the limit is asked for on the command line.
    bool LimitLoopback = false;
    // A station keeps its connection for a whole shift and sends every few seconds.
    int IdleSeconds = 600; // 0: never closed for silence
    // A station sends each request in one piece; one that takes longer to arrive is
    // a client holding its connection with a byte now and then.
    int RequestSeconds = 5; // 0: no limit
};

// Places kept for addresses with no connection yet: addresses that hold several
// each never take the last of them, and one more station can always connect.
int placesForNewAddresses(int maxConnections) {
    return std::max(1, maxConnections / 16);
}

// The address a connection counts against: IPv4 clients by their address, also
// when they come as ::ffff:a.b.c.d; IPv6 clients by their /64, the network a host
// is given and picks its addresses from at will.
QHostAddress addressKey(const QHostAddress& peer) {
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    if (v4) return QHostAddress(ip4);
    if (peer.isLoopback()) return peer;
    Q_IPV6ADDR ip6 = peer.toIPv6Address();
    std::fill(ip6.c + 8, ip6.c + 16, quint8(0));
    return QHostAddress(ip6);
}

// Replies a client has not read yet: past this bound its further requests wait in
// its socket, and TCP makes the client wait in turn.
constexpr qint64 kMaxUnsent = 1024 * 1024;
// Replies one client gets before the others have their turn.
constexpr qsizetype kTurnBytes = 64 * 1024;
// What Qt buffers from one socket before the server serves it: unlimited, it would
// read whatever a client sends while its requests wait.
constexpr qint64 kReadBuffer = 64 * 1024;
// Out of descriptors: how long accepting rests before it is tried again.
constexpr int kAcceptRetryMs = 1000;
// Descriptors kept free for the table files a request may still open.
constexpr qint64 kSpareDescriptors = 16;
// How long a refused connection has to take its ERROR before it is cut off.
constexpr int kTurnAwayMs = 1000;

// Descriptors the process may still open; -1 when that is unknown.
qint64 descriptorsLeft() {
#ifdef Q_OS_LINUX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    qint64 open = -1; // the listing's own
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++open;
    closedir(dir);
    return qint64(limit.rlim_cur) - open;
#else
    return -1;
#endif
}

// A line as it may appear in the log: one line, control characters spelled out.
QString printable(const QByteArray& bytes) {
    QString out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            out += QChar(c);
    }
    return out;
}

// Sets the read bound before the socket reads anything: a connection that waits
// for a free place would otherwise buffer whatever its client sends meanwhile.
class TListener : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override {
        auto* s = new QTcpSocket(this);
        s->setReadBufferSize(kReadBuffer);
        s->setSocketDescriptor(descriptor); // one that fails is unconnected: accept() drops it
        addPendingConnection(s);
    }
};

class TServer : public QObject {
public:
    TServer(plant::TDbfStore& store, TLimits limits) : m_store(store), m_limits(limits) {
        // Qt accepts every waiting connection in one go unless one is left pending:
        // one left pending is where accepting stops at a limit.
        m_server.setMaxPendingConnections(1);
        connect(&m_server, &QTcpServer::newConnection, this, &TServer::updateAccepting);
        connect(&m_server, &QTcpServer::acceptError, this, &TServer::acceptFailed);
        m_acceptRetry.setSingleShot(true);
        m_acceptRetry.setInterval(kAcceptRetryMs);
        connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
            m_acceptFailed = false;
            updateAccepting();
        });
        // A tenth of the shorter limit: closed at most 10 % late.
        int sweepMs = 0;
        for (const int seconds : {m_limits.IdleSeconds, m_limits.RequestSeconds})
            if (seconds > 0) {
                const int ms = int(std::clamp(qint64(seconds) * 100, qint64(100), qint64(10000)));
                sweepMs = sweepMs == 0 ? ms : std::min(sweepMs, ms);
            }
        if (sweepMs > 0) {
            m_sweep.setInterval(sweepMs);
            connect(&m_sweep, &QTimer::timeout, this, &TServer::closeStalled);
            m_sweep.start();
        }
    }
    ~TServer() override {
        // The sockets are the listener's children and end with it, after the other
        // members: none may report its end to a server half destroyed.
        for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>())
            s->disconnect(this);
        m_server.disconnect(this);
    }
    bool Listen(const QHostAddress& a, quint16 port) { return m_server.listen(a, port); }
    QString ErrorText() const { return m_server.errorString(); }
    quint16 Port() const { return m_server.serverPort(); }

private:
    struct TClient {
        QString Peer;
        QHostAddress Address;    // as counted against --max-per-address
        QByteArray Input;        // received, not served yet
        qsizetype Scanned = 0;   // Input's first bytes known to hold no LF
        bool Discarding = false; // inside a line that was too long
        bool Held = false;       // too many replies unread: its requests wait
        bool HeldBefore = false; // logged once per connection
        bool NextTurn = false;   // its lines left wait for a turn already queued
        QElapsedTimer Quiet;     // since a byte last moved either way (held: out)
        QElapsedTimer Request;   // since the first byte of a line not complete yet
    };

    void log(const QString& peer, const QString& text) {
        err() << "vorn-dbfserver: " << peer << ": " << text << "\n";
        err().flush();
    }

    // Why one more connection may not be served now.
    enum class TBlock { None, Limit, Descriptors, Failed };

    // `descriptorsNeeded`: 0 when the connection holds its descriptor already.
    TBlock acceptBlock(qint64 descriptorsNeeded, QString* why = nullptr) const {
        if (int(m_clients.size()) >= m_limits.MaxConnections) {
            if (why) *why = QStringLiteral("connection limit %1 reached").arg(m_limits.MaxConnections);
            return TBlock::Limit;
        }
        const qint64 left = descriptorsLeft();
        if (left >= 0 && left - descriptorsNeeded < kSpareDescriptors) {
            if (why) *why = QStringLiteral("only %1 file descriptors left").arg(left);
            return TBlock::Descriptors;
        }
        if (m_acceptFailed) {
            if (why) *why = QStringLiteral("accepting failed: ") + m_server.errorString();
            return TBlock::Failed;
        }
        return TBlock::None;
    }

    void accept(QTcpSocket* s) {
        if (s->state() != QAbstractSocket::ConnectedState) {
            s->deleteLater(); // gave up while it waited
            return;
        }
        const QString peer = s->peerAddress().toString() + ':' + QString::number(s->peerPort());
        const QHostAddress address = addressKey(s->peerAddress());
        if (m_limits.LimitLoopback || !address.isLoopback()) {
            const int open = m_perAddress.value(address);
            const int reserved = placesForNewAddresses(m_limits.MaxConnections);
            if (open >= m_limits.MaxPerAddress) {
                turnAway(s, peer, QStringLiteral("%1 connections from its address already").arg(open));
                return;
            }
            if (open > 0 && int(m_clients.size()) >= m_limits.MaxConnections - reserved) {
                turnAway(s, peer,
                         QStringLiteral("%1 of %2 places taken, the rest are kept for addresses not "
                                        "connected yet")
                             .arg(m_clients.size())
                             .arg(m_limits.MaxConnections));
                return;
            }
        }
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        TClient& c = m_clients[s];
        c.Peer = peer;
        c.Address = address;
        ++m_perAddress[address];
        c.Quiet.start();
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] { repliesMoved(s); });
        // Queued: the socket may end inside serve(), which still holds its client.
        connect(
            s, &QTcpSocket::disconnected, this, [this, s] { dropped(s); }, Qt::QueuedConnection);
    }

    // Refused at once rather than left in the listen queue, where it would wait in
    // front of the addresses the places are kept for. Its ERROR answers whatever it
    // asks first.
    void turnAway(QTcpSocket* s, const QString& peer, const QString& why) {
        log(peer, QStringLiteral("connection refused: ") + why);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        s->write("ERROR\n");
        s->disconnectFromHost();
        // One that never lets its few bytes out goes anyway.
        QTimer::singleShot(kTurnAwayMs, s, [s] { s->abort(); });
    }

    void dropped(QTcpSocket* s) {
        const auto it = m_clients.find(s);
        if (it == m_clients.end()) return;
        if (const auto n = m_perAddress.find(it->second.Address); n != m_perAddress.end() && --n.value() == 0)
            m_perAddress.erase(n);
        m_clients.erase(it);
        s->deleteLater();
        updateAccepting();
    }

    void acceptFailed(QAbstractSocket::SocketError) {
        m_acceptFailed = true;
        updateAccepting();
    }

    // Out of descriptors, the listening socket stays readable and every accept
    // fails: accepting on would spin. It rests until a connection closes, and for
    // anything but the connection limit also until the timer tries again. Set each
    // time: taking a pending connection makes Qt accept again.
    void updateAccepting() {
        while (m_server.hasPendingConnections() && acceptBlock(0) == TBlock::None) {
            m_acceptFailed = false; // a connection came through
            accept(m_server.nextPendingConnection());
        }
        QString why;
        const TBlock block = acceptBlock(1, &why);
        if (block == TBlock::None) {
            m_server.resumeAccepting();
            m_acceptRetry.stop();
        } else {
            m_server.pauseAccepting();
            if (block == TBlock::Limit)
                m_acceptRetry.stop();
            else if (!m_acceptRetry.isActive())
                m_acceptRetry.start();
        }
        // One line when the reason changes, not one for each retry.
        if (block == m_block) return;
        m_block = block;
        log(QStringLiteral("server"),
            block == TBlock::None
                ? QStringLiteral("accepting connections again, %1 open").arg(m_clients.size())
                : QStringLiteral("not accepting connections, %1 open: ").arg(m_clients.size()) + why);
    }

    void closeStalled() {
        const qint64 idleMs = qint64(m_limits.IdleSeconds) * 1000;
        const qint64 requestMs = qint64(m_limits.RequestSeconds) * 1000;
        std::vector<QTcpSocket*> stalled;
        for (auto& [s, c] : m_clients)
            if (idleMs > 0 && c.Quiet.hasExpired(idleMs)) {
                log(c.Peer, QStringLiteral("closed: silent for %1 s").arg(c.Quiet.elapsed() / 1000));
                stalled.push_back(s);
            } else if (requestMs > 0 && c.Request.isValid() && !c.Held && !c.NextTurn &&
                       c.Request.hasExpired(requestMs)) {
                // Held or waiting for its turn, it waits on the server, not the other way.
                log(c.Peer, QStringLiteral("closed: a request not complete after %1 s")
                                .arg(c.Request.elapsed() / 1000));
                // Its line is answered like any refused one, unless it was already.
                if (!c.Discarding) {
                    s->write("ERROR\n");
                    s->flush();
                }
                stalled.push_back(s);
            }
        for (QTcpSocket* s : stalled)
            if (s->state() == QAbstractSocket::UnconnectedState)
                dropped(s);
            else
                s->abort(); // not a graceful close: a client that reads nothing would hold it open
    }

    void repliesMoved(QTcpSocket* s) {
        auto it = m_clients.find(s);
        if (it == m_clients.end()) return;
        TClient& c = it->second;
        c.Quiet.restart();
        // Half drained before reading on, so a slow reader is not woken for each reply.
        if (c.Held && s->bytesToWrite() <= kMaxUnsent / 2) {
            c.Held = false;
            // The line it was sending waited on the server: its time starts again.
            if (c.Request.isValid()) c.Request.restart();
            serve(s);
        }
    }

    void refuse(const TClient& c, const QString& why, const QByteArray& line) {
        log(c.Peer, QStringLiteral("refused: ") + why + QStringLiteral(": ") + printable(line.left(60)));
    }

    void serve(QTcpSocket* s) {
        auto it = m_clients.find(s);
        if (it == m_clients.end()) return;
        TClient& c = it->second;
        // What arrives waits in Qt's bounded buffer, then in TCP's. It is no sign of
        // life from a client that reads nothing: a byte now and then would hold its
        // place for good.
        if (c.Held) return;
        c.Quiet.restart();
        QByteArray replies;
        const int tables = m_store.OpenTables();
        // One turn: what was received before, else one buffer's worth now.
        bool linesLeft = serveLines(s, c, replies);
        if (!linesLeft && !c.Held && s->bytesAvailable() > 0) {
            const QByteArray received = s->readAll();
            // A line is timed from its first byte, not from the last one that came.
            if (received.endsWith('\n'))
                c.Request.invalidate();
            else if (!c.Request.isValid() || received.contains('\n'))
                c.Request.start();
            c.Input += received;
            linesLeft = serveLines(s, c, replies);
        }
        if (!replies.isEmpty()) {
            s->write(replies);
            // Sent now, not on the loop's next turn: a client waits on every reply.
            s->flush();
        }
        if (linesLeft && !c.NextTurn) {
            // After every other client's turn.
            c.NextTurn = true;
            QMetaObject::invokeMethod(
                this,
                [this, p = QPointer<QTcpSocket>(s)] {
                    if (!p) return;
                    if (auto next = m_clients.find(p); next != m_clients.end()) next->second.NextTurn = false;
                    serve(p);
                },
                Qt::QueuedConnection);
        }
        // Each table opened takes a descriptor a connection might have had.
        if (m_store.OpenTables() != tables) updateAccepting();
    }

    // Serves c's complete lines until none is left, its unread replies pass the
    // bound or its turn is over; true when lines are left for its next turn.
    bool serveLines(QTcpSocket* s, TClient& c, QByteArray& replies) {
        qsizetype from = 0, lf;
        bool linesLeft = false;
        while ((lf = c.Input.indexOf('\n', std::max(from, c.Scanned))) >= 0) {
            if (c.Held || replies.size() >= kTurnBytes) {
                linesLeft = !c.Held;
                break;
            }
            const QByteArray line = c.Input.mid(from, lf - from);
            from = lf + 1;
            c.Scanned = 0;
            if (c.Discarding) {
                // The rest of a line that was too long, refused already.
                c.Discarding = false;
                continue;
            }
            QString why;
            const QByteArray reply = m_store.HandleLine(line, why);
            if (reply == "ERROR") refuse(c, why, line);
            replies += reply;
            replies += '\n';
            if (s->bytesToWrite() + replies.size() > kMaxUnsent) hold(c);
        }
        c.Input.remove(0, from);
        if (lf >= 0) return linesLeft;
        // Whatever is left holds no LF: the start of a line still arriving.
        if (c.Input.size() > plant::kMaxLine && !c.Discarding) {
            refuse(c, QStringLiteral("line too long"), c.Input);
            replies += "ERROR\n";
            c.Discarding = true;
        }
        if (c.Discarding) c.Input.clear();
        c.Scanned = c.Input.size();
        return false;
    }

    void hold(TClient& c) {
        c.Held = true;
        if (!c.HeldBefore)
            log(c.Peer, QStringLiteral("does not read its replies: its requests wait until it does"));
        c.HeldBefore = true;
    }

    TListener m_server;
    plant::TDbfStore& m_store;
    const TLimits m_limits;
    std::unordered_map<QTcpSocket*, TClient> m_clients;
    QHash<QHostAddress, int> m_perAddress; // connections served, by addressKey()
    QTimer m_acceptRetry, m_sweep;
    bool m_acceptFailed = false;   // Qt reported an error and paused accepting
    TBlock m_block = TBlock::None; // as logged last
};

// A whole number from `least` to `most` from an option; false when it is not one.
bool numberOption(const QCommandLineParser& p, const QCommandLineOption& o, int least, int& out,
                  int most = std::numeric_limits<int>::max()) {
    bool ok = false;
    out = p.value(o).toInt(&ok);
    if (ok && out >= least && out <= most) return true;
    err() << "vorn-dbfserver: --" << o.names().constFirst() << " needs a whole number ";
    if (most == std::numeric_limits<int>::max())
        err() << "of at least " << least;
    else
        err() << "from " << least << " to " << most;
    err() << ", not " << p.value(o) << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Qt's own event loop on poll(): the GLib one costs several more system calls on
    // each request, and the server has no GLib sources to serve.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorn-dbfserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORN_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Serves the plant's DBF tables to the stations."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the .dbf files."),
                                  QStringLiteral("dir"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("addr"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (0: any free one)."),
                                  QStringLiteral("n"), QStringLiteral("6061"));
    const QCommandLineOption catalogue(QStringLiteral("catalogue"),
                                       QStringLiteral("Table catalogue (default: the built-in one)."),
                                       QStringLiteral("file"), QStringLiteral(":/dbf-tables.txt"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Records to write at start."),
                                  QStringLiteral("file"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
                                      QStringLiteral("Write the port listened on to this file."),
                                      QStringLiteral("file"));
    const TLimits defaults;
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections served at once; more wait until one closes."), QStringLiteral("n"),
        QString::number(defaults.MaxConnections));
    const QCommandLineOption idleTimeout(QStringLiteral("idle-timeout"),
                                         QStringLiteral("Close a connection silent this long (0: never)."),
                                         QStringLiteral("seconds"), QString::number(defaults.IdleSeconds));
    const QCommandLineOption maxPerAddress(
        QStringLiteral("max-per-address"),
        QStringLiteral("Connections from one client address (IPv6: one /64); more are refused with ERROR, "
                       "and so is a further one from an address already connected while the last "
                       "sixteenth of --max-connections is left. Loopback clients are exempt unless "
                       "this is given. Default: %1.")
            .arg(defaults.MaxPerAddress),
        QStringLiteral("n"), QString::number(defaults.MaxPerAddress));
    const QCommandLineOption requestTimeout(
        QStringLiteral("request-timeout"),
        QStringLiteral("Close a connection whose request line is not complete this long after its first "
                       "byte (0: never). Default: %1.")
            .arg(defaults.RequestSeconds),
        QStringLiteral("seconds"), QString::number(defaults.RequestSeconds));
    const QCommandLineOption maxNewRecords(
        QStringLiteral("max-new-records"),
        QStringLiteral("Records one write may add past the end of a table."), QStringLiteral("n"),
        QString::number(plant::kMaxNewRecords));
    const QCommandLineOption maxRecords(QStringLiteral("max-records"),
                                        QStringLiteral("Records a table may hold; a write past them is "
                                                       "refused with ERROR. Default: %1.")
                                            .arg(plant::kMaxRecords),
                                        QStringLiteral("n"), QString::number(plant::kMaxRecords));
    const QCommandLineOption maxDataSize(
        QStringLiteral("max-data-size"),
        QStringLiteral("MiB the data folder may hold; a write that would grow it past them is refused "
                       "with ERROR. Default: %1.")
            .arg(plant::kMaxDataMiB),
        QStringLiteral("mib"), QString::number(plant::kMaxDataMiB));
    p.addOptions({data, listen, port, catalogue, seed, portFile, maxConnections, maxPerAddress, idleTimeout,
                  requestTimeout, maxNewRecords, maxRecords, maxDataSize});
    p.process(app);

    TLimits limits;
    plant::TDbfLimits tableLimits;
    int portNo = 0, dataMiB = 0;
    // A port that is not a number would otherwise be 0, any free port: a server no
    // station finds.
    if (!numberOption(p, maxConnections, 1, limits.MaxConnections) ||
        !numberOption(p, maxPerAddress, 1, limits.MaxPerAddress) ||
        !numberOption(p, idleTimeout, 0, limits.IdleSeconds) ||
        !numberOption(p, requestTimeout, 0, limits.RequestSeconds) ||
        !numberOption(p, maxNewRecords, 1, tableLimits.MaxNewRecords) ||
        !numberOption(p, maxRecords, 1, tableLimits.MaxRecords, plant::kMaxRecord + 1) ||
        !numberOption(p, maxDataSize, 1, dataMiB, 1024 * 1024) || !numberOption(p, port, 0, portNo, 65535))
        return 2;
    limits.LimitLoopback = p.isSet(maxPerAddress);
    tableLimits.MaxDataBytes = qint64(dataMiB) * 1024 * 1024;
    if (!p.isSet(data)) {
        err() << "vorn-dbfserver: --data is required\n";
        return 2;
    }
    if (!QDir().mkpath(p.value(data))) {
        err() << "vorn-dbfserver: cannot create " << p.value(data) << "\n";
        return 1;
    }
    plant::TDbfCatalogue cat;
    if (!cat.LoadFile(p.value(catalogue))) {
        err() << "vorn-dbfserver: " << cat.ErrorText() << "\n";
        return 1;
    }
    plant::TDbfStore store(p.value(data), cat, tableLimits);
    if (store.DataBytes() > tableLimits.MaxDataBytes)
        err() << "vorn-dbfserver: " << p.value(data) << " holds " << store.DataBytes() / (1024 * 1024)
              << " MiB already, more than --max-data-size: no table grows\n";
    if (p.isSet(seed) && !applySeed(store, p.value(seed))) return 1;
    TServer server(store, limits);
    QHostAddress addr;
    if (!addr.setAddress(p.value(listen))) {
        err() << "vorn-dbfserver: not an address: " << p.value(listen) << "\n";
        return 2;
    }
    if (!server.Listen(addr, quint16(portNo))) {
        err() << "vorn-dbfserver: cannot listen on " << p.value(listen) << ":" << p.value(port) << ": "
              << server.ErrorText() << "\n";
        return 1;
    }
    if (p.isSet(portFile)) {
        // Written beside and renamed: whoever waits for the file never reads half of it.
        QSaveFile f(p.value(portFile));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QByteArray::number(server.Port()) + '\n');
            f.commit();
        }
    }
    err() << "vorn-dbfserver: serving " << p.value(data) << " on " << p.value(listen) << ":" << server.Port()
          << "\n";
    err().flush();
    // Ends cleanly on SIGTERM/SIGINT so every table file is closed properly. A signal
    // handler may do next to nothing: it writes a byte that the event loop reads.
    static int stopPipe[2] = {-1, -1};
    if (::pipe(stopPipe) == 0) {
        QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        for (int sig : {SIGTERM, SIGINT})
            std::signal(sig, [](int) {
                const char b = 0;
                [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &b, 1);
            });
        return app.exec();
    }
    return app.exec();
}
