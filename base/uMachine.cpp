#include "base/uMachine.h"

#include "base/uHelpers.h"
#include "base/uShared.h"

#include <algorithm>
#include <span>

namespace {
// A tolerance in per cent of the declared weight, for the products it matches.
// Declared weights are compared for exact equality: they are the plant's listed
// pack sizes, never results of arithmetic.
enum class TGrind { Any, One, NotOne };
constexpr double kAnyDeclared = -1;

struct TPercentRule {
    TGrind Grind;
    double Declared;
    double Percent;
};

// First match wins; each list ends with a rule for any product.
constexpr TPercentRule kPm10Percent[] = {
    {TGrind::One, 340, 3.5},
    {TGrind::One, 454, 3.0},
    {TGrind::One, kAnyDeclared, 2.5},
    {TGrind::NotOne, 300, 2.3},
    {TGrind::NotOne, 340, 2.3},
    {TGrind::NotOne, 250, 2.4},
    {TGrind::NotOne, 369, 2.4},
    {TGrind::NotOne, 284, 2.4},
    {TGrind::NotOne, 400, 2.5},
    {TGrind::NotOne, 283, 2.5},
    {TGrind::NotOne, kAnyDeclared, 2.6},
};
constexpr TPercentRule kPm14Percent[] = {{TGrind::Any, kAnyDeclared, 1.8}};
constexpr TPercentRule kPm18Percent[] = {{TGrind::Any, kAnyDeclared, 1.6}};
constexpr TPercentRule kPm21Percent[] = {
    {TGrind::Any, 680, 2.3},
    {TGrind::Any, 907, 2.4},
    {TGrind::Any, 1000, 1.8},
    {TGrind::Any, kAnyDeclared, 2.5},
};

using Screen = TBinScreen;
using Mat = TMaterialLayout;

constexpr int kDefaultRow = -1;

// One row of the machine table. Every column's default is what a machine without
// the feature does, so a row names only what sets its machine apart.
struct TMachineRow {
    int No = kDefaultRow;
    // Written into `weight` and `qc_prod` in place of the number (0: the number
    // itself), where two machines keep one record.
    int RecordAs = 0;
    // Start-up: the session's DBF server client.
    bool SessionDbf = false;
    // Notification timer: the machine-empty line from the plant status.
    bool MachineEmptyCheck = false;
    // The PLC link: polled by the notification timer, logins and logouts logged.
    bool Plc = false;
    // The plant's downtime fields in `pkgst15`, at the login and every action.
    bool PlantDowntime = false;
    // A station without a scale (the label test bench): no scale port is opened.
    bool NoScalePort = false;
    // Actions come from `canacts` rather than `actions`.
    bool CanActions = false;
    // Cans are weighed without a bag on the scale: the reading is the net weight,
    // and the bag tare is fixed at 1 g.
    bool NoBagTare = false;
    // No left/right net weight dialog.
    bool NoNetWeightCheck = false;
    // The tolerance in per cent of declared; empty: the product's grams.
    std::span<const TPercentRule> TolerancePercent = {};
    // Both chart spans := this factor x the larger product limit; 0: the product's.
    int ChartSpan = 0;
    // The scale link's window for net weight readings, in grams.
    double NetWeightWindow = 7;
    // The net weight dialog's tolerance T, in grams.
    int NetWeightTolerance = 0;
    // The Zebra GL bag printer's port and the "Zebra" command.
    bool Zebra = false;
    // The "SATO Matrix" command and the GL labels at change-over.
    bool GlLabels = false;
    // The "GL Ack" command.
    bool GlAckCommand = false;
    // The notification timer polls the GL bins for an empty one.
    bool GlAckPoll = false;
    // Labels one GL bag print asks the Zebra printer for.
    int ZebraQuantity = 20000;
    // Days from today to the pull date on the bag labels.
    int ShelfLifeDays = 180;
    // The bar code check ("Bar Code" command).
    TBarCodeCheck BarCode = TBarCodeCheck::None;
    // The ICA bagger checklist and the downtime log.
    bool IcaBagger = false;
    // Packaging material rows, captions and `pkgmat` columns.
    TMaterialLayout Materials = Mat::None;
    // Item codes of the packaging material window, where they differ from the
    // layout's (None: as the layout).
    TMaterialLayout MaterialCodesAs = Mat::None;
    // "Machine Specs" and "Product" do nothing.
    bool NoProductCommands = false;
    // F11 shows the flavour batching screen.
    bool FlavourBatching = false;
    // Path after the web server host in the default safety page address.
    const char* SafetyPagePath = "";
    // Plant command G (close the 401 bin 1-3 dump gates) at login and logout.
    bool ClosesDumpGates = false;
    // The ICA line's destination set at login.
    TLoginDestination LoginDestination = {};
    // `pkgst14` field cleared at the end of a shift; empty: none.
    const char* ShiftLogFlag = "";
    // The filler screen shown when a shift ends.
    TBinScreen EndOfShiftScreen = Screen::None;
    // The screen of the "Bins" command.
    TBinScreen BinScreen = Screen::Bins;
    // PM index within the system where the formula does not give it (-1: formula).
    int PmIndexAs = -1;
    // Roaster records the Bin 10 screen shows (0: none).
    int FirstRoaster = 0;
    int LastRoaster = 0;
    // The Bin 10 screen's right row reads the dump fields ending in 2.
    // The Bin 10 screen keeps the station's own number for both rows.
    bool PmFixedOnBothRows = false;
    // The Bin 10 screen opens the flavour super sacks (key S).
    bool FlavourSacks = false;
    // The Bin 10 screen's toggle switches the station to this machine (0: none).
    int PmToggle = 0;
    // The canline shown by the canline screen.
    int Canline = 603;
};

// clang-format off
// Each row: its number, then what sets it apart, in the columns' order (start-up,
// weighing, labels, line records, commands, bins).
constexpr TMachineRow kMachines[] = {
    {.No = 1,
     .ChartSpan = 4, .NetWeightWindow = 3, .NetWeightTolerance = 3,
     .Materials = Mat::FilmLeftRight,
     .BinScreen = Screen::Bin10, .FirstRoaster = 1, .LastRoaster = 5},
    {.No = 2,
     .NetWeightWindow = 3, .NetWeightTolerance = 3},
    {.No = 3,
     .ChartSpan = 4, .NetWeightWindow = 3, .NetWeightTolerance = 3,
     .Materials = Mat::FilmLeftRight,
     .BinScreen = Screen::Bin10, .FirstRoaster = 1, .LastRoaster = 7},
    {.No = 5,
     .ChartSpan = 4, .NetWeightWindow = 3, .NetWeightTolerance = 3,
     .Materials = Mat::FilmLeftRight,
     .BinScreen = Screen::Bin10, .FirstRoaster = 5, .LastRoaster = 7, .PmToggle = 7},
    // PM 7 shares PM 5's records; its station reaches the Bin 10 screen only
    // through PM 5's toggle.
    {.No = 7, .RecordAs = 5,
     .ChartSpan = 4, .NetWeightTolerance = 3,
     .MaterialCodesAs = Mat::FilmLeftRight,
     .FirstRoaster = 7, .LastRoaster = 10, .PmToggle = 5},
    {.No = 8,
     .BinScreen = Screen::Bin8},
    {.No = 10,
     .SessionDbf = true, .MachineEmptyCheck = true,
     .TolerancePercent = kPm10Percent, .ChartSpan = 4, .NetWeightWindow = 7, .NetWeightTolerance = 12,
     .ShelfLifeDays = 270,
     .BarCode = TBarCodeCheck::Scan, .IcaBagger = true, .Materials = Mat::FilmValve,
     .BinScreen = Screen::Bin10, .FirstRoaster = 8, .LastRoaster = 10,
     .PmFixedOnBothRows = true, .FlavourSacks = true},
    {.No = 11,
     .ChartSpan = 2, .NetWeightWindow = 15, .NetWeightTolerance = 15,
     .Zebra = true, .GlLabels = true, .GlAckCommand = true, .GlAckPoll = true,
     .BarCode = TBarCodeCheck::OptionalScan, .Materials = Mat::FilmValve},
    {.No = 12,
     .ChartSpan = 2, .NetWeightWindow = 7, .NetWeightTolerance = 12,
     .Materials = Mat::Film},
    {.No = 13,
     .ChartSpan = 2, .NetWeightWindow = 15, .NetWeightTolerance = 15,
     .Zebra = true, .GlLabels = true, .ShelfLifeDays = 365,
     .Materials = Mat::FilmValve},
    {.No = 14,
     .SessionDbf = true,
     .CanActions = true, .NoBagTare = true, .NoNetWeightCheck = true, .TolerancePercent = kPm14Percent,
     .ChartSpan = 4, .NetWeightWindow = 7, .NetWeightTolerance = 12,
     .ShelfLifeDays = 270,
     .Materials = Mat::CanEndOvercap,
     .ClosesDumpGates = true, .LoginDestination = {TDestWrite::Always, 0}, .ShiftLogFlag = "LOG_407",
     .BinScreen = Screen::Canline, .Canline = 401},
    {.No = 15,
     .ChartSpan = 2, .NetWeightWindow = 15, .NetWeightTolerance = 15,
     .Zebra = true, .GlLabels = true, .ShelfLifeDays = 365,
     .Materials = Mat::FilmValve,
     .FlavourBatching = true,
     .BinScreen = Screen::FlavourGroundBins},
    // PM 16 is the second machine of system 8 but takes the first one's side.
    {.No = 16,
     .ChartSpan = 4, .NetWeightWindow = 3, .NetWeightTolerance = 3,
     .Materials = Mat::Film,
     .BinScreen = Screen::FlavourGroundBins, .PmIndexAs = 0},
    {.No = 17,
     .ChartSpan = 4, .NetWeightWindow = 3, .NetWeightTolerance = 3,
     .Materials = Mat::FilmFilter},
    {.No = 18,
     .SessionDbf = true, .Plc = true, .PlantDowntime = true,
     .CanActions = true, .NoBagTare = true, .NoNetWeightCheck = true, .TolerancePercent = kPm18Percent,
     .ChartSpan = 4, .NetWeightWindow = 15, .NetWeightTolerance = 15,
     .ShelfLifeDays = 270,
     .Materials = Mat::CanEndOvercap,
     .ShiftLogFlag = "LOG_603",
     .BinScreen = Screen::Canline, .Canline = 603},
    {.No = 20,
     .SafetyPagePath = "/single/index.html"},
    {.No = 21,
     .SessionDbf = true,
     .TolerancePercent = kPm21Percent, .ChartSpan = 4, .NetWeightWindow = 15, .NetWeightTolerance = 15,
     .BarCode = TBarCodeCheck::Scan, .IcaBagger = true, .Materials = Mat::FilmValve,
     .NoProductCommands = true, .ClosesDumpGates = true, .LoginDestination = {TDestWrite::WhenDifferent, 15},
     .ShiftLogFlag = "LOG_14", .EndOfShiftScreen = Screen::Pm21Filler,
     .BinScreen = Screen::Pm22Filler},
    {.No = 22,
     .EndOfShiftScreen = Screen::Pm22Filler,
     .BinScreen = Screen::Pm22Filler},
    // No scale here; every GL label command, and GL bag runs of three labels.
    {.No = 99,
     .NoScalePort = true,
     .GlLabels = true, .GlAckCommand = true, .ZebraQuantity = 3},
    {.No = 113,
     .BinScreen = Screen::Velteco},
};
// clang-format on

constexpr TMachineRow kOtherMachines{};

constexpr bool numbersAreUnique() {
    for (const TMachineRow& a : kMachines)
        if (std::count_if(std::begin(kMachines), std::end(kMachines),
                          [&](const TMachineRow& b) { return b.No == a.No; }) != 1)
            return false;
    return true;
}
static_assert(numbersAreUnique(), "one row per machine number");

const TMachineRow& rowOf(int machineNo) {
    for (const TMachineRow& r : kMachines)
        if (r.No == machineNo) return r;
    return kOtherMachines;
}
} // namespace

