/*
 * Sets up a station's environment in a folder, either a temporary one or one the caller gives.
 * Login at activation is turned off, and the program an update replaces is "vorn" in that folder.
 * WriteConnection and UseDemoLabels add the connection file and the demo label formats.
 */
#include "StationFiles.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include "Database.h"

StationFiles::StationFiles() : StationFiles(QString()) {}

StationFiles::StationFiles(const QString& folder)
    : m_dir(folder.isEmpty() ? m_temp.path() : folder), m_env(TStationEnv::InFolder(m_dir)) {
    m_env.LoginOnActivation = false;
    m_env.Program = m_dir + QStringLiteral("/vorn");
}

bool StationFiles::WriteConnection(const TMySqlSettings& s) const {
    return WriteConnectionFile(m_env.ConnectionFile, s);
}

bool StationFiles::UseDemoLabels() const {
    const QDir labels(m_dir + QStringLiteral("/netw/labels"));
    if (!labels.mkpath(QStringLiteral("."))) return false;
    const QDir demo(SourceDir() + QStringLiteral("/plant/demo-labels"));
    for (const QString& f : demo.entryList(QDir::Files)) {
        // Any older copy is removed first, since QFile::copy does not overwrite an existing file.
        QFile::remove(labels.filePath(f));
        if (!QFile::copy(demo.filePath(f), labels.filePath(f))) return false;
    }
    // Setup Path names netw, so the labels folder is found beneath it.
    return Settings().WriteString(QStringLiteral("Setup"), QStringLiteral("Path"),
                                  m_dir + QStringLiteral("/netw"));
}
