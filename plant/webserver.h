#pragma once
// The plant's web server as the stations meet it: the files of one folder over
// HTTP/1.1, GET and HEAD, one request a connection, never cached (a help or procedure
// page is read as it is now). Whatever reaches its port may be hostile: it answers
// only with regular files inside its folder, and bounds what a client may send, how
// long it may take and how many clients it holds at once.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace plant {

struct TWebLimits {
    qsizetype MaxHead = 16 * 1024; // the request line and headers together
    int TimeoutMs = 10'000;        // for the whole head, then for each step of the reply
    int MaxConnections = 64;
};

// What a request's target names: the file to send, or the status that answers instead.
struct TWebTarget {
    int Status = 404;
    QString File;        // canonical, with status 200
    QByteArray Location; // with status 301: the folder's own address, its slash added
};

// Resolves a request target (origin form: "/procs/film.html?x") against the canonical
// path of the folder served. Anything that does not end, symbolic links followed, at
// a regular file inside the folder is 404; a malformed escape is 400.
TWebTarget ResolveWebTarget(const QString& canonicalRoot, const QByteArray& target);

// The Content-Type of a file, by its extension.
QByteArray WebContentType(const QString& file);

// One request answered (or refused), for the log.
struct TWebRequest {
    QByteArray Method; // as sent, cut short when long
    QByteArray Target; // as sent, cut short when long
    int Status = 0;
};

class TWebConnection;

class TWebServer {
public:
    // `root` must be a folder; it is served as its canonical path.
    TWebServer(const QString& root, const TWebLimits& limits);
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    bool Listen(const QHostAddress& address, quint16 port);
    quint16 Port() const;
    QString ErrorText() const;
    const QString& Root() const { return m_root; }

    // Called once for each request whose head was read whole, or refused as too long.
    void OnRequest(std::function<void(const TWebRequest&)> f) { m_onRequest = std::move(f); }
    // Called for a client let go before it sent a whole head (why: a few words).
    void OnDropped(std::function<void(const QByteArray& why)> f) { m_onDropped = std::move(f); }

private:
    friend class TWebConnection;
    void takeConnections();
    void connectionEnded();

    QString m_root;
    TWebLimits m_limits;
    std::function<void(const TWebRequest&)> m_onRequest;
    std::function<void(const QByteArray&)> m_onDropped;
    int m_active = 0;
    // Declared last, so gone first: the connections, its children, end before the
    // callbacks they report to.
    std::unique_ptr<QTcpServer> m_server;
};

} // namespace plant
