#include "data/uRecQueue.h"

#include "data/uExpress.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

namespace {
const char kSchema[] = "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
                       "CREATE TABLE IF NOT EXISTS pending (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " target TEXT NOT NULL, at_ms INTEGER NOT NULL, sql BLOB NOT NULL,"
                       " event_sql BLOB NOT NULL, key_table TEXT, pair_sql BLOB);"
                       "CREATE INDEX IF NOT EXISTS pending_by_target ON pending (target, seq);"
                       "CREATE TABLE IF NOT EXISTS set_aside (seq INTEGER PRIMARY KEY, target TEXT NOT NULL,"
                       " at_ms INTEGER NOT NULL, sql BLOB NOT NULL, error TEXT NOT NULL,"
                       " set_aside_at TEXT NOT NULL);";

QString newQueueId() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

QByteArray blob(sqlite3_stmt* st, int col) {
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
}

QString text(sqlite3_stmt* st, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}
} // namespace

TRecordQueue::~TRecordQueue() {
    finalize();
    if (m_db) sqlite3_close(m_db);
}

void TRecordQueue::finalize() {
    for (sqlite3_stmt** st : {&m_add, &m_peek, &m_remove, &m_removeUpTo}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
}

bool TRecordQueue::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    m_error = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
    sqlite3_free(err);
    return false;
}

