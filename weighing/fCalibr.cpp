/*
 * Shows the calibration message on a red window, together with the scale's reading, which arrives
 * through SetScaleWeight while the dialog is registered as Weighing().CalibrateDialog. A timer
 * starts each time the program shows the dialog. "&Calibration Done" records the elapsed
 * milliseconds and the shown reading through RecordCalibration, then accepts. A click on a
 * disabled button records nothing. Esc is ignored, so the button is the only way out.
 * RegisterCalibrationDialog ties TCalibrationRequest to this modal dialog.
 */
#include "weighing/fCalibr.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// RecordAction takes what to record from the workflow state, so the current action and description
// are swapped out for the calibration's and restored afterwards. For example, 42500 ms and reading
// "12.3" are recorded as "42500,12.3".
void RecordCalibration(qint64 elapsedMs, const QString& reading) {
    TWorkflowState& w = Workflow();
    const int action = w.CurrentAction;
    const QString description = w.ActionDescription;
    w.CurrentAction = PseudoAction::Calibrate;
    w.ActionDescription = QString::number(elapsedMs) + QLatin1Char(',') + reading;
    RecordAction();
    w.CurrentAction = action;
    w.ActionDescription = description;
}

TfrmCalibrate::TfrmCalibrate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalibrate"));
    setWindowTitle(QStringLiteral("Scale Calibration Required"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setPlainText(QStringLiteral("You have finished an action that requires you\n"
                                      "to recalibrate your scale before proceeding\n"
                                      "with the next action. Press ENTER when you\n"
                                      "have completed the calibration."));
    SetPointSize(memo, 16);
    // The whole message on the lines it is written in, read without scrolling.
    const QFontMetrics fm(memo->font());
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int margins = 2 * (memo->frameWidth() + int(std::ceil(memo->document()->documentMargin())));
    memo->setMinimumSize(widest + margins + fm.averageCharWidth(),
                         int(lines.size()) * fm.lineSpacing() + margins + fm.descent());
    lblScaleWeight = NamedLabel(this, "lblScaleWeight", 24);
    lblScaleWeight->setStyleSheet(QStringLiteral("color: white;"));
    btnDone = new QPushButton(QStringLiteral("&Calibration Done"), this);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setDefault(true);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memo);
    lay->addWidget(lblScaleWeight, 0, Qt::AlignCenter);
    lay->addWidget(btnDone, 0, Qt::AlignCenter);
    connect(btnDone, &QPushButton::clicked, this, &TfrmCalibrate::btnDoneClick);
    Weighing().CalibrateDialog = this;
}

TfrmCalibrate::~TfrmCalibrate() {
    if (Weighing().CalibrateDialog == this) Weighing().CalibrateDialog = nullptr;
}

void TfrmCalibrate::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return; // shown back by the window system: nothing starts again
    setCursor(Qt::BlankCursor);
    // Restarting here times each showing from its start, and re-enabling the button undoes the
    // disabling done by the previous click.
    m_shown.start();
    btnDone->setEnabled(true);
    btnDone->setFocus();
}

void TfrmCalibrate::SetScaleWeight(const QString& text) {
    lblScaleWeight->setText(text);
}

void TfrmCalibrate::btnDoneClick() {
    // The button is disabled before recording, so a repeated Enter or click while closing records
    // the calibration only once. A timer never started gives 0 ms.
    if (!btnDone->isEnabled()) return;
    btnDone->setEnabled(false);
    RecordCalibration(m_shown.isValid() ? m_shown.elapsed() : 0, lblScaleWeight->text());
    accept();
}

void RegisterCalibrationDialog() {
    // The request carries no fields; only acceptance is reported.
    RegisterDialog<TCalibrationRequest>([](TCalibrationRequest&) {
        TfrmCalibrate dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
