/*
 * Runs Connector/C's start/continue call pairs on the Qt event loop. Each public operation calls
 * the library's start function and hands start() a continuation that calls the matching continue
 * function, plus a finish callback that turns the stored result into `done`. While the library
 * reports a wait, arm() enables socket notifiers and the library's timer. Their events call
 * resume(), which runs the continuation and passes the new status to handle(). A zero status ends
 * the call and runs finish once. The deadline timer calls expire(), which grants a grace period
 * when the socket is already ready, and otherwise aborts and reports failure.
 */
#include "data/uMyAsync.h"

#include <QSocketNotifier>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <poll.h>
#include <sys/socket.h>

namespace {
// As the station's statement layer: quotes are doubled, a backslash is a character.
const char kInitCommand[] =
    "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')";
// A missed deadline is reported as a client error, so IsConnectionError() counts it as a lost
// connection.
constexpr unsigned kTimedOut = CR_SERVER_LOST;
// What is left of a call whose answer came while the window thread was held up.
constexpr int kGraceMs = 1000;
} // namespace

TAsyncMySql::TAsyncMySql(QObject* parent) : QObject(parent) {
    m_libTimer.setSingleShot(true);
    m_deadline.setSingleShot(true);
    // Tells the library that its own wait ran out.
    connect(&m_libTimer, &QTimer::timeout, this, [this] { resume(MYSQL_WAIT_TIMEOUT); });
    connect(&m_deadline, &QTimer::timeout, this, &TAsyncMySql::expire);
}

TAsyncMySql::~TAsyncMySql() {
    Abort();
}

bool TAsyncMySql::IsConnectionError(unsigned err) {
    // The client's own errors (lost, gone, cannot connect, out of sync) and the
    // server's ways of ending a session.
    return (err >= CR_MIN_ERROR && err <= CR_MAX_ERROR) || err == ER_SERVER_SHUTDOWN ||
           err == ER_CONNECTION_KILLED || err == ER_NET_READ_ERROR || err == ER_NET_READ_INTERRUPTED ||
           err == ER_NET_ERROR_ON_WRITE || err == ER_NET_WRITE_INTERRUPTED ||
           err == ER_NET_PACKETS_OUT_OF_ORDER;
}

// Clearing m_cont and m_finish before the close means a pending operation's callback never runs,
// and IsBusy() turns false.
void TAsyncMySql::Abort() {
    disarm();
    m_deadline.stop();
    m_cont = nullptr;
    m_finish = nullptr;
    if (m_my) {
        // Shut the socket first: closing then sends its goodbye into a dead socket and
        // returns at once, whatever state the server is in.
        const my_socket fd = mysql_get_socket(m_my);
        // Only a connected socket is shut down.
        if (m_connected && int(fd) >= 0) ::shutdown(int(fd), SHUT_RDWR);
        mysql_close(m_my);
        m_my = nullptr;
    }
    m_connected = false;
}

void TAsyncMySql::takeError() {
    if (!m_my) return;
    m_errno = mysql_errno(m_my);
    m_error = QString::fromUtf8(mysql_error(m_my));
}

void TAsyncMySql::expire() {
    // A window thread held up for a while (a password hash, a long layout) can let
    // the deadline pass while the server's answer already waits on the socket: that
    // server answered in time, and the call goes on.
    if (m_cont && m_fd >= 0 && (m_waitStatus & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE))) {
        pollfd p{m_fd,
                 short(((m_waitStatus & MYSQL_WAIT_READ) ? POLLIN : 0) |
                       ((m_waitStatus & MYSQL_WAIT_WRITE) ? POLLOUT : 0)),
                 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))) {
            // The deadline restarts for kGraceMs, so a call still waiting after that comes back
            // here and is checked again.
            m_deadline.start(kGraceMs);
            // Write only when the socket is writable and not readable; readable, hang-up and error
            // all resume as a read, so the library sees the outcome itself.
            resume((p.revents & POLLOUT) && !(p.revents & POLLIN) ? MYSQL_WAIT_WRITE : MYSQL_WAIT_READ);
            return;
        }
    }
    m_errno = kTimedOut;
    m_error = QStringLiteral("no answer within the deadline");
    // Taken out before Abort() clears it, then run afterwards, so the caller sees Errno() as
    // kTimedOut and IsConnected() as false.
    std::function<void()> finish = std::move(m_finish);
    Abort();
    // The caller hears of it as of any failure: IsConnected() is false.
    if (finish) finish();
}

void TAsyncMySql::disarm() {
    delete m_read;
    m_read = nullptr;
    delete m_write;
    m_write = nullptr;
    // Resetting m_fd makes the next arm() build new notifiers.
    m_fd = -1;
    m_libTimer.stop();
}

void TAsyncMySql::start(int status, TCont cont, std::function<void()> finish, int deadlineMs) {
    m_cont = std::move(cont);
    m_finish = std::move(finish);
    // The deadline starts before handle(), so a call that finished at once (status 0) stops it
    // again and runs finish before the public method returns.
    m_deadline.start(deadlineMs);
    handle(status);
}

void TAsyncMySql::handle(int status) {
    if (status != 0) {
        arm(status);
        return;
    }
    disarm();
    m_deadline.stop();
    m_cont = nullptr;
    // Moved to a local first, so a `done` that starts the next operation can set a fresh m_finish
    // without this call touching it afterwards.
    std::function<void()> finish = std::move(m_finish);
    m_finish = nullptr;
    if (finish) finish();
}

