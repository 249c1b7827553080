/*
 * TTimerReader queues reads by their SQL text and runs only the head over its TAsyncMySql. runNext
 * connects when needed (resolving a host name itself first), queries, stores the result, hands the
 * first row to the read's callback, then starts the next read. Any failure aborts, drops every
 * queued read without calling it, and starts m_sinceFailure, which makes Read refuse reads for
 * kRetryAfterMs.
 */
#include "data/uTimerRead.h"

#include "data/uMyAsync.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

#include <mysql.h>

namespace {
// Each connect, query and result step gets this many milliseconds.
constexpr int kDeadlineMs = 3000;
// A server that failed is not asked again sooner: each try would cost a connection.
constexpr qint64 kRetryAfterMs = 5000;
} // namespace

TTimerReader::TTimerReader(const TMySqlSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_my(new TAsyncMySql(this)) {}

TTimerReader::~TTimerReader() = default;

void TTimerReader::failed(const char* what) {
    qCInfo(lcDb) << "a timer's read" << what << "failed:" << m_my->Error();
    m_my->Abort();
    m_busy = false;
    // What waited behind it is asked again by the next ticks.
    m_reads.clear();
    // Read checks this clock to refuse reads for 5000 ms.
    m_sinceFailure.start();
}

void TTimerReader::connectThen(std::function<void()> next) {
    // An open connection runs next at once, with no lookup.
    if (m_my->IsConnected()) return next();
    const auto connectTo = [this, next](const QString& address) {
        m_my->Connect(m_settings, address, false, kDeadlineMs, [this, next](bool ok) {
            if (!ok) return failed("connection");
            next();
        });
    };
    // Empty names, localhost and literal addresses go to the library as they are.
    const QString host = m_settings.Host;
    QHostAddress literal;
    // The library would look the name up itself, and that call blocks.
    if (host.isEmpty() || host == QLatin1String("localhost") || literal.setAddress(host))
        return connectTo(host);
    QPointer<TTimerReader> self(this);
    // The answer can come after the reader is gone; self is then null and nothing is touched.
    QHostInfo::lookupHost(host, this, [this, self, connectTo](const QHostInfo& info) {
        if (!self) return;
        // The same reset as failed(), without Abort.
        if (info.addresses().isEmpty()) {
            qCInfo(lcDb) << "a timer's read cannot find" << m_settings.Host << ":" << info.errorString();
            m_busy = false;
            m_reads.clear();
            m_sinceFailure.start();
            return;
        }
        connectTo(info.addresses().first().toString());
    });
}

bool TTimerReader::Read(const QString& sql, std::function<void(const TRow& row)> done) {
    // SQL that is already queued or under way is refused, so a repeated tick adds nothing.
    for (const TRead& r : m_reads)
        if (r.Sql == sql) return false;
    // After 5 s the clock is cleared, so the next failure starts it anew.
    if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < kRetryAfterMs) return false;
    m_sinceFailure.invalidate();
    m_reads.append({sql, std::move(done)});
    if (!m_busy) runNext();
    return true;
}

void TTimerReader::runNext() {
    if (m_reads.isEmpty()) return;
    m_busy = true;
    const QByteArray text = m_reads.first().Sql.toUtf8();
    connectThen([this, text] {
        m_my->Query(text, kDeadlineMs, [this](bool ok) {
            if (!ok) return failed("query");
            m_my->StoreResult(kDeadlineMs, [this](MYSQL_RES* res) {
                TRow row;
                // A null result with Errno 0 means the statement returned no rows set; done still
                // gets an empty row.
                if (res) {
                    const unsigned n = mysql_num_fields(res);
                    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
                    if (MYSQL_ROW r = mysql_fetch_row(res)) {
                        const unsigned long* lengths = mysql_fetch_lengths(res);
                        // Only the first row is read; NULL columns become null strings.
                        for (unsigned i = 0; i < n; ++i)
                            row.insert(QString::fromUtf8(fields[i].name).toUpper(),
                                       r[i] ? QString::fromUtf8(r[i], qsizetype(lengths[i])) : QString());
                    }
                    mysql_free_result(res);
                } else if (m_my->Errno() != 0) {
                    return failed("result");
                }
                // The head is removed and m_busy cleared before the callback; a Read made inside
                // it starts runNext itself, and the check below keeps a second one from starting.
                const TRead done = m_reads.takeFirst();
                m_busy = false;
                done.Done(row);
                if (!m_busy) runNext();
            });
        });
    });
}
