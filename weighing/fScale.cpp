/*
 * Edits the scale's serial and type settings and shows the live reading. Each program-driven show
 * runs FormShow, which refills the lists, loads the stored TScaleSettings with ReadScaleSettings
 * and sets every control from them. cmdOKClick reads the controls back into a fresh
 * TScaleSettings, calls TakeTypeDefs and stores it with WriteScaleSettings, closing only on
 * success. While shown, the dialog is Weighing().ScaleSetupDialog, so SetScaleWgt can update the
 * reading. hideEvent and the destructor clear that pointer only if it still refers to this dialog.
 */
#include "weighing/fScale.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "weighing/uScale.h"
#include "weighing/uWeighState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption) {
    return named(new QRadioButton(caption, parent), name);
}

// Moves each button into the new box and into a QButtonGroup owned by the box, so at most one
// button per group is checked. The group is not kept elsewhere; the box owns it.
QGroupBox* group(QWidget* parent, const QString& title, std::initializer_list<QRadioButton*> buttons) {
    auto* box = new QGroupBox(title, parent);
    auto* lay = new QVBoxLayout(box);
    auto* exclusive = new QButtonGroup(box);
    for (QRadioButton* b : buttons) {
        b->setParent(box);
        lay->addWidget(b);
        exclusive->addButton(b);
    }
    return box;
}
} // namespace

