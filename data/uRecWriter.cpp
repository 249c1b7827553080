#include "data/uRecWriter.h"

#include "data/uMyAsync.h"
#include "data/uSql.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cctype>

#include <mysql.h>
#include <mysqld_error.h>

namespace {
TRecordWriter* g_writer = nullptr;

constexpr int kConnectDeadlineMs = 3000;
// A batch takes milliseconds; a server that has not answered in two seconds is
// taken as gone (a frozen server), and the marker rows settle what it got.
constexpr int kBatchDeadlineMs = 2000;
constexpr int kPingEveryMs = 20000;
constexpr int kMaxBackoffMs = 5000;
// A record delivered this soon after it happened still carries the server's own
// clock, as the statement says; later it carries the moment it happened.
constexpr qint64 kPromptMs = 2000;
constexpr qsizetype kMaxBatchBytes = 1 << 20;
constexpr int kMaintainEveryMs = 5000;

const char kMarkerTable[] =
    "CREATE TABLE IF NOT EXISTS vorn_delivered ("
    "queue_id CHAR(32) NOT NULL, first_seq BIGINT NOT NULL, last_seq BIGINT NOT NULL, "
    "delivered_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "PRIMARY KEY (queue_id, first_seq), KEY vorn_delivered_last (queue_id, last_seq))";

// Errors after which trying again later may succeed: the record waits. Every other
// refusal by the server is for good (syntax, constraint, data).
bool isTransient(unsigned err) {
    switch (err) {
    case ER_CON_COUNT_ERROR:
    case ER_LOCK_WAIT_TIMEOUT:
    case ER_LOCK_DEADLOCK:
    case ER_OPTION_PREVENTS_STATEMENT: // read-only for maintenance
    case ER_QUERY_INTERRUPTED:
    case ER_RECORD_FILE_FULL:
    case ER_DISK_FULL:
    case ER_OUT_OF_RESOURCES:
    case ER_OUTOFMEMORY:
    case ER_TOO_MANY_USER_CONNECTIONS:
    case ER_DBACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_ERROR:
        return true;
    default:
        return TAsyncMySql::IsConnectionError(err);
    }
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls `fn(pos)` for every position outside quoted text and comments-free SQL.
template <class F> void forEachUnquoted(const QByteArray& sql, F fn) {
    char quote = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const char c = sql.at(i);
        if (quote) {
            if (c == quote) {
                // A doubled quote is a quote inside the text.
                if (i + 1 < sql.size() && sql.at(i + 1) == quote)
                    ++i;
                else
                    quote = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            continue;
        }
        if (!fn(i)) return;
    }
}
} // namespace

const QList<TRowKey>& RowKeys() {
    static const QList<TRowKey> keys{{QStringLiteral("qc_prod"), QStringLiteral("machine_no")},
                                     {QStringLiteral("action_det"), QStringLiteral("machine")},
                                     {QStringLiteral("avgwgt"), QStringLiteral("mach_no")}};
    return keys;
}

QString RowKeysScript() {
    return QStringLiteral("db/upgrade/0004-row-keys.sql");
}

QString TargetKey(const TMySqlSettings& s) {
    const QString where = s.Socket.isEmpty() ? QStringLiteral("%1:%2").arg(s.Host).arg(s.Port) : s.Socket;
    return QStringLiteral("%1@%2/%3").arg(s.User, where, s.Schema);
}

