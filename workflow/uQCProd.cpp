/*
 * Reads and writes a machine's qc_prod row and answers whether its run is released. Machine
 * numbers pass through rowMachine on the way in, so machines 7 and 5 share one row. Every TQCProd
 * loads its row when it is made, so each free function reads the server afresh. SaveQc hands the
 * row to the record writer and, at the end of a run, follows it with a qc_done summary that the
 * server copies from that same row.
 */
#include "workflow/uQCProd.h"

#include "base/uDisplay.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

namespace {
// Machine 7 packs into machine 5's row.
int rowMachine(int machine) {
    return machine == 7 ? 5 : machine;
}
} // namespace

TQCProd::TQCProd(int machine) {
    // Mapped before the load, so the load and every later save use the shared row.
    Machine = rowMachine(machine);
    LoadQc();
}

void TQCProd::Clear() {
    QcDate = QDate();
    Product.clear();
    QcName.clear();
    MachineOp.clear();
    Released = false;
    Memo.clear();
    SampCnt = 0;
    AvgWgt = 0;
    DeclWt = 0;
    TareWgt = 0;
}

bool TQCProd::LoadQc() {
    // A machine of 0 or less is never read, and the fields keep the values they had.
    if (Machine <= 0) return false;
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT * from qc_prod where machine_no = %1").arg(Machine))) {
        Clear();
        return false;
    }
    QcDate = st.FieldAsDate(QStringLiteral("QC_DATE"));
    Product = st.FieldAsText(QStringLiteral("PRODUCT"));
    QcName = st.FieldAsText(QStringLiteral("QC_NAME"));
    MachineOp = st.FieldAsText(QStringLiteral("MACHINE_OP"));
    Memo = st.FieldAsText(QStringLiteral("MEMO"));
    // Any positive RELEASE value counts as released.
    Released = st.FieldAsInteger(QStringLiteral("RELEASE")) > 0;
    AvgWgt = st.FieldAsFloat(QStringLiteral("AVG_WGT"));
    TareWgt = st.FieldAsFloat(QStringLiteral("TARE_WGT"));
    DeclWt = st.FieldAsFloat(QStringLiteral("DECL_WT"));
    return true;
}

void TQCProd::SaveQc(int actionIndex, bool full) const {
    if (Machine <= 0) return;
    // Mapping a number that is already mapped changes nothing: 5 stays 5.
    const int machine = rowMachine(Machine);
    TSql s;
    if (full) {
        s.Add(QStringLiteral("product"), Product, true);
        s.Add(QStringLiteral("machine_op"), MachineOp, true);
        s.Add(QStringLiteral("qc_name"), QcName, true);
        // QC staff release a run at their own screens; the station never does.
        s.AddInt(QStringLiteral("release"), 0);
        s.AddFloat(QStringLiteral("decl_wt"), DeclWt);
        s.Add(QStringLiteral("memo"), Memo, true);
        s.AddFloat(QStringLiteral("tare_wgt"), TareWgt);
    }
    // Unquoted, so the date comes from the server's clock when the statement runs.
    s.Add(QStringLiteral("qc_date"), QStringLiteral("sysdate()"), false);
    s.AddFloat(QStringLiteral("avg_wgt"), AvgWgt);
    s.AddInt(QStringLiteral("samp_cnt"), SampCnt);
    s.AddInt(QStringLiteral("machine_no"), machine);
    // The insert or the update, decided by the server when the record arrives.
    RunRecordRow(s, QStringLiteral("qc_prod"));

    // Only an end of run with a positive average and a saved sample writes a summary; any other
    // save writes the qc_prod row alone.
    if (actionIndex == PseudoAction::EndOfRun && AvgWgt > 0 && Workflow().SampleSaved) {
        // The run's summary takes the product, declared and tare weights from the
        // machine's row as the server holds it, which the statement above has just
        // brought up to date: right even when this record was made during an outage.
        const QString initials = TSql::EscapeQuotes(Workflow().OperatorInitials.left(2).toUpper());
        RunRecordSql(
            QStringLiteral("insert into qc_done (machine, prod_code, op_init, avg_wgt, decl_wt, tare_wgt, "
                           "done_date) select %1, product, '%2', %3, decl_wt, tare_wgt, sysdate() from "
                           "qc_prod where machine_no = %4")
                .arg(Machine)
                .arg(initials, TSql::FloatText(AvgWgt))
                .arg(machine));
    }
}

bool QcReleased() {
    // Built on each call, so every check reads the server.
    const TQCProd qc(Shared().Setup.MachineNo);
    return qc.Released || Workflow().QcReleasedThisSession;
}

QString QcReleaseQuery() {
    return QStringLiteral("SELECT `release` from qc_prod where machine_no = %1")
        .arg(rowMachine(Shared().Setup.MachineNo));
}

bool QcReleasedIn(const QHash<QString, QString>& row) {
    return row.value(QStringLiteral("RELEASE")).toInt() > 0 || Workflow().QcReleasedThisSession;
}

bool QcAuthorised() {
    const TQCProd qc(Shared().Setup.MachineNo);
    if (qc.Released || Workflow().QcReleasedThisSession) return true;
    ShowMessageBox(QStringLiteral("Change over is not authorized by QC.\rQC Message: ") + qc.Memo,
                   TMsgKind::Error, TMsgButtons::Ok);
    return false;
}

void QcReleaseAtBagTare(double tare) {
    TWorkflowState& w = Workflow();
    TQCProd qc(Shared().Setup.MachineNo);
    // The operator text is cut to 20 characters.
    qc.MachineOp = StationDisplay().Text(TStationDisplay::Operator).left(20);
    qc.Product = StationDisplay().Text(TStationDisplay::ProductCode);
    // Released is set only in memory, and the row is written with release 0. The session flag
    // below is what lets QcAuthorised pass.
    qc.Released = true;
    qc.QcName.clear();
    qc.DeclWt = w.CurrentSpec.DeclWt;
    qc.TareWgt = tare;
    qc.Memo = QStringLiteral("None");
    // The current action is passed on, so a tare taken at an end of run also writes the qc_done
    // summary.
    qc.SaveQc(w.CurrentAction, true);
    w.QcReleasedThisSession = true;
}
