#pragma once
// Our DBF server, started for a test on a free port with a data folder of its own.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TdbfServ;

// Writes "NAME=value|NAME=value" into the record (a field write); false when the
// server did not take it.
bool WriteDbfFields(TdbfServ& client, const QString& table, int record, const QString& fields);

class DbfServerProcess {
public:
    // `dataDir` empty: a fresh temporary folder.
    explicit DbfServerProcess(const QString& dataDir = QString(), const QString& seed = QString());
    ~DbfServerProcess();
    bool Start(int port = 0); // 0: any free port (kept across restarts)
    void Stop();
    bool Running() const { return m_process.state() == QProcess::Running; }
    int Port() const { return m_port; }
    QString DataDir() const { return m_dataDir; }
    // What the server wrote to its log so far.
    QString Log();

private:
    QTemporaryDir m_temp;
    QString m_dataDir;
    QString m_seed;
    QProcess m_process;
    int m_port = 0;
    QString m_log;
};
