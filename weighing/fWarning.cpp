/*
 * Builds the production-mode warning dialog and registers it as the shower of
 * TProductionWarningRequest. The dialog's own key handler and an event filter on its button both
 * send each key press through passOn. The warning's own keys go on to QDialog. Any other key
 * closes the dialog as accepted and is recorded in PassedKey. Once exec returns, the registered
 * handler replays that key to the dialog parent, so the key meant for the station still reaches
 * it.
 */
#include "weighing/fWarning.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "weighing/uStats.h"

#include <QKeyEvent>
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
    // Read from afar in letters as large as the screen allows: on two lines where one
    // is too long for it.
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    btnOkay = new QPushButton(QStringLiteral("&Okay"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnOkay->setDefault(true);
    connect(btnOkay, &QPushButton::clicked, this, &QDialog::accept);
    btnOkay->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(btnOkay, 0, Qt::AlignCenter);
}

bool TfrmWarning::passOn(QKeyEvent* e) {
    const int key = e->key();
    const bool own = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
                     key == Qt::Key_Escape || (key == Qt::Key_O && e->modifiers() == Qt::AltModifier);
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                              key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_unknown;
    // A bare modifier press arrives before the key it qualifies, so closing on it would keep Shift
    // or Ctrl instead of the combination the operator meant.
    if (own || modifierOnly) return false;
    // Only the first passed key is kept; a later press before the dialog has closed does not
    // overwrite it.
    if (PassedKey.key() == Qt::Key_unknown) PassedKey = e->keyCombination();
    e->accept();
    // Closing with accept makes the request handler report true, the same as pressing Okay.
    accept();
    return true;
}

void TfrmWarning::keyPressEvent(QKeyEvent* e) {
    if (!passOn(e)) QDialog::keyPressEvent(e);
}

bool TfrmWarning::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && passOn(static_cast<QKeyEvent*>(e))) return true;
    return QDialog::eventFilter(watched, e);
}

void RegisterProductionWarningDialog() {
    RegisterDialog<TProductionWarningRequest>([](TProductionWarningRequest&) {
        TfrmWarning dlg(DialogParent());
        const bool ok = dlg.exec() == QDialog::Accepted;
        // The key is replayed only after exec has returned and the dialog is closed, and only when
        // one was passed.
        if (dlg.PassedKey.key() != Qt::Key_unknown) ReplayKey(DialogParent(), dlg.PassedKey);
        return ok;
    });
}
