#include "data/uRecQueue.h"

#include "data/uExpress.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>

namespace {
// `queue_id` and `num` are null for a record of the file's own identity, whose number
// is `seq`; a record once held in memory keeps its identity and number in them, and
// `seq` is only its place in the file.
const char kSchema[] = "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
                       "CREATE TABLE IF NOT EXISTS pending (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " target TEXT NOT NULL, at_ms INTEGER NOT NULL, sql BLOB NOT NULL,"
                       " event_sql BLOB NOT NULL, key_table TEXT, pair_sql BLOB, queue_id TEXT, num INTEGER);"
                       "CREATE INDEX IF NOT EXISTS pending_by_target ON pending (target, seq);"
                       "CREATE TABLE IF NOT EXISTS set_aside (seq INTEGER PRIMARY KEY, target TEXT NOT NULL,"
                       " at_ms INTEGER NOT NULL, sql BLOB NOT NULL, error TEXT NOT NULL,"
                       " set_aside_at TEXT NOT NULL);";

const char kColumns[] = "seq, target, at_ms, sql, event_sql, key_table, pair_sql, queue_id, num";

// SQLite checkpoints the write-ahead log at this many pages, as it would by itself.
constexpr int kCheckpointPages = 1000;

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

void bindText(sqlite3_stmt* st, int i, const QByteArray& t) {
    sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

// One row of `pending` as it is stored.
struct TRow {
    qint64 Seq = 0;
    QString Target;
    qint64 AtMs = 0;
    QByteArray Sql, EventSql, PairSql;
    QString KeyTable, QueueId; // null: none, the file's own
    qint64 Num = 0;
};

// The record a stored row is: a row of the file's own identity (`own`) has its number
// for its place.
TQueuedRecord recordOf(const TRow& r, const QString& own) {
    return {r.QueueId.isNull() ? r.Seq : r.Num,  r.Target, r.AtMs, r.Sql, r.EventSql, r.KeyTable, r.PairSql,
            r.QueueId.isNull() ? own : r.QueueId};
}

TRow readRow(sqlite3_stmt* st) {
    TRow r;
    r.Seq = sqlite3_column_int64(st, 0);
    r.Target = text(st, 1);
    r.AtMs = sqlite3_column_int64(st, 2);
    r.Sql = blob(st, 3);
    r.EventSql = blob(st, 4);
    if (sqlite3_column_type(st, 5) != SQLITE_NULL) {
        r.KeyTable = text(st, 5);
        r.PairSql = blob(st, 6);
    }
    if (sqlite3_column_type(st, 7) != SQLITE_NULL) {
        r.QueueId = text(st, 7);
        r.Num = sqlite3_column_int64(st, 8);
    }
    return r;
}

// Reads every row of `pending` that can still be read from a damaged file, in order,
// stepping over what cannot. `unread` gets how many rows its index knows that could
// not be read (-1: the index cannot tell).
QList<TRow> salvageRows(sqlite3* db, int* unread) {
    QList<TRow> rows;
    QSet<qint64> got;
    const QByteArray all = QByteArray("SELECT ") + kColumns + " FROM pending WHERE seq > ? ORDER BY seq";
    // The first row number at or after `from` whose place can be found: -1 none, -2
    // that part of the file cannot be read.
    const auto nextSeq = [db](qint64 from) -> qint64 {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT seq FROM pending WHERE seq >= ? ORDER BY seq LIMIT 1", -1, &st,
                               nullptr) != SQLITE_OK)
            return -2;
        sqlite3_bind_int64(st, 1, from);
        const int rc = sqlite3_step(st);
        const qint64 seq = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : rc == SQLITE_DONE ? -1 : -2;
        sqlite3_finalize(st);
        return seq;
    };
    qint64 after = 0;
    for (int rounds = 0; rounds < 100000; ++rounds) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, all.constData(), -1, &st, nullptr) != SQLITE_OK) break;
        sqlite3_bind_int64(st, 1, after);
        int rc;
        bool progressed = false;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            TRow r = readRow(st);
            after = r.Seq;
            got.insert(r.Seq);
            rows.append(std::move(r));
            progressed = true;
        }
        sqlite3_finalize(st);
        if (rc == SQLITE_DONE) break;
        // Something unreadable after `after`: find the next row whose place can be
        // found. Where the row itself is what cannot be read, step over it.
        qint64 next = nextSeq(after + 1);
        if (next == -1) break;
        if (next >= 0) {
            if (!progressed) after = next; // that row's own content is what fails
            continue;
        }
        // A damaged stretch: leap ahead until the file reads again, then back to its end.
        qint64 bad = after + 1, good = -1;
        for (qint64 step = 1; step < (qint64(1) << 50); step *= 2) {
            const qint64 at = after + 1 + step;
            const qint64 s = nextSeq(at);
            if (s == -2) {
                bad = at;
                continue;
            }
            good = at;
            break;
        }
        if (good < 0) break;
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            (nextSeq(mid) == -2 ? bad : good) = mid;
        }
        after = good - 1;
    }
    // The index may still know rows the table would not give: read those one by one.
    *unread = -1;
    sqlite3_stmt* idx = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT seq FROM pending INDEXED BY pending_by_target", -1, &idx, nullptr) ==
        SQLITE_OK) {
        QList<qint64> known;
        int rc;
        while ((rc = sqlite3_step(idx)) == SQLITE_ROW)
            known << sqlite3_column_int64(idx, 0);
        if (rc == SQLITE_DONE) {
            *unread = 0;
            const QByteArray one = QByteArray("SELECT ") + kColumns + " FROM pending WHERE seq = ?";
            for (qint64 seq : known) {
                if (got.contains(seq)) continue;
                sqlite3_stmt* st = nullptr;
                bool read = false;
                if (sqlite3_prepare_v2(db, one.constData(), -1, &st, nullptr) == SQLITE_OK) {
                    sqlite3_bind_int64(st, 1, seq);
                    if (sqlite3_step(st) == SQLITE_ROW) {
                        rows.append(readRow(st));
                        got.insert(seq);
                        read = true;
                    }
                }
                sqlite3_finalize(st);
                if (!read) ++*unread;
            }
        }
    }
    sqlite3_finalize(idx);
    std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Seq < b.Seq; });
    return rows;
}
// Whether SQLite takes the file's header at all.
bool readable(const QString& file) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                  SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA writable_schema=ON; SELECT count(*) FROM sqlite_master", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A copy of the file with the header every queue file is made with: page size 4096,
// UTF-8, the page count taken from the file's size.
bool mendHeader(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) return false;
    QFile f(to);
    if (!f.open(QIODevice::ReadWrite) || f.size() < 4096) return false;
    QByteArray h(100, '\0');
    memcpy(h.data(), "SQLite format 3", 16);
    const auto put32 = [&h](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = char(v >> (24 - 8 * i));
    };
    h[16] = 0x10; // 4096
    h[17] = 0x00;
    h[18] = h[19] = 1; // a rollback journal: the copy is read without a log
    h[21] = 64;
    h[22] = h[23] = 32;
    put32(24, 1); // change counter
    put32(40, 1); // schema cookie
    put32(44, 4); // schema format
    put32(56, 1); // UTF-8
    put32(92, 1); // version-valid-for: with a size of 0, the file's own size counts
    put32(96, SQLITE_VERSION_NUMBER);
    return f.seek(0) && f.write(h) == h.size();
}
} // namespace

