/*
 * Shows filler-adjustment advice in a modal dialog that Esc and window closing cannot dismiss.
 * RegisterFillAdjustDialog installs a handler for TFillAdjustRequest. The handler builds the
 * dialog on DialogParent(), copies the request's Advice into four labels through Fill, and runs it
 * with exec. The header's empty reject and closeEvent together keep the advice up until the
 * operator presses Ok.
 */
#include "weighing/fFilAdj.h"

#include "base/uForms.h"
#include "base/uPrompts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfrmFillAdj::TfrmFillAdj(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFillAdj"));
    setWindowTitle(QStringLiteral("Filler Error ..."));
    setCursor(Qt::BlankCursor);
    lblRaise = NamedLabel(this, "lblRaise", 32);
    lblRightSide = NamedLabel(this, "lblRightSide", 32);
    lblDifference = NamedLabel(this, "lblDifference", 28);
    lblToggleAdjustmentDevice = NamedLabel(this, "lblToggleAdjustmentDevice", 24);
    cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblRaise, 0, 0);
    grid->addWidget(lblRightSide, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Difference"), this), 1, 0);
    grid->addWidget(lblDifference, 1, 1);
    grid->addWidget(lblToggleAdjustmentDevice, 2, 0, 1, 2);
    grid->addWidget(cmdOK, 3, 0, 1, 2, Qt::AlignCenter);
}

void TfrmFillAdj::closeEvent(QCloseEvent* e) {
    // result() becomes Accepted only once cmdOK has run accept, so a close request from the window
    // frame before that is ignored and the advice stays on screen.
    if (result() != QDialog::Accepted) e->ignore();
}

void TfrmFillAdj::Fill(const TFillAdvice& a) {
    lblRaise->setText(a.Raise);
    lblRightSide->setText(a.Side);
    lblDifference->setText(a.Difference);
    lblToggleAdjustmentDevice->setText(a.Toggle);
}

void RegisterFillAdjustDialog() {
    RegisterDialog<TFillAdjustRequest>([](TFillAdjustRequest& r) {
        TfrmFillAdj dlg(DialogParent());
        dlg.Fill(r.Advice);
        // With reject doing nothing, cmdOK is the way out shown here, so the handler returns true
        // when the operator confirms.
        return dlg.exec() == QDialog::Accepted;
    });
}
