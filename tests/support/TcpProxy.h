#pragma once
// A TCP proxy between a client under test and its server, on a local port: it passes
// bytes both ways until told to lose a reply — then what the server sends next never
// reaches the client, and every connection is closed, as when a network or a
// firewall drops a connection at the worst moment. It runs on a thread of its own,
// so that a client that blocks the test's thread (the statement layer) is served too.
#include <QThread>

#include <atomic>
#include <memory>

class TcpProxy {
public:
    // Listens on `listenPort` (0: any free one) of the loopback address.
    TcpProxy(const QString& serverHost, int serverPort, int listenPort = 0);
    ~TcpProxy();
    int Port() const { return m_listening; }
    // The next bytes from the server are lost and every connection is closed.
    void LoseNextReply() { m_loseReply = true; }
    int RepliesLost() const { return m_lost; }
    int Connections() const { return m_connections; }

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker = nullptr;
    int m_listening = 0;
    std::atomic<bool> m_loseReply{false};
    std::atomic<int> m_lost{0};
    std::atomic<int> m_connections{0};
};