bool TRecordQueue::addColumn(const char* table, const char* column) {
    // A file of an earlier version has the table without it.
    const QByteArray name = QByteArray(column).split(' ').first();
    sqlite3_stmt* st = nullptr;
    bool there = false;
    const QByteArray ask =
        QByteArray("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = '" + name + "'";
    sqlite3_prepare_v2(m_db, ask.constData(), -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) there = true;
    sqlite3_finalize(st);
    return there || exec((QByteArray("ALTER TABLE ") + table + " ADD COLUMN " + column).constData());
}

bool TRecordQueue::prepare() {
    const struct {
        sqlite3_stmt** st;
        const char* sql;
    } statements[] = {
        {&m_add, "INSERT INTO pending (seq, target, at_ms, sql, event_sql, key_table, pair_sql) VALUES (?, "
                 "?, ?, ?, ?, ?, ?)"},
        {&m_peek,
         "SELECT seq, at_ms, sql, event_sql, key_table, pair_sql FROM pending WHERE target = ? ORDER "
         "BY seq LIMIT ?"},
        {&m_remove, "DELETE FROM pending WHERE target = ? AND seq BETWEEN ? AND ?"},
        {&m_removeUpTo, "DELETE FROM pending WHERE target = ? AND seq <= ?"},
    };
    for (const auto& s : statements) {
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
    }
    return true;
}

bool TRecordQueue::Open(const QString& fileName) {
    finalize();
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    m_fileName = fileName;
    m_error.clear();
    m_onDisk = false;
    const auto openAt = [this](const QByteArray& name) {
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            m_error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open");
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        sqlite3_busy_timeout(m_db, 1000);
        // WAL with NORMAL sync: a record is safe once added when the station stops,
        // crashes or is killed; a power cut may take the last moments with it.
        const bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
                        exec(kSchema) && addColumn("pending", "key_table TEXT") &&
                        addColumn("pending", "pair_sql BLOB");
        if (!ok) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        return ok;
    };
    m_onDisk = !fileName.isEmpty() && openAt(QFile::encodeName(fileName));
    if (!m_onDisk) {
        qCWarning(lcDb) << "records cannot be kept in" << fileName << ":" << m_error
                        << "- they are kept in memory until delivered";
        openAt(":memory:");
    }
    if (!m_db || !prepare()) return false;

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT value FROM meta WHERE name = 'queue_id'", -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) m_queueId = text(st, 0);
    sqlite3_finalize(st);
    if (m_queueId.isEmpty()) NewIdentity();
    recount();
    // Numbers are never used twice in a file, not even those of delivered records.
    sqlite3_stmt* last = nullptr;
    sqlite3_prepare_v2(m_db,
                       "SELECT MAX(n) FROM (SELECT seq AS n FROM sqlite_sequence WHERE name = 'pending' "
                       "UNION ALL SELECT MAX(seq) FROM pending UNION ALL SELECT MAX(seq) FROM set_aside)",
                       -1, &last, nullptr);
    if (last && sqlite3_step(last) == SQLITE_ROW) m_nextSeq = sqlite3_column_int64(last, 0) + 1;
    sqlite3_finalize(last);
    m_firstSeqOfRun = m_nextSeq;
    return m_onDisk;
}

void TRecordQueue::NewIdentity() {
    const QString previous = m_queueId;
    m_queueId = newQueueId();
    // The id is hex from our own generator: nothing in it needs quoting.
    exec(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('queue_id', '%1')")
             .arg(m_queueId)
             .toUtf8()
             .constData());
    if (!previous.isEmpty())
        qCWarning(lcDb) << "the record queue" << m_fileName
                        << "was put back or copied (the server knows numbers of" << previous
                        << "it never gave out): its records go on as" << m_queueId;
}

void TRecordQueue::recount() {
    m_waiting.clear();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT target, count(*) FROM pending GROUP BY target", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        m_waiting.insert(text(st, 0), sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    st = nullptr;
    m_setAside = 0;
    sqlite3_prepare_v2(m_db, "SELECT count(*) FROM set_aside", -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) m_setAside = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
}

bool TRecordQueue::Add(const TQueuedRecord& r) {
    if (!m_add) return false;
    const QByteArray t = r.Target.toUtf8();
    sqlite3_bind_int64(m_add, 1, r.Seq);
    sqlite3_bind_text(m_add, 2, t.constData(), int(t.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_add, 3, r.AtMs);
    sqlite3_bind_blob(m_add, 4, r.Sql.constData(), int(r.Sql.size()), SQLITE_STATIC);
    sqlite3_bind_blob(m_add, 5, r.EventSql.constData(), int(r.EventSql.size()), SQLITE_STATIC);
    const QByteArray keyTable = r.KeyTable.toUtf8();
    if (!r.KeyTable.isEmpty()) {
        sqlite3_bind_text(m_add, 6, keyTable.constData(), int(keyTable.size()), SQLITE_STATIC);
        sqlite3_bind_blob(m_add, 7, r.PairSql.constData(), int(r.PairSql.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(m_add);
    sqlite3_reset(m_add);
    sqlite3_clear_bindings(m_add);
    if (rc != SQLITE_DONE) {
        qCWarning(lcDb) << "a record could not be queued:" << sqlite3_errmsg(m_db);
        return false;
    }
    m_waiting[r.Target] += 1;
    return true;
}

QList<TQueuedRecord> TRecordQueue::Peek(const QString& target, int limit) {
    QList<TQueuedRecord> out;
    if (!m_peek) return out;
    const QByteArray t = target.toUtf8();
    sqlite3_bind_text(m_peek, 1, t.constData(), int(t.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_peek, 2, limit);
    while (sqlite3_step(m_peek) == SQLITE_ROW) {
        TQueuedRecord r;
        r.Seq = sqlite3_column_int64(m_peek, 0);
        r.Target = target;
        r.AtMs = sqlite3_column_int64(m_peek, 1);
        r.Sql = blob(m_peek, 2);
        r.EventSql = blob(m_peek, 3);
        if (sqlite3_column_type(m_peek, 4) != SQLITE_NULL) {
            r.KeyTable = text(m_peek, 4);
            r.PairSql = blob(m_peek, 5);
        }
        out.append(std::move(r));
    }
    sqlite3_reset(m_peek);
    sqlite3_clear_bindings(m_peek);
    return out;
}

void TRecordQueue::Remove(const QString& target, qint64 fromSeq, qint64 toSeq) {
    if (!m_remove) return;
    const QByteArray t = target.toUtf8();
    sqlite3_bind_text(m_remove, 1, t.constData(), int(t.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_remove, 2, fromSeq);
    sqlite3_bind_int64(m_remove, 3, toSeq);
    // A failed step changed nothing; the count of the last good one must not be taken.
    const int rc = sqlite3_step(m_remove);
    const int n = rc == SQLITE_DONE ? sqlite3_changes(m_db) : 0;
    if (rc != SQLITE_DONE)
        qCWarning(lcDb) << "delivered records could not be struck off:" << sqlite3_errmsg(m_db);
    sqlite3_reset(m_remove);
    sqlite3_clear_bindings(m_remove);
    m_waiting[target] = std::max(0, m_waiting.value(target) - n);
}

void TRecordQueue::RemoveUpTo(const QString& target, qint64 seq) {
    if (!m_removeUpTo) return;
    const QByteArray t = target.toUtf8();
    sqlite3_bind_text(m_removeUpTo, 1, t.constData(), int(t.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_removeUpTo, 2, seq);
    // A failed step changed nothing; the count of the last good one must not be taken.
    const int rc = sqlite3_step(m_removeUpTo);
    const int n = rc == SQLITE_DONE ? sqlite3_changes(m_db) : 0;
    if (rc != SQLITE_DONE)
        qCWarning(lcDb) << "delivered records could not be struck off:" << sqlite3_errmsg(m_db);
    sqlite3_reset(m_removeUpTo);
    sqlite3_clear_bindings(m_removeUpTo);
    if (n > 0) qCInfo(lcDb) << n << "records were found delivered already";
    m_waiting[target] = std::max(0, m_waiting.value(target) - n);
}

void TRecordQueue::SetAside(const TQueuedRecord& r, const QString& error) {
    if (!m_db) return;
    sqlite3_stmt* st = nullptr;
    exec("BEGIN");
    sqlite3_prepare_v2(m_db,
                       "INSERT OR REPLACE INTO set_aside (seq, target, at_ms, sql, error, set_aside_at) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    const QByteArray t = r.Target.toUtf8(), e = error.toUtf8(),
                     when = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    sqlite3_bind_int64(st, 1, r.Seq);
    sqlite3_bind_text(st, 2, t.constData(), int(t.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, r.AtMs);
    sqlite3_bind_blob(st, 4, r.EventSql.constData(), int(r.EventSql.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 5, e.constData(), int(e.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 6, when.constData(), int(when.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    exec("COMMIT");
    Remove(r.Target, r.Seq, r.Seq);
    ++m_setAside;
}

int TRecordQueue::Waiting() const {
    int n = 0;
    for (int w : m_waiting)
        n += w;
    return n;
}

QStringList TRecordQueue::Targets() const {
    QStringList out;
    for (auto it = m_waiting.constBegin(); it != m_waiting.constEnd(); ++it)
        if (it.value() > 0) out << it.key();
    return out;
}

QList<TSetAsideRecord> TRecordQueue::SetAsideRecords() const {
    QList<TSetAsideRecord> out;
    if (!m_db) return out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT seq, target, at_ms, sql, error FROM set_aside ORDER BY seq", -1, &st,
                       nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out.append({sqlite3_column_int64(st, 0), text(st, 1), sqlite3_column_int64(st, 2), blob(st, 3),
                    text(st, 4)});
    sqlite3_finalize(st);
    return out;
}
