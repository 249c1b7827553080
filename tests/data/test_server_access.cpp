// Who reaches the run's database server: the account that started it, and the
// station user on its own schemas. Told from the server's answers, its grants and the
// modes of its files, so that the test needs no second system account.
#include "Database.h"
#include "TestEnv.h"

#include "data/uExpress.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Permission bits of a file or folder; -1 when there is none.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // Masking with 07777 keeps the set-id and sticky bits as well as rwx, so a folder of mode
    // 01700 does not pass as 0700. A missing path gives -1, which equals no expected mode.
    return int(st.st_mode & 07777);
}

bool isSocket(const QString& path) {
    struct stat st {};
    // True only when stat succeeds and the path is a Unix socket. A missing path or a plain file
    // gives false, and stat follows links, so a link to a socket counts as well.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Both helpers run their statement on m_holder, the connection that these tests treat as the
// station user's. Server() stands for the account that started the server.
class ServerAccess : public DbTest {
protected:
    // The server's answer to a statement it refused for want of a privilege; empty
    // when it ran it (a query without rows is no refusal).
    QString stationRefusal(const QString& sql) {
        TSQLStatement st(m_holder.get());
        if (st.Execute(sql)) return QString();
        // Only a failure whose message contains "denied", in any case, counts as a refusal. A
        // syntax error or a missing table gives an empty string, so such a statement fails the
        // isEmpty check in the tests instead of passing as refused.
        return st.LastError().contains(QLatin1String("denied"), Qt::CaseInsensitive) ? st.LastError()
                                                                                     : QString();
    }
    QString stationValue(const QString& sql) {
        TSQLStatement st(m_holder.get());
        // EXPECT rather than ASSERT: a failed statement is reported with its text and the server's
        // message, and the test goes on with whatever FieldAsText gives for the column aliased v.
        EXPECT_TRUE(st.Execute(sql)) << sql.toStdString() << ": " << st.LastError().toStdString();
        return st.FieldAsText(QStringLiteral("v"));
    }
};
} // namespace

// First the station user's own login must work, which proves the server answers over TCP. Then
// every other user name, with each of four passwords, must be refused.
TEST_F(ServerAccess, OnlyTheStationUserLogsInOverTcp) {
    const TDbServer server = Server();
    EXPECT_TRUE(TCbase(server.Settings(Schema())).IsConnected()) << "the station user with its password";

    // The names are read from the server's own account table, so an account the server was
    // installed with is tried as well. vorn is left out both here and in the final query.
    QStringList users = server.Query(
        QStringLiteral("mysql"), QStringLiteral("select distinct user from mysql.user where user <> 'vorn'"));
    users << QStringLiteral("root") << QString(); // root whatever the server holds; an anonymous account
    // Drops the added root when the table already holds it, and any second empty name, so each
    // name is tried once with each password.
    users.removeDuplicates();
    // Four guesses for each name: no password, root, vorn, and the station user's real password,
    // which must open no other account.
    const struct {
        const char* what; // not the password itself: a failure must not show it
        QString password;
    } passwords[] = {
        {"none", QString()},
        {"root", QStringLiteral("root")},
        {"vorn", QStringLiteral("vorn")},
        {"the station user's", server.StationPassword()},
    };
    for (const QString& user : users) {
        for (const auto& p : passwords) {
            // An empty schema name is passed, so the attempt differs from the working login only
            // in the schema, user and password.
            TMySqlSettings s = server.Settings(QString());
            s.User = user;
            s.Password = p.password;
            // This makes users.size() × 4 attempts. The message names the user and the password's
            // description, never the password itself.
            EXPECT_FALSE(TCbase(s).IsConnected())
                << "'" << user.toStdString() << "' logs in over TCP with the password: " << p.what;
        }
    }
    // An account passes only if its plugin is unix_socket or it is locked. account_locked may read
    // '1' or 'true', and when the key is absent json_value gives NULL, which coalesce turns into
    // false so that the account is listed.
    EXPECT_EQ(
        server.Query(QStringLiteral("mysql"),
                     QStringLiteral("select concat(user, '@', host) from mysql.global_priv "
                                    "where user <> 'vorn' "
                                    "and json_value(priv, '$.plugin') <> 'unix_socket' "
                                    "and not coalesce(json_value(priv, '$.account_locked') in ('1', 'true'), "
                                    "false)")),
        QStringList())
        << "every other account: by the server's socket only, without a password, or locked";
}

