#pragma once
// A station's files in a folder of their own — settings, database connection, record
// queue — as tests and benchmarks give them to a station: never beside the test
// programs, so tests run side by side.
#include "base/uEnv.h"
#include "base/uIniFile.h"
#include "data/uExpress.h"

#include <QTemporaryDir>

class StationFiles {
public:
    StationFiles();
    // The files in an existing folder (kept after use).
    explicit StationFiles(const QString& folder);

    const TStationEnv& Env() const { return m_env; }
    QString Dir() const { return m_dir; }
    // The station's settings file, to write its keys.
    TIniFile Settings() const { return TIniFile(m_env.SettingsFile); }
    // Writes mysqlconn.ini for these settings (readable by its owner only).
    bool WriteConnection(const TMySqlSettings& s) const;
    // The demo plant's label formats in netw/labels of the folder, and Path naming
    // netw: the change-over finds its product's format there.
    bool UseDemoLabels() const;

private:
    QTemporaryDir m_temp;
    QString m_dir;
    TStationEnv m_env;
};
