#include "webserver.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plant {

namespace {

// A file goes out this much at a time: a large one never sits whole in memory.
constexpr qint64 kChunk = 64 * 1024;
// What a client may send after its head (a body nobody reads) before it is cut off.
constexpr qint64 kMaxIgnored = 1024 * 1024;
// After the reply, the time the client has to read it and close: closing at once
// over unread input would reset the connection and could lose the reply.
constexpr int kLingerMs = 2000;
// An accept that failed (out of descriptors) is tried again after this long.
constexpr int kAcceptRetryMs = 1000;
// Method and target are logged this long at most.
constexpr qsizetype kLogged = 512;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isToken(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (const char c : s) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c)) return false;
    }
    return true;
}

bool isVisibleAscii(const QByteArray& s) {
    for (const char c : s)
        if (c <= 0x20 || c >= 0x7f) return false;
    return !s.isEmpty();
}

bool inside(const QString& root, const QString& path) {
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The canonical path of `path` when it is a regular file inside the root; empty if not.
QString regularFileInside(const QString& root, const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !inside(root, canonical)) return {};
    struct stat st {};
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return canonical;
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    case 505:
        return "HTTP Version Not Supported";
    }
    return "Error";
}

// Where the head ends (just past its empty line), or -1 while it has not come whole.
qsizetype headEnd(const QByteArray& head) {
    const qsizetype crlf = head.indexOf("\n\r\n");
    const qsizetype lf = head.indexOf("\n\n");
    if (crlf < 0) return lf < 0 ? -1 : lf + 2;
    return lf < 0 || crlf < lf ? crlf + 3 : lf + 2;
}

// Sets the read bound before the socket reads anything: a client waiting for a free
// place would otherwise have whatever it sends buffered meanwhile.
class TListener : public QTcpServer {
public:
    qint64 ReadBound = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* s = new QTcpSocket(this);
        s->setReadBufferSize(ReadBound);
        if (!s->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            delete s;
            return;
        }
        addPendingConnection(s);
    }
};

} // namespace

TWebTarget ResolveWebTarget(const QString& root, const QByteArray& target) {
    TWebTarget t;
    qsizetype end = target.size();
    for (const char stop : {'?', '#'}) {
        const qsizetype i = target.indexOf(stop);
        if (i >= 0 && i < end) end = i;
    }
    const QByteArray raw = target.left(end);
    if (!raw.startsWith('/')) {
        t.Status = 400;
        return t;
    }
    QByteArray path;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        const int hi = i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int lo = hi < 0 ? -1 : hexValue(raw[i + 2]);
        if (lo < 0) {
            t.Status = 400;
            return t;
        }
        path += char(hi * 16 + lo);
        i += 2;
    }
    // A NUL ends a name where the file system reads it, and a backslash separates
    // folders elsewhere: neither has a place in a page's address.
    if (path.contains('\0') || path.contains('\\')) return t;
    const QString text = QString::fromUtf8(path);
    if (text.toUtf8() != path) return t; // not UTF-8: no name of ours
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return t;
        if (part != QLatin1String(".")) parts << part;
    }
    // The folders on the way may be links too: only where the path ends counts.
    const QString canonical =
        QFileInfo(parts.isEmpty() ? root : root + QLatin1Char('/') + parts.join(QLatin1Char('/')))
            .canonicalFilePath();
    if (canonical.isEmpty() || !inside(root, canonical)) return t;
    const bool wantsFolder = path.endsWith('/');
    if (QFileInfo(canonical).isDir()) {
        if (!wantsFolder) {
            // The index's relative links need the folder's own address.
            t.Status = 301;
            t.Location = raw + '/';
            return t;
        }
        for (const char* index : {"index.htm", "index.html"}) {
            t.File = regularFileInside(root, canonical + QLatin1Char('/') + QLatin1String(index));
            if (!t.File.isEmpty()) break;
        }
    } else if (!wantsFolder) {
        t.File = regularFileInside(root, canonical);
    }
    if (!t.File.isEmpty()) t.Status = 200;
    return t;
}

QByteArray WebContentType(const QString& file) {
    static const struct {
        const char* Extension;
        const char* Type;
    } kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},
        {"pdf", "application/pdf"},
    };
    const QString extension = QFileInfo(file).suffix().toLower();
    for (const auto& t : kTypes)
        if (extension == QLatin1String(t.Extension)) return t.Type;
    return "application/octet-stream";
}