QByteArray RenderServerTime(const QByteArray& sql, const QDateTime& at) {
    const QByteArray stamp = "'" + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + "'";
    const QByteArray day = "'" + at.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "'";
    const QByteArray time = "'" + at.toString(QStringLiteral("HH:mm:ss")).toLatin1() + "'";
    // Longest names first: "current_timestamp" before "current_time".
    const struct {
        const char* name;
        bool call; // needs "()" after it
        const QByteArray* value;
    } clocks[] = {
        {"current_timestamp", false, &stamp},
        {"localtimestamp", false, &stamp},
        {"current_date", false, &day},
        {"current_time", false, &time},
        {"localtime", false, &stamp},
        {"sysdate", true, &stamp},
        {"curdate", true, &day},
        {"curtime", true, &time},
        {"now", true, &stamp},
    };
    QByteArray out;
    out.reserve(sql.size() + 32);
    qsizetype copied = 0;
    forEachUnquoted(sql, [&](qsizetype i) {
        if (i < copied || (i > 0 && isWordChar(sql.at(i - 1)))) return true;
        for (const auto& c : clocks) {
            const qsizetype n = qsizetype(qstrlen(c.name));
            if (sql.size() - i < n || qstrnicmp(sql.constData() + i, c.name, n) != 0) continue;
            qsizetype end = i + n;
            if (end < sql.size() && isWordChar(sql.at(end))) continue;
            // An optional (or, for the functions, required) empty argument list.
            qsizetype j = end;
            while (j < sql.size() && sql.at(j) == ' ')
                ++j;
            if (j < sql.size() && sql.at(j) == '(') {
                qsizetype k = j + 1;
                while (k < sql.size() && sql.at(k) == ' ')
                    ++k;
                if (k < sql.size() && sql.at(k) == ')')
                    end = k + 1;
                else
                    continue; // now(3) and the like: left to the server
            } else if (c.call) {
                continue;
            }
            out += sql.mid(copied, i - copied);
            out += *c.value;
            copied = end;
            return true;
        }
        return true;
    });
    out += sql.mid(copied);
    return out;
}

bool IsSingleWrite(const QByteArray& sql) {
    const QByteArray head = sql.trimmed().left(8).toUpper();
    if (!head.startsWith("INSERT") && !head.startsWith("UPDATE") && !head.startsWith("REPLACE") &&
        !head.startsWith("DELETE"))
        return false;
    // One statement, which may end in a ';' of its own: nothing but blanks after it.
    bool ended = false;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0; // a doubled quote reopens at once: same outcome
            continue;
        }
        if (ended) {
            if (!std::isspace(uchar(c))) return false;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') quote = c;
        if (c == ';') ended = true;
    }
    return quote == 0;
}

// Delivers the records of one server over one connection of its own.
class TDeliveryLink : public QObject {
public:
    TDeliveryLink(TRecordWriter& writer, const QString& target, const TMySqlSettings& settings)
        : QObject(&writer), m_writer(writer), m_target(target), m_settings(settings),
          m_my(new TAsyncMySql(this)) {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { kick(); });
        m_ping.setInterval(kPingEveryMs);
        connect(&m_ping, &QTimer::timeout, this, [this] { ping(); });
        m_ping.start();
    }

    enum TState { Down, Connecting, Syncing, Ready, Sending };
    TState State() const { return m_state; }
    bool IsUp() const { return m_state == Ready || m_state == Sending; }
    // The first connection is still being made, and nothing has failed yet: the
    // server is not known to be away.
    bool IsFirstConnecting() const {
        return (m_state == Down || m_state == Connecting || m_state == Syncing) && !m_synced && !m_failed;
    }
    QString LastError() const { return m_lastError; }

    // Idle and nothing else waiting: this record can go at once.
    bool CanSendNow() const {
        return m_state == Ready && m_writer.m_queue.Waiting(m_target) == 0 && m_singleSeq == 0 &&
               m_stopBeforeSeq == 0;
    }
    void SendNow(const TQueuedRecord& r) { send({r}); }

    // Something to do: connect, or send the next batch.
    void kick() {
        if (m_state == Down && !m_retry.isActive())
            connectNow();
        else if (m_state == Ready && m_writer.m_queue.Waiting(m_target) > 0)
            sendBatch();
    }

