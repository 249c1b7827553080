/*
 * Holds the one shared state and the list of registered subsystem parts, so that reset starts both
 * over together.
 */
#include "base/uShared.h"

#include <QList>

namespace {
QList<TStatePart*>& parts() {
    static QList<TStatePart*> list;
    return list;
}
} // namespace

void RegisterStatePart(TStatePart* part) {
    if (!parts().contains(part)) parts().append(part);
}

TSharedState::TSharedState() : Display(std::make_unique<TStationDisplay>()) {}

void TSharedState::reset() {
    // The display is moved out before the reassignment and put back after, so the same object
    // stays in place.
    std::unique_ptr<TStationDisplay> display = std::move(Display);
    *this = TSharedState();
    // Bindings to the display survive a reset; only its contents start over.
    Display = std::move(display);
    Display->Reset();
    for (TStatePart* p : parts())
        p->reset();
}

TSharedState& Shared() {
    static TSharedState state;
    return state;
}

TStationDisplay& StationDisplay() {
    return *Shared().Display;
}
