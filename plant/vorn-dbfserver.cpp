// vorn-dbfserver: the plant's DBF server in miniature. Serves read and write
// requests for the plant tables to many stations at once over TCP; every table is
// a dBASE III file in the data folder.
//   vorn-dbfserver --data DIR [--listen ADDR] [--port N] [--catalogue FILE] [--seed FILE]
#include "dbf/catalogue.h"
#include "dbf/protocol.h"
#include "dbf/store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <csignal>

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

class TServer : public QObject {
public:
    explicit TServer(plant::TDbfStore& store) : m_store(store) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                accept(s);
        });
    }
    bool Listen(const QHostAddress& a, quint16 port) { return m_server.listen(a, port); }
    QString ErrorText() const { return m_server.errorString(); }
    quint16 Port() const { return m_server.serverPort(); }

private:
    // What one connection has received but not yet served.
    struct TClient {
        QByteArray Buffer;
        bool Discarding = false; // inside a line that was too long
    };

    void accept(QTcpSocket* s) {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_clients.insert(s, TClient{});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            m_clients.remove(s);
            s->deleteLater();
        });
    }

    void refuse(QTcpSocket* s, const QString& why, const QByteArray& line) {
        err() << "vorn-dbfserver: refused from " << s->peerAddress().toString() << ":" << s->peerPort()
              << ": " << why << ": " << QString::fromLatin1(line.left(60)).toHtmlEscaped() << "\n";
        err().flush();
    }

    void serve(QTcpSocket* s) {
        TClient& c = m_clients[s];
        c.Buffer += s->readAll();
        QByteArray replies;
        qsizetype from = 0, lf;
        while ((lf = c.Buffer.indexOf('\n', from)) >= 0) {
            const QByteArray line = c.Buffer.mid(from, lf - from);
            from = lf + 1;
            if (c.Discarding) {
                // The rest of a line that was too long, refused already.
                c.Discarding = false;
                continue;
            }
            QString why;
            const QByteArray reply = m_store.HandleLine(line, why);
            if (reply == "ERROR") refuse(s, why, line);
            replies += reply;
            replies += '\n';
        }
        c.Buffer.remove(0, from);
        if (c.Buffer.size() > plant::kMaxLine) {
            if (!c.Discarding) {
                refuse(s, QStringLiteral("line too long"), c.Buffer);
                replies += "ERROR\n";
            }
            c.Discarding = true;
            c.Buffer.clear();
        }
        if (!replies.isEmpty()) s->write(replies);
    }

    QTcpServer m_server;
    plant::TDbfStore& m_store;
    QHash<QTcpSocket*, TClient> m_clients;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorn-dbfserver"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Serves the plant's DBF tables to the stations."));
    p.addHelpOption();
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
    p.addOptions({data, listen, port, catalogue, seed, portFile});
    p.process(app);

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
    plant::TDbfStore store(p.value(data), cat);
    if (p.isSet(seed) && !applySeed(store, p.value(seed))) return 1;
    TServer server(store);
    QHostAddress addr;
    if (!addr.setAddress(p.value(listen))) {
        err() << "vorn-dbfserver: not an address: " << p.value(listen) << "\n";
        return 2;
    }
    if (!server.Listen(addr, quint16(p.value(port).toUInt()))) {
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
    // Ends cleanly on SIGTERM/SIGINT so every table file is closed properly.
    for (int sig : {SIGTERM, SIGINT})
        std::signal(sig, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
