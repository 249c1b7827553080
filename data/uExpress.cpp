/*
 * Wraps the MySQL C client for the station. Settings come from the [Log] section of an ini file,
 * and TCbase owns one connection opened with auto-reconnect, one-second timeouts and an init
 * command. A process-wide holder installed by SetCbase is what Cbase() and RunSql use.
 * TSQLStatement runs one statement on a holder and copies a query's whole result into memory, so
 * its cursor and field readers never touch the server again. After a failure that took about the
 * full timeout, the holder fails further statements at once for a quiet period.
 */
#include "data/uExpress.h"

#include "base/uIniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVector>

#include <errmsg.h>
#include <mysql.h>

#include <cmath>

Q_LOGGING_CATEGORY(lcDb, "vorn.db", QtWarningMsg)

namespace {
// A backslash is an ordinary character in the station's SQL texts: quotes are
// escaped by doubling them. The init command runs again after every reconnect.
const char kInitCommand[] =
    "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')";

TCbase* g_cbase = nullptr;

// These are the two client errors for a connection found closed or lost during an exchange, and
// only they lead to Execute's single retry.
bool isLostConnection(unsigned err) {
    return err == CR_SERVER_GONE_ERROR || err == CR_SERVER_LOST;
}
} // namespace

// mysqlconn.ini is looked for beside the executable, not in the working directory.
TMySqlSettings ReadMySqlSettings(const QString& executableName) {
    return ReadMySqlSettingsFile(
        QDir(QFileInfo(executableName).absolutePath()).filePath(QStringLiteral("mysqlconn.ini")));
}

// A missing or unreadable file returns empty settings with port 0, plus a problem text when asked
// for. Otherwise every key is read whether or not problem is given, and absent ones stay empty.
TMySqlSettings ReadMySqlSettingsFile(const QString& fileName, QString* problem) {
    TMySqlSettings s;
    const QString where = QDir::toNativeSeparators(fileName);
    QFile f(fileName);
    if (!f.exists()) {
        if (problem) *problem = QStringLiteral("%1 is missing").arg(where);
        return s;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (problem) *problem = QStringLiteral("%1 cannot be read: %2").arg(where, f.errorString());
        return s;
    }
    // Read as the settings file is, and as the Windows stations read this same file.
    const TIniText ini(f.readAll());
    const QString log = QStringLiteral("Log");
    if (problem) {
        QStringList missing;
        // Only Host, data and user are reported as missing; pass, Port and Socket may be absent
        // without a word.
        for (const char* key : {"Host", "data", "user"})
            if (!ini.Value(log, QLatin1String(key))) missing << QLatin1String(key);
        if (!missing.isEmpty())
            *problem = QStringLiteral("%1 has no %2 in its [Log] section")
                           .arg(where, missing.join(QStringLiteral(", ")));
    }
    s.Host = ini.Value(log, QStringLiteral("Host")).value_or(QString());
    s.Schema = ini.Value(log, QStringLiteral("data")).value_or(QString());
    s.User = ini.Value(log, QStringLiteral("user")).value_or(QString());
    s.Password = ini.Value(log, QStringLiteral("pass")).value_or(QString());
    s.Port = ini.Value(log, QStringLiteral("Port")).value_or(QString()).toInt();
    s.Socket = ini.Value(log, QStringLiteral("Socket")).value_or(QString());
    return s;
}

TCbase::TCbase(const TMySqlSettings& s) : TCbase(s.Host, s.Schema, s.User, s.Password, s.Port, s.Socket) {}