TfrmScaleSettings::TfrmScaleSettings(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmScaleSettings"));
    setWindowTitle(QStringLiteral("Scale Setup"));
    lbxScaleType = named(new QListWidget(this), "lbxScaleType");
    txtBaudRate = named(new QComboBox(this), "txtBaudRate");
    ebxNoAvgs = named(new QLineEdit(this), "ebxNoAvgs");
    lblNoAvg = named(new QLabel(QStringLiteral("# Of Wgts To Average"), this), "lblNoAvg");
    lblValChar = named(new QLabel(QStringLiteral("Valid Char"), this), "lblValChar");
    ebxValCh = named(new QLineEdit(this), "ebxValCh");
    // cmdOKClick keeps only this one character, or a null QChar when the field is empty.
    ebxValCh->setMaxLength(1);
    cbxManualRej = named(new QCheckBox(QStringLiteral("Manual Reject?"), this), "cbxManualRej");
    // FormShow replaces these captions with the port and its device.
    static const char* const comNames[5] = {"optCom1", "optCom2", "optCom3", "optCom4", "optCom5"};
    for (int i = 0; i < 5; ++i)
        optCom[i] = radio(this, comNames[i], QStringLiteral("COM%1").arg(i + 1));
    optComPortNone = radio(this, "optComPortNone", QStringLiteral("None"));
    optParityNone = radio(this, "optParityNone", QStringLiteral("None"));
    optEven = radio(this, "optEven", QStringLiteral("Even"));
    optOdd = radio(this, "optOdd", QStringLiteral("Odd"));
    opt1Stop = radio(this, "opt1Stop", QStringLiteral("1"));
    opt2Stop = radio(this, "opt2Stop", QStringLiteral("2"));
    opt7Bits = radio(this, "opt7Bits", QStringLiteral("7"));
    opt8Bits = radio(this, "opt8Bits", QStringLiteral("8"));
    txtScaleWgt = named(new QLabel(this), "txtScaleWgt");
    txtScaleWgt->setMinimumWidth(ScaledPx(160));
    txtScaleWgt->setFrameShape(QFrame::Panel);
    cmdOK = named(new QPushButton(QStringLiteral("&Ok"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");

    // Listed in COM order: optCom[i] stands for port i + 1 in both FormShow and cmdOKClick.
    auto* ports = group(this, QStringLiteral("Port"),
                        {optCom[0], optCom[1], optCom[2], optCom[3], optCom[4], optComPortNone});
    auto* parity = group(this, QStringLiteral("Parity"), {optParityNone, optEven, optOdd});
    auto* stops = group(this, QStringLiteral("Stop Bits"), {opt1Stop, opt2Stop});
    auto* bits = group(this, QStringLiteral("Data Bits"), {opt7Bits, opt8Bits});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Scale Type"), this), 0, 0);
    grid->addWidget(lbxScaleType, 1, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Baud Rate"), this), 0, 1);
    grid->addWidget(txtBaudRate, 1, 1);
    grid->addWidget(lblNoAvg, 2, 1);
    grid->addWidget(ebxNoAvgs, 3, 1);
    grid->addWidget(lblValChar, 4, 1);
    grid->addWidget(ebxValCh, 5, 1);
    grid->addWidget(cbxManualRej, 5, 0);
    auto* radios = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(ports), static_cast<QWidget*>(parity),
                       static_cast<QWidget*>(stops), static_cast<QWidget*>(bits)})
        radios->addWidget(w);
    auto* reading = new QHBoxLayout;
    reading->addWidget(new QLabel(QStringLiteral("Scale Reading"), this));
    reading->addWidget(txtScaleWgt);
    reading->addStretch();
    reading->addWidget(cmdOK);
    reading->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(radios);
    lay->addLayout(reading);

    // Any selection change, including one made by setCurrentRow in FormShow, updates which
    // check-weigher fields are enabled.
    connect(lbxScaleType, &QListWidget::itemSelectionChanged, this, &TfrmScaleSettings::lbxScaleTypeClick);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmScaleSettings::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmScaleSettings::~TfrmScaleSettings() {
    if (Weighing().ScaleSetupDialog == this) Weighing().ScaleSetupDialog = nullptr;
}

void TfrmScaleSettings::showEvent(QShowEvent* e) {
    // Only a show made by the program reloads the stored settings, so a reshow by the window
    // system keeps what the operator has typed. The view pointer and cursor are set on every show.
    if (!e->spontaneous()) FormShow();
    Weighing().ScaleSetupDialog = this;
    setCursor(Qt::BlankCursor);
    QDialog::showEvent(e);
}

void TfrmScaleSettings::hideEvent(QHideEvent* e) {
    // Hiding stops readings from reaching this dialog. The test leaves another dialog's
    // registration in place.
    if (Weighing().ScaleSetupDialog == this) Weighing().ScaleSetupDialog = nullptr;
    QDialog::hideEvent(e);
}

void TfrmScaleSettings::SetScaleWgt(const QString& text) {
    txtScaleWgt->setText(text);
}

void TfrmScaleSettings::FormShow() {
    // Clearing first keeps a second show from adding the types again.
    lbxScaleType->clear();
    for (size_t i = 0; i < ScaleTypes.size(); ++i) {
        lbxScaleType->addItem(QLatin1String(ScaleTypes[i].Name));
        // If several types are marked CheckWeigher, the last row wins. With none, the value stays
        // as it was, -1 at first.
        if (ScaleTypes[i].CheckWeigher) m_checkWeigherRow = int(i);
    }
    FitListToItems(lbxScaleType);
    txtBaudRate->clear();
    txtBaudRate->addItems({QStringLiteral("19200"), QStringLiteral("9600"), QStringLiteral("4800"),
                           QStringLiteral("2400"), QStringLiteral("1200"), QStringLiteral("600"),
                           QStringLiteral("300")});
    TScaleSettings s;
    ReadScaleSettings(s);
    // A stored type outside the list's rows is not selected.
    if (s.ScaleType >= 0 && s.ScaleType < lbxScaleType->count()) lbxScaleType->setCurrentRow(s.ScaleType);
    ebxNoAvgs->setText(QString::number(s.NoAvgs));
    // A null ValidChar shows as an empty field.
    ebxValCh->setText(s.ValidChar.isNull() ? QString() : QString(s.ValidChar));
    cbxManualRej->setChecked(s.ManualCheck);
    // Called directly so the check-weigher fields are set even when setCurrentRow was skipped for
    // an out-of-range type.
    lbxScaleTypeClick();
    (s.Port >= 1 && s.Port <= 5 ? optCom[s.Port - 1] : optComPortNone)->setChecked(true);
    // Which device each port number is on this station.
    for (int i = 0; i < 5; ++i)
        optCom[i]->setText(QStringLiteral("COM%1  (%2)").arg(i + 1).arg(SerialDeviceForPort(i + 1)));
    // A stored baud rate missing from the list gives index -1 and no entry, and cmdOKClick then
    // saves Baud 0.
    txtBaudRate->setCurrentIndex(txtBaudRate->findText(QString::number(s.Baud)));
    (s.Parity == 0 ? optParityNone : s.Parity == 1 ? optEven : optOdd)->setChecked(true);
    (s.StopBits == 0 ? opt1Stop : opt2Stop)->setChecked(true);
    (s.DataBits == 0 ? opt7Bits : opt8Bits)->setChecked(true);
}

void TfrmScaleSettings::lbxScaleTypeClick() {
    // Both tests matter. With no check-weigher type, m_checkWeigherRow is -1 and so is currentRow
    // of an unselected list, and only the selection test keeps the fields disabled.
    const bool checkWeigher =
        lbxScaleType->currentRow() == m_checkWeigherRow && !lbxScaleType->selectedItems().isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(ebxNoAvgs), static_cast<QWidget*>(lblNoAvg),
                       static_cast<QWidget*>(lblValChar), static_cast<QWidget*>(ebxValCh)})
        w->setEnabled(checkWeigher);
}

void TfrmScaleSettings::cmdOKClick() {
    TScaleSettings s;
    // Index -1 stores 0; otherwise the text, such as "9600", becomes 9600.
    s.Baud = txtBaudRate->currentIndex() >= 0 ? txtBaudRate->currentText().toInt() : 0;
    const QList<QListWidgetItem*> sel = lbxScaleType->selectedItems();
    // No selection stores type 0.
    s.ScaleType = sel.isEmpty() ? 0 : lbxScaleType->row(sel.first());
    bool ok = false;
    s.NoAvgs = ebxNoAvgs->text().trimmed().toInt(&ok);
    // Text that is not an integer, including an empty field, stores 0 averages.
    if (!ok) s.NoAvgs = 0;
    s.ValidChar = ebxValCh->text().isEmpty() ? QChar() : ebxValCh->text().at(0);
    s.ManualCheck = cbxManualRej->isChecked();
    // Port 0 means None. The loop maps a checked optCom[i] to i + 1, so COM3 gives 3.
    s.Port = 0;
    for (int i = 0; i < 5; ++i)
        if (optCom[i]->isChecked()) s.Port = i + 1;
    // The same codes FormShow reads: 0 none, 1 even, 2 odd; for stop and data bits, 0 is the first
    // button and 1 the second.
    s.Parity = optEven->isChecked() ? 1 : optOdd->isChecked() ? 2 : 0;
    s.StopBits = opt2Stop->isChecked() ? 1 : 0;
    s.DataBits = opt8Bits->isChecked() ? 1 : 0;
    s.TakeTypeDefs();
    QString why;
    if (!WriteScaleSettings(s, &why)) {
        // The dialog stays: the operator can try again or cancel, and knows the scale
        // still runs on the settings it had.
        ShowMessageBox(QStringLiteral("The scale settings could not be saved.\r\n\r\n") + why,
                       TMsgKind::Error, TMsgButtons::Ok);
        return;
    }
    // Accepting only after a successful write means exec reports Accepted only when the new
    // settings are stored.
    accept();
}

void RegisterScaleSetupDialog() {
    RegisterDialog<TScaleSetupRequest>([](TScaleSetupRequest&) {
        TfrmScaleSettings dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