int TMachineProfile::Number() const {
    return m_fixed ? *m_fixed : Shared().Setup.MachineNo;
}

namespace {
// Each question looks its row up afresh: the number may have changed since the
// last one.
const TMachineRow& row(const TMachineProfile& p) {
    return rowOf(p.Number());
}
} // namespace

int TMachineProfile::RecordNo() const {
    const TMachineRow& r = row(*this);
    return r.RecordAs != 0 ? r.RecordAs : Number();
}

bool TMachineProfile::HasSessionDbf() const {
    return row(*this).SessionDbf;
}

bool TMachineProfile::ChecksMachineEmpty() const {
    return row(*this).MachineEmptyCheck;
}

bool TMachineProfile::HasPlc() const {
    return row(*this).Plc;
}

bool TMachineProfile::WritesPlantDowntime() const {
    return row(*this).PlantDowntime;
}

bool TMachineProfile::OpensScalePort() const {
    return !row(*this).NoScalePort;
}

QString TMachineProfile::ActionTable() const {
    return row(*this).CanActions ? QStringLiteral("canacts") : QStringLiteral("actions");
}

bool TMachineProfile::SubtractsTare() const {
    return !row(*this).NoBagTare;
}

std::optional<double> TMachineProfile::FixedBagTare() const {
    if (row(*this).NoBagTare) return 1.0;
    return std::nullopt;
}

