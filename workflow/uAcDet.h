#pragma once
// The machine's present action: the one row of action_det for the machine.
#include <QDate>
#include <QString>

class TActionDetail {
public:
    TActionDetail() { Clear(); }
    void Clear();
    // Nothing is written when the operator, trimmed, is empty. Written whatever the
    // table holds when the record arrives: the machine's row is made or replaced.
    void SaveActionDetail() const;

    int Machine;
    QDate Date;
    int Time; // hhmm
    QString Operator;
    int Action;
    QString ActionDescription;
    int Cases;
    int Product;
    QString Description;
};
