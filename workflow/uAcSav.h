#pragma once
// One action, net weight or gate record of the machine (tables action, netwgt,
// gatelogs). Written through the record writer: the operator never waits for them and
// none is lost while the database is away.
#include <QDate>
#include <QString>

class TActionSave {
public:
    TActionSave() { Clear(); }
    void Clear();

    // Nothing is written when the initials, trimmed, are empty.
    void SaveAction() const;
    // Filled by the net weight dialog; nothing without initials either.
    void SaveNetWeight() const;
    // A filler screen's gate opened (open 1) or closed, ready at `readyAt`; written
    // even without initials.
    void SaveGateLog(int bin, int open, const QString& readyAt, int blend) const;

    int Machine;
    QDate Date;
    int Action;
    QString OpInit;
    int Time; // hhmm
    int Cases;
    int Product;
    QString Description;
    int Fon;
    double DeclWt;
    double LeftWt;
    double RightWt;
    double BagWt;
    int Shift;
};

// The time of day as the records keep it: hours and minutes as one number, 1405.
int TimeAsHhmm(const QTime& t);