private:
    void setState(TState s) {
        if (m_state == s) return;
        const bool wasUp = IsUp();
        m_state = s;
        if (wasUp != IsUp()) emit m_writer.changed();
    }

    void fail(const QString& what) {
        m_failed = true;
        m_lastError = what + QStringLiteral(": ") + m_my->Error();
        qCWarning(lcDb) << "records for" << m_target << "wait:" << m_lastError;
        m_my->Abort();
        setState(Down);
        m_backoffMs = m_backoffMs == 0 ? 500 : std::min(kMaxBackoffMs, m_backoffMs * 2);
        m_retry.start(m_backoffMs);
    }

    void connectNow() {
        setState(Connecting);
        const QString host = m_settings.Host;
        QHostAddress literal;
        // The library would look the name up itself, and that call blocks.
        if (host.isEmpty() || host == QLatin1String("localhost") || literal.setAddress(host)) {
            connectTo(host);
            return;
        }
        QPointer<TDeliveryLink> self(this);
        QHostInfo::lookupHost(host, this, [this, self](const QHostInfo& info) {
            if (!self || m_state != Connecting) return;
            if (info.addresses().isEmpty()) {
                m_failed = true;
                m_lastError =
                    QStringLiteral("cannot find the server %1: %2").arg(m_settings.Host, info.errorString());
                qCWarning(lcDb) << m_lastError;
                setState(Down);
                m_retry.start(kMaxBackoffMs);
                return;
            }
            connectTo(info.addresses().first().toString());
        });
    }

    void connectTo(const QString& address) {
        m_my->Connect(m_settings, address, true, kConnectDeadlineMs, [this](bool ok) {
            if (!ok) return fail(QStringLiteral("cannot connect"));
            sync();
        });
    }

    // After every connect: what did the server get before? The marker rows say.
    void sync() {
        setState(Syncing);
        m_my->Query(kMarkerTable, kBatchDeadlineMs, [this](bool created) {
            if (!created && TAsyncMySql::IsConnectionError(m_my->Errno()))
                return fail(QStringLiteral("marker table"));
            if (!created) qCWarning(lcDb) << "cannot create vorn_delivered:" << m_my->Error();
            checkKeys([this] { readDelivered(); });
        });
    }

    // Which tables of RowKeys() have their unique key: the records of those that do
    // not go as the update-then-insert pair until it is there.
    void checkKeys(std::function<void()> next) {
        QByteArray names;
        for (const TRowKey& k : RowKeys())
            names += (names.isEmpty() ? "'" : ",'") + k.Table.toLatin1() + "'";
        const QByteArray q =
            "SELECT t.TABLE_NAME, GROUP_CONCAT(s.COLUMN_NAME ORDER BY s.SEQ_IN_INDEX) FROM "
            "information_schema.TABLES t LEFT JOIN information_schema.STATISTICS s ON s.TABLE_SCHEMA = "
            "t.TABLE_SCHEMA AND s.TABLE_NAME = t.TABLE_NAME AND s.NON_UNIQUE = 0 WHERE t.TABLE_SCHEMA = "
            "DATABASE() AND t.TABLE_NAME IN (" +
            names + ") GROUP BY t.TABLE_NAME, s.INDEX_NAME";
        m_my->Query(q, kBatchDeadlineMs, [this, next](bool ok) {
            if (!ok && TAsyncMySql::IsConnectionError(m_my->Errno()))
                return fail(QStringLiteral("table keys"));
            if (!ok) {
                // Not known: the pair is right with the key or without it.
                qCWarning(lcDb) << "cannot read the keys of the tables:" << m_my->Error();
                for (const TRowKey& k : RowKeys())
                    m_missingKeys.insert(k.Table);
                return next();
            }
            m_my->StoreResult(kBatchDeadlineMs, [this, next](MYSQL_RES* res) {
                if (!res) return fail(QStringLiteral("table keys"));
                QSet<QString> present, keyed;
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    const QString table = QString::fromUtf8(row[0]).toLower();
                    present.insert(table);
                    const QString columns = row[1] ? QString::fromUtf8(row[1]).toLower() : QString();
                    for (const TRowKey& k : RowKeys())
                        if (k.Table == table && columns == k.Column) keyed.insert(table);
                }
                mysql_free_result(res);
                QSet<QString> missing;
                QStringList said;
                for (const TRowKey& k : RowKeys())
                    if (present.contains(k.Table) && !keyed.contains(k.Table)) {
                        missing.insert(k.Table);
                        said << QStringLiteral("%1 (%2)").arg(k.Table, k.Column);
                    }
                if (missing != m_missingKeys || !m_keysChecked) {
                    m_keysNote = said.isEmpty() ? QString()
                                                : QStringLiteral("no unique key on %1: run %2")
                                                      .arg(said.join(QStringLiteral(", ")), RowKeysScript());
                    if (!said.isEmpty())
                        qCWarning(lcDb).noquote()
                            << "the database has" << m_keysNote
                            << "- until then each of their records is an update, then an insert when the "
                               "row is not there";
                }
                m_missingKeys = missing;
                m_keysChecked = true;
                next();
            });
        });
    }

    void readDelivered() {
        // The session commits only when told: a batch is its records and its marker,
        // ended by one COMMIT, without a statement to open it. Every identity this
        // server's records wait under is asked for: the file's own, and those of
        // records once held in memory.
        TRecordQueue& queue = m_writer.m_queue;
        const QString own = queue.QueueId();
        QByteArray ids = "'" + own.toLatin1() + "'";
        for (const QString& other : queue.OtherIdentities(m_target))
            ids += ",'" + other.toLatin1() + "'"; // hex of our own making: nothing to quote
        const QByteArray q = "SET autocommit = 0; SELECT queue_id, MAX(last_seq) FROM vorn_delivered "
                             "WHERE queue_id IN (" +
                             ids + ") GROUP BY queue_id";
        m_my->Query(q, kBatchDeadlineMs, [this, own](bool ok) {
            if (!ok) return fail(QStringLiteral("reading what was delivered"));
            m_my->NextResult(kBatchDeadlineMs, [this, own](int rc) {
                if (rc != 0) return fail(QStringLiteral("reading what was delivered"));
                m_my->StoreResult(kBatchDeadlineMs, [this, own](MYSQL_RES* res) {
                    if (!res) return fail(QStringLiteral("reading what was delivered"));
                    QHash<QString, qint64> delivered;
                    while (MYSQL_ROW row = mysql_fetch_row(res))
                        if (row[0] && row[1])
                            delivered.insert(QString::fromLatin1(row[0]), QByteArray(row[1]).toLongLong());
                    mysql_free_result(res);
                    // The read opened a transaction; ended, the next one sees fresh rows.
                    m_my->Query("COMMIT", kBatchDeadlineMs, [this, own, delivered](bool committed) {
                        if (!committed) return fail(QStringLiteral("reading what was delivered"));
                        TRecordQueue& queue = m_writer.m_queue;
                        for (auto it = delivered.constBegin(); it != delivered.constEnd(); ++it)
                            if (it.key() != own) queue.RemoveUpTo(m_target, it.key(), it.value());
                        // The server can have only numbers this file gave out before
                        // it was opened, or sent since.
                        const qint64 mine = delivered.value(own, 0);
                        const qint64 known = std::max(queue.FirstSeqOfRun() - 1, attempted(own));
                        if (mine <= known) {
                            queue.RemoveUpTo(m_target, own, mine);
                        } else if (own == queue.QueueId()) {
                            // Put back or copied. At the first connect the records
                            // older than this run are the same history the server
                            // has; later nothing is struck off on its word.
                            if (!m_synced) queue.RemoveUpTo(m_target, own, std::min(mine, known));
                            queue.NewIdentity();
                        }
                        m_synced = true;
                        m_backoffMs = 0;
                        m_lastError.clear();
                        setState(Ready);
                        emit m_writer.changed();
                        kick();
                    });
                });
            });
        });
    }

    void ping() {
        if (m_state == Down && !m_retry.isActive()) return kick();
        if (m_state != Ready) return;
        setState(Sending);
        m_my->Ping(kConnectDeadlineMs, [this](bool ok) {
            if (!ok) return fail(QStringLiteral("the server does not answer"));
            setState(Ready);
            kick();
        });
    }

    void sendBatch() {
        const int limit = m_singleSeq > 0 ? 1 : TRecordWriter::kBatch;
        send(m_writer.m_queue.Peek(m_target, limit));
    }

    qint64 attempted(const QString& queueId) const { return m_attempted.value(queueId, 0); }

    void send(QList<TQueuedRecord> batch) {
        m_batch = std::move(batch);
        if (m_batch.isEmpty()) return;
        const QString batchId = m_batch.first().QueueId;
        // A refused record's numbers mean nothing under another identity.
        if (batchId != m_cutId) m_singleSeq = m_stopBeforeSeq = 0;
        if (m_singleSeq > 0 && m_batch.first().Seq != m_singleSeq) m_singleSeq = 0;
        // The same batch again (refused, rolled back, its reply lost): never more than
        // once a second, and less often each time, so that no fault makes a loop of it.
        const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
        if (batchId == m_lastBatchId && m_batch.first().Seq == m_lastBatchSeq) {
            const int wait = std::min(kMaxBackoffMs, 1000 << std::min(m_batchRepeats, 3));
            if (sentAt - m_lastBatchAt < wait) {
                m_batch.clear();
                if (!m_retry.isActive()) m_retry.start(int(wait - (sentAt - m_lastBatchAt)));
                return;
            }
            ++m_batchRepeats;
        } else {
            m_batchRepeats = 0;
        }
        m_lastBatchId = batchId;
        m_lastBatchSeq = m_batch.first().Seq;
        m_lastBatchAt = sentAt;
        // Rows before a refused one go together; the refused one alone.
        if (m_stopBeforeSeq > 0) {
            qsizetype keep = 0;
            while (keep < m_batch.size() && m_batch.at(keep).Seq < m_stopBeforeSeq)
                ++keep;
            if (keep == 0) {
                m_singleSeq = m_stopBeforeSeq;
                keep = 1;
            }
            m_batch.resize(keep);
            m_stopBeforeSeq = 0;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto paired = [&](const TQueuedRecord& r) {
            return !r.KeyTable.isEmpty() && !r.PairSql.isEmpty() && m_missingKeys.contains(r.KeyTable);
        };
        const auto textOf = [&](const TQueuedRecord& r) -> QByteArray {
            const bool prompt = r.Seq > attempted(r.QueueId) && now - r.AtMs < kPromptMs;
            if (paired(r))
                return prompt ? r.PairSql
                              : RenderServerTime(r.PairSql, QDateTime::fromMSecsSinceEpoch(r.AtMs));
            return prompt ? r.Sql : r.EventSql;
        };
        // A batch stays well inside the server's packet limit.
        qsizetype count = 0, bytes = 0;
        QList<QByteArray> texts;
        while (count < m_batch.size()) {
            QByteArray t = textOf(m_batch.at(count));
            if (count > 0 && bytes + t.size() >= kMaxBatchBytes) break;
            bytes += t.size();
            texts << std::move(t);
            ++count;
        }
        m_batch.resize(count);
        // The batch's marker, refused as a duplicate when a batch of this identity from
        // this number on was applied before (its reply lost, or another file with this
        // identity sent it): the key of the identity's one row is then taken again.
        // Older rows of the identity go: its highest number is all a replay needs.
        const QByteArray id = batchId.toLatin1();
        const QByteArray first = QByteArray::number(m_batch.first().Seq);
        QByteArray text = "INSERT INTO vorn_delivered (queue_id, first_seq, last_seq) SELECT '" + id +
                          "', IF(EXISTS(SELECT 1 FROM vorn_delivered WHERE queue_id = '" + id +
                          "' AND last_seq >= " + first +
                          "), (SELECT MAX(first_seq) FROM vorn_delivered WHERE queue_id = '" + id + "'), " +
                          first + "), " + QByteArray::number(m_batch.last().Seq) +
                          ";DELETE FROM vorn_delivered WHERE queue_id = '" + id + "' AND first_seq < " +
                          first;
        m_results = {-1, -1};
        text.reserve(text.size() + bytes + count + 16);
        for (qsizetype i = 0; i < count; ++i) {
            text += ';';
            text += texts.at(i);
            // The pair gives two results, both its record's.
            m_results << int(i);
            if (paired(m_batch.at(i)) && m_batch.at(i).PairSql.startsWith("update ")) m_results << int(i);
        }
        text += ";COMMIT";
        // Records older than this run may have been sent by the run before, its reply
        // lost when it ended: the server's markers tell, not a new identity.
        m_batchSentBefore =
            m_batch.first().Seq <= attempted(batchId) ||
            (batchId == m_writer.m_queue.QueueId() && m_batch.first().Seq < m_writer.m_queue.FirstSeqOfRun());
        m_attempted[batchId] = std::max(attempted(batchId), m_batch.last().Seq);
        setState(Sending);
        m_my->Query(text, kBatchDeadlineMs, [this](bool ok) {
            if (!ok) return failedAt(0);
            nextResult(1);
        });
    }

    // Results: the marker and the older markers' removal, the records (m_results says
    // whose each is), then COMMIT.
    void nextResult(int index) {
        m_my->NextResult(kBatchDeadlineMs, [this, index](int rc) {
            if (rc > 0) return failedAt(index);
            if (rc < 0) {
                m_my->Abort();
                m_lastError = QStringLiteral("the server ended the batch early");
                return fail(QStringLiteral("batch"));
            }
            if (index == int(m_results.size())) return delivered();
            nextResult(index + 1);
        });
    }

    void delivered() {
        m_writer.m_queue.Remove(m_target, m_batch.first().QueueId, m_batch.first().Seq, m_batch.last().Seq);
        m_writer.m_delivered += m_batch.size();
        if (m_singleSeq == m_batch.first().Seq) m_singleSeq = 0;
        m_batch.clear();
        setState(Ready);
        emit m_writer.changed();
        kick();
    }

    void rollbackThen(std::function<void()> next) {
        m_my->Query("ROLLBACK", kBatchDeadlineMs, [this, next](bool ok) {
            if (!ok) return fail(QStringLiteral("rollback"));
            next();
        });
    }

    void failedAt(int index) {
        const unsigned err = m_my->Errno();
        // The outcome of what was sent is unknown: a new connection and the marker
        // rows will tell.
        if (TAsyncMySql::IsConnectionError(err) || !m_my->IsConnected())
            return fail(QStringLiteral("delivery"));
        if (index == 0 && err == ER_DUP_ENTRY) {
            if (m_batchSentBefore) {
                // Sent before and the reply lost: the server has them.
                qCInfo(lcDb) << "records from" << m_batch.first().Seq
                             << "were delivered before; not sent again";
                return rollbackThen([this] { sync(); });
            }
            // Never sent from here, yet the server has their numbers: another file
            // with this identity sent them. These records go under a new one. (Of
            // another identity, the server's markers say which it has.)
            if (m_batch.first().QueueId != m_writer.m_queue.QueueId()) {
                m_batch.clear();
                return rollbackThen([this] { sync(); });
            }
            m_writer.m_queue.NewIdentity();
            m_batch.clear();
            return rollbackThen([this] {
                setState(Ready);
                kick();
            });
        }
        const int record = index >= 0 && index < int(m_results.size()) ? m_results.at(index) : -1;
        if (record < 0 || record >= int(m_batch.size()) || isTransient(err)) {
            m_lastError = m_my->Error();
            qCWarning(lcDb) << "records for" << m_target << "wait:" << m_lastError;
            return rollbackThen([this] {
                setState(Ready);
                m_retry.start(kMaxBackoffMs);
            });
        }
        const TQueuedRecord refused = m_batch.at(record);
        const QString why = QStringLiteral("%1 %2").arg(err).arg(m_my->Error());
        rollbackThen([this, refused, why] {
            if (m_batch.size() == 1) {
                // Refused on its own: it will never go in. Kept apart, and the rest goes on.
                qCWarning(lcDb) << "record" << refused.Seq << "refused by the server and set aside:" << why
                                << refused.EventSql.left(200);
                m_writer.m_queue.SetAside(refused, why);
                m_singleSeq = 0;
                emit m_writer.changed();
            } else {
                m_stopBeforeSeq = refused.Seq;
                m_cutId = refused.QueueId;
            }
            m_batch.clear();
            setState(Ready);
            kick();
        });
    }

    TRecordWriter& m_writer;
    QString m_target;
    TMySqlSettings m_settings;
    TAsyncMySql* m_my;
    TState m_state = Down;
    QTimer m_retry;
    QTimer m_ping;
    int m_backoffMs = 0;
    QList<TQueuedRecord> m_batch;
    QList<int> m_results;               // each result of the batch under way: its record, -1 the marker's
    QHash<QString, qint64> m_attempted; // per identity, the highest number sent at least once
    QString m_cutId;                    // the identity m_stopBeforeSeq and m_singleSeq are of
    QString m_lastBatchId;              // the last batch sent: its identity, first number, when
    qint64 m_lastBatchSeq = 0;
    qint64 m_lastBatchAt = 0;
    int m_batchRepeats = 0;
    bool m_batchSentBefore = false; // the batch under way was sent before (its reply lost)
    bool m_synced = false;          // the server was asked what it has, once at least
    bool m_failed = false;          // a connection or a delivery failed, once at least
    qint64 m_stopBeforeSeq = 0;     // a batch stops before this record
    qint64 m_singleSeq = 0;         // this record goes alone
    QString m_lastError;
    QSet<QString> m_missingKeys; // tables of RowKeys() without their unique key
    bool m_keysChecked = false;
    QString m_keysNote; // what the operator's link line says of them

public:
    const QString& KeysNote() const { return m_keysNote; }
};

