#pragma once
// The action list the station chooses its current action from.
#include <QString>
#include <QVector>

struct ActionEntry {
    QString LongName;  // at most 31 characters
    QString ShortName; // at most 31 characters
    char ActionType = ' ';
    bool Calibrate = false;
};

using TActionArray = QVector<ActionEntry>;

// The type code of the action at `index`, or '\0' for an index outside the list
// (no action yet, or a pseudo-action).
inline char ActionTypeAt(const TActionArray& list, int index) {
    return index >= 0 && index < list.size() ? list[index].ActionType : '\0';
}

// The action list of the station's machine (`actions`, or `canacts` where the
// machine table says so), in the order of the long name; texts cut to 31 characters.
void LoadActions();
// Position of the first action whose type code, trimmed, is `code` trimmed; 0
// when there is none.
int FindActionByType(char code);
// The fixed name of a pseudo-action, else the long name at that position.
QString ActionName(int index);
// Records `CurrentAction`: the mode field, the action and the machine's action
// detail, the run's progress in qc_prod; then the run average starts again. With an
// empty action list nothing is recorded: there is no action to record.
void RecordAction();

class TdbfServ;
// Machine 18 tells the plant (pkgst15, record 1) which action it is in: DT_101 and
// DT_102 the action, DT_103 2 for a bag over 1300 g, else 0. Through the given client
// (the dialog's); other machines do nothing.
void WriteDowntimeFields(TdbfServ* dbf, int index);
inline constexpr int kDowntimeWaitMs = 3000;
// The shift log flag of machines 14, 18 and 21 in pkgst14 (record 1) back to "F", on
// a client of its own. It waits for the server at most this long; past that the flag
// stays as it is and the message line says so.
void ClearShiftLogFlag(int machine);
inline constexpr int kShiftLogWaitMs = 5000;
// The mode field's text for an action's long name: from its fourth character on.
QString ModeText(const QString& longName, int length = 31);

// Pseudo-actions above the list.
namespace PseudoAction {
inline constexpr int EndOfRun = 99;
inline constexpr int BadWeight = 98;
inline constexpr int Calibrate = 97;
inline constexpr int SafetyWait = 96;
} // namespace PseudoAction
