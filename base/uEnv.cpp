/*
 * Builds a station's file paths from one folder and one base name. The two connection files keep
 * fixed names, while the settings file and the record queue carry the base name.
 */
#include "base/uEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TStationEnv TStationEnv::BesideExecutable() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // completeBaseName drops only the last suffix, so "vorn.exe" gives "vorn".
    return InFolder(exe.absolutePath(), exe.completeBaseName());
}

TStationEnv TStationEnv::InFolder(const QString& folder, const QString& baseName) {
    const QDir dir(folder);
    TStationEnv e;
    e.SettingsFile = dir.absoluteFilePath(baseName + QStringLiteral(".ini"));
    e.ConnectionFile = dir.absoluteFilePath(QStringLiteral("mysqlconn.ini"));
    e.FlavourDbFile = dir.absoluteFilePath(QStringLiteral("flavourconn.ini"));
    e.RecordsFile = dir.absoluteFilePath(baseName + QStringLiteral("-records.sqlite"));
    e.Program = QCoreApplication::applicationFilePath();
    return e;
}
