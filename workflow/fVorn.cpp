/*
 * Shows the current product specification so the operator can check it against the printed sheet,
 * and carries the station through a change-over when no product is running. The dialog fills its
 * value labels from Workflow().CurrentSpec the first time it is shown and warns with a message
 * box. OK then calls ConfirmChangeOverSpec, which forces the line clearance question and records
 * each answer through TActionLine. It then sets the blend number, sends the label format to the
 * labellers, and opens the packaging materials, bag tare and calibration dialogs in that order.
 */
#include "workflow/fVorn.h"

#include "base/uClock.h"
#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "labels/uLabelState.h"
#include "labels/uPrint.h"
#include "records/fFilm.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "workflow/uAcLine.h"
#include "workflow/uAcSav.h"
#include "workflow/uWorkState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The value labels in grid order. An entry with a caption gets a new row; one with an empty
// caption shares the row of the entry before it, so an empty caption must never come first.
const struct {
    const char* Name;
    const char* Caption;
} kTexts[] = {
    {"stxCordaNumber", "Corda Number"},
    {"stxProd_Code", "Product Code"},
    {"stxProd_Desc", "Description"},
    {"stxPack_Size", "Pack Size"},
    {"stxGri_nd", "Grind"},
    {"stxCol_our", "Colour"},
    {"stxBld_No", "Blend No."},
    {"stxBld_Name", ""},
    {"stxShip_No", "Shipper No."},
    {"stxShip_Desc", ""},
};
} // namespace

void SaveLineClearanceAnswer(bool done) {
    const TStationDisplay& d = StationDisplay();
    // Text that is not a number parses as 0 and so falls under the test-code rule below.
    const int product = d.Text(TStationDisplay::ProductCode).trimmed().toInt();
    // Products up to 100 are the plant's test codes: no line clearance is kept for them.
    if (product <= 100) return;
    const QDateTime now = StationNow();
    TActionLine line;
    line.Machine = Shared().Setup.MachineNo;
    line.Date = now.date();
    // For example, 14:05 is stored as 1405.
    line.Time = TimeAsHhmm(now.time());
    line.Answer = done ? QStringLiteral("Yes") : QStringLiteral("No");
    line.OperatorName = d.Text(TStationDisplay::Operator);
    line.Fon = Workflow().Fon;
    line.Product = product;
    line.SaveLineClearance();
}

void ConfirmChangeOverSpec(const QString& blendShown) {
    TWorkflowState& w = Workflow();
    // The plant's rule: there is no way on but Yes.
    while (!w.LineClearanceDone) {
        if (ShowMessageBox(QStringLiteral("Have you conducted your line clearance?"), TMsgKind::Confirmation,
                           TMsgButtons::YesNo) == TMsgResult::Yes) {
            w.LineClearanceDone = true;
        } else {
            w.LineClearanceDone = false;
            ShowMessage(QStringLiteral("Please CONDUCT Line Clearance..."));
        }
        // Each answer, No included, is written as its own row before the question is asked again.
        SaveLineClearanceAnswer(w.LineClearanceDone);
    }
    bool ok = false;
    // A blend text that does not parse, an empty one included, leaves BlendNo at 0.
    w.BlendNo = blendShown.trimmed().toInt(&ok);
    if (!ok) w.BlendNo = 0;
    if (TLabeller* engine = Labels().Engine) {
        const QString format = FormatFileName(w.CurrentSpec.ProdCode);
        // The format always goes to labeller port 0, and goes to port 1 only when the setup has a
        // second print port.
        engine->DownloadFormat(format, 0);
        if (Shared().Setup.PrintPort2) engine->DownloadFormat(format, 1);
    }
    // The three dialogs run one after another and their results are not looked at, so each is
    // shown whatever the operator did in the one before.
    TPackagingMaterialsRequest materials;
    RunDialog(materials);
    TBagTareRequest tare;
    tare.ChangeOver = true;
    RunDialog(tare);
    TCalibrationRequest calibration;
    RunDialog(calibration);
}

