/*
 * Runs the numeric prompts of the bin screens. One dialog class serves four modes: a per-mode
 * table gives its caption, field label and refusal text, and Accepted holds each mode's range.
 * Each Ask function fills a TSingleBinRequest and passes it to RunDialog. RegisterSingleBinDialog
 * installs the handler that builds the dialog, runs it modally and copies its Result back, or 0
 * when it was not accepted. On OK a refused value keeps the dialog open with its text selected,
 * and a bin comes back shifted down by one.
 */
#include "bins/fSingleB.h"

#include "base/uForms.h"
#include "base/uPrompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The three texts one mode shows: window caption, field label and the message for an out-of-range
// entry.
struct TModeLook {
    const char* Caption;
    const char* Field;
    const char* Refusal;
};
// The rows follow the enum's declared order because they are indexed by int(mode), so a new mode
// needs its row at the same place.
const TModeLook& look(TSingleBinMode mode) {
    static const TModeLook looks[] = {
        {"Select Canline Bin 1-3", "Bin Number", "Invalid bin number.  Please re-enter."},
        {"Enter Order Number", "Order No.", "Invalid Order Number. Please re-enter."},
        {"Enter Super Sack Number [1-84]", "Sack No.", "Invalid super sack number.  Please re-enter [1-84]."},
        {"Enter Batch Weight", "Batch Weight", "Invalid batch weight.  Please re-enter [210-840]."},
    };
    return looks[int(mode)];
}

// Returns 0 whenever RunDialog reports the request as not accepted; otherwise it returns the value
// the handler copied into Result.
int ask(TSingleBinMode mode) {
    TSingleBinRequest request;
    request.Mode = mode;
    return RunDialog(request) ? request.Result : 0;
}
} // namespace

// Bounds are inclusive except Order, which takes only values strictly above 213999; for Weight,
// 210 and 840 pass and 841 fails.
bool TfSingleBin::Accepted(TSingleBinMode mode, int value) {
    switch (mode) {
    case TSingleBinMode::Bin:
        return value >= 1 && value <= 3;
    case TSingleBinMode::Order:
        return value > 213999;
    case TSingleBinMode::Sack:
        return value >= 1 && value <= 84;
    case TSingleBinMode::Weight:
        return value >= 210 && value <= 840;
    }
    // Reached only for a mode value outside the four listed cases.
    return false;
}

TfSingleBin::TfSingleBin(TSingleBinMode mode, QWidget* parent) : QDialog(parent), m_mode(mode) {
    setObjectName(QStringLiteral("fSingleBin"));
    setWindowTitle(QLatin1String(look(mode).Caption));
    lblBin = NamedLabel(this, "lblBin", 16);
    lblBin->setText(QLatin1String(look(mode).Field));
    txtBin = NamedEdit(this, "txtBin", 18);
    lblBin->setBuddy(txtBin);
    btnOk = NamedButton(this, "btnOk", QStringLiteral("Ok"), true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfSingleBin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblBin);
    lay->addWidget(txtBin);
    lay->addLayout(ButtonRow({btnOk, btnCancel}));
    txtBin->setFocus();
}

void TfSingleBin::btnOkClick() {
    bool ok = false;
    // Text that is not an integer, such as "12a" or an empty field, becomes 0, which every mode's
    // range refuses.
    int value = txtBin->text().trimmed().toInt(&ok);
    if (!ok) value = 0;
    if (!Accepted(m_mode, value)) {
        ShowMessage(QLatin1String(look(m_mode).Refusal));
        txtBin->setFocus();
        txtBin->selectAll();
        return;
    }
    // Bin 3 is stored as 2, matching the request's 0..2 range; the other modes keep the typed
    // value.
    m_result = m_mode == TSingleBinMode::Bin ? value - 1 : value;
    accept();
}

int AskBin() {
    return ask(TSingleBinMode::Bin);
}
int AskOrderNo() {
    return ask(TSingleBinMode::Order);
}
int AskSackNo() {
    return ask(TSingleBinMode::Sack);
}
int AskBatchWeight() {
    return ask(TSingleBinMode::Weight);
}

void RegisterSingleBinDialog() {
    // The handler's return value says whether the dialog was accepted; Result is left at 0 when it
    // was not.
    RegisterDialog<TSingleBinRequest>([](TSingleBinRequest& request) {
        TfSingleBin dlg(request.Mode, DialogParent());
        const bool ok = dlg.exec() == QDialog::Accepted;
        request.Result = ok ? dlg.Result() : 0;
        return ok;
    });
}
