/*
 * Runs the case count dialog. FormShow keeps the workflow's case total and clears its entered
 * flag. Each Enter or focus loss on the entry box adds the typed count to that kept total for
 * display, and OK stores the shown total as the new case count. Every recomputation starts from
 * the kept total, not the shown one, so repeated exits give the same result. Cancel, Escape and
 * closing the window all go through cmdCancelClick and restore the kept total; m_closing stops the
 * focus loss during closing from running the check again.
 */
#include "workflow/fCaseEnt.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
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

// Text that is no whole number counts as 0, so the previous total stands. With a previous total of
// 120, "-30" gives 90, "-200" gives 0, a lone "-" gives 120 and "10000" gives none.
std::optional<int> CaseTotal(int previousTotal, const QString& typed) {
    bool ok = false;
    const int cases = typed.trimmed().toInt(&ok);
    const int value = ok ? cases : 0;
    if (value >= 10000) return std::nullopt;
    return std::max(0, previousTotal + value);
}

TfrmCaseEntry::TfrmCaseEntry(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCaseEntry"));
    setWindowTitle(QStringLiteral("Enter Case Count"));
    txtCasesProduced = new QLineEdit(this);
    txtCasesProduced->setObjectName(QStringLiteral("txtCasesProduced"));
    // Whole numbers, a minus for a correction.
    txtCasesProduced->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), this));
    txtCasesProduced->installEventFilter(this);
    stxTotalCases = NamedLabel(this, "stxTotalCases", 18);
    SetPointSize(txtCasesProduced, 18);
    cmdOK = NamedButton(this, "cmdOK", QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    auto* grid = new QGridLayout;
    auto* produced = new QLabel(QStringLiteral("Cases Produced:"), this);
    produced->setBuddy(txtCasesProduced);
    grid->addWidget(produced, 0, 0);
    grid->addWidget(txtCasesProduced, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total Cases:"), this), 1, 0);
    grid->addWidget(stxTotalCases, 1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(ButtonRow({cmdOK, cmdCancel}));
    cmdOK->installEventFilter(this);
    cmdCancel->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmCaseEntry::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmCaseEntry::cmdCancelClick);
}

void TfrmCaseEntry::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return; // shown back by the window system: nothing starts again
    FormShow();
}

void TfrmCaseEntry::FormShow() {
    setCursor(Qt::ArrowCursor);
    TWorkflowState& w = Workflow();
    // The total at opening is kept for the whole visit: entries add to it and Cancel puts it back.
    // CaseCountEntered stays false until OK accepts a total.
    m_previous = w.CaseCount;
    w.CaseCountEntered = false;
    stxTotalCases->setText(QString::number(m_previous));
    txtCasesProduced->clear();
    txtCasesProduced->setFocus();
}

bool TfrmCaseEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtCasesProduced) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // On to "&OK", which leaves the box: the entry is added now (adding it
                // again when the focus goes gives the same total). A refused entry
                // keeps the focus in the box.
                txtCasesProducedExit();
                if (!txtCasesProduced->text().isEmpty()) cmdOK->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !m_closing && isVisible()) {
            // Leaving the box by Tab or click also adds the entry. This is skipped once OK or
            // Cancel has set m_closing, or when the dialog is hidden, so closing does not run the
            // check again.
            txtCasesProducedExit();
        }
    } else if (event->type() == QEvent::KeyPress && (watched == cmdOK || watched == cmdCancel)) {
        // Enter presses the button that has the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCaseEntry::txtCasesProducedExit() {
    if (txtCasesProduced->text().isEmpty()) return;
    const std::optional<int> total = CaseTotal(m_previous, txtCasesProduced->text());
    // A refused entry is cleared before the message. The empty box is how both Enter and OK tell
    // that the entry was refused.
    if (!total) {
        txtCasesProduced->clear();
        ShowMessageBox(QStringLiteral("Invalid Case Quantity. Please Re-Enter"), TMsgKind::Error,
                       TMsgButtons::Ok);
        txtCasesProduced->setFocus();
        return;
    }
    stxTotalCases->setText(QString::number(*total));
}

void TfrmCaseEntry::cmdOKClick() {
    // "&OK" by its Alt key leaves the box without a focus change: the entry counts all
    // the same, and a refused one keeps the dialog open.
    if (txtCasesProduced->hasFocus() && !txtCasesProduced->text().isEmpty()) {
        txtCasesProducedExit();
        if (txtCasesProduced->text().isEmpty()) return;
    }
    TWorkflowState& w = Workflow();
    bool ok = false;
    // The total is read back from the label, so it is the last one shown; a label that does not
    // parse gives 0.
    const int total = stxTotalCases->text().toInt(&ok);
    w.CaseCount = ok ? total : 0;
    // CaseTotal never yields a negative, so this fails only when the total kept at opening was
    // negative and no entry replaced it.
    if (w.CaseCount >= 0) w.CaseCountEntered = true;
    m_closing = true;
    accept();
}

void TfrmCaseEntry::cmdCancelClick() {
    // CaseCountEntered stays false, as FormShow left it.
    Workflow().CaseCount = m_previous;
    m_closing = true;
    QDialog::reject();
}

void RegisterCaseEntryDialog() {
    RegisterDialog<TCaseEntryRequest>([](TCaseEntryRequest&) {
        TfrmCaseEntry dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
