#pragma once
// The durable queue of the operator's record writes: an SQLite file beside the
// settings. Every record goes in first and leaves once its server has it, so a
// station that is stopped, killed or cut off from its server keeps every record.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

struct TQueuedRecord {
    qint64 Seq = 0;      // the record's number in this queue: increasing, never reused
    QString Target;      // the server it is meant for (TargetKey)
    qint64 AtMs = 0;     // when it happened
    QByteArray Sql;      // the statement as its writer built it
    QByteArray EventSql; // the same with the server's clock replaced by the event's time
    // A record that is the one row of its key in `KeyTable`: `Sql` is its upsert, and
    // `PairSql` the update-then-insert pair sent instead while that table lacks the
    // unique key the upsert needs (server's clock, as `Sql`).
    QString KeyTable;
    QByteArray PairSql;
};

struct TSetAsideRecord {
    qint64 Seq = 0;
    QString Target;
    qint64 AtMs = 0;
    QByteArray Sql;
    QString Error;
};

class TRecordQueue {
public:
    TRecordQueue() = default;
    ~TRecordQueue();
    TRecordQueue(const TRecordQueue&) = delete;
    TRecordQueue& operator=(const TRecordQueue&) = delete;

    // Opens or creates the file. On failure (no room, no permission) the queue lives
    // in memory so the station goes on, and ErrorText() says why.
    bool Open(const QString& fileName);
    bool IsOnDisk() const { return m_onDisk; }
    QString FileName() const { return m_fileName; }
    QString ErrorText() const { return m_error; }

    // Chosen at random when the file is made; a new or lost file gets a new one, so
    // its records are never taken for ones a server already has.
    QString QueueId() const { return m_queueId; }
    // Every number below this one was given out before the file was opened.
    qint64 FirstSeqOfRun() const { return m_firstSeqOfRun; }
    // A server knows numbers of this identity that this file never gave out: the file
    // was put back from a backup (or lost its last moments in a power cut), or it is a
    // copy working on another station. Its records then go under a new identity, so
    // none of them is taken for one the server has.
    void NewIdentity();

    // The number the next record gets: increasing, never used before in this file.
    qint64 NextSeq() { return m_nextSeq++; }
    // Keeps a record (its number from NextSeq); false when it could not be kept.
    bool Add(const TQueuedRecord& r);
    // The oldest records of a target, in order.
    QList<TQueuedRecord> Peek(const QString& target, int limit);
    // Records of a target from `fromSeq` to `toSeq` that its server has.
    void Remove(const QString& target, qint64 fromSeq, qint64 toSeq);
    // Every record of a target up to `seq`: its server has them (found after a restart).
    void RemoveUpTo(const QString& target, qint64 seq);
    // A record its server refuses for good: kept apart for a person to look at.
    void SetAside(const TQueuedRecord& r, const QString& error);

    int Waiting() const;
    int Waiting(const QString& target) const { return m_waiting.value(target, 0); }
    QStringList Targets() const;
    int SetAsideCount() const { return m_setAside; }
    QList<TSetAsideRecord> SetAsideRecords() const;

private:
    bool exec(const char* sql);
    bool addColumn(const char* table, const char* column);
    bool prepare();
    void finalize();
    void recount();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_add = nullptr;
    sqlite3_stmt* m_peek = nullptr;
    sqlite3_stmt* m_remove = nullptr;
    sqlite3_stmt* m_removeUpTo = nullptr;
    QString m_fileName;
    QString m_error;
    QString m_queueId;
    bool m_onDisk = false;
    QHash<QString, int> m_waiting;
    qint64 m_nextSeq = 1;
    qint64 m_firstSeqOfRun = 1;
    int m_setAside = 0;
};