TRecordWriter::TRecordWriter(QObject* parent) : QObject(parent) {
    // The queue's disk: its free space, and records held in memory going back into the
    // file once it has room again.
    m_maintain.setInterval(kMaintainEveryMs);
    connect(&m_maintain, &QTimer::timeout, this, [this] {
        if (!m_queue.Maintain()) return;
        emit changed();
        for (const auto& [key, l] : m_links)
            l->kick();
    });
    m_maintain.start();
}

TRecordWriter::~TRecordWriter() {
    if (g_writer == this) g_writer = nullptr;
    m_links.clear();
}

bool TRecordWriter::Open(const QString& queueFile, qint64 spaceWarningBytes) {
    m_queue.SetSpaceWarning(spaceWarningBytes);
    return m_queue.Open(queueFile);
}

void TRecordWriter::AddTarget(const TMySqlSettings& s) {
    const QString key = TargetKey(s);
    if (m_default.isEmpty()) m_default = key;
    if (m_links.count(key)) return;
    m_links[key] = std::make_unique<TDeliveryLink>(*this, key, s);
    m_links[key]->kick();
}

TDeliveryLink* TRecordWriter::link(const QString& target) {
    const auto it = m_links.find(target);
    return it == m_links.end() ? nullptr : it->second.get();
}

