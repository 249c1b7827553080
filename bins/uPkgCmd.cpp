/*
 * Builds plant commands as TPkgCmd values and queues them in a system's `pkgcmd` record. The
 * record is read before and after the write, which tells a queued command from a busy, lost or
 * overwritten one. SendCmd wraps the queueing for the screens: it pauses a refresh timer and tells
 * the operator when the command did not go. ShowPkgErr follows a per-system error reference in
 * `pkgerrs`. The rest builds field writes, full-record writes and a bin's status text from plant
 * records.
 */
#include "bins/uPkgCmd.h"

#include "base/uPrompts.h"

#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcBins, "vorn.bins", QtWarningMsg)

namespace {
const QString kPkgCmd = QStringLiteral("PKG_CMD");

// Data3 is always 0 here, so every built command leaves DATA_3 at 0 when it is queued.
TPkgCmd command(const char* letter, int position, int block, int system, int data2) {
    return TPkgCmd{QString::fromLatin1(letter), position, block, system, data2, 0};
}
} // namespace

TPlantAddress PlantAddress(const TMachineProfile& profile) {
    return {profile.SystemNo(), profile.PmIndex()};
}

// Positions 1..4 on side 0 map to 0..3 and on side 1 to 4..7: position 3 on side 1 gives (3-1)+4·1
// = 6.
int GateIndex(int position, int side) {
    return (position - 1) + 4 * side;
}

namespace PkgCmd {
TPkgCmd DumpBin(int system, int gate) {
    return command("P", gate, 0, system, 2);
}
TPkgCmd CloseDumpGate(int system, int gate) {
    return command("V", gate, 0, system, 1);
}
TPkgCmd EndDump(int system, int gate) {
    return command("V", gate, 0, system, 0);
}
TPkgCmd VibrateBin(int system, int gate) {
    return command("H", gate, 0, system, 1);
}
TPkgCmd FillerDump(int fillerBin, bool pm22) {
    return command("D", fillerBin, 0, kFillerRecord, pm22 ? 1 : 0);
}
TPkgCmd CancelFillerDump(int fillerBin) {
    return command("E", fillerBin, 0, kFillerRecord, 0);
}
TPkgCmd EndFillerDump(int fillerBin) {
    return command("E", fillerBin, 0, kFillerRecord, 1);
}
TPkgCmd FillFillerBin(int canBin, int fillerBin) {
    return command("F", canBin, 0, kFillerRecord, fillerBin);
}
TPkgCmd AutoFillFillerBin(int canBin, int fillerBin) {
    return command("A", canBin, 0, kFillerRecord, fillerBin);
}
TPkgCmd CancelFill(int canBin) {
    return command("C", canBin, 0, kFillerRecord, 0);
}
TPkgCmd StartFlavourBatch(int wholeBeanBin, int flavourCode) {
    // Integer division drops the units: flavour code 57 goes out as DATA_2 5, and codes 50..59 all
    // send the same value.
    return command("B", wholeBeanBin, 0, kBatchingRecord, flavourCode / 10);
}
TPkgCmd CancelBatching() {
    return command("C", 0, 0, kBatchingRecord, 0);
}
TPkgCmd Close401DumpGates() {
    return command("G", 1, 0, kCanline401Record, 1);
}
} // namespace PkgCmd

