#pragma once
// Every section of the settings file and every key the station reads in it, from the
// key tables themselves (the README's settings table is checked against this).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

QList<QPair<QString, QStringList>> SettingsCatalogue();
