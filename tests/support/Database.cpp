/*
 * Gives the tests a MariaDB server reached two ways: the mariadb command-line client, run as this
 * process's own account over the server's socket, for loading and admin queries; and a TCbase
 * connection over TCP as the station user. DbTest loads the schema once per process. Before each
 * test it empties every table, puts back the one site row, opens the connection and a record
 * writer whose queue lives in a temporary folder, and installs both as the process-wide instances.
 * TearDown uninstalls them before destroying them. PrivateDbServer starts and stops a server of
 * its own through the same script, and signals its process by the pid in mysqld.pid.
 */
#include "Database.h"

#include "workflow/uAction.h"

#include "base/uShared.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

#include <pwd.h>
#include <unistd.h>

namespace {
QString script() {
    return SourceDir() + QStringLiteral("/scripts/mariadb");
}

bool runScript(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(script(), args);
    // True only when the script ends within 120 s, normally, with exit code 0; its output goes
    // straight to the test's own channels.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server's admin account is named after the account that started it, and the
// server knows who is calling by the socket.
QString systemUser() {
    // Uses the effective uid's passwd entry, and falls back to $USER only when there is none.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
}
} // namespace

TDbServer TDbServer::FromEnvironment() {
    TDbServer s;
    // Unset variables leave Dir empty and Port 0; SetUpTestSuite asserts on an empty Dir.
    s.Dir = QString::fromLocal8Bit(qgetenv("VORN_TEST_DB_DIR"));
    s.Port = qEnvironmentVariableIntValue("VORN_TEST_DB_PORT");
    return s;
}

bool TDbServer::Run(const QStringList& args, const QByteArray& input, QByteArray* out,
                    QByteArray* err) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // --no-defaults ignores option files, -N drops column headers and -B prints tab-separated
    // rows, so Query sees only values; `args` follow these, so their first entry is the schema.
    p.start(QStringLiteral("mariadb"),
            QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=socket"),
                        QStringLiteral("--socket=") + SocketDir() + QStringLiteral("/mysqld.sock"),
                        QStringLiteral("--user=") + systemUser(), QStringLiteral("-N"),
                        QStringLiteral("-B")} +
                args);
    if (!p.waitForStarted(10000)) return false;
    p.write(input);
    // Closing stdin gives the client end-of-input, so it ends after the piped statements; with
    // empty input only an -e statement runs.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return false;
    if (out) *out = p.readAllStandardOutput();
    // Anything on standard error fails the test even on exit code 0, unless the caller takes it
    // through `err`.
    const QByteArray said = p.readAllStandardError();
    if (err)
        *err = said;
    else if (!said.isEmpty())
        ADD_FAILURE() << "mariadb client: " << said.constData();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList TDbServer::Query(const QString& schema, const QString& sql) const {
    QByteArray out;
    // A failed run records a failure but still returns whatever rows were read, possibly none.
    EXPECT_TRUE(Run({schema, QStringLiteral("-e"), sql}, {}, &out)) << sql.toStdString();
    QStringList rows = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // The final newline leaves an empty last element: "a\nb\n" splits into "a", "b", "" and yields
    // two rows; empty output yields an empty list.
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
}

bool TDbServer::Load(const QString& schema, const QStringList& files) const {
    return runScript(QStringList{QStringLiteral("load"), Dir, schema} + files);
}

TMySqlSettings TDbServer::Settings(const QString& schema) const {
    TMySqlSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Port;
    s.Schema = schema;
    s.User = QStringLiteral("vorn");
    s.Password = StationPassword();
    return s;
}