void TAsyncMySql::arm(int status) {
    const int fd = m_my ? int(mysql_get_socket(m_my)) : -1;
    // Notifiers are rebuilt only when the descriptor differs from the one they watch. While it is
    // negative none exist, and only the timers can resume the call.
    if (fd != m_fd) {
        disarm();
        m_fd = fd;
        if (fd >= 0) {
            m_read = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
            m_write = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
            connect(m_read, &QSocketNotifier::activated, this, [this] { resume(MYSQL_WAIT_READ); });
            connect(m_write, &QSocketNotifier::activated, this, [this] { resume(MYSQL_WAIT_WRITE); });
        }
    }
    m_waitStatus = status;
    if (m_read) m_read->setEnabled(status & MYSQL_WAIT_READ);
    if (m_write) m_write->setEnabled(status & MYSQL_WAIT_WRITE);
    if (status & MYSQL_WAIT_TIMEOUT)
        m_libTimer.start(int(mysql_get_timeout_value_ms(m_my)));
    else
        m_libTimer.stop();
}

void TAsyncMySql::resume(int readyStatus) {
    // Ignores a notifier or timer event that arrives after the call has ended.
    if (!m_cont) return;
    // Everything is switched off before continuing; handle() turns back on only what the new
    // status asks for.
    if (m_read) m_read->setEnabled(false);
    if (m_write) m_write->setEnabled(false);
    m_libTimer.stop();
    const int status = m_cont(readyStatus);
    // The continuation may have ended everything (a deadline in between): only a
    // call still in progress goes on.
    if (m_cont) handle(status);
}

void TAsyncMySql::Connect(const TMySqlSettings& s, const QString& address, bool multiStatements,
                          int deadlineMs, TDone done) {
    // An earlier connection and any operation on it end without their callbacks.
    Abort();
    m_errno = 0;
    m_error.clear();
    m_my = mysql_init(nullptr);
    if (!m_my) {
        m_errno = CR_OUT_OF_MEMORY;
        m_error = QStringLiteral("out of memory");
        done(false);
        return;
    }
    mysql_options(m_my, MYSQL_OPT_NONBLOCK, nullptr);
    mysql_optionsv(m_my, MYSQL_INIT_COMMAND, kInitCommand);
    mysql_optionsv(m_my, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Whole seconds, at least one: 2500 ms gives 2, and 500 ms gives 1.
    const unsigned seconds = unsigned(std::max(1, deadlineMs / 1000));
    mysql_optionsv(m_my, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    // Kept as members because the library reads these buffers across the continue calls.
    m_host = address.toUtf8();
    m_user = s.User.toUtf8();
    m_pass = s.Password.toUtf8();
    m_db = s.Schema.toUtf8();
    m_socket = s.Socket.toUtf8();
    const unsigned long flags = multiStatements ? CLIENT_MULTI_STATEMENTS : 0;
    const int status = mysql_real_connect_start(
        &m_connectResult, m_my, m_host.isEmpty() ? nullptr : m_host.constData(), m_user.constData(),
        m_pass.constData(), m_db.isEmpty() ? nullptr : m_db.constData(), unsigned(s.Port),
        m_socket.isEmpty() ? nullptr : m_socket.constData(), flags);
    QPointer<TAsyncMySql> self(this);
    start(
        status, [this](int ready) { return mysql_real_connect_cont(&m_connectResult, m_my, ready); },
        [this, self, done] {
            // The connect call leaves a non-null result only on success.
            m_connected = m_my && m_connectResult != nullptr;
            if (!m_connected) takeError();
            done(m_connected);
        },
        deadlineMs);
}

void TAsyncMySql::Query(const QByteArray& sql, int deadlineMs, TDone done) {
    // Answers synchronously and leaves Errno()/Error() as they were.
    if (!IsConnected()) {
        done(false);
        return;
    }
    m_sql = sql;
    const int status =
        mysql_real_query_start(&m_intResult, m_my, m_sql.constData(), (unsigned long)m_sql.size());
    start(
        status, [this](int ready) { return mysql_real_query_cont(&m_intResult, m_my, ready); },
        [this, done] {
            const bool ok = m_my && m_intResult == 0;
            if (!ok) takeError();
            done(ok);
        },
        deadlineMs);
}

void TAsyncMySql::NextResult(int deadlineMs, std::function<void(int rc)> done) {
    if (!IsConnected()) {
        done(1);
        return;
    }
    // With no further result pending, the call answers -1 at once, without asking the server.
    if (!mysql_more_results(m_my)) {
        done(-1);
        return;
    }
    const int status = mysql_next_result_start(&m_intResult, m_my);
    start(
        status, [this](int ready) { return mysql_next_result_cont(&m_intResult, m_my, ready); },
        [this, done] {
            // A connection gone by now counts as a failure.
            const int rc = m_my ? m_intResult : 1;
            if (rc > 0) takeError();
            done(rc);
        },
        deadlineMs);
}

void TAsyncMySql::StoreResult(int deadlineMs, std::function<void(st_mysql_res*)> done) {
    if (!IsConnected()) {
        done(nullptr);
        return;
    }
    const int status = mysql_store_result_start(&m_resResult, m_my);
    start(
        status, [this](int ready) { return mysql_store_result_cont(&m_resResult, m_my, ready); },
        [this, done] {
            // A statement that gives no rows also leaves a null result; takeError() then records
            // the library's errno for it, which is 0 when nothing failed.
            if (!m_resResult) takeError();
            done(m_resResult);
        },
        deadlineMs);
}

void TAsyncMySql::Ping(int deadlineMs, TDone done) {
    if (!IsConnected()) {
        done(false);
        return;
    }
    const int status = mysql_ping_start(&m_intResult, m_my);
    start(
        status, [this](int ready) { return mysql_ping_cont(&m_intResult, m_my, ready); },
        [this, done] {
            const bool ok = m_my && m_intResult == 0;
            if (!ok) takeError();
            done(ok);
        },
        deadlineMs);
}
