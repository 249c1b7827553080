#pragma once
// A MySQL connection driven by the event loop: Connector/C's non-blocking calls,
// resumed by socket events and timers, so that no call ever holds the window thread
// while the server is slow, frozen or gone. One operation at a time; each ends with
// its callback, or with a failure when it outlasts its deadline.
#include "data/uExpress.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;
struct st_mysql;
struct st_mysql_res;

class TAsyncMySql : public QObject {
    Q_OBJECT
public:
    explicit TAsyncMySql(QObject* parent = nullptr);
    ~TAsyncMySql() override;

    using TDone = std::function<void(bool ok)>;

    // Connects with the settings (the host given as an address already resolved, or
    // empty for the local socket). `multiStatements`: one query may hold several.
    void Connect(const TMySqlSettings& s, const QString& address, bool multiStatements, int deadlineMs,
                 TDone done);
    // Sends the text; `done` tells how its first statement went.
    void Query(const QByteArray& sql, int deadlineMs, TDone done);
    // The next statement of a multi-statement query: `done(rc)` with 0 when it ran,
    // -1 when there is none, above 0 when it failed.
    void NextResult(int deadlineMs, std::function<void(int rc)> done);
    // The rows of the statement that just ran (null when it gave none or failed).
    void StoreResult(int deadlineMs, std::function<void(st_mysql_res* result)> done);
    void Ping(int deadlineMs, TDone done);

    // Drops the connection at once; never waits for the server. An operation in
    // progress ends without its callback.
    void Abort();

    bool IsConnected() const { return m_my && m_connected; }
    bool IsBusy() const { return bool(m_cont); }
    unsigned Errno() const { return m_errno; }
    QString Error() const { return m_error; }

    // Failures that leave it unknown whether the server applied what was sent, or
    // that end the connection.
    static bool IsConnectionError(unsigned err);

private:
    using TCont = std::function<int(int readyStatus)>;
    void start(int status, TCont cont, std::function<void()> finish, int deadlineMs);
    void resume(int readyStatus);
    void handle(int status);
    void arm(int status);
    void disarm();
    void takeError();
    void expire();

    st_mysql* m_my = nullptr;
    bool m_connected = false;
    TCont m_cont;
    std::function<void()> m_finish;
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    int m_fd = -1;
    int m_waitStatus = 0; // what the call in progress waits for (MYSQL_WAIT_...)
    QTimer m_libTimer;    // the library's own wait (its connect and read time-outs)
    QTimer m_deadline;    // ours: an operation never takes longer than this
    unsigned m_errno = 0;
    QString m_error;
    // Values the library reads from the caller's memory while a call is in progress.
    QByteArray m_host, m_user, m_pass, m_db, m_socket, m_sql;
    st_mysql* m_connectResult = nullptr;
    int m_intResult = 0;
    char m_boolResult = 0;
    st_mysql_res* m_resResult = nullptr;
};
