#pragma once
// The plant command queue. The station never drives plant equipment itself: it
// writes one command record into `pkgcmd` on the DBF server, the plant controller
// takes it, acts and empties `PKG_CMD` again. One command per plant system can be
// pending; the next one is refused until the controller has taken it. Errors the
// controller finds come back as text in `pkgerrs`.
//
// Everything here is logic: the screens (and the login's command G) pass their DBF
// client, and message boxes go through the prompter.
#include "base/uMachine.h"
#include "data/uDbfServ.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>

class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcBins)

// ---- Plant addressing -------------------------------------------------------------

// The plant system a machine belongs to and its side (PM index) within it.
struct TPlantAddress {
    int System = 0;
    int PmIndex = 0;
};
TPlantAddress PlantAddress(const TMachineProfile& profile = Profile());

// Bin position 1..4 on side 0 or 1: the gate index 0..7 the commands carry.
int GateIndex(int position, int side);

// ---- Commands -----------------------------------------------------------------------

inline const QString kPkgCmdTable = QStringLiteral("pkgcmd");
inline const QString kPkgErrTable = QStringLiteral("pkgerrs");

// The fixed `pkgcmd` records of the commands that do not go to the screen's system.
inline constexpr int kFillerRecord = 14;    // the ICA filler line of PM21 and PM22
inline constexpr int kBatchingRecord = 8;   // whole-bean flavour batching
inline constexpr int kCanline401Record = 7; // the 401 bins' dump gates

// One command: `DATA_1` = Position + 4 × Block; `DATA_3` is 0 in every command the
// station sends.
struct TPkgCmd {
    QString Command; // one letter
    int Position = 0;
    int Block = 0;
    int System = 0; // the `pkgcmd` record
    int Data2 = 0;
    int Data3 = 0;
    int Data1() const { return Position + 4 * Block; }
    bool operator==(const TPkgCmd&) const = default;
};

// The command vocabulary, one builder per thing an operator can ask for. `gate` is a
// gate index (GateIndex), `fillerBin` 0 for filler bin A and 1 for B, `canBin` 0..2
// for canline 401 bins 1..3.
namespace PkgCmd {
TPkgCmd DumpBin(int system, int gate);       // P g 2: "Dump this Bin to Packaging"
TPkgCmd CloseDumpGate(int system, int gate); // V g 1: close the gate, the bin keeps its coffee
TPkgCmd EndDump(int system, int gate);       // V g 0: end the dump, the bin is emptied
TPkgCmd VibrateBin(int system, int gate);    // H g 1: only the flavour ground bins (system 8) have one
// D A/B: dump the filler bin to the ICA hopper; `pm22` tells which screen asked.
TPkgCmd FillerDump(int fillerBin, bool pm22);
TPkgCmd CancelFillerDump(int fillerBin);              // E A/B 0
TPkgCmd EndFillerDump(int fillerBin);                 // E A/B 1: end the dump and empty the bin
TPkgCmd FillFillerBin(int canBin, int fillerBin);     // F c A/B
TPkgCmd AutoFillFillerBin(int canBin, int fillerBin); // A c A/B
TPkgCmd CancelFill(int canBin);                       // C c 0 on record 14
// B: a batch from whole-bean bin 30 or 31; the plant takes the flavour code in tens.
TPkgCmd StartFlavourBatch(int wholeBeanBin, int flavourCode);
TPkgCmd CancelBatching();    // C 0 0 on record 8
TPkgCmd Close401DumpGates(); // G 1 1 on record 7
} // namespace PkgCmd

enum class TPkgCmdResult {
    Queued,  // written: the plant controller will take it
    Busy,    // the previous command of that system has not been taken yet
    NotSent, // the queue record could not be read or written: nothing is pending
    // Another station wrote its command into the record at the same moment, after this
    // one: the other command stands, this one is lost.
    Overwritten,
};

// Reads the system's `pkgcmd` record and, when it is free, writes the command into
// it as a field write (DATA_1, DATA_2, DATA_3, then PKG_CMD, so that the letter comes
// with its arguments).
TPkgCmdResult QueuePkgCmd(TdbfServ& server, const QString& command, int position, int block, int system,
                          int data2, int data3 = 0);
TPkgCmdResult QueuePkgCmd(TdbfServ& server, const TPkgCmd& cmd);

// ---- What the screens show around a command ----------------------------------------

inline const QString kPkgCmdBusy = QStringLiteral("Still processing the last command. Please Wait ...");
// The command went nowhere: the operator must not think it is on its way.
inline const QString kPkgCmdNotSent =
    QStringLiteral("The command was not sent to the plant controller.\n\n"
                   "The DBF server did not answer: check its link on the main window and the DBF server "
                   "settings, then try again.");

