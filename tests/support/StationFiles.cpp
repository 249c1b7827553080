#include "StationFiles.h"

#include "Database.h"

StationFiles::StationFiles() : m_dir(m_temp.path()), m_env(TStationEnv::InFolder(m_dir)) {}

StationFiles::StationFiles(const QString& folder) : m_dir(folder), m_env(TStationEnv::InFolder(folder)) {}

bool StationFiles::WriteConnection(const TMySqlSettings& s) const {
    return WriteConnectionFile(m_env.ConnectionFile, s);
}