TfrmVorn::TfrmVorn(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmVorn"));
    setWindowTitle(QStringLiteral("Product Specification - MSPEC"));
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& t : kTexts) {
        QLabel* value = NamedLabel(this, t.Name, 14);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        m_texts.insert(QLatin1String(t.Name), value);
        // The blend and shipper names stand beside their numbers; a name or a description
        // longer than its place takes a second line.
        if (!*t.Caption) {
            value->setWordWrap(true);
            grid->addWidget(value, row - 1, 2);
            continue;
        }
        grid->addWidget(new QLabel(QLatin1String(t.Caption), this), row, 0);
        // The description alone spans both value columns, as nothing stands beside it.
        if (QLatin1String(t.Name) == QLatin1String("stxProd_Desc")) {
            value->setWordWrap(true);
            grid->addWidget(value, row, 1, 1, 2);
        } else {
            grid->addWidget(value, row, 1);
        }
        ++row;
    }
    auto* check = NamedLabel(this, "lblCheckPdf", 16);
    check->setText(QStringLiteral("Please use MSPEC PDF to check Product Specification."));
    check->setStyleSheet(QStringLiteral("color: red;"));
    auto* pressOk = NamedLabel(this, "lblPressOk", 16);
    pressOk->setText(QStringLiteral("Press OK button to continue."));
    pressOk->setStyleSheet(QStringLiteral("color: red;"));
    btnOkay = new QPushButton(QStringLiteral("&Ok"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnOkay->setDefault(true);
    btnPrevious = new QPushButton(QStringLiteral("&Previous"), this);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnPrevious);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(check);
    lay->addWidget(pressOk);
    lay->addLayout(buttons);
    connect(btnOkay, &QPushButton::clicked, this, &TfrmVorn::btnOkayClick);
    connect(btnPrevious, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmVorn::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow and its message box run only on the first show of this dialog object, not each time
    // it is shown again.
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

void TfrmVorn::FormShow() {
    setCursor(Qt::ArrowCursor);
    // Clearing every label first means a field the spec leaves empty shows nothing rather than an
    // older value.
    for (QLabel* l : std::as_const(m_texts))
        l->clear();
    const bool running = StationDisplay().ProductRunning();
    // While a product is running, Previous is disabled, so only OK leaves, and OK then skips the
    // change-over.
    btnPrevious->setEnabled(!running);
    const TMspec& s = Workflow().CurrentSpec;
    Text("stxCordaNumber")->setText(s.CrdCode);
    Text("stxProd_Code")->setText(QString::number(s.ProdCode));
    Text("stxProd_Desc")->setText(s.ProdDesc);
    Text("stxPack_Size")->setText(s.PackSize);
    Text("stxGri_nd")->setText(QString::number(s.GriNd));
    Text("stxCol_our")->setText(QString::number(s.ColOur));
    Text("stxBld_No")->setText(QString::number(s.BldNo));
    Text("stxBld_Name")->setText(s.BldName);
    Text("stxShip_No")->setText(s.ShipNo);
    Text("stxShip_Desc")->setText(s.ShipDesc);
    btnOkay->setFocus();
    ShowMessageBox(
        QStringLiteral("Please use MSPEC PDF to check Product Specification. Press OK button to continue."),
        TMsgKind::Warning, TMsgButtons::Ok);
}

void TfrmVorn::btnOkayClick() {
    // Only a station with no product running goes through the change-over steps; the blend number
    // is taken from the label FormShow filled in.
    if (!StationDisplay().ProductRunning()) ConfirmChangeOverSpec(Text("stxBld_No")->text());
    accept();
}

void RegisterSpecCheckDialog() {
    RegisterDialog<TSpecCheckRequest>([](TSpecCheckRequest&) {
        TfrmVorn dlg(DialogParent());
        // Any result but Rejected counts as true; closing the window rejects just as Previous
        // does.
        return dlg.exec() != QDialog::Rejected;
    });
}
