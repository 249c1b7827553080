#pragma once
// What each packing machine of the plant has and does. The same program runs at
// every machine; its number (`Shared().Setup.MachineNo`) picks one row of the
// machine table (base/uMachine.cpp), and the rest of the station asks that row
// named questions instead of comparing machine numbers itself. A machine that
// gains a feature gets a value in a column; a new feature gets a column.
//
// The number can change while the station runs (the machine setup dialog, the
// PM 5/7 toggle of the bin screen), so `Profile()` never keeps a copy of it: each
// question reads the number at the moment it is asked.
#include <QString>

#include <optional>

// The screen the "Bins" command opens (and the filler screen the end of a shift
// opens).
enum class TBinScreen {
    None,              // no screen
    Bins,              // the four-bin screen of the machine's system
    Bin8,              // the eight-bin variant, fixed on system 4
    FlavourGroundBins, // the filler and grinder bins of system 8
    Bin10,             // two rows of grinder bins and the system's roaster bins
    Canline,           // the canline 401/603 view
    Velteco,           // the Velteco bin control
    Pm21Filler,        // the ICA filler screen of PM21
    Pm22Filler,        // the ICA filler screen of PM22
    WholeBeanTotes,    // the whole-bean totes 61..64 (key W of the Bin 10 screen)
};

// How the bar code check of a bag goes.
enum class TBarCodeCheck {
    None,         // no bar code check on this machine
    Scan,         // the bag's code is always scanned and compared
    OptionalScan, // the operator says whether the bag carries a code to scan
};

// Which packaging materials a machine loads: the rows of the packaging material
// window and the `pkgmat` columns they fill.
enum class TMaterialLayout {
    None,          // the window as designed; only the common columns are written
    FilmLeftRight, // film of the left and of the right side
    FilmValve,     // film and valve
    Film,          // film only
    CanEndOvercap, // can, metal end and plastic overcap
    FilmFilter,    // film and filter
};

// How the login sets the destination of the ICA filler line (`MACH_DEST`).
enum class TDestWrite {
    None,          // the login leaves it alone
    Always,        // written at every login
    WhenDifferent, // written only when the plant holds another value
};

struct TLoginDestination {
    TDestWrite When = TDestWrite::None;
    int Value = 0;
};

class TMachineProfile {
public:
    // The station's own machine, whatever its number is when a question is asked.
    TMachineProfile() = default;
    // One given machine number: limits derived for the number a caller passes, a
    // batch label for another machine.
    explicit TMachineProfile(int machineNo) : m_fixed(machineNo) {}

    // The number the questions are answered for.
    int Number() const;

    // Records
    // The machine number written into `weight` and `qc_prod` rows; the average
    // weight record keeps `Number()`.
    int RecordNo() const;

    // Start-up and the main window's timers
    bool HasSessionDbf() const;      // a DBF server client for the session
    bool ChecksMachineEmpty() const; // the machine-empty line from the plant status
    bool HasPlc() const;             // the PLC link: polled, logins and logouts logged
    // The plant's downtime fields (`pkgst15`) follow the login and every action.
    bool WritesPlantDowntime() const;
    bool OpensScalePort() const;

    // Actions and weighing
    QString ActionTable() const; // the table the action list is read from
    // The scale's reading is the net weight: no tare is subtracted, and the bag
    // tare dialog takes `FixedBagTare()` whatever the scale shows.
    bool SubtractsTare() const;
    std::optional<double> FixedBagTare() const;
    // The left/right net weight dialog (at the production action, "Sample Entry").
    bool HasNetWeightCheck() const;
    // The tolerance in per cent of the declared weight for a product of that
    // declared weight and grind; none where the product's own tolerance in grams
    // applies.
    std::optional<double> TolerancePercent(double declared, int grind) const;
    // Both chart spans become this many times the larger of the product's limits;
    // none where the product's spans stand.
    std::optional<int> ChartSpanFactor() const;
    // Width in grams of the window above declared weight + tare in which the scale
    // link takes a reading as a net weight.
    double NetWeightWindow() const;
    // The net weight dialog's own tolerance T in grams.
    int NetWeightTolerance() const;
    // The product specification has sigma columns for this machine (1 to 22); the
    // "Sample Entry" command works only there.
    bool HasSpecColumns() const;

    // Labels
    bool HasZebra() const; // the Zebra GL bag printer: its port and the "Zebra" command
    // GL bag labels: the "SATO Matrix" command, and the Zebra and SATO labels at
    // each change-over.
    bool PrintsGlLabels() const;
    bool HasGlAckCommand() const; // the "GL Ack" command
    bool PollsGlAck() const;      // the notification timer looks for empty GL bins
    int ZebraQuantity() const;    // labels a GL bag print asks the Zebra printer for
    int PullDateShelfLifeDays() const;

    // Line records and checks
    TBarCodeCheck BarCodeCheck() const;
    bool HasBarCodeCheck() const;
    bool HasIcaBagger() const; // the ICA bagger checklist and the downtime log
    TMaterialLayout MaterialLayout() const;
    // Where the item codes of the packaging material window come from; the same as
    // the layout except where a machine shares another's codes.
    TMaterialLayout MaterialCodes() const;

    // Operator session and commands
    bool HasProductCommands() const; // "Machine Specs" and "Product"
    bool HasFlavourBatching() const; // F11 shows the flavour batching screen
    QString SafetyPagePath() const;  // appended to the web server host for the default `URL`
    bool ClosesDumpGates() const;    // plant command G at login, offered at logout
    TLoginDestination LoginDestination() const;
    QString ShiftLogFlag() const; // `pkgst14` field cleared at the end of a shift; empty: none
    TBinScreen EndOfShiftScreen() const;

    // Bin control
    TBinScreen BinScreen() const;
    // The plant's packaging system S and the PM index P within it; machine numbers
    // below 1 belong to no system (0, 0).
    int SystemNo() const;
    int PmIndex() const;
    // Roaster records shown by the Bin 10 screen; 0, 0 when none.
    int FirstRoaster() const;
    int LastRoaster() const;
    // The Bin 10 screen shows and logs the station's own number whichever row is
    // selected (otherwise the number + the row).
    bool PmFixedOnBothRows() const;
    bool HasFlavourSacks() const; // the Bin 10 screen's S key and its W/S instructions
    // The machine the Bin 10 screen's toggle switches the station to; 0: no toggle.
    int PmToggle() const;
    int CanlineNo() const; // the canline the canline screen shows: 401 or 603

private:
    std::optional<int> m_fixed;
};

// The station's machine, read at each question.
inline TMachineProfile Profile() {
    return TMachineProfile();
}

// Shelf life of the pull date for a machine number as label commands carry it
// (text, one character padded to two): only the text of a listed machine counts.
int PullDateShelfLifeDays(const QString& machineText);