TEST_F(ServerAccess, TheStationUserHoldsItsSchemasAndNothingElse) {
    // USAGE alone grants nothing beyond the login, so any other row in user_privileges is a
    // privilege on the whole server, and the count must be 0.
    EXPECT_EQ(stationValue("select count(*) as v from information_schema.user_privileges "
                           "where privilege_type <> 'USAGE'"),
              "0")
        << "no privilege on the server as a whole (FILE, SUPER...)";

    // In a grant, _ and % in a schema's name match any character: every grant names
    // one schema, with its _ escaped.
    TSQLStatement st(m_holder.get());
    // information_schema lists the schema grants of the current account. A select with no rows
    // makes Execute return false, so the ASSERT also proves that at least one grant exists, and
    // the do-while can read the first row before moving.
    ASSERT_TRUE(st.Execute("select distinct table_schema as v from information_schema.schema_privileges"));
    // The name must consist of ASCII letters, digits and \_ pairs only: vorn\_t matches, while
    // vorn_t (bare _) or any % does not.
    const QRegularExpression oneSchema(QStringLiteral(R"(^([A-Za-z0-9]|\\_)+$)"));
    QStringList granted;
    do {
        granted << st.FieldAsText("v");
        EXPECT_TRUE(oneSchema.match(granted.last()).hasMatch()) << granted.last().toStdString();
    } while (st.MoveCursor(TSQLStatement::Next, 1));
    // Schema() returns a copy, and each _ in it becomes \_: a schema a_b is looked for as a\_b.
    EXPECT_TRUE(granted.contains(Schema().replace(QLatin1Char('_'), QStringLiteral("\\_"))));
}

