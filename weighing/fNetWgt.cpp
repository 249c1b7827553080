/*
 * Collects a net weight for one bag of each filling head and the operator's shift, then writes
 * them as one record. The weight fields are read-only and are filled from outside through the
 * TNetWeightView setters. Each textChanged reparses the text with number(); a weight in range
 * colours its label blue and moves focus to the next control. Choosing a shift enables O&kay, and
 * btnOkayClick re-checks the whole pair with NetWeightsAccepted before SaveNetWeightRecord and
 * accept. The constructor publishes the dialog as Weighing().NetWeightDialog, and the destructor
 * clears it only if it still points here.
 */
#include "weighing/fNetWgt.h"

#include "base/uForms.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "workflow/uAcSav.h"
#include "workflow/uWorkState.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {
double number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}
} // namespace

// Weights are only capped above here, unlike NetWeightInRange, so a bag under declared passes.
// Example: declared 25, tolerance 1, left 24.8, right 25.6 and shift 2 is accepted. Equal weights
// or shift 0 ("Select") are refused.
bool NetWeightsAccepted(double left, double right, double declared, int tolerance, int shift) {
    return left <= declared + tolerance && right <= declared + tolerance && left != right && shift >= 1 &&
           shift <= 3;
}

// Fills a TActionSave from the machine number, the current spec's product and declared weight, the
// tare from the weigh limits and the first two operator initials in upper case. SaveNetWeight then
// writes it.
void SaveNetWeightRecord(int shift, double left, double right) {
    const TWorkflowState& w = Workflow();
    TActionSave rec;
    rec.Machine = Shared().Setup.MachineNo;
    rec.Product = w.CurrentSpec.ProdCode;
    rec.DeclWt = w.CurrentSpec.DeclWt;
    rec.LeftWt = left;
    rec.RightWt = right;
    rec.BagWt = Weighing().WeighLimits.Tare;
    rec.Shift = shift;
    rec.OpInit = w.OperatorInitials.left(2).toUpper();
    rec.Fon = w.Fon;
    rec.SaveNetWeight();
}

