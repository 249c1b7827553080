#pragma once
// The client of the plant's DBF server: one-line requests over TCP to read or write
// one record of a plant table, answered by one line ("DONE", "ERROR" or the
// record's fields). Every wait is a nested event loop, so the station stays live.
#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcDbf)

// One record: entries "name=value" in the order received or added.
class TStringListDbf : public QStringList {
public:
    using QStringList::QStringList;
};

// The value of the first entry with that name (without case), empty if none.
QString DbfValue(const TStringListDbf& list, const QString& name);
int DbfInt(const TStringListDbf& list, const QString& name);      // 0 if not a whole number
double DbfFloat(const TStringListDbf& list, const QString& name); // 0 if not a number
// Always appends: an earlier entry of the same name stays, the new one is last.
void DbfAdd(TStringListDbf& list, const QString& name, const QString& text);
void DbfAddInt(TStringListDbf& list, const QString& name, int value);
void DbfAddBool(TStringListDbf& list, const QString& name, bool value);

// The texts on the wire.
QByteArray DbfReadRequest(const QString& table, int record);
QByteArray DbfWriteRequest(const QString& table, int record, const QStringList& entries);

struct TDbfReply {
    enum TKind { Done, Data, Error };
    TKind Kind = Error;
    QStringList Entries;
};
// One reply line, without its line end.
TDbfReply ParseDbfReply(const QByteArray& line);

class TdbfServ : public QObject {
    Q_OBJECT
public:
    // Starts connecting and returns at once; the connection comes later, and comes
    // back by itself when the server restarts.
    TdbfServ(const QString& host, int port, QObject* parent = nullptr);
    ~TdbfServ() override;

    bool IsDbfConnected() const;
    // The last request had its reply in time. A frozen server still takes
    // connections (the system accepts them for it), so being connected is not enough.
    bool IsAnswering() const { return m_answering; }
    // Waits (event loop running) until connected or the time is up.
    bool WaitConnected(int timeoutMs);

    bool ReadRecord(const QString& table, int record, TStringListDbf& target);
    bool WriteRecord(const QString& table, int record, const TStringListDbf& source);
    // Reads records 1, 2, ... until one whose field, as a whole number, equals value.
    bool FindRecord(const QString& table, const QString& field, TStringListDbf& target, int value);

    // Each request has this long from its own start.
    static constexpr int kReplyTimeoutMs = 1000;
    // After this quiet gap, bytes without a line end are taken as the whole reply.
    static constexpr int kQuietGapMs = 50;
    static constexpr int kReconnectDelayMs = 1000;
    static constexpr qsizetype kMaxReply = 1 << 20;

signals:
    void connectedChanged(bool connected);
    // The reply a request waits for has come (or the request ended otherwise).
    void replyArrived();

private:
    bool request(const QByteArray& bytes, TDbfReply& reply);
    void onReadyRead();
    void finishReply(const QByteArray& line);
    void dropConnection();
    void connectNow();

    QString m_host;
    quint16 m_port;
    QTcpSocket* m_socket;
    QTimer* m_quietTimer;
    QTimer* m_reconnectTimer;
    QByteArray m_buffer;
    bool m_waiting = false;
    bool m_gotReply = false;
    bool m_answering = true;
    TDbfReply m_reply;
    QStringList m_lastData; // the entries of the last reply that carried data
};
