#pragma once
// The durable queue of the operator's record writes: an SQLite file beside the
// settings. Every record goes in first and leaves once its server has it, so a
// station that is stopped, killed or cut off from its server keeps every record.
//
// Nothing is lost when the file fails either. A record the file cannot take (its disk
// is full) is held in memory under an identity of its own, and moved into the file,
// identity and number unchanged, once there is room again. A file that turns out
// damaged is set aside whole for the plant's IT, and what can still be read of it is
// carried into a new one.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// Delivery is strictly in order per target and identity: the server keeps only each
// identity's highest delivered number (`vorn_delivered`), and every number at or below
// it counts as delivered. A record is never sent before an older one of its identity.
struct TQueuedRecord {
    qint64 Seq = 0;      // its number under its identity: increasing, never reused
    QString Target;      // the server it is meant for (TargetKey)
    qint64 AtMs = 0;     // when it happened
    QByteArray Sql;      // the statement as its writer built it
    QByteArray EventSql; // the same with the server's clock replaced by the event's time
    // A record that is the one row of its key in `KeyTable`: `Sql` is its upsert, and
    // `PairSql` the update-then-insert pair sent instead while that table lacks the
    // unique key the upsert needs (server's clock, as `Sql`).
    QString KeyTable;
    QByteArray PairSql;
    // The identity its number belongs to, given by the queue: the file's own, or that
    // of records once held in memory. The server's marker rows are kept per identity.
    QString QueueId;
};

struct TSetAsideRecord {
    qint64 Seq = 0; // one of the file's own numbers, whatever identity the record had
    QString Target;
    qint64 AtMs = 0;
    QByteArray Sql;
    QString Error;
};

class TRecordQueue {
public:
    TRecordQueue();
    ~TRecordQueue();
    TRecordQueue(const TRecordQueue&) = delete;
    TRecordQueue& operator=(const TRecordQueue&) = delete;

    // Opens or creates the file. A damaged file is set aside and its records carried
    // into a new one (DamageNote() says how many). On failure (no room, no permission)
    // the queue lives in memory so the station goes on, and ErrorText() says why.
    bool Open(const QString& fileName);
    bool IsOnDisk() const { return m_onDisk; }
    QString FileName() const { return m_fileName; }
    QString ErrorText() const { return m_error; }

    // Chosen at random when the file is made; a new or lost file gets a new one, so
    // its records are never taken for ones a server already has.
    QString QueueId() const { return m_queueId; }
    // Every number of the file's own identity below this one was given out before the
    // file was opened.
    qint64 FirstSeqOfRun() const { return m_firstSeqOfRun; }
    // A server knows numbers of this identity that this file never gave out: the file
    // was put back from a backup (or lost its last moments in a power cut), or it is a
    // copy working on another station. Its records then go under a new identity, so
    // none of them is taken for one the server has.
    void NewIdentity();

    // Keeps a record: gives it its identity and number (QueueId, Seq). False only when
    // neither the file nor memory could take it.
    bool Add(TQueuedRecord& r);
    // The oldest records of a target, in order, all of one identity.
    QList<TQueuedRecord> Peek(const QString& target, int limit);
    // Records of a target and identity from `fromSeq` to `toSeq` that its server has.
    void Remove(const QString& target, const QString& queueId, qint64 fromSeq, qint64 toSeq);
    // Every record of a target and identity up to `seq`: its server has them (found
    // after a restart).
    void RemoveUpTo(const QString& target, const QString& queueId, qint64 seq);
    // The identities other than the file's own that records for a target wait under.
    QStringList OtherIdentities(const QString& target) const;
    // A record its server refuses for good: kept apart for a person to look at.
    void SetAside(const TQueuedRecord& r, const QString& error);

    int Waiting() const;
    int Waiting(const QString& target) const { return m_waiting.value(target, 0); }
    QStringList Targets() const;
    int SetAsideCount() const { return m_setAside; }
    QList<TSetAsideRecord> SetAsideRecords() const;

    // Records in memory because the file's disk is full.
    int Held() const { return m_heldCount; }
    // The file refused a record (for want of room, mostly); records go to memory until
    // it takes them again. HoldReason() says why: "the disk is full".
    bool DiskFull() const { return m_holding; }
    QString HoldReason() const { return m_holdWhy; }
    // Below this much free space on the queue's volume the state says so.
    void SetSpaceWarning(qint64 bytes) { m_warnBytes = bytes; }
    // Free space on the queue's volume at the last look (-1: not known).
    qint64 FreeBytes() const { return m_freeBytes; }
    bool SpaceLow() const { return m_onDisk && m_freeBytes >= 0 && m_freeBytes < m_warnBytes; }
    // What became of a damaged file, for the operator's line (empty: nothing).
    QString DamageNote() const { return m_damageNote; }

    // Looks at the free space, moves held records into the file when it takes them
    // again, and strikes off records it could not strike off before. True when the
    // state changed. The writer calls it every few seconds.
    bool Maintain();

private:
    struct TStore;
    bool openFile(const QString& fileName);
    bool openStore(TStore& s, const QByteArray& name, bool quickCheck);
    void closeStore(TStore& s);
    bool damaged(int rc) const;
    void recover(const char* what);
    // `place`: its place in the file (0: after the last); a record of the file's own
    // identity has its number for its place.
    bool addTo(TStore& s, const TQueuedRecord& r, bool own, qint64 place = 0);
    bool ensureHeld();
    void hold(int rc);
    bool insertAside(TStore& s, const TSetAsideRecord& a);
    bool isOwn(const QString& queueId) const { return queueId == m_queueId || m_formerIds.contains(queueId); }
    // The key of an identity in m_struck: the file's own, whatever it is called now, is "".
    QString struckKey(const QString& queueId) const { return isOwn(queueId) ? QString() : queueId; }
    bool removeIn(TStore& s, const QString& target, const QString& queueId, qint64 from, qint64 to, bool upTo,
                  int* removed);
    void strike(const QString& target, const QString& queueId, qint64 from, qint64 to, bool upTo);
    bool retryStrikes();
    bool moveHeldIntoFile();
    void checkSpace();
    void recount();
    friend int queueWalHook(void*, sqlite3*, const char*, int);

    std::unique_ptr<TStore> m_file; // the file (or memory, when the file cannot be had)
    std::unique_ptr<TStore> m_held; // memory, while the file's disk is full
    QString m_fileName;
    QString m_error;
    QString m_queueId;
    QString m_heldId;
    bool m_onDisk = false;
    bool m_holding = false;
    QString m_holdWhy;
    int m_heldCount = 0;
    int m_heldAside = 0;       // refused records kept in memory until the file takes them
    QSet<QString> m_formerIds; // the file's own identities before NewIdentity()
    QHash<QString, int> m_waiting;
    qint64 m_nextSeq = 1;
    qint64 m_heldNextSeq = 1;
    qint64 m_firstSeqOfRun = 1;
    int m_setAside = 0;
    qint64 m_warnBytes = 64ll << 20;
    qint64 m_freeBytes = -1;
    QString m_damageNote;
    bool m_recovering = false;
    // Delivered records the file could not strike off yet (its disk full): per target
    // and identity the highest number delivered, and how many such rows each target has.
    QHash<QString, QHash<QString, qint64>> m_struck;
    QHash<QString, int> m_struckRows;
};
