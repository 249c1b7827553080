/*
 * Runs the change-over from the running product to a new one. ChangeOver, called from the action
 * dialog's "C" branch, asks for a case count when enough samples exist, ends and records the
 * running product's run, and opens "New Product" through a registered request. TfrmProduct
 * collects the product code and F.O.N.; its Ok hands them to AcceptNewProduct. AcceptNewProduct
 * checks the code against the MSPEC data, loads and shows the spec, saves the average-weight
 * record, records the "C" action, prints labels when the profile says so and runs the spec check.
 * The returned step tells the dialog whether to close, or which box to return to.
 */
#include "workflow/fProduct.h"

#include "base/uClock.h"
#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uHelpers.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "labels/uLabelState.h"
#include "labels/uSatoLabel.h"
#include "labels/uZLabel.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fVorn.h"
#include "workflow/uAction.h"
#include "workflow/uMspec.h"
#include "workflow/uQCProd.h"
#include "workflow/uWorkState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
bool showNewProduct() {
    TNewProductRequest product;
    return RunDialog(product);
}
} // namespace

bool ChangeOver(int previousAction, int chosen, TdbfServ* dbf) {
    TWorkflowState& w = Workflow();
    TStationDisplay& d = StationDisplay();
    w.LineClearanceDone = false;
    const bool authorised = QcAuthorised();
    w.NetWeightDone = false;
    // More than four production samples with no count entered prompts for the case count before
    // anything else.
    if (Weighing().ProductionSamples > 4 && !w.CaseCountEntered) {
        TCaseEntryRequest cases;
        RunDialog(cases);
    }
    // While a product runs, the action dialog closes whether or not the run could end.
    if (d.ProductRunning()) {
        if (w.CaseCountEntered) {
            // The running product ends: its run is recorded (99) before the next starts.
            EndRun(StationNow());
            const int current = w.CurrentAction;
            w.CurrentAction = 99;
            // The 99 entry is recorded only when the chosen action differs from the one current
            // when OK was pressed. The downtime fields are written with 99 either way.
            if (previousAction != chosen) RecordAction();
            WriteDowntimeFields(dbf, 99);
            // CurrentAction is put back after serving as 99 for the two calls above.
            w.CurrentAction = current;
            w.CaseCount = 0;
            w.CaseCountEntered = false;
            Weighing().ProductionSamples = 0;
            w.SampleSaved = false;
            d.SetText(TStationDisplay::Samples, QStringLiteral("0"));
            d.EnterSession(TSessionEntry::ProductEnds);
            showNewProduct();
        } else {
            ShowMessage(
                QStringLiteral("Case count NOT entered. Please ENTER case count BEFORE new change over."));
        }
        return true;
    }
    // With no product running, "New Product" opens only when QC authorises it and no change-over
    // is pending. Its result then decides whether the action dialog closes.
    if (authorised && w.PendingProductCode == 0) return showNewProduct();
    ShowMessage(QStringLiteral("Change over already done with product ") +
                QString::number(w.PendingProductCode) + QStringLiteral(". You need to log out first."));
    return true;
}

TNewProductStep AcceptNewProduct(const QString& code, const QString& fon) {
    TWorkflowState& w = Workflow();
    bool ok = false;
    const int productCode = code.trimmed().toInt(&ok);
    // A code that does not parse becomes 0, which SpecExists then judges.
    w.PendingProductCode = ok ? productCode : 0;
    if (!TMspec::SpecExists(w.PendingProductCode)) {
        ShowMessageBox(QStringLiteral("Please select a VALID product code."), TMsgKind::Warning,
                       TMsgButtons::Ok);
        return TNewProductStep::BadCode;
    }
    const int fonNumber = fon.trimmed().toInt(&ok);
    // Both an F.O.N. that does not parse and one of 0 are refused.
    if (!ok || fonNumber == 0) {
        ShowMessageBox(QStringLiteral("Please enter an F.O.N.!"), TMsgKind::Warning, TMsgButtons::Ok);
        return TNewProductStep::NoFon;
    }
    w.Fon = fonNumber;
    w.CurrentSpec.LoadSpec(w.PendingProductCode);
    const TMspec& product = w.CurrentSpec;
    TStationDisplay& d = StationDisplay();
    d.SetText(TStationDisplay::ProductDescription, product.ProdDesc);
    d.SetText(TStationDisplay::ProductCode, QString::number(product.ProdCode));
    d.SetText(TStationDisplay::BlendNo, QString::number(product.BldNo));
    d.SetText(TStationDisplay::PackSize, product.PackSize);
    // The declared weight is shown with two decimals.
    d.SetText(TStationDisplay::Decl, QString::asprintf("%.2f", product.DeclWt));
    w.DeclaredWeight = product.DeclWt;
    TAvgWgt& avg = Weighing().AvgWgt;
    avg.MachineNo = Shared().Setup.MachineNo;
    avg.Declared = product.DeclWt;
    avg.ProductCode = product.ProdCode;
    // The machine, declared weight and product code are saved as the average-weight record.
    avg.Save();
    // The change-over is recorded as the first action of type 'C'.
    w.CurrentAction = FindActionByType('C');
    RecordAction();
    if (Profile().PrintsGlLabels()) {
        // The Zebra label prints only when a Zebra printer is set up; the Sato label always prints
        // when the profile asks for labels.
        if (Labels().Zebra) PrintZebraLabel(*Labels().Zebra);
        PrintSatoLabel();
    }
    TSpecCheckRequest check;
    // Done only when the spec check dialog is accepted.
    if (RunDialog(check)) return TNewProductStep::Done;
    // "&Previous": back to the product's choice; nothing starts before its tare.
    d.EnterSession(TSessionEntry::ProductEnds);
    return TNewProductStep::SpecNotConfirmed;
}