bool TRecordWriter::Write(const QString& sql, const QDateTime& at, const QString& target,
                          const QString& keyTable, const QString& pairSql) {
    QByteArray text = sql.toUtf8();
    if (!IsSingleWrite(text)) {
        qCWarning(lcDb) << "not a record write, refused:" << text.left(200);
        return false;
    }
    // Records go to the server several in one text, joined by ';': one of their own
    // would make an empty statement there.
    text = text.trimmed();
    if (text.endsWith(';')) text = text.chopped(1).trimmed();
    TQueuedRecord r;
    r.Target = target.isEmpty() ? m_default : target;
    r.AtMs = at.toMSecsSinceEpoch();
    r.Sql = text;
    r.EventSql = RenderServerTime(text, at);
    if (!keyTable.isEmpty()) {
        r.KeyTable = keyTable;
        r.PairSql = pairSql.toUtf8().trimmed();
    }
    TDeliveryLink* l = link(r.Target);
    // With the server idle, the record goes at once, but only once it is written down:
    // a server on this machine can answer inside SendNow, and its answer strikes the
    // record off the queue, which must already hold it.
    const bool now = l && l->CanSendNow();
    if (!m_queue.Add(r)) return false;
    if (now) l->SendNow(r);
    emit changed();
    if (!l)
        qCWarning(lcDb) << "records for" << r.Target << "wait: no connection settings for that server";
    else if (!now)
        l->kick();
    return true;
}

