#pragma once
// Where each bin screen finds its bins in the plant: one layout per screen and machine
// says, for every bin it shows, the record of the bin table, the dump fields of its
// side (`PMSTEP`/`PMSTART`/`LASTBIN` + digit), its bit, the gate index its commands
// carry and the record its gate log reads the ready-at time from. The screens draw and
// command by the layout; no form spells out plant tables or fields of its own.
#include "base/uMachine.h"
#include "data/uDbfServ.h"

#include <QString>
#include <QVector>

// One grinder bin of a screen.
struct TBinPlace {
    QString Caption;   // "Bin # 1", "Bin 1L"
    QString Names;     // what its controls' names end in: "1", "L1"
    QString ShapeName; // its shape's name: "shpBin1L"; empty: none
    int Record = 0;    // its record of the bin table
    int Position = 1;  // 1..4 within its row: the gate log's bin number
    int Side = 0;      // its row (0: left or bottom, 1: right)
    int SideDigit = 1; // the dump fields' digit: PMSTEP1 or PMSTEP2
    int Bit = 0;       // its bit in PMSTART
    int Gate = 0;      // the gate index of its commands
    int ReadyAtRecord = 0;
    int LastDumpValue = 0; // the LASTBIN value that marks it "LD"; -1: never marked
    bool operator==(const TBinPlace&) const = default;
};

// The names a screen gives the labels of each bin (the stem before the bin's ending).
struct TBinLabelNames {
    const char* Description;
    const char* BlendNo;
    const char* Weight;
    const char* Status;
    const char* Grind;
};

struct TBinLayout {
    TBinScreen Screen = TBinScreen::None;
    int System = 0;
    int Side = 0;                          // the machine's PM index
    QString BinTable;                      // grinder + S
    QVector<TBinPlace> Bins;               // in the order Tab goes through them
    TBinLabelNames LabelNames;             // how the screen names its labels
    bool FlavourDescriptions = false;      // system 8 names a bin by its flavour
    bool EmptyFlags = false;               // SWIFLG bits 4..7 mark bins 1..4 empty
    bool CanlineDumps = false;             // "603 Dump", "401 Dump", "ICA Dump"
    bool TemperStatus = false;             // the totes: TEMPER as it stands, or "Ready"
    int FirstRoaster = 0, LastRoaster = 0; // the roaster records shown; 0: none
};

// The layout of that screen on that machine.
TBinLayout BinLayout(TBinScreen screen, int machine);

// Tempering time left, as the roaster rows show it: "2:05", or "Ready" at 0.
QString TemperText(int seconds);

// What one bin shows after a refresh.
struct TBinShown {
    QString Status, Description, BlendNo, Weight, Grind;
    bool LastDump = false;
    bool Empty = false; // the empty flag of the flavour ground bins
};

// The status, texts and marks of a bin from its record and the system's `pkgstat`
// record. `shown` is its status now (kept for a GAS_FLG the plant has no word for);
// `flavour` the description of the bin's flavour (system 8), `icaStep`/`icaSource`
// what `pkgst14` says of the canline's ICA dump.
TBinShown ShowBin(const TBinLayout& layout, const TBinPlace& place, const TStringListDbf& bin,
                  const TStringListDbf& pkgstat, const QString& shown, int machine,
                  const QString& flavour = {}, int icaStep = 0, int icaSource = -1);
