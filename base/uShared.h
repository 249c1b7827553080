#pragma once
// The process-wide state of the station, touched on the window thread only (nothing
// here is locked). The ground floor holds what every room uses — the settings and
// what the station shows; each subsystem keeps its own part beside it
// (weighing/uWeighState.h, workflow/uWorkState.h), with its own reset(), and
// registers it here so that one call starts the whole station over.
#include "base/uDisplay.h"
#include "base/uSetup.h"

#include <QString>

#include <memory>

// A subsystem's part of the shared state.
class TStatePart {
public:
    virtual ~TStatePart() = default;
    // Back to its process-start value.
    virtual void reset() = 0;
};

// Each part registers itself the first time its accessor is reached.
void RegisterStatePart(TStatePart* part);

struct TSharedState {
    TSharedState();

    QString IniFileName;
    // The flavour station's central database (flavourconn.ini beside mysqlconn.ini).
    QString FlavourDbFile;
    TSetup Setup;

    // What the main window shows.
    std::unique_ptr<TStationDisplay> Display;

    // The ground's own state and every registered part back to their start values
    // (tests, and a station that starts over).
    void reset();
};

TSharedState& Shared();
TStationDisplay& StationDisplay();

// The accessor of a part: one instance, registered for reset on first use.
template <class TPart> TPart& StatePart() {
    static TPart part;
    static const bool registered = (RegisterStatePart(&part), true);
    (void)registered;
    return part;
}