bool TRecordWriter::IsUp() const {
    for (const auto& [key, l] : m_links)
        if (!l->IsUp() && (key == m_default || m_queue.Waiting(key) > 0)) return false;
    return true;
}

bool TRecordWriter::IsConnecting() const {
    bool connecting = false;
    for (const auto& [key, l] : m_links) {
        if (l->IsUp() || (key != m_default && m_queue.Waiting(key) == 0)) continue;
        if (!l->IsFirstConnecting()) return false;
        connecting = true;
    }
    return connecting;
}

QStringList TRecordWriter::Notes() const {
    QStringList notes;
    for (const auto& [key, l] : m_links)
        if (!l->KeysNote().isEmpty()) notes << l->KeysNote();
    return notes;
}

QString TRecordWriter::StateText() const {
    // What the operator must see comes first: the line at the foot of the screen may
    // have room for its beginning only, and the server's own words can be long.
    QString s = IsUp()           ? QStringLiteral("Database: connected")
                : IsConnecting() ? QStringLiteral("Database: connecting")
                                 : QStringLiteral("Database: not connected");
    const int waiting = Waiting();
    if (waiting > 0) s += QStringLiteral(", %1 record%2 waiting").arg(waiting).arg(waiting == 1 ? "" : "s");
    if (SetAsideCount() > 0) s += QStringLiteral(", %1 refused (kept aside)").arg(SetAsideCount());
    if (m_queue.DiskFull())
        s += QStringLiteral(", %1: %2 record%3 held in memory")
                 .arg(m_queue.HoldReason())
                 .arg(m_queue.Held())
                 .arg(m_queue.Held() == 1 ? "" : "s");
    else if (m_queue.SpaceLow())
        s += QStringLiteral(", the disk is nearly full (%1 MiB left)").arg(m_queue.FreeBytes() >> 20);
    if (!m_queue.IsOnDisk()) s += QStringLiteral(", records kept in memory only");
    if (!m_queue.DamageNote().isEmpty()) s += QStringLiteral(", ") + m_queue.DamageNote();
    if (!IsUp())
        for (const auto& [key, l] : m_links)
            if (!l->IsUp() && !l->LastError().isEmpty()) {
                s += QStringLiteral(" (%1)").arg(l->LastError());
                break;
            }
    return s;
}