// One client, from its first byte to its close: the head read within the time and
// size allowed, one reply, the connection closed.
class TWebConnection : public QObject {
public:
    TWebConnection(TWebServer& server, QTcpSocket* socket)
        : QObject(server.m_server.get()), m_owner(server), m_socket(socket) {
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { readable(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { written(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { end(); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { end(); });
        // The whole head within the time: a client that trickles a byte now and then
        // holds a place no longer than one that sends nothing.
        m_timer.start(server.m_limits.TimeoutMs);
        readable();
    }

private:
    enum class TState { Head, Sending, Closing, Done };

    void readable() {
        if (m_state == TState::Closing) ignoreInput();
        if (m_state != TState::Head) return;
        // The head is looked at where it lies, not taken: while it stays in the
        // socket's buffer, a bound below the buffer's size stops all reading, so the
        // end of a client that closed its side after the request is not read, and
        // does not close the connection before the reply is out.
        char c = 0;
        while (m_socket->peek(&c, 1) == 1 && (c == '\r' || c == '\n'))
            m_socket->skip(1); // empty lines before a request are allowed
        const qsizetype most = m_owner.m_limits.MaxHead;
        const QByteArray head = m_socket->peek(most + 1);
        const qsizetype end = headEnd(head);
        if (end < 0 && head.size() <= most) return;
        m_socket->setReadBufferSize(1);
        if (end < 0 || end > most) {
            const qsizetype eol = head.indexOf('\n');
            const QList<QByteArray> first = head.left(eol < 0 ? most : eol).trimmed().split(' ');
            reply(first.value(0), first.value(1), 431);
        } else {
            answer(head.left(end));
        }
    }

    void answer(const QByteArray& head) {
        QList<QByteArray> lines = head.split('\n');
        for (QByteArray& l : lines)
            if (l.endsWith('\r')) l.chop(1);
        const QList<QByteArray> request = lines.value(0).split(' ');
        const QByteArray method = request.value(0), target = request.value(1), version = request.value(2);
        bool wellFormed = request.size() == 3 && isToken(method) && method.size() <= 16 &&
                          isVisibleAscii(target) && version.size() == 8 && version.startsWith("HTTP/") &&
                          version[6] == '.' && std::isdigit(uchar(version[5])) &&
                          std::isdigit(uchar(version[7]));
        for (qsizetype i = 1; wellFormed && i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            wellFormed = lines[i].isEmpty() || (colon > 0 && isToken(lines[i].left(colon)));
        }
        if (!wellFormed) return reply(method, target, 400);
        if (!version.startsWith("HTTP/1.")) return reply(method, target, 505);
        if (method != "GET" && method != "HEAD") return reply(method, target, 405);
        QByteArray path = target;
        // A proxy's form names the host too; the host does not matter here.
        if (path.toLower().startsWith("http://")) {
            const qsizetype slash = path.indexOf('/', 7);
            path = slash < 0 ? QByteArray("/") : path.mid(slash);
        }
        const TWebTarget found = ResolveWebTarget(m_owner.m_root, path);
        if (found.Status != 200) return reply(method, target, found.Status, found.Location);
        // Opened without following a link, and checked again once open: what was
        // resolved may have been replaced since.
        const int fd =
            ::open(QFile::encodeName(found.File).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0) ::close(fd);
            return reply(method, target, 404);
        }
        m_left = method == "HEAD" ? 0 : qint64(st.st_size);
        log(method, target, 200);
        send(200, WebContentType(found.File), qint64(st.st_size), {});
    }

    // A reply with no file: a short text saying what happened.
    void reply(const QByteArray& method, const QByteArray& target, int status,
               const QByteArray& location = {}) {
        log(method, target, status);
        const QByteArray body = QByteArray::number(status) + ' ' + reason(status) + '\n';
        QByteArray extra;
        if (status == 405) extra += "Allow: GET, HEAD\r\n";
        if (!location.isEmpty()) extra += "Location: " + location + "\r\n";
        m_body = method == "HEAD" ? QByteArray() : body;
        send(status, "text/plain; charset=utf-8", body.size(), extra);
    }

    void send(int status, const QByteArray& type, qint64 length, const QByteArray& extra) {
        m_state = TState::Sending;
        m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                        "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(length) +
                        "\r\nCache-Control: no-store\r\nConnection: close\r\n" + extra + "\r\n");
        if (!m_body.isEmpty()) m_socket->write(m_body);
        m_timer.start(m_owner.m_limits.TimeoutMs);
        feed();
    }

    // Tops the socket's buffer up from the file; the close once all is handed over.
    void feed() {
        while (m_left > 0 && m_socket->bytesToWrite() < kChunk) {
            const QByteArray chunk = m_file.read(std::min(kChunk, m_left));
            if (chunk.isEmpty()) {
                // The file shrank under us: the length sent cannot be kept.
                m_socket->abort();
                return;
            }
            m_left -= chunk.size();
            m_socket->write(chunk);
        }
        if (m_left == 0 && m_socket->bytesToWrite() == 0) closing();
    }

    void written() {
        if (m_state != TState::Sending) return;
        m_timer.start(m_owner.m_limits.TimeoutMs);
        feed();
    }

    void closing() {
        m_state = TState::Closing;
        m_file.close();
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        m_timer.start(kLingerMs);
        // Reading again, to throw away what the client sent and see it close.
        ignoreInput();
        m_socket->setReadBufferSize(kChunk);
    }

    void ignoreInput() {
        m_ignored += m_socket->skip(m_socket->bytesAvailable());
        if (m_ignored > kMaxIgnored) m_socket->abort();
    }

    void timedOut() {
        if (m_state == TState::Head && m_owner.m_onDropped)
            m_owner.m_onDropped(m_socket->bytesAvailable() == 0
                                    ? QByteArrayLiteral("nothing sent in time")
                                    : QByteArrayLiteral("no whole request in time"));
        m_socket->abort();
        end();
    }

    void end() {
        if (m_state == TState::Done) return;
        m_state = TState::Done;
        m_timer.stop();
        m_socket->disconnect(this);
        m_socket->abort();
        deleteLater();
        m_owner.connectionEnded();
    }

    void log(const QByteArray& method, const QByteArray& target, int status) {
        if (m_owner.m_onRequest)
            m_owner.m_onRequest(TWebRequest{method.left(kLogged), target.left(kLogged), status});
    }

    TWebServer& m_owner;
    QTcpSocket* m_socket;
    QTimer m_timer;
    TState m_state = TState::Head;
    QByteArray m_body;
    QFile m_file;
    qint64 m_left = 0; // bytes of the file still to send
    qint64 m_ignored = 0;
};

TWebServer::TWebServer(const QString& root, const TWebLimits& limits)
    : m_root(QFileInfo(root).canonicalFilePath()), m_limits(limits), m_server(new TListener) {
    auto* listener = static_cast<TListener*>(m_server.get());
    listener->ReadBound = m_limits.MaxHead + 1;
    // Qt accepts every waiting connection in one go unless one is left pending: one
    // left pending is where accepting stops at the limit.
    listener->setMaxPendingConnections(1);
    QObject::connect(listener, &QTcpServer::newConnection, listener, [this] { takeConnections(); });
    QObject::connect(listener, &QTcpServer::acceptError, listener, [this, listener] {
        listener->pauseAccepting();
        QTimer::singleShot(kAcceptRetryMs, listener, [this] { takeConnections(); });
    });
}

TWebServer::~TWebServer() = default;

bool TWebServer::Listen(const QHostAddress& address, quint16 port) {
    return !m_root.isEmpty() && m_server->listen(address, port);
}

quint16 TWebServer::Port() const {
    return m_server->serverPort();
}

QString TWebServer::ErrorText() const {
    return m_root.isEmpty() ? QStringLiteral("not a folder") : m_server->errorString();
}

void TWebServer::takeConnections() {
    while (m_active < m_limits.MaxConnections && m_server->hasPendingConnections()) {
        QTcpSocket* s = m_server->nextPendingConnection();
        ++m_active;
        new TWebConnection(*this, s);
    }
    if (m_active < m_limits.MaxConnections)
        m_server->resumeAccepting();
    else
        m_server->pauseAccepting();
}

void TWebServer::connectionEnded() {
    --m_active;
    takeConnections();
}

} // namespace plant