TfrmProduct::TfrmProduct(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProduct"));
    setWindowTitle(QStringLiteral("New Product"));
    // One digits-only validator serves both boxes. It allows an empty box, which the checks in
    // AcceptNewProduct then reject.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    const auto box = [&](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setValidator(digits);
        e->installEventFilter(this);
        SetPointSize(e, 18);
        return e;
    };
    txtProductCode = box("txtProductCode");
    txtFon = box("txtFon");
    btnOkay = NamedButton(this, "btnOkay", QStringLiteral("&Ok"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("&Cancel"));
    // The filter on the buttons routes Enter on either of them to btnOkayClick, including Enter on
    // Cancel.
    btnOkay->installEventFilter(this);
    btnCancel->installEventFilter(this);
    auto* grid = new QGridLayout;
    auto* code = new QLabel(QStringLiteral("Product Code:"), this);
    code->setBuddy(txtProductCode);
    auto* fon = new QLabel(QStringLiteral("FON:"), this);
    fon->setBuddy(txtFon);
    grid->addWidget(code, 0, 0);
    grid->addWidget(txtProductCode, 0, 1);
    grid->addWidget(fon, 1, 0);
    grid->addWidget(txtFon, 1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(ButtonRow({btnOkay, btnCancel}));
    connect(btnOkay, &QPushButton::clicked, this, &TfrmProduct::btnOkayClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmProduct::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return; // shown back by the window system: nothing starts again
    FormShow();
}

void TfrmProduct::FormShow() {
    setCursor(Qt::ArrowCursor);
    txtProductCode->clear();
    // The F.O.N. box starts with the last F.O.N. in use.
    txtFon->setText(QString::number(Workflow().Fon));
    txtProductCode->setFocus();
}

bool TfrmProduct::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the code box goes on to the F.O.N.; anywhere else it is "&Ok".
            if (watched == txtProductCode)
                txtFon->setFocus();
            else
                btnOkayClick();
            // Enter is consumed, so the dialog's default-button handling never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmProduct::btnOkayClick() {
    // Enter through the filter reaches this method even while the button is disabled. The check
    // stops a second run while AcceptNewProduct's nested dialogs are open.
    if (!btnOkay->isEnabled()) return;
    btnOkay->setEnabled(false);
    btnCancel->setEnabled(false);
    switch (AcceptNewProduct(txtProductCode->text(), txtFon->text())) {
    case TNewProductStep::Done:
        accept();
        break;
    case TNewProductStep::BadCode:
        txtProductCode->clear();
        txtProductCode->setFocus();
        break;
    case TNewProductStep::NoFon:
        txtFon->setFocus();
        break;
    case TNewProductStep::SpecNotConfirmed:
        // The dialog stays open with both boxes as typed.
        break;
    }
    // Both buttons come back in every case, after accept() too.
    btnOkay->setEnabled(true);
    btnCancel->setEnabled(true);
}

void RegisterNewProductDialog() {
    RegisterDialog<TNewProductRequest>([](TNewProductRequest&) {
        TfrmProduct dlg(DialogParent());
        // True only when Ok completed the change-over.
        return dlg.exec() == QDialog::Accepted;
    });
}