TRecordWriter* RecordWriter() {
    return g_writer;
}

void SetRecordWriter(TRecordWriter* writer) {
    g_writer = writer;
}

namespace {
void runRecord(const QString& sql, const QDateTime& at, const QString& keyTable, const QString& pairSql) {
    TRecordWriter* w = g_writer;
    if (!w) {
        // At once, with the key the server has or not.
        if (keyTable.isEmpty()) {
            RunSql(sql);
        } else {
            if (!RunSql(QStringLiteral("START TRANSACTION"))) return;
            bool ok = true;
            for (const QString& one : pairSql.split(QStringLiteral("; ")))
                ok = ok && RunSql(one);
            RunSql(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        }
        return;
    }
    QString target;
    if (TCbase* holder = Cbase()) {
        target = TargetKey(holder->Settings());
        w->AddTarget(holder->Settings());
    }
    if (!w->Write(sql, at, target, keyTable, pairSql))
        qCCritical(lcDb) << "a record was not kept (see the warning before):" << sql.left(200);
}
} // namespace

void RunRecordSql(const QString& sql, const QDateTime& at) {
    runRecord(sql, at, QString(), QString());
}

void RunRecordRow(const TSql& row, const QString& table, const QDateTime& at) {
    QString key;
    for (const TRowKey& k : RowKeys())
        if (k.Table == table) key = k.Column;
    if (key.isEmpty()) {
        qCCritical(lcDb) << "no row key known for" << table << "- the record is not kept";
        return;
    }
    runRecord(row.UpsertText(QStringLiteral("insert into ") + table, QStringLiteral("Values"), {key}), at,
              table, row.PairText(table, {key}));
}
