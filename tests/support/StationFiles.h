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
    // The program an update would replace is "vorn" in the folder, never the test
    // program itself.
    StationFiles();
    // The files in an existing folder (kept after use; empty: a temporary one).
    explicit StationFiles(const QString& folder);

    // The station logs in by F2 (Execute(TCommand::Action)) unless a test asks for the
    // login at activation: a test of what comes after the login drives it itself.
    const TStationEnv& Env() const { return m_env; }
    void SetLoginOnActivation(bool on) { m_env.LoginOnActivation = on; }
    // The program an update replaces (never the test program itself).
    void SetProgram(const QString& program) { m_env.Program = program; }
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
