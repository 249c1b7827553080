#pragma once
// One GL bin of the plant table `gl18`: what the plant says of it, and the two flags
// the operator's acknowledgement writes back.
#include <QString>

class TdbfServ;

class TGl18 {
public:
    TGl18() { Clear(); }
    void Clear();
    // The record as read; cleared when the read fails. The record number stays.
    bool Load(int record, TdbfServ& server);
    // A field write of EMPTY_FLG and ZERO_FLG (1 or 0, in that order).
    bool SaveFlags(TdbfServ& server) const;

    int Record;
    int Blend;
    double Weight;
    QString Description;
    int GasTimer;
    QString StatusP;
    QString StatusR;
    bool Empty;
    bool Zeroed;
    int Refresh;
};
