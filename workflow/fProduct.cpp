#include "workflow/fProduct.h"

#include "base/uDisplay.h"
#include "base/uShared.h"

#include <QLoggingCategory>

bool ChangeOver(int previousAction, int chosen) {
    // The change-over's dialogs are not in this build yet: nothing changes, and the
    // operator is told so rather than left wondering.
    Q_UNUSED(previousAction);
    Q_UNUSED(chosen);
    StationDisplay().SetText(TStationDisplay::Message,
                             QStringLiteral("Change over is not available at this station yet."));
    return true;
}
