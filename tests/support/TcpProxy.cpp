/*
 * Relays TCP bytes between local clients and one server on a worker thread. The constructor moves
 * a Worker onto m_thread and blocks until it has bound the loopback port, so Port() is set on
 * return. Each accepted client then gets its own upstream socket, and handlers on that thread
 * relay bytes both ways. The test's thread reaches the worker only through the atomic flag and
 * counters.
 */
#include "TcpProxy.h"

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class TcpProxy::Worker : public QObject {
public:
    Worker(TcpProxy& proxy, const QString& host, int port)
        : m_proxy(proxy), m_host(host), m_port(quint16(port)) {}

    int Listen(int port) {
        m_server = new QTcpServer(this);
        // Returns 0 when the port can't be bound; otherwise the port actually bound, which with
        // port 0 is the one the system chose.
        if (!m_server->listen(QHostAddress::LocalHost, quint16(port))) return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_server->serverPort();
    }

private:
    struct Pair {
        QTcpSocket* Client;
        QTcpSocket* Upstream;
    };

    void accept() {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            ++m_proxy.m_connections;
            auto* upstream = new QTcpSocket(this);
            client->setParent(this);
            m_pairs.append(Pair{client, upstream});
            // Bytes from the client wait until the server's side is connected.
            connect(upstream, &QTcpSocket::connected, this,
                    [client, upstream] { upstream->write(client->readAll()); });
            // Bytes that arrive before the upstream is connected stay in the client's buffer until
            // the connected handler flushes them.
            connect(client, &QTcpSocket::readyRead, this, [client, upstream] {
                if (upstream->state() == QAbstractSocket::ConnectedState) upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::readyRead, this, [this, client, upstream] {
                const QByteArray bytes = upstream->readAll();
                // exchange clears the flag as it reads it, so one LoseNextReply loses one reply
                // only; the bytes already read are dropped.
                if (m_proxy.m_loseReply.exchange(false)) {
                    ++m_proxy.m_lost;
                    closeAll();
                    return;
                }
                client->write(bytes);
            });
            const auto drop = [client, upstream] {
                client->abort();
                upstream->abort();
            };
            connect(client, &QTcpSocket::disconnected, this, drop);
            connect(upstream, &QTcpSocket::disconnected, this, drop);
            upstream->connectToHost(m_host, m_port);
        }
    }

    void closeAll() {
        for (const Pair& p : std::as_const(m_pairs)) {
            p.Client->abort();
            p.Upstream->abort();
            p.Client->deleteLater();
            p.Upstream->deleteLater();
        }
        m_pairs.clear();
    }

    TcpProxy& m_proxy;
    QString m_host;
    quint16 m_port;
    QTcpServer* m_server = nullptr;
    QList<Pair> m_pairs;
};

TcpProxy::TcpProxy(const QString& serverHost, int serverPort, int listenPort) {
    m_worker = new Worker(*this, serverHost, serverPort);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // [&] captures listenPort by reference, which holds only because the blocking connection waits
    // until Listen has run.
    QMetaObject::invokeMethod(
        m_worker, [&] { m_listening = m_worker->Listen(listenPort); }, Qt::BlockingQueuedConnection);
}

TcpProxy::~TcpProxy() {
    m_thread.quit();
    m_thread.wait();
}