TEST_F(ServerAccess, TheStationUserReachesNoFileAndNoOtherSchema) {
    const TDbServer server = Server();
    // A schema that an unescaped grant on ours would match, _ standing for X.
    QString twin = Schema();
    // Replaces the first _ only: vorn_t becomes vornXt, a name that a grant on vorn_t with its _
    // unescaped would also match. The schema name must hold an _.
    twin[twin.indexOf(QLatin1Char('_'))] = QLatin1Char('X');
    // Created by the server's own client rather than the station user, with one row, so a read
    // that wrongly succeeded would return data. IF NOT EXISTS lets a twin left from an earlier run
    // be reused.
    ASSERT_TRUE(server.Run({QStringLiteral("-e"), QStringLiteral("CREATE DATABASE IF NOT EXISTS %1; "
                                                                 "CREATE TABLE IF NOT EXISTS %1.t (v INT); "
                                                                 "INSERT INTO %1.t VALUES (1)")
                                                      .arg(twin)}));
    // The pid keeps test processes running side by side apart. The file is removed first, so a
    // file found afterwards can only come from the station user's INTO OUTFILE.
    const QString outfile = QStringLiteral("/tmp/vorn-outfile-%1").arg(::getpid());
    QFile::remove(outfile);

    // Each statement must fail with a "denied" message. mspec is a table in the station user's own
    // schema, so LOAD DATA can be refused only for reading the file, not for the table.
    const struct {
        const char* what;
        QString sql;
    } refused[] = {
        {"a file outside the server", QStringLiteral("select 1 into outfile '%1'").arg(outfile)},
        {"a file into a table", QStringLiteral("load data infile '/etc/passwd' into table mspec")},
        {"the server's accounts", QStringLiteral("select user from mysql.user")},
        {"the server's accounts", QStringLiteral("select user from mysql.global_priv")},
        {"a schema its grant must not match", QStringLiteral("select v from %1.t").arg(twin)},
        {"a new schema", QStringLiteral("create database vorn_not_granted")},
        {"a grant of its own", QStringLiteral("grant select on mysql.* to current_user()")},
        {"the server's settings", QStringLiteral("set global general_log_file = '%1'").arg(outfile)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(stationRefusal(c.sql).isEmpty()) << c.what << ": " << c.sql.toStdString();
    // remove returns false when there is no file, so this fails exactly when the outfile was
    // written.
    EXPECT_FALSE(QFile::remove(outfile)) << "the station user wrote " << outfile.toStdString();
    // load_file returns NULL instead of an error when the file cannot be read, so it is checked by
    // its value rather than through stationRefusal.
    EXPECT_EQ(stationValue("select load_file('/etc/passwd') is null as v"), "1");
    // The same connection must still read its own schema after all the refusals.
    EXPECT_EQ(stationValue("select count(*) as v from mspec"), "0") << "its own schema";

    // Its result is not checked. If the creation's ASSERT failed, the test stopped before this
    // line, and the twin was never made.
    server.Run({QStringLiteral("-e"), QStringLiteral("DROP DATABASE %1").arg(twin)});
}

TEST_F(ServerAccess, TheServerFolderIsOpenToItsOwnerAlone) {
    const TDbServer server = Server();
    const struct {
        QString path;
        int mode;
    } cases[] = {
        {server.SocketDir(), 0700},
        {server.Dir + QStringLiteral("/files"), 0700},
        {server.Dir + QStringLiteral("/station-password"), 0600},
    };
    // modeOf gives -1 for a missing path, so each path must exist with exactly these bits.
    for (const auto& c : cases)
        EXPECT_EQ(modeOf(c.path), c.mode) << c.path.toStdString();
    // Connecting to a Unix socket needs search permission on its folder, so the 0700 SocketDir
    // keeps other system accounts from reaching the server this way.
    EXPECT_TRUE(isSocket(server.SocketDir() + QStringLiteral("/mysqld.sock")));
    EXPECT_FALSE(QFile::exists(server.Dir + QStringLiteral("/mysqld.sock"))) << "no socket outside it";
    // cleanPath on both sides, so a trailing slash or a relative server.Dir makes no difference.
    // The expected value is Dir/files as an absolute path.
    EXPECT_EQ(QDir::cleanPath(stationValue("select @@secure_file_priv as v")),
              QDir::cleanPath(QDir(server.Dir).absoluteFilePath(QStringLiteral("files"))))
        << "INTO OUTFILE and LOAD DATA reach the server's own folder only";
}

TEST_F(ServerAccess, ConnectionFilesAreReadableByTheirOwnerAlone) {
    const TDbServer server = Server();
    const TMySqlSettings settings = server.Settings(Schema());
    const struct {
        const char* writer;
        std::function<bool(const QString&)> write;
    } writers[] = {
        {"the fixture", [&](const QString& path) { return WriteConnectionFile(path, settings); }},
        {"scripts/mariadb conn",
         [&](const QString& path) {
             // Runs the script with conn, the server folder, the port, the schema and the target
             // path. QProcess::execute gives -2 when the script cannot start and -1 on a crash, so
             // only exit code 0 counts as written.
             return QProcess::execute(SourceDir() + QStringLiteral("/scripts/mariadb"),
                                      {QStringLiteral("conn"), server.Dir, QString::number(server.Port),
                                       Schema(), path}) == 0;
         }},
    };
    for (const auto& w : writers) {
        // Each writer runs twice: into an empty folder, and over a file that already has mode 0644
        // and an old password. A writer that sets the mode only when it creates the file is caught
        // on the second run.
        for (const bool existed : {false, true}) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("mysqlconn.ini"));
            if (existed) {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("[Log]\r\npass=old\r\n");
                old.close();
                // ReadOwner|WriteOwner|ReadGroup|ReadOther is 0644.
                ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
            }
            // Owner-only whatever the umask: the writer decides, not the caller.
            const mode_t umaskBefore = ::umask(0);
            // With umask 0, a writer that leaves the mode to the umask creates 0666 here and fails
            // the 0600 check below. The umask is restored before any ASSERT can return.
            const bool written = w.write(path);
            ::umask(umaskBefore);
            ASSERT_TRUE(written) << w.writer;
            EXPECT_EQ(modeOf(path), 0600) << w.writer << (existed ? ", over a readable file" : "");
            // Given a path to a file named vorn in the folder, ReadMySqlSettings reads the
            // mysqlconn.ini beside it.
            const TMySqlSettings read = ReadMySqlSettings(dir.filePath(QStringLiteral("vorn")));
            EXPECT_TRUE(read.Password == settings.Password) << w.writer; // not shown on failure
            EXPECT_EQ(read.Schema, settings.Schema) << w.writer;
            EXPECT_EQ(read.Port, settings.Port) << w.writer;
            // The file read back must also open a working connection, not only hold equal fields.
            EXPECT_TRUE(TCbase(read).IsConnected()) << w.writer;
        }
    }
}