QString TDbServer::StationPassword() const {
    // A non-empty $VORN_DB_PASSWORD wins; a missing file gives an empty password.
    if (!qEnvironmentVariableIsEmpty("VORN_DB_PASSWORD")) return qEnvironmentVariable("VORN_DB_PASSWORD");
    // Written by scripts/mariadb start, one line.
    QFile f(Dir + QStringLiteral("/station-password"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray pw = f.readAll();
    // Only one trailing newline is dropped.
    if (pw.endsWith('\n')) pw.chop(1);
    return QString::fromUtf8(pw);
}

QString TDbServer::SocketDir() const {
    return Dir + QStringLiteral("/run");
}

bool WritePrivateFile(const QString& path, const QByteArray& bytes) {
    // Written over, a file would keep its old mode: a new one replaces it, owner-only
    // from its creation, whatever the umask.
    QFile::remove(path);
    QFile f(path);
    // NewOnly makes the open fail if the file is still there after the remove, so bytes never go
    // into a file with its old mode.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // A short write or failed flush returns false and may leave a partial file behind.
    return f.write(bytes) == bytes.size() && f.flush();
}

bool WriteConnectionFile(const QString& path, const TMySqlSettings& s) {
    // The three-argument arg() fills %3, %4 and %5 in one pass, so a '%' inside the schema, user
    // or password is not substituted again.
    return WritePrivateFile(path,
                            QStringLiteral("[Log]\r\nHost=%1\r\nPort=%2\r\ndata=%3\r\nuser=%4\r\npass=%5\r\n")
                                .arg(s.Host)
                                .arg(s.Port)
                                .arg(s.Schema, s.User, s.Password)
                                .toUtf8());
}

TDbServer DbTest::Server() {
    return TDbServer::FromEnvironment();
}

QString DbTest::Schema() {
    // For a program named "db_tests" this gives "vorn_db_tests"; completeBaseName drops only the
    // last suffix.
    return QStringLiteral("vorn_") + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void DbTest::SetUpTestSuite() {
    // Static, so the schema loads once per process even when several suites derive from DbTest; a
    // failed ASSERT returns before the flag is set, so the next suite tries again.
    static bool loaded = false;
    if (loaded) return;
    const TDbServer s = Server();
    ASSERT_FALSE(s.Dir.isEmpty()) << "VORN_TEST_DB_DIR is not set: run the tests through ctest";
    ASSERT_TRUE(s.Load(Schema(), {SourceDir() + QStringLiteral("/db/schema.sql")}))
        << "cannot load the schema into the test server in " << s.Dir.toStdString();
    loaded = true;
}

void DbTest::SetUp() {
    const TDbServer s = Server();
    QStringList truncates;
    for (const QString& t :
         s.Query(Schema(),
                 QStringLiteral("select table_name from information_schema.tables where table_schema='%1'")
                     .arg(Schema())))
        truncates << QStringLiteral("TRUNCATE TABLE `%1`;").arg(t);
    // A new database's own rows, as db/schema.sql makes them.
    truncates << QStringLiteral(
        "INSERT INTO vorn_site (`name`, `value`) VALUES ('password_mode', 'hashed');");
    // All TRUNCATEs and the INSERT go through one client run, one statement per line; with no
    // tables, only the INSERT runs.
    ASSERT_TRUE(s.Run({Schema()}, truncates.join(QLatin1Char('\n')).toUtf8()));
    m_holder = std::make_unique<TCbase>(s.Settings(Schema()));
    ASSERT_TRUE(m_holder->IsConnected()) << "cannot connect to the test server on port " << s.Port;
    SetCbase(m_holder.get());
    m_queueDir = std::make_unique<QTemporaryDir>();
    m_writer = std::make_unique<TRecordWriter>();
    // A queue file in a fresh folder for each test, so no queued record carries over from one test
    // to the next.
    m_writer->Open(m_queueDir->filePath(QStringLiteral("records.sqlite")));
    m_writer->AddTarget(m_holder->Settings());
    SetRecordWriter(m_writer.get());
}

void DbTest::TearDown() {
    // The global pointers are cleared before their objects are destroyed, and the writer goes
    // before the connection whose settings it was given.
    SetRecordWriter(nullptr);
    m_writer.reset();
    m_queueDir.reset();
    SetCbase(nullptr);
    m_holder.reset();
}

bool DbTest::RecordsDelivered(std::chrono::milliseconds timeout) {
    TRecordWriter* w = RecordWriter();
    // With no writer installed this is true at once; otherwise it polls Waiting() until it reaches
    // zero or the timeout passes.
    return !w || WaitFor([w] { return w->Waiting() == 0; }, timeout);
}

QStringList DbTest::Rows(const QString& sql) {
    // The result is ignored: the query runs even when records are still waiting.
    RecordsDelivered();
    return Server().Query(Schema(), sql);
}

PrivateDbServer::PrivateDbServer(const QString& dir, int port) {
    m_server.Dir = dir;
    m_server.Port = port;
}

PrivateDbServer::~PrivateDbServer() {
    // A SIGSTOPped process does not run until SIGCONT, so it is thawed before being stopped.
    Thaw();
    Stop();
}

qint64 PrivateDbServer::Pid() const {
    QFile f(m_server.Dir + QStringLiteral("/mysqld.pid"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const qint64 pid = f.readAll().trimmed().toLongLong();
    // Signal 0 only checks that the process exists, so a stale pid file gives 0.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0 ? pid : 0;
}

bool PrivateDbServer::Kill() {
    const qint64 pid = Pid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) return false;
    // Gone once the process is: the next Start sees no server and starts one.
    return WaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, std::chrono::seconds(10));
}

bool PrivateDbServer::Freeze() {
    const qint64 pid = Pid();
    // The flag is set only when SIGSTOP was delivered, so Thaw does nothing for a failed Freeze.
    m_frozen = pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0;
    return m_frozen;
}

bool PrivateDbServer::Thaw() {
    if (!m_frozen) return true;
    // Cleared before signalling, so a failed SIGCONT is not repeated by the destructor.
    m_frozen = false;
    const qint64 pid = Pid();
    return pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0;
}

int PrivateDbPort(int offset) {
    const int base = qEnvironmentVariableIntValue("VORN_TEST_DB_PORT");
    // With VORN_TEST_DB_PORT=3400 and offset 1 this gives 3401; unset or not positive, 23071 + 1 =
    // 23072.
    return (base > 0 ? base : 23071) + offset;
}

bool PrivateDbServer::Start() {
    return runScript({QStringLiteral("start"), m_server.Dir, QString::number(m_server.Port)});
}

bool PrivateDbServer::Stop() {
    return runScript({QStringLiteral("stop"), m_server.Dir});
}

void DbTest::LoadDemoPlant() {
    QFile demo(SourceDir() + QStringLiteral("/db/demo.sql"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // db/demo.sql is piped to the client's stdin on the test schema.
    ASSERT_TRUE(Server().Run({Schema()}, demo.readAll()));
}

void DemoPlantTest::SetUp() {
    DbTest::SetUp();
    Shared().reset();
    StationDisplay().Reset();
    LoadDemoPlant();
    // Set after the shared state is reset and the demo rows are loaded, and before LoadActions is
    // called.
    Shared().Setup.MachineNo = 5;
    LoadActions();
}

void DemoPlantTest::TearDown() {
    // The shared state and the display are reset while the connection still exists;
    // DbTest::TearDown then removes it.
    Shared().reset();
    StationDisplay().Reset();
    DbTest::TearDown();
}
