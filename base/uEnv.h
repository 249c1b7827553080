#pragma once
// Where a station's files are: its settings, its database connection and its record
// queue. By default beside the executable, named after it (vorn.ini, mysqlconn.ini,
// vorn-records.sqlite), as the plant installs a station; a test, a benchmark or the
// demo gives a folder of its own.
#include <QString>

struct TStationEnv {
    QString SettingsFile;   // the settings file (`IniFileName`)
    QString ConnectionFile; // mysqlconn.ini
    QString FlavourDbFile;  // flavourconn.ini: the flavour station's central database
    QString RecordsFile;    // the queue of the operator's records
    // The program a signed update replaces and the station then starts again (the
    // running program).
    QString Program;
    // Any activation with nobody logged in starts the login, as on the floor; tests
    // of what comes after it log in with F2 instead.
    bool LoginOnActivation = true;

    // Beside the running executable, named after it.
    static TStationEnv BesideExecutable();
    // In `folder`, the settings and queue named after `baseName`.
    static TStationEnv InFolder(const QString& folder, const QString& baseName = QStringLiteral("vorn"));
};