TPkgCmdResult QueuePkgCmd(TdbfServ& server, const QString& command, int position, int block, int system,
                          int data2, int data3) {
    TStringListDbf record;
    if (!server.ReadRecord(kPkgCmdTable, system, record)) {
        qCWarning(lcBins) << "pkgcmd" << system << "could not be read; command" << command << "not sent";
        return TPkgCmdResult::NotSent;
    }
    // A PKG_CMD that is blank after trimming means the controller has taken the last command; any
    // letter still there means Busy, and nothing is written.
    if (!DbfValue(record, kPkgCmd).trimmed().isEmpty()) {
        qCInfo(lcBins) << "pkgcmd" << system << "still holds" << DbfValue(record, kPkgCmd);
        return TPkgCmdResult::Busy;
    }
    TStringListDbf fields;
    // DATA_1 packs position and block: position 2 in block 1 is written as 6.
    DbfAddInt(fields, QStringLiteral("DATA_1"), position + 4 * block);
    DbfAddInt(fields, QStringLiteral("DATA_2"), data2);
    DbfAddInt(fields, QStringLiteral("DATA_3"), data3);
    DbfAdd(fields, kPkgCmd, command);
    const bool wrote = server.WriteRecord(kPkgCmdTable, system, fields);
    // Two stations of one system can both find the record free and both write it: the
    // later write wins. Reading it back tells this station whether its command is the
    // one standing (or already taken by the controller, which empties it). A write
    // whose answer was lost may still have reached the server: the read tells that too.
    TStringListDbf after;
    // When the read-back fails but the write answered, nothing contradicts the write, so the
    // command falls through to Queued.
    if (!server.ReadRecord(kPkgCmdTable, system, after)) {
        if (!wrote) {
            qCWarning(lcBins) << "pkgcmd" << system << "could not be written; command" << command
                              << "not sent";
            return TPkgCmdResult::NotSent;
        }
    } else {
        const QString standing = DbfValue(after, kPkgCmd).trimmed();
        // The command counts as ours only when the letter, DATA_1 and DATA_2 all match; DATA_3 is
        // not compared.
        const bool ours = standing == command &&
                          DbfInt(after, QStringLiteral("DATA_1")) == position + 4 * block &&
                          DbfInt(after, QStringLiteral("DATA_2")) == data2;
        // A write that reported failure but whose command stands anyway had reached the server, so
        // it also ends as Queued.
        if (!wrote && !ours) {
            qCWarning(lcBins) << "pkgcmd" << system << "could not be written; command" << command
                              << "not sent";
            return TPkgCmdResult::NotSent;
        }
        // An empty record after a successful write means the controller already took a command,
        // and that command is taken as ours; only a different command standing means another
        // station replaced it.
        if (wrote && !standing.isEmpty() && !ours) {
            qCWarning(lcBins) << "pkgcmd" << system << "now holds" << standing
                              << DbfInt(after, QStringLiteral("DATA_1"))
                              << DbfInt(after, QStringLiteral("DATA_2")) << "in place of" << command
                              << position + 4 * block << data2 << ": another station's command replaced it";
            return TPkgCmdResult::Overwritten;
        }
    }
    qCInfo(lcBins) << "queued" << command << position + 4 * block << data2 << data3 << "for system" << system;
    return TPkgCmdResult::Queued;
}

TPkgCmdResult QueuePkgCmd(TdbfServ& server, const TPkgCmd& cmd) {
    return QueuePkgCmd(server, cmd.Command, cmd.Position, cmd.Block, cmd.System, cmd.Data2, cmd.Data3);
}

TPkgCmdResult SendCmd(TdbfServ& server, QTimer* refresh, const TPkgCmd& cmd) {
    // Only a timer that was running is stopped and restarted, so a screen that had paused its
    // refresh keeps it paused.
    const bool wasRunning = refresh && refresh->isActive();
    if (wasRunning) refresh->stop();
    // The screen may close while the requests wait (its timer with it).
    QPointer<QTimer> timer(refresh);
    const TPkgCmdResult result =
        QueuePkgCmd(server, cmd.Command, cmd.Position, cmd.Block, cmd.System, cmd.Data2, 0);
    if (result == TPkgCmdResult::Busy)
        ShowMessageBox(kPkgCmdBusy, TMsgKind::Warning, TMsgButtons::Ok);
    else if (result == TPkgCmdResult::NotSent)
        ShowMessageBox(kPkgCmdNotSent, TMsgKind::Error, TMsgButtons::Ok);
    else if (result == TPkgCmdResult::Overwritten)
        ShowMessageBox(kPkgCmdOverwritten, TMsgKind::Warning, TMsgButtons::Ok);
    // The QPointer turns null if the timer is destroyed during the requests or the message box, so
    // the restart is skipped instead of reaching a destroyed timer.
    if (wasRunning && timer) timer->start();
    return result;
}

QString VeriActText(const QString& message, TVeriActStyle style) {
    // The bin question ends with three dots and two spaces before "Are you sure?", the filler
    // question with two dots and no space.
    return message + (style == TVeriActStyle::Filler ? QStringLiteral(".. Are you sure?")
                                                     : QStringLiteral("...  Are you sure?"));
}

bool VeriAct(const QString& message, TVeriActStyle style, const QString& which) {
    const QString text =
        VeriActText(message, style) + (which.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + which);
    return ShowMessageBox(text, TMsgKind::Confirmation, TMsgButtons::OkCancel) == TMsgResult::Ok;
}