bool TMachineProfile::HasNetWeightCheck() const {
    return !row(*this).NoNetWeightCheck;
}

std::optional<double> TMachineProfile::TolerancePercent(double declared, int grind) const {
    for (const TPercentRule& rule : row(*this).TolerancePercent) {
        const bool grindMatches = rule.Grind == TGrind::Any || (rule.Grind == TGrind::One) == (grind == 1);
        if (grindMatches && (rule.Declared == kAnyDeclared || rule.Declared == declared)) return rule.Percent;
    }
    return std::nullopt;
}

std::optional<int> TMachineProfile::ChartSpanFactor() const {
    const int f = row(*this).ChartSpan;
    if (f == 0) return std::nullopt;
    return f;
}

double TMachineProfile::NetWeightWindow() const {
    return row(*this).NetWeightWindow;
}

int TMachineProfile::NetWeightTolerance() const {
    return row(*this).NetWeightTolerance;
}

bool TMachineProfile::HasSpecColumns() const {
    const int m = Number();
    return m >= 1 && m <= 22;
}

bool TMachineProfile::HasZebra() const {
    return row(*this).Zebra;
}

bool TMachineProfile::PrintsGlLabels() const {
    return row(*this).GlLabels;
}

bool TMachineProfile::HasGlAckCommand() const {
    return row(*this).GlAckCommand;
}

