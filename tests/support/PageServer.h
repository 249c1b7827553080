#pragma once
// A plant web server of the test's own: answers every GET on 127.0.0.1 with one of
// its fixed pages, as a real server would (status line, headers, body), and notes
// every request it was sent.
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class PageServer : public QObject {
public:
    PageServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }
    bool Ok() const { return m_server.isListening(); }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
    }
    quint16 Port() const { return m_server.serverPort(); }
    // The page at `path`, with its title.
    void Page(const QString& path, const QString& title) {
        m_pages.insert(path,
                       QStringLiteral("<!DOCTYPE html><html><head><title>%1</title></head><body>"
                                      "<h1>%1</h1><p>Wear your goggles. Mind the belt.</p></body></html>")
                           .arg(title)
                           .toUtf8());
    }
    // The page at `path`, as it is written.
    void Html(const QString& path, const QString& html) { m_pages.insert(path, html.toUtf8()); }
    // Request lines ("GET /safety HTTP/1.1") in order, with their headers after each.
    const QList<QByteArray>& Requests() const { return m_requests; }

private:
    void serve(QTcpSocket* s) {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buf.left(end);
        buf.remove(0, end + 4);
        m_requests << head;
        const QList<QByteArray> words = head.split('\n').first().trimmed().split(' ');
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
        const auto page = m_pages.constFind(path);
        const QByteArray body = page == m_pages.constEnd() ? QByteArray("no such page") : page.value();
        // Cacheable on purpose: a browser that kept its cache would not ask again.
        s->write((page == m_pages.constEnd() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                 QByteArray("Content-Type: text/html; charset=utf-8\r\nCache-Control: max-age=3600\r\n"
                            "ETag: \"fixed\"\r\nContent-Length: ") +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
};
