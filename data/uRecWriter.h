#pragma once
// The one writer of the operator's records (samples, actions, QC progress, checks,
// logs): every record is kept in the durable queue first, then delivered to its
// server in order, exactly once, by a connection the event loop drives — at once
// while the server answers, in batches when it is back after an outage. The window
// thread never waits on it.
//
// Exactly once: each record has an identity (the queue's id and its number) and is
// delivered in one transaction with a marker row in `vorn_delivered` on its server.
// A marker already there means the transaction was applied before (a reply lost to a
// dropped connection, a server that was frozen): the record is not sent again.
#include "data/uExpress.h"
#include "data/uRecQueue.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>

// The server a record is meant for: user, host, port or socket, and schema.
QString TargetKey(const TMySqlSettings& s);

// The statement with the server's clock (now(), sysdate(), curdate(), ...) replaced
// by the moment of the event, outside quoted text: a record delivered after an
// outage carries the time it happened, not the time the server got it.
QByteArray RenderServerTime(const QByteArray& sql, const QDateTime& at);

// One INSERT, UPDATE, REPLACE or DELETE statement, with no second one after a ';'.
bool IsSingleWrite(const QByteArray& sql);

class TDeliveryLink;
class TSql;

// The tables whose records keep one row per key (a machine's row): each record
// inserts the row or updates it. At every connection the delivery checks that each
// has its unique key, which the one statement that does both needs; the records of a
// table without it go as an update, then an insert when no row has the key, in the
// record's own transaction, until the key is there.
struct TRowKey {
    QString Table;
    QString Column;
};
const QList<TRowKey>& RowKeys();
// The upgrade script that gives a plant's database those keys.
QString RowKeysScript();

class TRecordWriter : public QObject {
    Q_OBJECT
public:
    explicit TRecordWriter(QObject* parent = nullptr);
    ~TRecordWriter() override;

    // The queue file; false when it could not be opened (records are then kept in
    // memory only, and the state text says so). Below `spaceWarningBytes` free on its
    // disk, the state text warns.
    bool Open(const QString& queueFile, qint64 spaceWarningBytes = 64ll << 20);
    // A server records may be meant for; the first is the default.
    void AddTarget(const TMySqlSettings& s);

    // Queues one record for the target (empty: the default) and starts its delivery.
    // False when it cannot be a record (not a single write) or the queue refused it.
    // A row record (RunRecordRow) names its table of RowKeys() and gives the pair sent
    // while that table lacks its key.
    bool Write(const QString& sql, const QDateTime& at, const QString& target = QString(),
               const QString& keyTable = QString(), const QString& pairSql = QString());

    int Waiting() const { return m_queue.Waiting(); }
    int SetAsideCount() const { return m_queue.SetAsideCount(); }
    // Something about the queue itself the operator's line must show in red: its disk
    // full or nearly so, or a damaged file set aside.
    bool QueueTrouble() const {
        return m_queue.DiskFull() || m_queue.SpaceLow() || !m_queue.DamageNote().isEmpty();
    }
    // Every server with records to take answers.
    bool IsUp() const;
    // Not up only because the first connection to a server is still being made.
    bool IsConnecting() const;
    // One line for the operator: the database's state and the records waiting.
    QString StateText() const;
    // What the operator's link line adds about the servers (a table without its key,
    // and the script to run).
    QStringList Notes() const;
    QString DefaultTarget() const { return m_default; }
    TRecordQueue& Queue() { return m_queue; }
    qint64 Delivered() const { return m_delivered; }

    // Most records sent in one transaction.
    static constexpr int kBatch = 200;

signals:
    // The state or the number of records waiting changed.
    void changed();

private:
    friend class TDeliveryLink;
    TDeliveryLink* link(const QString& target);

    TRecordQueue m_queue;
    QString m_default;
    std::map<QString, std::unique_ptr<TDeliveryLink>> m_links;
    qint64 m_delivered = 0;
    QTimer m_maintain;
};

// The writer the station installed (none in a program that writes no records).
TRecordWriter* RecordWriter();
void SetRecordWriter(TRecordWriter* writer);

// An operator's record write: through the installed writer to the server of the
// shared connection (Cbase), or, with no writer, run at once as RunSql does.
void RunRecordSql(const QString& sql, const QDateTime& at = QDateTime::currentDateTime());
// An operator's record that is the one row of its key in `table` (one of RowKeys()):
// the row's columns, key among them.
void RunRecordRow(const TSql& row, const QString& table, const QDateTime& at = QDateTime::currentDateTime());
