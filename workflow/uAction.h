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

// Pseudo-actions above the list.
namespace PseudoAction {
inline constexpr int EndOfRun = 99;
inline constexpr int BadWeight = 98;
inline constexpr int Calibrate = 97;
inline constexpr int SafetyWait = 96;
} // namespace PseudoAction
