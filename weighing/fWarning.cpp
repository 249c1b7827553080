#include "weighing/fWarning.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "weighing/uStats.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmWarning::TfrmWarning(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmWarning"));
    setWindowTitle(QStringLiteral("Production Mode Warning"));
    setCursor(Qt::BlankCursor);
    QLabel* text = NamedLabel(this, "lblWarning", 36);
    text->setText(QStringLiteral("Please Switch to Production Mode..."));
    text->setStyleSheet(QStringLiteral("color: red;"));
    btnOkay = new QPushButton(QStringLiteral("&Okay"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnOkay->setDefault(true);
    connect(btnOkay, &QPushButton::clicked, this, &QDialog::accept);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(btnOkay, 0, Qt::AlignCenter);
}

void RegisterProductionWarningDialog() {
    RegisterDialog<TProductionWarningRequest>([](TProductionWarningRequest&) {
        TfrmWarning dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
