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
// detail, the run's progress in qc_prod; then the run average starts again.
void RecordAction();

// Pseudo-actions above the list.
namespace PseudoAction {
inline constexpr int EndOfRun = 99;
inline constexpr int BadWeight = 98;
inline constexpr int Calibrate = 97;
inline constexpr int SafetyWait = 96;
} // namespace PseudoAction