inline const QString kPkgCmdOverwritten =
    QStringLiteral("The command was NOT sent: another station sent a command for this system at the same "
                   "moment, and the plant controller takes that one.\n\nLook at the bins first: when they do "
                   "not show this command under way, send it again once the other is done.");

// The screens' way to send: the refresh timer is held while the queue record is read
// and written (so no refresh runs between the two requests), then runs again if it
// was running; the operator is told when the command was not queued.
TPkgCmdResult SendCmd(TdbfServ& server, QTimer* refresh, const TPkgCmd& cmd);

// The confirmation question before a command; the filler screens end it differently.
enum class TVeriActStyle { Bins, Filler };
QString VeriActText(const QString& message, TVeriActStyle style = TVeriActStyle::Bins);
// True only when the operator chose OK.
// `which`, when given, names the bin on a line of its own after the question: the
// operator confirms a command for the bin it is meant for.
bool VeriAct(const QString& message, TVeriActStyle style = TVeriActStyle::Bins,
             const QString& which = QString());

// ---- Plant errors ------------------------------------------------------------------

// `pkgerrs` record 1 holds per system a reference that changes with each new
// message, and the message. The screens' infix is "D" (ERR_REFD4, PKG_ERRD4); the
// flavour batching screen reads the names without one (ERR_REF8, PKG_ERR8).
inline const QString kPkgErrInfix = QStringLiteral("D");
QString PkgErrRefField(int system, const QString& infix = kPkgErrInfix);
QString PkgErrTextField(int system, const QString& infix = kPkgErrInfix);

// Refreshes a screen's error label. `lastRef` belongs to the screen and is -1 when
// the screen is shown: the message standing then is not shown, the next change is.
// Returns true when the label was set.
bool ShowPkgErr(TdbfServ& server, const std::function<void(const QString&)>& setLabel, int system,
                const QString& infix, int& lastRef);

// ---- Writing plant records ------------------------------------------------------------

// A field write: only the fields being set.
bool WriteFields(TdbfServ& server, const QString& table, int record, const TStringListDbf& fields);
// A full-record write: the record as read, with the changes after it (the server
// keeps the last value of a field named twice).
TStringListDbf FullRecord(const TStringListDbf& asRead, const TStringListDbf& changes);
bool WriteFullRecord(TdbfServ& server, const QString& table, int record, const TStringListDbf& asRead,
                     const TStringListDbf& changes);

// The changes that empty a super sack's `icass` record (a tote took it, or it was
// cleared): its order, product, blend, weight, date, time and machine, and REF_FRSH
// one up from the record as read.
TStringListDbf EmptiedSack(const TStringListDbf& asRead);

// ---- Plant status fields ---------------------------------------------------------------

// The side fields of `pkgstat` end in the side's digit: PMSTEP1 for side 0.
QString SideField(const QString& stem, int side);

// The status text of one bin from its record, by precedence: empty, batching or hold,
// a time or status of its own, being dumped, the time it will be ready, ready. A
// `GAS_FLG` the plant has no word for leaves `shown` (what the screen shows now).
QString BinStatusText(const TStringListDbf& bin, int pmStep, int pmStart, int bit, const QString& shown,
                      const QString& dumpText = QStringLiteral("Dump"));

// `pkgst14` record 1, the ICA filler line of system 14.
namespace Pkgst14 {
inline constexpr int kWaitStep = 4; // STEP: the filler bin waits; any other step > 0 fills
// DT_207
inline constexpr int kBinAHigh = 4, kBinAHasCoffee = 8, kBinBHigh = 16, kBinBHasCoffee = 32, kHopperHigh = 64,
                     kHopperHasCoffee = 128, kBinADumping = 512, kBinBDumping = 2048;
// DT_212
inline constexpr int kGate401Bin1 = 1, kGate401Bin2 = 2, kGate401Bin3 = 4, k401HopperFull = 64;
// MACH_DEST
inline constexpr int kDestCanline401 = 0, kDestPm21Ground = 2, kDestBulkTotes = 13, kDestSystem7Grinder = 14,
                     kDestPm21WholeBean = 15;
} // namespace Pkgst14

// SWIFLG of `pkgstat`.
namespace Swiflg {
// System 8: bins 1..4 empty are bits 4..7.
inline constexpr int BinEmpty(int position) {
    return 16 << (position - 1);
}
// Record 8: the level switches of whole-bean bins 30 and 31, and batching running.
inline constexpr int kWholeBean30 = 1, kWholeBean31 = 2, kBatching = 4;
} // namespace Swiflg
