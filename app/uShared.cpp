/*
 * Holds the process-wide station state and its signal object as function-local statics created on
 * first use, and turns a Busy change from true to false into the busyCleared signal.
 */
#include "app/uShared.h"

TSharedState::TSharedState() : Display(std::make_unique<TStationDisplay>()) {}

void TSharedState::reset() {
    // The display outlives the reset: the new state's own display is dropped and the old one put
    // back, so connections to it stay.
    std::unique_ptr<TStationDisplay> display = std::move(Display);
    *this = TSharedState();
    // Bindings to the display survive a reset; only its contents start over.
    Display = std::move(display);
    Display->Reset();
}

TSharedState& Shared() {
    static TSharedState state;
    return state;
}

TStationDisplay& StationDisplay() {
    return *Shared().Display;
}

TWeighingSignals& WeighingSignals() {
    static TWeighingSignals signals_;
    return signals_;
}

void SetBusy(bool on) {
    TSharedState& g = Shared();
    const bool was = g.Busy;
    g.Busy = on;
    if (was && !on) emit WeighingSignals().busyCleared();
}
