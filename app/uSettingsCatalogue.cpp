#include "app/uSettingsCatalogue.h"

#include "base/uSetup.h"
#include "weighing/uScale.h"
#include "weighing/uWeighState.h"

QList<QPair<QString, QStringList>> SettingsCatalogue() {
    QList<QPair<QString, QStringList>> all = BaseSettingSections();
    all.append({QStringLiteral("Start Up"), StartUpSettingKeys()});
    all.append({QStringLiteral("Scale Settings"), ScaleSettingKeys()});
    return all;
}
