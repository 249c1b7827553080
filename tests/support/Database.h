#pragma once
// The test database: the private MariaDB server that CTest starts for the run
// (scripts/mariadb), one schema per test program loaded from db/schema.sql, every
// table emptied before each test. Only the account that started the server reaches
// it: the admin client over the server's private socket, the station user "vorn"
// over TCP with the password the server folder keeps.
#include "data/uExpress.h"
#include "data/uRecWriter.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

#include <gtest/gtest.h>

#include <memory>

struct TDbServer {
    QString Dir;
    int Port = 0;
    // The server CTest started for this run.
    static TDbServer FromEnvironment();
    // Admin client; one line per row, columns separated by TAB. Fails the test on error.
    QStringList Query(const QString& schema, const QString& sql) const;
    // With `err`, what the client said on its error channel goes there instead of
    // failing the test.
    bool Run(const QStringList& args, const QByteArray& input = {}, QByteArray* out = nullptr,
             QByteArray* err = nullptr) const;
    // (Re)creates the schema, open to the station user, and loads the files into it.
    bool Load(const QString& schema, const QStringList& files = {}) const;
    // The station user on the schema, over TCP.
    TMySqlSettings Settings(const QString& schema) const;
    // $VORN_DB_PASSWORD when set, else the one the server folder keeps.
    QString StationPassword() const;
    // The folder of the server's socket, open to its owner alone.
    QString SocketDir() const;
};

// Writes the bytes to a new file that only its owner may read and write, in place of
// any file of that name. False when it cannot.
bool WritePrivateFile(const QString& path, const QByteArray& bytes);
// Writes a mysqlconn.ini for these settings (a private file: it holds the password);
// false when the file cannot be written.
bool WriteConnectionFile(const QString& path, const TMySqlSettings& s);

// The station's connection (Cbase) on the test schema, and its record writer with a
// queue file of its own, delivering to the same schema.
class DbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Schema of this test program: "vorn_" and the program's name.
    static QString Schema();
    // Rows of a query on the test schema, through the admin client, once the record
    // writer has delivered what it holds (or given up waiting for it).
    static QStringList Rows(const QString& sql);
    static TDbServer Server();
    // Waits until every queued record is delivered; false when some still wait.
    static bool RecordsDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Loads db/demo.sql into the test schema.
    static void LoadDemoPlant();

    std::unique_ptr<TCbase> m_holder;
    std::unique_ptr<QTemporaryDir> m_queueDir;
    std::unique_ptr<TRecordWriter> m_writer;
};

// The demo plant on machine 5, its actions read, the station's shared state and
// display fresh: where the workflow's tests start.
class DemoPlantTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A server of a test's own, for tests that stop, kill or freeze it.
class PrivateDbServer {
public:
    PrivateDbServer(const QString& dir, int port);
    ~PrivateDbServer();
    bool Start();
    bool Stop();
    TDbServer Server() const { return m_server; }
    // The server's process, from its pid file; 0 when it is not running.
    qint64 Pid() const;
    // kill -9: gone at once, without a word to its clients.
    bool Kill();
    // SIGSTOP / SIGCONT: the server still holds its connections but answers nothing.
    bool Freeze();
    bool Thaw();

private:
    TDbServer m_server;
    bool m_frozen = false;
};

// A port for a test's own server beside the run's: the run's port plus `offset`, so
// that builds testing side by side (each with its own run port) do not collide.
int PrivateDbPort(int offset);