QString PkgErrRefField(int system, const QString& infix) {
    return QStringLiteral("ERR_REF") + infix + QString::number(system);
}

QString PkgErrTextField(int system, const QString& infix) {
    return QStringLiteral("PKG_ERR") + infix + QString::number(system);
}

bool ShowPkgErr(TdbfServ& server, const std::function<void(const QString&)>& setLabel, int system,
                const QString& infix, int& lastRef) {
    TStringListDbf record;
    // Nothing read is no news: the message on screen stays, and the reference stays
    // where it was, so a standing message is not taken for a new one afterwards.
    if (!server.ReadRecord(kPkgErrTable, 1, record)) return false;
    const int ref = DbfInt(record, PkgErrRefField(system, infix));
    if (lastRef == -1) {
        lastRef = ref;
        return false;
    }
    // Any change of reference, up or down, counts as a new message; only then is the label set,
    // from the text field of the same system and infix.
    if (ref == lastRef) return false;
    lastRef = ref;
    setLabel(DbfValue(record, PkgErrTextField(system, infix)));
    return true;
}

bool WriteFields(TdbfServ& server, const QString& table, int record, const TStringListDbf& fields) {
    return server.WriteRecord(table, record, fields);
}

TStringListDbf FullRecord(const TStringListDbf& asRead, const TStringListDbf& changes) {
    TStringListDbf out = asRead;
    out.append(changes);
    return out;
}

bool WriteFullRecord(TdbfServ& server, const QString& table, int record, const TStringListDbf& asRead,
                     const TStringListDbf& changes) {
    return server.WriteRecord(table, record, FullRecord(asRead, changes));
}

QString SideField(const QString& stem, int side) {
    return stem + QString::number(side + 1);
}

QString BinStatusText(const TStringListDbf& bin, int pmStep, int pmStart, int bit, const QString& shown,
                      const QString& dumpText) {
    // A weight of zero or less wins over every flag: the bin shows Empty even while GAS_FLG says
    // Batch.
    if (DbfInt(bin, QStringLiteral("WEIGHT")) <= 0) return QStringLiteral("Empty");
    switch (DbfInt(bin, QStringLiteral("GAS_FLG"))) {
    case 0:
        break;
    case 1:
        return QStringLiteral("Batch");
    case 2:
        return QStringLiteral("Hold");
    default:
        return shown;
    }
    if (DbfInt(bin, QStringLiteral("TIME")) != 0) return DbfValue(bin, QStringLiteral("TIME"));
    // The dump text needs a running step and the bin's bit set in PMSTART; bits outside 0..30 are
    // not tested, so the shift stays below the sign bit. Bit 2 with PMSTART 5 (binary 101) shows
    // the dump text.
    if (pmStep > 0 && bit >= 0 && bit < 31 && (pmStart & (1 << bit)) != 0) return dumpText;
    const QString ready = DbfValue(bin, QStringLiteral("RDY_AT")).trimmed();
    // A blank RDY_AT means Ready; otherwise the field is shown untrimmed, as read.
    return ready.isEmpty() ? QStringLiteral("Ready") : DbfValue(bin, QStringLiteral("RDY_AT"));
}

TStringListDbf EmptiedSack(const TStringListDbf& asRead) {
    TStringListDbf c;
    DbfAdd(c, QStringLiteral("ORDER_NO"), QString());
    DbfAddInt(c, QStringLiteral("PROD_CODE"), 0);
    DbfAdd(c, QStringLiteral("PROD_DESC"), QString());
    DbfAddInt(c, QStringLiteral("SAP_CODE"), 0);
    DbfAddInt(c, QStringLiteral("BLEND_NO"), 0);
    DbfAdd(c, QStringLiteral("BLEND_DESC"), QString());
    DbfAddInt(c, QStringLiteral("WEIGHT"), 0);
    DbfAdd(c, QStringLiteral("DAT_E"), QString());
    DbfAddInt(c, QStringLiteral("TIM_E"), 0);
    DbfAddInt(c, QStringLiteral("MACH_NO"), 0);
    // REF_FRSH is the only field not blanked: it goes one up from the value as read, so 7 becomes
    // 8, and this is why EmptiedSack takes the record as read.
    DbfAddInt(c, QStringLiteral("REF_FRSH"), DbfInt(asRead, QStringLiteral("REF_FRSH")) + 1);
    return c;
}
