/*
 * Builds the list of settings sections with their keys: the base sections first, then Start Up,
 * Scale Settings and Site, each taken from its own key table.
 */
#include "app/uSettingsCatalogue.h"

#include "base/uSetup.h"
#include "weighing/uScale.h"
#include "weighing/uWeighState.h"
#include "workflow/fLogin.h"

QList<QPair<QString, QStringList>> SettingsCatalogue() {
    QList<QPair<QString, QStringList>> all = BaseSettingSections();
    all.append({QStringLiteral("Start Up"), StartUpSettingKeys()});
    all.append({QStringLiteral("Scale Settings"), ScaleSettingKeys()});
    all.append({QStringLiteral("Site"), LoginSettingKeys()});
    return all;
}
