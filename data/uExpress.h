#pragma once
// The station's MySQL statements: one connection holder per process and
// short-lived statements that run one SQL text and read the current row's fields
// by name. Nothing here raises or shows anything: failures are false results and
// default values, with the last error kept for diagnostics.
#include <QDate>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QString>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

struct TMySqlSettings {
    QString Host;
    QString Schema;
    QString User;
    QString Password;
    int Port = 0;   // 0: the client library's default
    QString Socket; // empty: the client library's default
};

// `mysqlconn.ini` beside the executable: section `Log`, keys `Host`, `data`,
// `user`, `pass` (and, for a server not on the default port, `Port`/`Socket`).
TMySqlSettings ReadMySqlSettings(const QString& executableName);
// The same file named outright. `problem`, when given, says what is wrong with the
// file itself: missing, unreadable, without a [Log] section or a key it needs.
TMySqlSettings ReadMySqlSettingsFile(const QString& fileName, QString* problem = nullptr);

struct st_mysql;

class TCbase {
public:
    // Opens the connection; any failure leaves an unconnected holder.
    TCbase(const QString& host, const QString& schema, const QString& user, const QString& password,
           int port = 0, const QString& socket = QString());
    explicit TCbase(const TMySqlSettings& s);
    ~TCbase();
    TCbase(const TCbase&) = delete;
    TCbase& operator=(const TCbase&) = delete;

    bool IsConnected() const;
    // Why the connection could not be opened (the client library's words); empty
    // when it is open.
    QString ErrorText() const { return m_error; }
    st_mysql* Handle() const { return m_mysql; }
    const TMySqlSettings& Settings() const { return m_settings; }
    // A database whose users belong to other stations (the flavour station's central
    // one): a login here reads them and never rewrites a row.
    bool UsersReadOnly() const { return m_usersReadOnly; }
    void SetUsersReadOnly(bool on) { m_usersReadOnly = on; }

private:
    // A statement that timed out means a server that does not answer: the next ones
    // fail at once for a moment instead of each waiting again.
    static constexpr unsigned kTimeoutSeconds = 1;
    static constexpr int kQuietAfterTimeoutMs = 5000;

    friend class TSQLStatement;
    st_mysql* m_mysql = nullptr;
    bool m_connected = false;
    TMySqlSettings m_settings;
    QString m_error;
    bool m_usersReadOnly = false;
    QDeadlineTimer m_quietUntil{0}; // expired: no quiet time
};

// The shared holder every statement runs on. SetCbase switches it (a screen with a
// server of its own) and returns the holder it replaced.
TCbase* Cbase();
TCbase* SetCbase(TCbase* holder);

class TSQLStatement {
public:
    explicit TSQLStatement(TCbase* holder);
    ~TSQLStatement();
    TSQLStatement(const TSQLStatement&) = delete;
    TSQLStatement& operator=(const TSQLStatement&) = delete;

    // A query (text starting "SELECT", "SHOW" or "DESC") is true when it gave a
    // row, with the cursor on the first; any other text is true when it ran.
    bool Execute(const QString& sql);
    QString LastError() const { return m_lastError; }
    // The server's error number of the last failure (0: none, or no server to ask).
    unsigned LastErrno() const { return m_errno; }

    enum Direction : unsigned char { Next = 0, First = 1, Last = 2, Prior = 3, FirstThenBy = 4, By = 5 };
    bool MoveCursor(unsigned char direction, int distance);

    QString FieldAsText(const QString& name) const;
    // The result has a column of that name (without regard to case).
    bool HasField(const QString& name) const;
    // The field is NULL, or the cursor is on no row, or there is no such column.
    bool FieldIsNull(const QString& name) const;
    int FieldAsInteger(const QString& name) const;
    bool FieldAsBoolean(const QString& name) const;
    double FieldAsFloat(const QString& name) const;
    // The zero date (no date) is a null QDate.
    QDate FieldAsDate(const QString& name) const;

private:
    struct Result;
    TCbase* m_holder;
    std::unique_ptr<Result> m_result;
    QString m_lastError;
    unsigned m_errno = 0;
};

// Runs one statement on Cbase.
bool RunSql(const QString& sql);
