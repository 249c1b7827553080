#pragma once
// A line clearance or tool check answer (tables lineclr, toolchk).
#include <QDate>
#include <QString>

class TActionLine {
public:
    TActionLine() { Clear(); }
    void Clear();
    // Nothing is written when the operator name, trimmed, is empty.
    void SaveLineClearance() const;
    // Always a new row.
    void SaveToolCheck() const;

    int Machine;
    QDate Date;
    int Time;       // hhmm
    QString Answer; // "Yes" or "No"
    QString OperatorName;
    int Product;
    int Fon;
};