TfrmNetWgt::TfrmNetWgt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNetWgt"));
    setWindowTitle(QStringLiteral("Net Weight - Left/Right Bags"));
    const auto label = [this](const char* name, const char* text) {
        QLabel* l = NamedLabel(this, name, 16);
        l->setText(QLatin1String(text));
        return l;
    };
    const auto entry = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        SetPointSize(e, 18);
        return e;
    };
    lblLeftBag = label("lblLeftBag", "Left Bag");
    lblRightBag = label("lblRightBag", "Right Bag");
    txtLeftWgt = entry("txtLeftWgt");
    txtRightWgt = entry("txtRightWgt");
    lblShift = label("lblShift", "Shift");
    cboShift = new QComboBox(this);
    cboShift->setObjectName(QStringLiteral("cboShift"));
    cboShift->addItems(
        {QStringLiteral("Select"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Lets eventFilter see the combo box lose focus, which runs shiftLeft.
    cboShift->installEventFilter(this);
    // The declared weight is read once, here; the tolerance is read again on every program-driven
    // show.
    m_declared = Workflow().CurrentSpec.DeclWt;
    lblDeclWgt = label("lblDeclWgt", "");
    lblDeclWgt->setText(QString::number(m_declared, 'g', 15));
    lblTol = label("lblTol", "");
    btnOkay = new QPushButton(QStringLiteral("O&kay"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnOkay->setEnabled(false);
    auto* grid = new QGridLayout;
    grid->addWidget(lblLeftBag, 0, 0);
    grid->addWidget(txtLeftWgt, 0, 1);
    grid->addWidget(lblRightBag, 1, 0);
    grid->addWidget(txtRightWgt, 1, 1);
    grid->addWidget(lblShift, 2, 0);
    grid->addWidget(cboShift, 2, 1);
    grid->addWidget(label("lblDeclared", "Declared"), 3, 0);
    grid->addWidget(lblDeclWgt, 3, 1);
    grid->addWidget(label("lblTolerance", "Tolerance"), 4, 0);
    grid->addWidget(lblTol, 4, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(btnOkay, 0, Qt::AlignCenter);
    connect(txtLeftWgt, &QLineEdit::textChanged, this, &TfrmNetWgt::leftChanged);
    connect(txtRightWgt, &QLineEdit::textChanged, this, &TfrmNetWgt::rightChanged);
    connect(cboShift, &QComboBox::currentIndexChanged, this, &TfrmNetWgt::shiftChanged);
    connect(btnOkay, &QPushButton::clicked, this, &TfrmNetWgt::btnOkayClick);
    // Makes the dialog reachable through TNetWeightView while it exists; the destructor undoes
    // this.
    Weighing().NetWeightDialog = this;
}

TfrmNetWgt::~TfrmNetWgt() {
    if (Weighing().NetWeightDialog == this) Weighing().NetWeightDialog = nullptr;
}

void TfrmNetWgt::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return; // shown back by the window system: nothing starts again
    btnOkay->setEnabled(false);
    // Read from the profile on each program-driven show, so a changed setting applies the next
    // time the dialog opens; Tolerance() returns this value.
    m_tolerance = Profile().NetWeightTolerance();
    lblTol->setText(QString::number(m_tolerance));
    cboShift->setCurrentIndex(0);
    txtLeftWgt->setFocus();
}

void TfrmNetWgt::colour(QLabel* label, bool blue) {
    label->setStyleSheet(blue ? QStringLiteral("color: blue;") : QStringLiteral("color: red;"));
}

bool TfrmNetWgt::LeftWeightEmpty() const {
    return txtLeftWgt->text().isEmpty();
}

void TfrmNetWgt::SetLeftWeight(const QString& text) {
    txtLeftWgt->setText(text);
}

void TfrmNetWgt::SetRightWeight(const QString& text) {
    txtRightWgt->setText(text);
}

// Only a weight from declared to declared + tolerance turns the label blue and moves on. A weight
// outside that range leaves the colour as it was; it is never set red here.
void TfrmNetWgt::leftChanged() {
    m_left = number(txtLeftWgt->text());
    if (NetWeightInRange(m_left, m_declared, m_tolerance)) {
        colour(lblLeftBag, true);
        txtRightWgt->setFocus();
    }
}

void TfrmNetWgt::rightChanged() {
    // Both fields are reparsed so the bags can be compared. A right bag equal to the left, such as
    // 25.4 and 25.4, does not advance focus.
    m_left = number(txtLeftWgt->text());
    m_right = number(txtRightWgt->text());
    if (NetWeightInRange(m_right, m_declared, m_tolerance) && m_right != m_left) {
        colour(lblRightBag, true);
        cboShift->setFocus();
    }
}

void TfrmNetWgt::shiftChanged() {
    // Index 0 is "Select", so only 1 to 3 count as a chosen shift. Going back to Select does not
    // disable O&kay here; shiftLeft does that.
    if (cboShift->currentIndex() <= 0) {
        colour(lblShift, false);
        cboShift->setFocus();
    } else {
        btnOkay->setEnabled(true);
        colour(lblShift, true);
    }
}

void TfrmNetWgt::shiftLeft() {
    if (cboShift->currentIndex() <= 0) {
        btnOkay->setEnabled(false);
        colour(lblShift, false);
        cboShift->setFocus();
    } else {
        // Leaving the box with a shift chosen already marks the net weight as done in the workflow
        // state, before O&kay is pressed.
        Workflow().NetWeightDone = true;
        btnOkay->setEnabled(true);
        colour(lblShift, true);
    }
}

bool TfrmNetWgt::eventFilter(QObject* watched, QEvent* event) {
    // The base result is returned, so the focus-out still reaches the combo box after shiftLeft
    // runs.
    if (watched == cboShift && event->type() == QEvent::FocusOut) shiftLeft();
    return QDialog::eventFilter(watched, event);
}

void TfrmNetWgt::btnOkayClick() {
    m_left = number(txtLeftWgt->text());
    m_right = number(txtRightWgt->text());
    // The combo index is the shift number: "1" to "3" sit at indexes 1 to 3.
    const int shift = cboShift->currentIndex();
    // A pair that does not pass is refused without a word, as the plant's screens do.
    if (!NetWeightsAccepted(m_left, m_right, m_declared, m_tolerance, shift)) return;
    SaveNetWeightRecord(shift, m_left, m_right);
    accept();
}

void RegisterNetWeightDialog() {
    RegisterDialog<TNetWeightRequest>([](TNetWeightRequest&) {
        TfrmNetWgt dlg(DialogParent());
        // The request carries no data; true means the record was saved and the dialog accepted.
        return dlg.exec() == QDialog::Accepted;
    });
}