struct TRecordQueue::TStore {
    sqlite3* Db = nullptr;
    sqlite3_stmt* Add = nullptr;
    sqlite3_stmt* Peek = nullptr;
    int LastRc = SQLITE_OK;

    void Finalize() {
        for (sqlite3_stmt** st : {&Add, &Peek}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
    }
    bool Exec(const char* sql, QString* error = nullptr) {
        char* err = nullptr;
        LastRc = sqlite3_exec(Db, sql, nullptr, nullptr, &err);
        if (LastRc == SQLITE_OK) return true;
        if (error) *error = QString::fromUtf8(err ? err : sqlite3_errmsg(Db));
        sqlite3_free(err);
        return false;
    }
    // A statement run once: its bindings by `bind`, its rows to `row`.
    template <class B, class R> int Run(const QByteArray& sql, B bind, R row) {
        sqlite3_stmt* st = nullptr;
        LastRc = sqlite3_prepare_v2(Db, sql.constData(), -1, &st, nullptr);
        if (LastRc != SQLITE_OK) return LastRc;
        bind(st);
        while ((LastRc = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
        return LastRc;
    }
};

int queueWalHook(void* self, sqlite3* db, const char*, int pages) {
    if (pages >= kCheckpointPages) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        static_cast<TRecordQueue*>(self)->checkSpace();
    }
    return SQLITE_OK;
}

TRecordQueue::TRecordQueue() : m_file(new TStore), m_held(new TStore) {}

TRecordQueue::~TRecordQueue() {
    closeStore(*m_file);
    closeStore(*m_held);
}

void TRecordQueue::closeStore(TStore& s) {
    s.Finalize();
    if (s.Db) sqlite3_close(s.Db);
    s.Db = nullptr;
}

bool TRecordQueue::damaged(int rc) const {
    const int primary = rc & 0xff;
    return m_onDisk && !m_recovering && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

bool TRecordQueue::openStore(TStore& s, const QByteArray& name, bool quickCheck) {
    closeStore(s);
    if (sqlite3_open_v2(name.constData(), &s.Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        s.LastRc = s.Db ? sqlite3_errcode(s.Db) : SQLITE_CANTOPEN;
        m_error = QString::fromUtf8(s.Db ? sqlite3_errmsg(s.Db) : "cannot open");
        closeStore(s);
        return false;
    }
    sqlite3_busy_timeout(s.Db, 1000);
    // WAL with NORMAL sync: a record is safe once added when the station stops,
    // crashes or is killed; a power cut may take the last moments with it.
    bool ok = s.Exec("PRAGMA journal_mode=WAL", &m_error) && s.Exec("PRAGMA synchronous=NORMAL", &m_error) &&
              s.Exec(kSchema, &m_error);
    // A file of an earlier version has the tables without the later columns.
    for (const char* column : {"key_table TEXT", "pair_sql BLOB", "queue_id TEXT", "num INTEGER"}) {
        if (!ok) break;
        const QByteArray name = QByteArray(column).split(' ').first();
        bool there = false;
        s.Run(
            "SELECT 1 FROM pragma_table_info('pending') WHERE name = ?",
            [&](sqlite3_stmt* st) { bindText(st, 1, name); }, [&](sqlite3_stmt*) { there = true; });
        ok = there || s.Exec((QByteArray("ALTER TABLE pending ADD COLUMN ") + column).constData(), &m_error);
    }
    if (ok && quickCheck) {
        QString verdict;
        s.Run(
            "PRAGMA quick_check(1)", [](sqlite3_stmt*) {}, [&](sqlite3_stmt* st) { verdict = text(st, 0); });
        if (verdict != QLatin1String("ok")) {
            if (s.LastRc == SQLITE_DONE) s.LastRc = SQLITE_CORRUPT;
            m_error = verdict.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(s.Db)) : verdict;
            ok = false;
        }
    }
    const struct {
        sqlite3_stmt** st;
        QByteArray sql;
    } statements[] = {
        {&s.Add, QByteArray("INSERT INTO pending (") + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {&s.Peek, QByteArray("SELECT ") + kColumns + " FROM pending WHERE target = ? ORDER BY seq LIMIT ?"},
    };
    for (const auto& st : statements) {
        if (!ok) break;
        s.LastRc =
            sqlite3_prepare_v3(s.Db, st.sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, st.st, nullptr);
        if (s.LastRc != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(s.Db));
            ok = false;
        }
    }
    if (!ok) {
        const int rc = s.LastRc;
        sqlite3_db_config(s.Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        closeStore(s);
        s.LastRc = rc;
    }
    return ok;
}

bool TRecordQueue::Open(const QString& fileName) {
    closeStore(*m_held);
    m_holding = false;
    m_heldCount = 0;
    m_struck.clear();
    m_struckRows.clear();
    m_formerIds.clear();
    m_heldAside = 0;
    m_damageNote.clear();
    m_fileName = fileName;
    m_error.clear();
    m_onDisk = false;
    m_queueId.clear();
    if (!fileName.isEmpty()) {
        m_onDisk = openFile(fileName);
        if (!m_onDisk && m_file->LastRc != SQLITE_OK &&
            ((m_file->LastRc & 0xff) == SQLITE_CORRUPT || (m_file->LastRc & 0xff) == SQLITE_NOTADB)) {
            m_onDisk = true; // so that recover() takes it
            recover("opening it");
        }
    }
    if (!m_file->Db) {
        qCWarning(lcDb) << "records cannot be kept in" << fileName << ":" << m_error
                        << "- they are kept in memory until delivered";
        openStore(*m_file, ":memory:", false);
        m_queueId.clear();
    }
    if (!m_file->Db) return false;
    if (m_queueId.isEmpty()) {
        m_file->Run(
            "SELECT value FROM meta WHERE name = 'queue_id'", [](sqlite3_stmt*) {},
            [&](sqlite3_stmt* st) { m_queueId = text(st, 0); });
        if (m_queueId.isEmpty()) NewIdentity();
    }
    recount();
    // Numbers are never used twice in a file, not even those of delivered records.
    m_file->Run(
        "SELECT MAX(n) FROM (SELECT seq AS n FROM sqlite_sequence WHERE name = 'pending' "
        "UNION ALL SELECT MAX(seq) FROM pending UNION ALL SELECT MAX(seq) FROM set_aside)",
        [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* st) { m_nextSeq = std::max(m_nextSeq, sqlite3_column_int64(st, 0) + 1); });
    m_firstSeqOfRun = m_nextSeq;
    checkSpace();
    return m_onDisk;
}

bool TRecordQueue::openFile(const QString& fileName) {
    if (!openStore(*m_file, QFile::encodeName(fileName), true)) return false;
    sqlite3_wal_hook(m_file->Db, queueWalHook, this);
    return true;
}

void TRecordQueue::recover(const char* what) {
    m_recovering = true;
    const int waitingBefore = Waiting() - m_heldCount;
    qCCritical(lcDb) << "the record queue" << m_fileName << "is damaged (found" << what << "):" << m_error;
    // The damaged file is kept whole, log and all, for the plant's IT to look at: not
    // even the usual checkpoint on closing is made into it.
    if (m_file->Db) sqlite3_db_config(m_file->Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    closeStore(*m_file);
    const QString aside = m_fileName + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    bool moved = QFile::rename(m_fileName, aside);
    for (const char* ext : {"-wal", "-shm"})
        if (QFile::exists(m_fileName + ext)) QFile::rename(m_fileName + ext, aside + ext);
    QList<TRow> rows;
    QList<TSetAsideRecord> asideRows;
    int unread = -1;
    QString id;
    qint64 lastSeq = 0;
    if (moved) {
        sqlite3* db = nullptr;
        // Read only: nothing of the damaged file is changed, not even by a checkpoint.
        // A garbled header is mended on a copy: the pages behind it may be whole.
        QString from = aside;
        const QString mended = aside + QStringLiteral(".header-mended");
        if (!readable(aside) && mendHeader(aside, mended)) from = mended;
        if (sqlite3_open_v2(QFile::encodeName(from).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            TStore old;
            old.Db = db;
            // Also reads a file cut short, as far as it goes.
            old.Exec("PRAGMA writable_schema=ON");
            old.Run(
                "SELECT value FROM meta WHERE name = 'queue_id'", [](sqlite3_stmt*) {},
                [&](sqlite3_stmt* st) { id = text(st, 0); });
            old.Run(
                "SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'pending'", [](sqlite3_stmt*) {},
                [&](sqlite3_stmt* st) { lastSeq = sqlite3_column_int64(st, 0); });
            rows = salvageRows(db, &unread);
            old.Run(
                "SELECT seq, target, at_ms, sql, error FROM set_aside ORDER BY seq", [](sqlite3_stmt*) {},
                [&](sqlite3_stmt* st) {
                    asideRows.append({sqlite3_column_int64(st, 0), text(st, 1), sqlite3_column_int64(st, 2),
                                      blob(st, 3), text(st, 4)});
                });
            old.Db = nullptr;
        }
        sqlite3_close(db);
        QFile::remove(mended);
    } else {
        qCCritical(lcDb) << "the damaged record queue cannot be moved aside; a new one is made in memory";
    }
    // Only a plain identity of ours is taken back; anything else is not to be trusted.
    // The file's own rows are of the identity this run knows, when it knows one.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    const QString own = !m_queueId.isEmpty() ? m_queueId : hex32.match(id).hasMatch() ? id : QString();
    int unusable = 0;
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        if (!rows.at(i).QueueId.isNull() && !hex32.match(rows.at(i).QueueId).hasMatch()) {
            rows.removeAt(i);
            ++unusable;
        }
    m_onDisk = moved && openFile(m_fileName);
    if (!m_onDisk) openStore(*m_file, ":memory:", false);
    m_queueId.clear();
    if (own.isEmpty()) {
        NewIdentity();
    } else {
        m_queueId = own;
        m_file->Exec(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('queue_id', '%1')")
                         .arg(own)
                         .toUtf8()
                         .constData());
    }
    bool stored = m_file->Exec("BEGIN");
    for (const TRow& r : rows) {
        lastSeq = std::max(lastSeq, r.Seq);
        if (!stored) continue;
        const TQueuedRecord q = recordOf(r, m_queueId);
        stored = addTo(*m_file, q, r.QueueId.isNull(), r.Seq);
    }
    for (const TSetAsideRecord& a : asideRows) {
        lastSeq = std::max(lastSeq, a.Seq);
        if (stored) stored = insertAside(*m_file, a);
    }
    // The new file goes on numbering after every number the old one is known to have
    // given out, so none is given twice.
    if (stored && lastSeq > 0) {
        const QByteArray n = QByteArray::number(lastSeq);
        stored = m_file->Exec("UPDATE sqlite_sequence SET seq = " + n + " WHERE name = 'pending'") &&
                 (sqlite3_changes(m_file->Db) > 0 ||
                  m_file->Exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('pending', " + n + ")"));
    }
    stored = stored && m_file->Exec("COMMIT");
    m_nextSeq = std::max(m_nextSeq, lastSeq + 1);
    int recovered = int(rows.size());
    if (!stored) {
        // The new file cannot take them either (its disk full): they are held in memory
        // under the identities and numbers they had.
        const int rc = m_file->LastRc;
        m_file->Exec("ROLLBACK");
        qCCritical(lcDb) << "the recovered records cannot be written to" << m_fileName << ":" << m_error
                         << "- they are held in memory";
        hold(rc);
        for (const TRow& r : rows) {
            const TQueuedRecord q = recordOf(r, m_queueId);
            if (!ensureHeld() || !addTo(*m_held, q, false)) --recovered;
        }
        for (const TSetAsideRecord& a : asideRows)
            if (ensureHeld() && insertAside(*m_held, a)) ++m_heldAside;
    }
    recount();
    // Records delivered before the damage and not struck off yet stay known as such.
    retryStrikes();
    int lost = unread < 0 ? -1 : unread + unusable;
    if (waitingBefore > 0) lost = std::max(0, waitingBefore - recovered);
    m_damageNote = QStringLiteral("the record queue was damaged: %1 record%2 recovered, %3; the damaged file "
                                  "is kept as %4")
                       .arg(recovered)
                       .arg(recovered == 1 ? "" : "s")
                       .arg(lost < 0    ? QStringLiteral("some may not have been")
                            : lost == 0 ? QStringLiteral("none lost")
                                        : QStringLiteral("%1 could not be").arg(lost))
                       .arg(moved ? QFileInfo(aside).fileName() : QStringLiteral("(it could not be moved)"));
    qCCritical(lcDb).noquote() << m_damageNote;
    m_recovering = false;
}

void TRecordQueue::NewIdentity() {
    const QString previous = m_queueId;
    // A batch under the old identity may still be on its way: its records are the
    // same rows, and are struck off as the file's own when it is in.
    if (!previous.isEmpty()) m_formerIds.insert(previous);
    m_queueId = newQueueId();
    // The id is hex from our own generator: nothing in it needs quoting.
    m_file->Exec(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('queue_id', '%1')")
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
    m_heldCount = 0;
    for (TStore* s : {m_file.get(), m_held.get()}) {
        if (!s->Db) continue;
        s->Run(
            "SELECT target, count(*) FROM pending GROUP BY target", [](sqlite3_stmt*) {},
            [&](sqlite3_stmt* st) {
                m_waiting[text(st, 0)] += sqlite3_column_int(st, 1);
                if (s == m_held.get()) m_heldCount += sqlite3_column_int(st, 1);
            });
    }
    for (auto it = m_struckRows.constBegin(); it != m_struckRows.constEnd(); ++it)
        m_waiting[it.key()] = std::max(0, m_waiting.value(it.key()) - it.value());
    m_setAside = 0;
    m_file->Run(
        "SELECT count(*) FROM set_aside", [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* st) { m_setAside = sqlite3_column_int(st, 0); });
}

bool TRecordQueue::addTo(TStore& s, const TQueuedRecord& r, bool own, qint64 place) {
    if (!s.Add) return false;
    const QByteArray t = r.Target.toUtf8();
    sqlite3_stmt* st = s.Add;
    if (own)
        sqlite3_bind_int64(st, 1, place > 0 ? place : r.Seq);
    else if (place > 0)
        sqlite3_bind_int64(st, 1, place); // its place in the file; its number is its identity's
    else
        sqlite3_bind_null(st, 1);
    sqlite3_bind_text(st, 2, t.constData(), int(t.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, r.AtMs);
    sqlite3_bind_blob(st, 4, r.Sql.constData(), int(r.Sql.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, 5, r.EventSql.constData(), int(r.EventSql.size()), SQLITE_STATIC);
    const QByteArray keyTable = r.KeyTable.toUtf8(), id = r.QueueId.toUtf8();
    if (!r.KeyTable.isEmpty()) {
        sqlite3_bind_text(st, 6, keyTable.constData(), int(keyTable.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 7, r.PairSql.constData(), int(r.PairSql.size()), SQLITE_STATIC);
    }
    if (!own) {
        sqlite3_bind_text(st, 8, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 9, r.Seq);
    }
    s.LastRc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (s.LastRc == SQLITE_DONE) return true;
    m_error = QString::fromUtf8(sqlite3_errmsg(s.Db));
    return false;
}

bool TRecordQueue::ensureHeld() {
    if (m_held->Db) return true;
    if (!openStore(*m_held, ":memory:", false)) return false;
    m_heldId = newQueueId();
    m_heldNextSeq = 1;
    return true;
}

void TRecordQueue::hold(int rc) {
    m_holding = true;
    m_holdWhy = (rc & 0xff) == SQLITE_FULL
                    ? QStringLiteral("the disk is full")
                    : QStringLiteral("the queue file cannot be written (%1)").arg(m_error);
}

bool TRecordQueue::insertAside(TStore& s, const TSetAsideRecord& a) {
    const QByteArray t = a.Target.toUtf8(), e = a.Error.toUtf8(),
                     when = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    const int rc = s.Run(
        "INSERT OR REPLACE INTO set_aside (seq, target, at_ms, sql, error, set_aside_at) VALUES (?, ?, ?, ?, "
        "?, ?)",
        [&](sqlite3_stmt* st) {
            sqlite3_bind_int64(st, 1, a.Seq);
            sqlite3_bind_text(st, 2, t.constData(), int(t.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 3, a.AtMs);
            sqlite3_bind_blob(st, 4, a.Sql.constData(), int(a.Sql.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 5, e.constData(), int(e.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 6, when.constData(), int(when.size()), SQLITE_STATIC);
        },
        [](sqlite3_stmt*) {});
    if (rc == SQLITE_DONE) return true;
    m_error = QString::fromUtf8(sqlite3_errmsg(s.Db));
    return false;
}

bool TRecordQueue::Add(TQueuedRecord& r) {
    if (!m_holding) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            r.QueueId = m_queueId;
            r.Seq = m_nextSeq;
            if (addTo(*m_file, r, true)) {
                ++m_nextSeq;
                m_waiting[r.Target] += 1;
                return true;
            }
            if (!damaged(m_file->LastRc)) break;
            recover("adding a record");
        }
        // No room (or the file cannot be written at all): the record is held in
        // memory, and so is every one after it until the file takes them again, so
        // that they stay in order.
        qCCritical(lcDb) << "a record could not be queued in" << m_fileName << ":" << m_error
                         << "- records are held in memory until the file takes them again";
        hold(m_file->LastRc);
    }
    if (!ensureHeld()) return false;
    r.QueueId = m_heldId;
    r.Seq = m_heldNextSeq;
    if (!addTo(*m_held, r, false)) {
        qCCritical(lcDb) << "a record could not be held in memory:" << m_error;
        return false;
    }
    ++m_heldNextSeq;
    ++m_heldCount;
    m_waiting[r.Target] += 1;
    return true;
}

QList<TQueuedRecord> TRecordQueue::Peek(const QString& target, int limit) {
    QList<TQueuedRecord> out;
    const QByteArray t = target.toUtf8();
    const QHash<QString, qint64> struck = m_struck.value(target);
    // The file's records are older than those held in memory: they go first.
    for (TStore* s : {m_file.get(), m_held.get()}) {
        if (!s->Peek || !out.isEmpty()) continue;
        for (int attempt = 0; attempt < 2 && s->Peek; ++attempt) {
            sqlite3_bind_text(s->Peek, 1, t.constData(), int(t.size()), SQLITE_STATIC);
            sqlite3_bind_int(s->Peek, 2, limit + (s == m_file.get() ? m_struckRows.value(target) : 0));
            int rc;
            while ((rc = sqlite3_step(s->Peek)) == SQLITE_ROW) {
                TQueuedRecord r;
                r.Seq = sqlite3_column_int64(s->Peek, 0);
                r.Target = target;
                r.AtMs = sqlite3_column_int64(s->Peek, 2);
                r.Sql = blob(s->Peek, 3);
                r.EventSql = blob(s->Peek, 4);
                if (sqlite3_column_type(s->Peek, 5) != SQLITE_NULL) {
                    r.KeyTable = text(s->Peek, 5);
                    r.PairSql = blob(s->Peek, 6);
                }
                r.QueueId = m_queueId;
                if (sqlite3_column_type(s->Peek, 7) != SQLITE_NULL) {
                    r.QueueId = text(s->Peek, 7);
                    r.Seq = sqlite3_column_int64(s->Peek, 8);
                }
                if (r.Seq <= struck.value(struckKey(r.QueueId), 0)) continue; // delivered, not yet struck off
                // A batch is of one identity: its marker is.
                if (!out.isEmpty() && r.QueueId != out.first().QueueId) break;
                if (out.size() == limit) break;
                out.append(std::move(r));
            }
            s->LastRc = rc;
            sqlite3_reset(s->Peek);
            sqlite3_clear_bindings(s->Peek);
            if (s != m_file.get() || !damaged(rc)) break;
            m_error = QString::fromUtf8(sqlite3_errmsg(s->Db));
            out.clear();
            recover("reading records to send");
        }
    }
    return out;
}

bool TRecordQueue::removeIn(TStore& s, const QString& target, const QString& queueId, qint64 from, qint64 to,
                            bool upTo, int* removed) {
    *removed = 0;
    if (!s.Db) return true;
    const bool own = &s == m_file.get() && isOwn(queueId);
    const QByteArray sql = QByteArray("DELETE FROM pending WHERE target = ?1 AND ") +
                           (own ? "queue_id IS NULL AND seq" : "queue_id = ?2 AND num") +
                           (upTo ? " <= ?4" : " BETWEEN ?3 AND ?4");
    const QByteArray t = target.toUtf8(), id = queueId.toUtf8();
    const int rc = s.Run(
        sql,
        [&](sqlite3_stmt* st) {
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_STATIC);
            if (!own) sqlite3_bind_text(st, 2, id.constData(), int(id.size()), SQLITE_STATIC);
            if (!upTo) sqlite3_bind_int64(st, 3, from);
            sqlite3_bind_int64(st, 4, to);
        },
        [](sqlite3_stmt*) {});
    // A failed step changed nothing; the count of the last good one must not be taken.
    if (rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(s.Db));
        return false;
    }
    *removed = sqlite3_changes(s.Db);
    return true;
}

void TRecordQueue::strike(const QString& target, const QString& queueId, qint64 from, qint64 to, bool upTo) {
    int removed = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (removeIn(*m_file, target, queueId, from, to, upTo, &removed)) break;
        if (damaged(m_file->LastRc)) {
            recover("striking off delivered records");
            continue;
        }
        // The file cannot take the change now (its disk full): the records are known
        // delivered here, skipped when sending, and struck off when it can.
        int rows = 0;
        const bool own = isOwn(queueId);
        m_file->Run(
            QByteArray("SELECT count(*) FROM pending WHERE target = ?1 AND ") +
                (own ? "queue_id IS NULL AND seq" : "queue_id = ?2 AND num") + " BETWEEN ?3 AND ?4",
            [&](sqlite3_stmt* st) {
                bindText(st, 1, target.toUtf8());
                if (!own) bindText(st, 2, queueId.toUtf8());
                sqlite3_bind_int64(st, 3,
                                   upTo ? m_struck.value(target).value(struckKey(queueId), 0) + 1 : from);
                sqlite3_bind_int64(st, 4, to);
            },
            [&](sqlite3_stmt* st) { rows = sqlite3_column_int(st, 0); });
        qCWarning(lcDb) << "delivered records could not be struck off yet:" << m_error;
        qint64& mark = m_struck[target][struckKey(queueId)];
        if (to > mark) {
            mark = to;
            m_struckRows[target] += rows;
            removed = rows;
        }
        break;
    }
    int held = 0;
    if (removeIn(*m_held, target, queueId, from, to, upTo, &held))
        m_heldCount = std::max(0, m_heldCount - held);
    const int n = removed + held;
    if (upTo && n > 0) qCInfo(lcDb) << n << "records were found delivered already";
    m_waiting[target] = std::max(0, m_waiting.value(target) - n);
}

void TRecordQueue::Remove(const QString& target, const QString& queueId, qint64 fromSeq, qint64 toSeq) {
    retryStrikes();
    strike(target, queueId, fromSeq, toSeq, false);
}

void TRecordQueue::RemoveUpTo(const QString& target, const QString& queueId, qint64 seq) {
    retryStrikes();
    strike(target, queueId, 0, seq, true);
}

bool TRecordQueue::retryStrikes() {
    if (m_struck.isEmpty()) return false;
    const auto struck = m_struck;
    for (auto t = struck.constBegin(); t != struck.constEnd(); ++t)
        for (auto i = t.value().constBegin(); i != t.value().constEnd(); ++i) {
            int removed = 0;
            const QString id = i.key().isEmpty() ? m_queueId : i.key();
            if (!removeIn(*m_file, t.key(), id, 0, i.value(), true, &removed)) return false;
        }
    m_struck.clear();
    m_struckRows.clear();
    return true;
}

QStringList TRecordQueue::OtherIdentities(const QString& target) const {
    QStringList out;
    const QByteArray t = target.toUtf8();
    if (m_file->Db)
        m_file->Run(
            "SELECT DISTINCT queue_id FROM pending WHERE target = ? AND queue_id IS NOT NULL",
            [&](sqlite3_stmt* st) { bindText(st, 1, t); }, [&](sqlite3_stmt* st) { out << text(st, 0); });
    if (m_heldCount > 0 && !out.contains(m_heldId)) out << m_heldId;
    return out;
}

void TRecordQueue::SetAside(const TQueuedRecord& r, const QString& error) {
    if (!m_file->Db) return;
    // The table is keyed by the file's own numbers: a record of another identity
    // takes one of those, never given to a record.
    const TSetAsideRecord a{isOwn(r.QueueId) ? r.Seq : m_nextSeq++, r.Target, r.AtMs, r.EventSql, error};
    if (!insertAside(*m_file, a)) {
        // Kept in memory until the file takes it: a refused record is still a record.
        qCWarning(lcDb) << "a refused record cannot be set aside in" << m_fileName << ":" << m_error
                        << "- it is kept in memory until it can";
        if (!ensureHeld() || !insertAside(*m_held, a)) {
            qCCritical(lcDb) << "a refused record stays in the queue:" << m_error;
            return;
        }
        ++m_heldAside;
    }
    Remove(r.Target, r.QueueId, r.Seq, r.Seq);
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
    for (TStore* s : {m_file.get(), m_held.get()})
        if (s->Db)
            s->Run(
                "SELECT seq, target, at_ms, sql, error FROM set_aside ORDER BY seq", [](sqlite3_stmt*) {},
                [&](sqlite3_stmt* st) {
                    out.append({sqlite3_column_int64(st, 0), text(st, 1), sqlite3_column_int64(st, 2),
                                blob(st, 3), text(st, 4)});
                });
    return out;
}

void TRecordQueue::checkSpace() {
    if (!m_onDisk) return;
    struct statvfs v;
    const QByteArray dir = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
    const bool wasLow = SpaceLow();
    m_freeBytes = statvfs(dir.constData(), &v) == 0 ? qint64(v.f_bavail) * qint64(v.f_frsize) : -1;
    if (SpaceLow() && !wasLow)
        qCWarning(lcDb) << "only" << (m_freeBytes >> 20) << "MiB left on the record queue's disk (" << dir
                        << "): records are held in memory when it is full";
}

bool TRecordQueue::moveHeldIntoFile() {
    if (!m_file->Db || !m_held->Db) return false;
    QList<TRow> rows;
    QList<TSetAsideRecord> aside;
    m_held->Run(
        QByteArray("SELECT ") + kColumns + " FROM pending ORDER BY seq", [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* st) { rows.append(readRow(st)); });
    m_held->Run(
        "SELECT seq, target, at_ms, sql, error FROM set_aside", [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* st) {
            aside.append({sqlite3_column_int64(st, 0), text(st, 1), sqlite3_column_int64(st, 2), blob(st, 3),
                          text(st, 4)});
        });
    if (!m_file->Exec("BEGIN IMMEDIATE")) return false;
    qint64 next = m_nextSeq;
    bool ok = true;
    for (const TRow& row : rows) {
        const TQueuedRecord r = recordOf(row, m_queueId);
        // The file's own records (held when a recovered file could not take them) go
        // back to their own numbers; the others after every record the file has, in order.
        ok = isOwn(row.QueueId) ? addTo(*m_file, r, true) : addTo(*m_file, r, false, next++);
        if (!ok) break;
    }
    for (const TSetAsideRecord& a : aside)
        if (ok) ok = insertAside(*m_file, a);
    if (!ok || !m_file->Exec("COMMIT")) {
        const int rc = m_file->LastRc;
        m_file->Exec("ROLLBACK");
        if (damaged(rc)) recover("moving held records into it");
        return false;
    }
    m_nextSeq = next;
    m_held->Exec("DELETE FROM pending");
    m_held->Exec("DELETE FROM set_aside");
    if (!rows.isEmpty())
        qCInfo(lcDb) << rows.size() << "records held in memory are in" << m_fileName << "again";
    m_heldCount = 0;
    m_heldAside = 0;
    m_holding = false;
    return true;
}

bool TRecordQueue::Maintain() {
    const bool wasLow = SpaceLow(), wasHolding = m_holding;
    const int heldBefore = m_heldCount;
    checkSpace();
    retryStrikes();
    if (m_holding || m_heldAside > 0) moveHeldIntoFile();
    return wasLow != SpaceLow() || wasHolding != m_holding || heldBefore != m_heldCount;
}