TCbase::TCbase(const QString& host, const QString& schema, const QString& user, const QString& password,
               int port, const QString& socket) {
    // The settings are kept even when the connection fails.
    m_settings = {host, schema, user, password, port, socket};
    m_mysql = mysql_init(nullptr);
    // When mysql_init fails, m_mysql stays null and IsConnected reports false.
    if (!m_mysql) return;
    const my_bool reconnect = 1;
    // With reconnect on, the client reopens a dropped connection on the next query, which
    // Execute's retry depends on. The init command then sets NO_BACKSLASH_ESCAPES again.
    mysql_optionsv(m_mysql, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_optionsv(m_mysql, MYSQL_INIT_COMMAND, kInitCommand);
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The window thread waits on this connection: never longer than a second for a
    // connection, a reply or a send, whatever state the server is in.
    const unsigned seconds = kTimeoutSeconds;
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    const QByteArray h = host.toUtf8(), d = schema.toUtf8(), u = user.toUtf8(), p = password.toUtf8(),
                     sock = socket.toUtf8();
    // An empty host, schema or socket is passed as null, so the client uses its own default. User
    // and password are always passed as text, even when empty.
    m_connected = mysql_real_connect(m_mysql, h.isEmpty() ? nullptr : h.constData(), u.constData(),
                                     p.constData(), d.isEmpty() ? nullptr : d.constData(), unsigned(port),
                                     sock.isEmpty() ? nullptr : sock.constData(), 0) != nullptr;
    if (!m_connected) {
        m_error = QString::fromUtf8(mysql_error(m_mysql));
        qCWarning(lcDb) << "cannot connect to" << host << "schema" << schema << ":" << m_error;
    }
}

TCbase::~TCbase() {
    // Clearing the global when it points at this holder keeps Cbase() from returning a freed
    // holder.
    if (g_cbase == this) g_cbase = nullptr;
    if (m_mysql) mysql_close(m_mysql);
}

bool TCbase::IsConnected() const {
    return m_mysql && m_connected;
}

TCbase* Cbase() {
    return g_cbase;
}

// Returns the previous holder so a caller can put it back; the global pointer does not delete
// either one.
TCbase* SetCbase(TCbase* holder) {
    TCbase* old = g_cbase;
    g_cbase = holder;
    return old;
}

// A stored result: every row's texts, and the column types, looked up by name.
struct TSQLStatement::Result {
    QVector<QByteArray> names; // upper-cased
    QVector<enum_field_types> types;
    QVector<QVector<QByteArray>> rows;
    QVector<QVector<bool>> nulls;
    // The cursor runs from -1 (before the first row) to rows.size() (after the last); only 0 to
    // size-1 is on a row.
    qsizetype cursor = 0;

    // A linear search with both sides upper-cased, so "prod_code" finds column PROD_CODE. With
    // duplicate names, the first column wins.
    int column(const QString& name) const {
        const QByteArray n = name.toUtf8().toUpper();
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i] == n) return int(i);
        return -1;
    }
    bool onRow() const { return cursor >= 0 && cursor < rows.size(); }
};

TSQLStatement::TSQLStatement(TCbase* holder) : m_holder(holder) {}

TSQLStatement::~TSQLStatement() = default;

bool TSQLStatement::Execute(const QString& sql) {
    m_lastError.clear();
    m_errno = 0;
    // The first six characters decide whether the text is a query: SELECT, SHOW or DESC (which
    // also covers DESCRIBE). Only a query keeps rows, and only a query may be resent after a lost
    // connection.
    const QString head = sql.left(6).toUpper();
    const bool query = head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("SHOW")) ||
                       head.startsWith(QLatin1String("DESC"));
    m_result.reset();

    // With no holder or an unconnected holder, the statement fails before reaching the client
    // library.
    MYSQL* my = m_holder && m_holder->IsConnected() ? m_holder->Handle() : nullptr;
    if (!my) {
        m_lastError = sql + QStringLiteral("\r\n") + QStringLiteral("Not connected to the database");
        return false;
    }
    if (!m_holder->m_quietUntil.hasExpired()) {
        // The server did not answer a moment ago: fail at once rather than wait again.
        m_lastError =
            sql + QStringLiteral("\r\n") + QStringLiteral("The database did not answer a moment ago");
        return false;
    }
    const QByteArray text = sql.toUtf8();
    QElapsedTimer took;
    took.start();
    int rc = mysql_real_query(my, text.constData(), (unsigned long)text.size());
    // The connection was found gone before the text reached the server (a restart
    // between two statements): the client reconnects, with the session settings, and
    // the statement runs. A statement lost while the server had it may have been
    // applied: only a query, which changes nothing, is sent again.
    if (rc != 0 && isLostConnection(mysql_errno(my)) && (query || mysql_errno(my) == CR_SERVER_GONE_ERROR) &&
        took.elapsed() < 500) {
        qCInfo(lcDb) << "connection lost, reconnecting";
        // The timer restarts so that the timeout test below measures only the retry, which happens
        // at most once.
        took.restart();
        rc = mysql_real_query(my, text.constData(), (unsigned long)text.size());
    }
    // A failure that took at least 90% of the timeout (900 ms for one second) counts as the server
    // not answering. The holder then refuses every statement for kQuietAfterTimeoutMs.
    if (rc != 0 && took.elapsed() >= TCbase::kTimeoutSeconds * 900)
        m_holder->m_quietUntil.setRemainingTime(TCbase::kQuietAfterTimeoutMs);
    if (rc != 0) {
        // The error text starts with the statement itself, and m_errno keeps the client's error
        // number for the caller.
        m_errno = mysql_errno(my);
        m_lastError = sql + QStringLiteral("\r\n") + QString::fromUtf8(mysql_error(my));
        qCDebug(lcDb) << "statement failed:" << mysql_errno(my) << mysql_error(my);
        return false;
    }
    MYSQL_RES* res = mysql_store_result(my);
    if (!query) {
        // A command that returned rows anyway (a SELECT after a blank) leaves none.
        if (res) mysql_free_result(res);
        // Further result sets are drained so the connection is ready for the next statement.
        while (mysql_more_results(my) && mysql_next_result(my) == 0)
            if (MYSQL_RES* more = mysql_store_result(my)) mysql_free_result(more);
        return true;
    }
    // A non-zero field count means rows were expected but could not be stored. Otherwise the query
    // produced no result set at all.
    if (!res) {
        if (mysql_field_count(my) != 0)
            m_lastError = sql + QStringLiteral("\r\n") + QString::fromUtf8(mysql_error(my));
        else
            m_lastError = sql;
        return false;
    }
    auto r = std::make_unique<Result>();
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    for (unsigned i = 0; i < n; ++i) {
        r->names.append(QByteArray(fields[i].name).toUpper());
        r->types.append(fields[i].type);
    }
    r->rows.reserve(qsizetype(mysql_num_rows(res)));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        QVector<QByteArray> values(n);
        QVector<bool> nulls(n);
        for (unsigned i = 0; i < n; ++i) {
            // A NULL is kept apart from an empty text: the value stays empty and nulls marks the
            // NULL.
            nulls[i] = row[i] == nullptr;
            if (row[i]) values[i] = QByteArray(row[i], qsizetype(lengths[i]));
        }
        r->rows.append(std::move(values));
        r->nulls.append(std::move(nulls));
    }
    mysql_free_result(res);
    // A query that succeeds with no rows still returns false, with m_lastError empty. The empty
    // result is kept, so HasField still answers.
    const bool any = !r->rows.isEmpty();
    m_result = std::move(r);
    return any;
}