bool TMachineProfile::PollsGlAck() const {
    return row(*this).GlAckPoll;
}

int TMachineProfile::ZebraQuantity() const {
    return row(*this).ZebraQuantity;
}

int TMachineProfile::PullDateShelfLifeDays() const {
    return row(*this).ShelfLifeDays;
}

TBarCodeCheck TMachineProfile::BarCodeCheck() const {
    return row(*this).BarCode;
}

bool TMachineProfile::HasBarCodeCheck() const {
    return BarCodeCheck() != TBarCodeCheck::None;
}

bool TMachineProfile::HasIcaBagger() const {
    return row(*this).IcaBagger;
}

TMaterialLayout TMachineProfile::MaterialLayout() const {
    return row(*this).Materials;
}

TMaterialLayout TMachineProfile::MaterialCodes() const {
    const TMachineRow& r = row(*this);
    return r.MaterialCodesAs != Mat::None ? r.MaterialCodesAs : r.Materials;
}

bool TMachineProfile::HasProductCommands() const {
    return !row(*this).NoProductCommands;
}

bool TMachineProfile::HasFlavourBatching() const {
    return row(*this).FlavourBatching;
}

QString TMachineProfile::SafetyPagePath() const {
    return QString::fromLatin1(row(*this).SafetyPagePath);
}

bool TMachineProfile::ClosesDumpGates() const {
    return row(*this).ClosesDumpGates;
}

TLoginDestination TMachineProfile::LoginDestination() const {
    return row(*this).LoginDestination;
}

QString TMachineProfile::ShiftLogFlag() const {
    return QString::fromLatin1(row(*this).ShiftLogFlag);
}

TBinScreen TMachineProfile::EndOfShiftScreen() const {
    return row(*this).EndOfShiftScreen;
}

TBinScreen TMachineProfile::BinScreen() const {
    return row(*this).BinScreen;
}

int TMachineProfile::SystemNo() const {
    const int m = Number();
    return m >= 1 ? (m - 1) / 2 + 1 : 0;
}

int TMachineProfile::PmIndex() const {
    const int m = Number();
    if (m < 1) return 0;
    const int as = row(*this).PmIndexAs;
    return as >= 0 ? as : (m - 1) % 2;
}

int TMachineProfile::FirstRoaster() const {
    return row(*this).FirstRoaster;
}

int TMachineProfile::LastRoaster() const {
    return row(*this).LastRoaster;
}

bool TMachineProfile::PmFixedOnBothRows() const {
    return row(*this).PmFixedOnBothRows;
}

bool TMachineProfile::HasFlavourSacks() const {
    return row(*this).FlavourSacks;
}

int TMachineProfile::PmToggle() const {
    return row(*this).PmToggle;
}

int TMachineProfile::CanlineNo() const {
    return row(*this).Canline;
}

int PullDateShelfLifeDays(const QString& machineText) {
    const QString text = machineText.size() == 1 ? QStringLiteral("0") + machineText : machineText;
    bool ok = false;
    const int m = text.toInt(&ok);
    // "010" or " 10" is not machine 10's text.
    if (!ok || ZeroPad(m, 2) != text) return kOtherMachines.ShelfLifeDays;
    return rowOf(m).ShelfLifeDays;
}
