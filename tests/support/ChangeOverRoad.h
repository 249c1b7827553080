#pragma once
// The change-over as an operator makes it at the station: every dialog the road asks
// for is answered by the station's real form, worked by keys, in the order the road
// opens them — the case count (when bags were weighed), the new product, the
// MSPEC check with its line clearance, the packaging materials, the bag tare
// from the scale and the calibration. Tests, benches and the road test start their
// products this way.
#include <QString>
#include <QStringList>

#include <functional>

class ScriptedDialogs;
class ScriptedPrompter;
class TStation;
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
    QString TareReading = QStringLiteral("12.0");
    bool WaitForScale = false;
    // Typed into each visible material box (repeated to a box's length).
    QString MaterialText = QStringLiteral("2612130457");

    // Expects the road's dialogs and questions, to be asked in this order once the
    // change-over action is chosen.
    void Expect(ScriptedDialogs& dialogs, ScriptedPrompter& prompts) const;
};

// An operator at the station: logs in with `password`, chooses the change-over and
// takes the road, then chooses production (with the net weights a bag's width above
// declared where the machine asks for them) — all through the station's commands
// and its real forms, answering every message with Yes or OK. For benches and tests
// that need a product running; true when one runs in production. The messages seen
// go to `messages` when given.
// An operator logs in at the station by keys (F2 with nobody logged in), answering
// every message with Yes or OK; true when somebody is logged in afterwards.
bool LogIn(TStation& station, const QString& password, QStringList* messages = nullptr);

bool StartProduction(TStation& station, const ChangeOverRoad& road,
                     const QString& password = QStringLiteral("1234"), QStringList* messages = nullptr);