// Next and Prior step at most one place past either end; the other directions set the cursor
// directly, and the clamp keeps it within -1..count. With 3 rows, By 5 from row 1 lands at 3 and
// returns false. Last on an empty result gives -1.
bool TSQLStatement::MoveCursor(unsigned char direction, int distance) {
    if (!m_result) return false;
    Result& r = *m_result;
    const qsizetype count = r.rows.size();
    switch (direction) {
    case Next:
        if (r.cursor < count) ++r.cursor;
        break;
    case First:
        r.cursor = 0;
        break;
    case Last:
        r.cursor = count - 1;
        break;
    case Prior:
        if (r.cursor >= 0) --r.cursor;
        break;
    case FirstThenBy:
        r.cursor = distance;
        break;
    case By:
        r.cursor += distance;
        break;
    default:
        return false;
    }
    r.cursor = std::clamp<qsizetype>(r.cursor, -1, count);
    return r.onRow();
}

bool TSQLStatement::HasField(const QString& name) const {
    return m_result && m_result->column(name) >= 0;
}

// No result, no current row and an unknown column all count as null.
bool TSQLStatement::FieldIsNull(const QString& name) const {
    if (!m_result || !m_result->onRow()) return true;
    const int c = m_result->column(name);
    return c < 0 || m_result->nulls[m_result->cursor][c];
}

QString TSQLStatement::FieldAsText(const QString& name) const {
    if (!m_result || !m_result->onRow()) return {};
    const int c = m_result->column(name);
    if (c < 0) return {};
    const qsizetype row = m_result->cursor;
    if (m_result->nulls[row][c]) return {};
    const QByteArray& v = m_result->rows[row][c];
    // Dates keep their first 10 characters (year-month-day) and date-times their first 16 (down to
    // minutes); every other type is decoded as UTF-8.
    switch (m_result->types[c]) {
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QString::fromLatin1(v.left(10));
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QString::fromLatin1(v.left(16));
    default:
        return QString::fromUtf8(v);
    }
}

namespace {
// out is changed only when the trimmed text is a base-10 whole number.
bool decimalInt(const QString& text, int& out) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) out = v;
    return ok;
}
} // namespace

// A null or missing field, or a text such as "3.5", gives 0.
int TSQLStatement::FieldAsInteger(const QString& name) const {
    int v = 0;
    return decimalInt(FieldAsText(name), v) ? v : 0;
}

// Only a whole number other than 0 is true, so "T" or "true" reads as false.
bool TSQLStatement::FieldAsBoolean(const QString& name) const {
    int v = 0;
    return decimalInt(FieldAsText(name), v) && v != 0;
}

double TSQLStatement::FieldAsFloat(const QString& name) const {
    bool ok = false;
    const double v = FieldAsText(name).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Year, month and day are taken from fixed positions of a year-month-day text, and an unreadable
// part becomes 1. A text with only year and month gives the first of that month, and an empty text
// (a null field) gives year 1, January 1. Only an impossible date gives an invalid QDate.
QDate TSQLStatement::FieldAsDate(const QString& name) const {
    const QString t = FieldAsText(name);
    const auto part = [&](int from, int len) {
        bool ok = false;
        const int v = t.mid(from, len).toInt(&ok, 10);
        return ok ? v : 1;
    };
    const QDate d(part(0, 4), part(5, 2), part(8, 2));
    return d.isValid() ? d : QDate();
}

// The statement runs on the shared holder and its error text is thrown away, so only success
// shows. A SELECT that finds no rows returns false.
bool RunSql(const QString& sql) {
    TSQLStatement st(Cbase());
    return st.Execute(sql);
}
