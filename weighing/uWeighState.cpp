/*
 * Keeps the weighing's single signal object, turns changes of the Busy flag into its signals, and
 * reads and writes Auto Toggle in the Start Up section of the station's ini file.
 */
#include "weighing/uWeighState.h"

#include "base/uSettingKeys.h"

TWeighingSignals& WeighingSignals() {
    static TWeighingSignals signals_;
    return signals_;
}

void SetBusy(bool on) {
    TWeighingState& w = Weighing();
    const bool was = w.Busy;
    w.Busy = on;
    // Only a change emits: setting Busy when it is already set, or clearing it when it is already
    // clear, sends nothing.
    if (!was && on) emit WeighingSignals().busySet();
    if (was && !on) emit WeighingSignals().busyCleared();
}

namespace {
const TSettingSection<TWeighingState> kStartUpSection{"Start Up",
                                                      {{"Auto Toggle", &TWeighingState::AutoToggle, "1"}}};
} // namespace

void ReadAutoToggle() {
    kStartUpSection.Read(TIniFile(Shared().IniFileName), Weighing());
}

bool WriteAutoToggle(QString* error) {
    TIniFile f(Shared().IniFileName);
    return kStartUpSection.Write(f, Weighing(), error);
}

QStringList StartUpSettingKeys() {
    return kStartUpSection.KeyNames();
}
