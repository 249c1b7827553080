#pragma once
// The labels' part of the shared state: the station's labeller engine and its Zebra
// port, for the forms and workflow steps that print or download outside the printer
// timer (the change-over's format download and GL bag labels). Set by the station for
// as long as it exists.
#include "base/uShared.h"

class TComPort;
class TLabeller;

struct TLabelState final : TStatePart {
    TLabeller* Engine = nullptr;
    TComPort* Zebra = nullptr;
    void reset() override { *this = TLabelState(); }
};

inline TLabelState& Labels() {
    return StatePart<TLabelState>();
}
