/*
 * Takes the weight of one empty bag as the tare and derives the product's limits from it. While a
 * TfrmBagWeight lives, it is registered as Weighing().BagWeightDialog, and the scale's reading
 * reaches its read-only field through SetBagActWgt. "&Ok" hands that text to AcceptBagTare, which
 * checks the weight, stores the tare and derives the limits from the current spec and machine
 * number. It then starts a run when needed, flags a chart reset, enters the BagTare session and
 * releases QC. RegisterBagTareDialog ties TBagTareRequest to a modal dialog, and the request's
 * ChangeOver decides whether Esc may leave it.
 */
#include "weighing/fBagWgt.h"

#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "weighing/uStats.h"
#include "workflow/uQCProd.h"
#include "workflow/uWorkState.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

bool AcceptBagTare(const QString& entry, bool changeOver) {
    bool ok = false;
    // Text that does not parse, or parses to infinity or NaN, counts as 0, so it ends in the "bag
    // must be on scale" message. For example "abc" or "0.3" is refused, while "0.5" passes.
    double w = entry.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(w)) w = 0;
    if (w < 0.5) {
        ShowMessageBox(QStringLiteral("Bag MUST BE on scale!  Press Enter and try again."), TMsgKind::Error,
                       TMsgButtons::Ok);
        return false;
    }
    TWeighingState& g = Weighing();
    g.WeighLimits.Tare = w;
    // The upper bound is half the product's pack weight: with PackWt 50, a tare of 25 passes and
    // 25.1 is refused.
    if (Workflow().CurrentSpec.PackWt / 2 < w) {
        ShowMessageBox(QStringLiteral("Weight too High!  Check scale and press Enter."), TMsgKind::Error,
                       TMsgButtons::Ok);
        return false;
    }
    DeriveLimits(g.WeighLimits, Workflow().CurrentSpec, Shared().Setup.MachineNo);
    // A re-tare without a run (the station started mid-product) starts one too.
    if (changeOver || !g.Run.Active) StartRun();
    // Only a flag is set here; resetting the chart is left to whatever reads ChartResetPending.
    g.ChartResetPending = true;
    TStationDisplay& d = StationDisplay();
    d.EnterSession(TSessionEntry::BagTare);
    QcReleaseAtBagTare(w);
    return true;
}

TfrmBagWeight::TfrmBagWeight(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBagWeight"));
    setWindowTitle(QStringLiteral("Bag Tare Weight"));
    setCursor(Qt::BlankCursor);
    lblBagCnt = NamedLabel(this, "lblBagCnt", 20);
    lblBagCnt->setText(QStringLiteral("Place One Empty Bags on Scale"));
    lblBagCnt->setStyleSheet(QStringLiteral("color: red;"));
    lblBagWeight = NamedLabel(this, "lblBagWeight", 16);
    lblBagWeight->setText(QStringLiteral("Bag Weight"));
    txtBagActWgt = new QLineEdit(this);
    txtBagActWgt->setObjectName(QStringLiteral("txtBagActWgt"));
    txtBagActWgt->setReadOnly(true);
    SetPointSize(txtBagActWgt, 20);
    btnOkay = new QPushButton(QStringLiteral("&Ok"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnOkay->setDefault(true);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblBagCnt);
    auto* row = new QGridLayout;
    row->addWidget(lblBagWeight, 0, 0);
    row->addWidget(txtBagActWgt, 0, 1);
    lay->addLayout(row);
    lay->addWidget(btnOkay, 0, Qt::AlignCenter);
    connect(btnOkay, &QPushButton::clicked, this, &TfrmBagWeight::btnOkayClick);
    // Enter in the entry reaches "&Ok" as the default button: once.
    Weighing().BagWeightDialog = this;
}

TfrmBagWeight::~TfrmBagWeight() {
    // Clears the registration only while it still names this dialog, so a dialog registered after
    // this one keeps its place.
    if (Weighing().BagWeightDialog == this) Weighing().BagWeightDialog = nullptr;
}

void TfrmBagWeight::SetBagActWgt(const QString& text) {
    txtBagActWgt->setText(text);
}

void TfrmBagWeight::btnOkayClick() {
    // The machines that weigh net take a tare of 1 g whatever the scale shows.
    if (const auto fixed = Profile().FixedBagTare()) txtBagActWgt->setText(QString::number(*fixed));
    // The dialog closes only when the tare was taken; on false the reason has already been shown
    // and the operator stays in the dialog.
    if (AcceptBagTare(txtBagActWgt->text(), ChangeOver)) accept();
}

void RegisterBagTareDialog() {
    // Each request gets a fresh modal dialog on the stack, and the request counts as done only
    // when the dialog is accepted.
    RegisterDialog<TBagTareRequest>([](TBagTareRequest& r) {
        TfrmBagWeight dlg(DialogParent());
        dlg.ChangeOver = r.ChangeOver;
        return dlg.exec() == QDialog::Accepted;
    });
}
