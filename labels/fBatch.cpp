/*
 * TfrmBatch is a three-box dialog that takes digits only. On OK it maps the product code to a
 * format file with BatchFormatFile and refuses one that is missing. It then downloads the format
 * to port 0, and to port 1 when PrintPort2 is set, and orders the labels on port 0 while holding
 * the printer timer. All labeller work goes through the TBatchLabeller callbacks the dialog is
 * given.
 */
#include "labels/fBatch.h"

#include "base/uForms.h"
#include "base/uHelpers.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "base/uShared.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

QString BatchFormatFile(const QString& typedCode) {
    // Taken digit by digit, so that no code is too long to name its file.
    QString digits = typedCode.trimmed();
    // Leading zeros go but one digit stays: "000" gives "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // digits.toInt() / 10 drops the last digit before ZeroPad with width 5, so "4567" gives 456.
    // Over six digits the code is used as it is.
    const QString name = digits.size() > 6 ? digits : ZeroPad(digits.toInt() / 10, 5);
    return DataFile(QStringLiteral("labels/") + name + QStringLiteral(".dwn"));
}

TfrmBatch::TfrmBatch(TBatchLabeller labeller, QTimer* printerTimer, QWidget* parent)
    : QDialog(parent), m_labeller(std::move(labeller)), m_printerTimer(printerTimer) {
    setObjectName(QStringLiteral("frmBatch"));
    setWindowTitle(QStringLiteral("Batch Label Print ..."));
    setCursor(Qt::BlankCursor);
    // Pasted text passes no key filter.
    auto* digitsOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto* grid = new QGridLayout;
    // Each entry's Edit points at a member, so the loop fills txtProductCode, txtMachineNo and
    // txtQuantity.
    const struct {
        const char* Name;
        const char* Caption;
        QLineEdit** Edit;
    } boxes[] = {{"txtProductCode", "Product Code", &txtProductCode},
                 {"txtMachineNo", "Machine No", &txtMachineNo},
                 {"txtQuantity", "Quantity", &txtQuantity}};
    int row = 0;
    for (const auto& b : boxes) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(b.Name));
        edit->setValidator(digitsOnly);
        // Key presses in each box reach eventFilter before the box sees them.
        edit->installEventFilter(this);
        auto* caption = new QLabel(QLatin1String(b.Caption), this);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        *b.Edit = edit;
        ++row;
    }
    cmdOK = NamedButton(this, "cmdOK", QStringLiteral("&Ok"), true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(ButtonRow({cmdOK, cmdCancel}));
    connect(cmdOK, &QPushButton::clicked, this, &TfrmBatch::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmBatch::cmdCancelClick);
}

bool TfrmBatch::eventFilter(QObject* watched, QEvent* event) {
    // The three boxes take digits and backspace; any other character is dropped. Keys
    // that type nothing (Tab, Enter, arrows) do their usual work.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        // Returning true swallows a printable character for which CodeKeyFilter gives a null
        // character.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint() && CodeKeyFilter(text.at(0), false).isNull()) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBatch::cmdOKClick() {
    const QString typed = txtProductCode->text();
    const QString path = BatchFormatFile(typed);
    // The .dwn file answers for the SATO labellers' .swn too.
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(QStringLiteral("Label format ") + typed + QStringLiteral(" does NOT exist"),
                       TMsgKind::Error, TMsgButtons::Ok);
        txtProductCode->clear();
        txtProductCode->setFocus();
        return;
    }
    m_labeller.DownloadFormat(path, 0);
    if (Shared().Setup.PrintPort2) m_labeller.DownloadFormat(path, 1);

    // Only a timer that was running before this point is started again afterwards.
    const bool timerRan = m_printerTimer && m_printerTimer->isActive();
    if (m_printerTimer) m_printerTimer->stop();
    QString machine = txtMachineNo->text();
    // Only leading spaces are removed here, while the quantity is trimmed at both ends.
    while (machine.startsWith(QLatin1Char(' ')))
        machine.remove(0, 1);
    // The batch goes to the first labeller only, whatever the station has.
    m_labeller.PrintLabel(machine, txtQuantity->text().trimmed(), 0);
    if (timerRan) m_printerTimer->start();

    // The quantity is cleared before the dialog closes as accepted.
    txtQuantity->clear();
    accept();
}

void TfrmBatch::cmdCancelClick() {
    reject();
}
