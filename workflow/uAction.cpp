/*
 * Holds the station's action list and records the station's moves between actions. LoadActions
 * fills Workflow().ActionList from the machine's action table, and FindActionByType and ActionName
 * look up positions and names in it. RecordAction writes the current action to the action table,
 * the machine's action detail row and qc_prod, then resets the head counters. WriteDowntimeFields
 * and ClearShiftLogFlag write single fields of record 1 in the DBF tables pkgst15 and pkgst14.
 */
#include "workflow/uAction.h"

#include "base/uClock.h"
#include "base/uDisplay.h"
#include "base/uMachine.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "weighing/uStats.h"
#include "workflow/uAcDet.h"
#include "workflow/uAcSav.h"
#include "workflow/uQCProd.h"
#include "workflow/uWorkState.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcWorkflow, "vorn.workflow", QtWarningMsg)

namespace {
// Turns a type code into a one-character string, trimmed, so a blank code becomes empty and
// compares equal to any other blank code.
QString trimmedCode(char c) {
    return QString(QLatin1Char(c)).trimmed();
}
} // namespace

void LoadActions() {
    TActionArray& list = Workflow().ActionList;
    list.clear();
    TSQLStatement st(Cbase());
    bool more = st.Execute(QStringLiteral("SELECT * FROM %1 ORDER BY Long_Nam").arg(Profile().ActionTable()));
    while (more) {
        ActionEntry e;
        e.LongName = st.FieldAsText(QStringLiteral("LONG_NAM")).left(31);
        e.ShortName = st.FieldAsText(QStringLiteral("SHRT_NAM")).left(31);
        const QString type = st.FieldAsText(QStringLiteral("ACT_TYPE"));
        // Only the first character of ACT_TYPE is kept; an empty field gives a blank code.
        e.ActionType = type.isEmpty() ? ' ' : type.at(0).toLatin1();
        e.Calibrate = st.FieldAsBoolean(QStringLiteral("CALIBRATE"));
        list.append(e);
        // The loop stops when the cursor can move no further. A failed query stops it at once and
        // leaves the list empty.
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
}

int FindActionByType(char code) {
    const TActionArray& list = Workflow().ActionList;
    const QString wanted = trimmedCode(code);
    for (int i = 0; i < list.size(); ++i)
        if (trimmedCode(list[i].ActionType) == wanted) return i;
    return 0;
}

QString ActionName(int index) {
    // The pseudo codes are tested first, so positions 96 to 99 of a long list still give the fixed
    // names. Any other position outside the list gives an empty name.
    switch (index) {
    case PseudoAction::EndOfRun:
        return QStringLiteral("99");
    case PseudoAction::BadWeight:
        return QStringLiteral("Bad Weight");
    case PseudoAction::Calibrate:
        return QStringLiteral("Calibrate");
    case PseudoAction::SafetyWait:
        return QStringLiteral("Safety Wait");
    default: {
        const TActionArray& list = Workflow().ActionList;
        return index >= 0 && index < list.size() ? list[index].LongName : QString();
    }
    }
}

QString ModeText(const QString& longName, int length) {
    // Example: "12 Bag change" gives "Bag change"; a name of three characters or fewer gives an
    // empty text.
    return longName.mid(3, length).trimmed();
}

void RecordAction() {
    TWorkflowState& w = Workflow();
    TStationDisplay& d = StationDisplay();
    // An empty action list (the table empty, or not read) has no position to record:
    // a row for an action nobody can name would be worse than none.
    if (w.ActionList.isEmpty()) {
        qCWarning(lcWorkflow) << "action" << w.CurrentAction << "not recorded: the action list is empty";
        return;
    }
    const int current = w.CurrentAction;
    // Pseudo-actions 96 to 99 have no list entry, so the mode field keeps its text for them.
    const bool pseudo = current >= PseudoAction::SafetyWait && current <= PseudoAction::EndOfRun;
    if (!pseudo) d.SetText(TStationDisplay::Mode, ModeText(ActionName(current)));

    const QDateTime now = StationNow();
    TActionSave save;
    save.Machine = Shared().Setup.MachineNo;
    save.Date = now.date();
    save.Time = TimeAsHhmm(now.time());
    save.Action = current;
    // The action row takes at most two initials, in upper case; the detail row takes the full
    // operator text from the display.
    save.OpInit = w.OperatorInitials.left(2).toUpper();

    TActionDetail detail;
    detail.Machine = save.Machine;
    detail.Date = save.Date;
    detail.Time = save.Time;
    detail.Action = current;
    detail.ActionDescription = ActionName(current);
    detail.Operator = d.Text(TStationDisplay::Operator);

    // The count is capped in the workflow state itself. So 12000 cases becomes 9999 for this
    // record and for everything that reads CaseCount afterwards.
    if (w.CaseCount > 9999) w.CaseCount = 9999;
    save.Cases = detail.Cases = w.CaseCount;
    save.Fon = w.Fon;
    // Product is 0 in both rows while no product is running.
    save.Product = detail.Product = d.ProductRunning() ? w.CurrentSpec.ProdCode : 0;
    save.Description = detail.Description = w.ActionDescription;
    save.SaveAction();
    detail.SaveActionDetail();

    TQCProd qc(save.Machine);
    bool ok = false;
    qc.AvgWgt = d.Text(TStationDisplay::Average).trimmed().toDouble(&ok);
    // An average that does not parse, or that parses to infinity or NaN, is sent as 0.
    if (!ok || !std::isfinite(qc.AvgWgt)) qc.AvgWgt = 0;
    qc.SampCnt = d.Text(TStationDisplay::Samples).trimmed().toInt();
    qc.SaveQc(current, false);

    // The reset comes last, after the display's average and sample count were read for qc_prod.
    ResetHeadCounters();
}

void WriteDowntimeFields(TdbfServ* dbf, int index) {
    if (!Profile().WritesPlantDowntime() || !dbf) return;
    // The dialog's client was made when the dialog opened: it may still be connecting.
    if (!dbf->IsDbfConnected() && !dbf->WaitConnected(kDowntimeWaitMs)) {
        qCWarning(lcWorkflow) << "the downtime fields of pkgst15 were not written: no DBF server";
        return;
    }
    TStringListDbf rec;
    // The three fields below are added to the record as it was read.
    dbf->ReadRecord(QStringLiteral("pkgst15"), 1, rec);
    DbfAddInt(rec, QStringLiteral("DT_101"), index);
    DbfAddInt(rec, QStringLiteral("DT_102"), index);
    // Example: a declared weight of 1500 gives 2, and 1300 gives 0.
    DbfAddInt(rec, QStringLiteral("DT_103"), Workflow().DeclaredWeight > 1300 ? 2 : 0);
    if (!dbf->WriteRecord(QStringLiteral("pkgst15"), 1, rec))
        qCWarning(lcWorkflow) << "the downtime fields of pkgst15 were not written";
}

void ClearShiftLogFlag(int machine) {
    const QString field = TMachineProfile(machine).ShiftLogFlag();
    // An empty field name means the machine keeps no shift log flag, and nothing is done.
    if (field.isEmpty()) return;
    const TSetup& s = Shared().Setup;
    TdbfServ client(s.ServerName, s.ServerPort);
    TStringListDbf rec;
    if (!client.WaitConnected(kShiftLogWaitMs)) {
        qCWarning(lcWorkflow) << "the shift log flag" << field << "was not cleared: no DBF server at"
                              << s.ServerName << s.ServerPort;
        StationDisplay().SetText(
            TStationDisplay::Message,
            QStringLiteral("Shift log flag %1 not cleared: the DBF server did not answer").arg(field));
        return;
    }
    client.ReadRecord(QStringLiteral("pkgst14"), 1, rec);
    // The record just read is emptied, so the write carries only the flag field.
    rec.clear();
    DbfAdd(rec, field, QStringLiteral("F"));
    if (!client.WriteRecord(QStringLiteral("pkgst14"), 1, rec)) {
        qCWarning(lcWorkflow) << "the shift log flag" << field << "was not cleared";
        StationDisplay().SetText(
            TStationDisplay::Message,
            QStringLiteral("Shift log flag %1 not cleared: the DBF server did not answer").arg(field));
    }
}
