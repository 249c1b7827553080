#pragma once
// The change-over as an operator makes it at the station: every dialog the road asks
// for is answered by the station's real form, worked by keys, in the order the road
// opens them — the case count (when bags were weighed), the new product, the
// specification check with its line clearance, the packaging materials, the bag tare
// from the scale and the calibration. Tests, benches and the road test start their
// products this way.
#include <QString>

#include <functional>

class ScriptedDialogs;
class ScriptedPrompter;
struct TActionRequest;

// Answers the action dialog with the real form: the arrows to the action at
// `position`, then Enter.
std::function<bool(TActionRequest&)> ChooseActionByKeys(int position);

struct ChangeOverRoad {
    int Product = 512;
    int Fon = 4242;
    // Cases typed in the case count dialog; empty: the road does not ask for it.
    QString Cases;
    // The bag tare: the scale's reading is awaited in the dialog; with no scale, this
    // reading is put there as the scale would.
    QString TareReading;
    bool WaitForScale = false;
    // Typed into each visible material box that has a length limit (its length).
    QString MaterialText = QStringLiteral("2612130457");

    // Expects the road's dialogs and questions, to be asked in this order once the
    // change-over action is chosen.
    void Expect(ScriptedDialogs& dialogs, ScriptedPrompter& prompts) const;
};
