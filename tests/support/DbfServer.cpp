/*
 * Runs the DBF server as a child process for a test, on a given data folder or one inside its own
 * temporary folder. Start takes the port the server writes to a port file and keeps it, so a later
 * Start(0) restarts it on the same port. Stop terminates the process, kills it if needed, and adds
 * its error output to a log that Log extends.
 */
#include "DbfServer.h"

#include "TestEnv.h"
#include "data/uDbfServ.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DbfServerProcess::DbfServerProcess(const QString& dataDir, const QString& seed)
    : m_dataDir(dataDir.isEmpty() ? m_temp.filePath(QStringLiteral("data")) : dataDir), m_seed(seed) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

DbfServerProcess::~DbfServerProcess() {
    Stop();
}

bool DbfServerProcess::Start(int port) {
    const QString portFile = QDir(m_temp.path()).filePath(QStringLiteral("port"));
    // Removing the old port file keeps a previous run's number from being read as the new one.
    QFile::remove(portFile);
    QStringList args{QStringLiteral("--data"),      m_dataDir,
                     QStringLiteral("--port"),      QString::number(port ? port : m_port),
                     QStringLiteral("--port-file"), portFile};
    if (!m_seed.isEmpty()) args << QStringLiteral("--seed") << m_seed;
    m_process.start(DbfServerPath(), args);
    if (!m_process.waitForStarted(5000)) return false;
    const bool up =
        WaitFor([&] { return QFileInfo(portFile).size() > 0 || m_process.state() != QProcess::Running; },
                std::chrono::seconds(10));
    QFile f(portFile);
    if (!up || !f.open(QIODevice::ReadOnly)) return false;
    // Text that is not a number gives 0, and Start returns false.
    m_port = f.readAll().trimmed().toInt();
    return m_port > 0;
}

void DbfServerProcess::Stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
}

QString DbfServerProcess::Log() {
    // The server writes its log as it goes; give the pipe a moment.
    WaitFor([] { return false; }, std::chrono::milliseconds(100));
    // Appended, so output read earlier or kept by Stop is not lost.
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

bool WriteDbfFields(TdbfServ& client, const QString& table, int record, const QString& fields) {
    TStringListDbf r;
    // "NAME=Ann | AGE=3|" gives "NAME=Ann" and "AGE=3"; empty pieces are skipped and fields are
    // not split at '='.
    for (const QString& f : fields.split(u'|', Qt::SkipEmptyParts))
        r << f.trimmed();
    return client.WriteRecord(table, record, r);
}
