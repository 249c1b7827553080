/*
 * Holds the station's machine setup dialog and the SATO printer dialog opened from it.
 * MachineSetupEntry turns the shared settings into box texts, which the dialog loads each time it
 * is opened. Its OK gathers the boxes into a TMachineSetupEntry, which SaveMachineSetup converts,
 * range-checks and stores in the shared settings and the settings file. TfrmSatoPrinter fills its
 * paper lists from the chosen printer queue and stores its choice through SaveSatoPrinter, after
 * which the machine dialog redraws its SATO line. A command row sends a raw command to the current
 * labeller engine.
 */
#include "app/fMachine.h"

#include "base/uForms.h"
#include "base/uHelpers.h"
#include "base/uIniFile.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "labels/uLabelState.h"
#include "labels/uPrint.h"
#include "labels/uSatoLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kSetupSection = QStringLiteral("Setup");

// Strips whitespace from the front only, unlike QString::trimmed: "  12 " gives "12 ".
QString leftTrimmed(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

// Strips whitespace from the end only: " /data  " gives " /data".
QString rightTrimmed(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Returns a line edit owned by parent and given the object name, so it can be found by that name.
QLineEdit* entry(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
} // namespace

// Converts the shared settings into the texts the boxes show. The form-feed delay is held in
// tenths of a second and shown with one decimal, so a stored 12 shows as "1.2".
TMachineSetupEntry MachineSetupEntry() {
    const TSetup& s = Shared().Setup;
    TMachineSetupEntry e;
    e.MachineNo = s.Machine;
    e.DataPath = s.Path;
    e.AddFormFeed = s.AddFormFeed;
    e.FormFeedDelay = QString::asprintf("%.1f", s.FormFeedDelay / 10.0);
    e.DbfServer = s.ServerName;
    e.DbfPort = QString::number(s.ServerPort);
    e.Labeller = s.Labeller;
    e.Url = s.URL;
    e.WebSafetyCheck = s.WebSafetyCheck;
    return e;
}

// Applies the fields to the shared settings and writes them with WriteSetup, then writes the URL
// and the data path as keys of the settings file. Because the folder is checked only after
// WriteSetup, a missing folder still leaves the earlier settings stored. Each failure stops at its
// step and returns its kind, with the reason put in why when why is given.
TMachineSaved SaveMachineSetup(const TMachineSetupEntry& entry, QString* why) {
    TSetup& s = Shared().Setup;
    bool ok = false;
    // Leading spaces are cut before parsing. Text that is not a number, including empty text,
    // gives machine 0.
    s.MachineNo = leftTrimmed(entry.MachineNo).toInt(&ok);
    if (!ok) s.MachineNo = 0;
    // Held as the plant's stations hold it, the number in two digits at least ("05"),
    // never as typed: "010" would go into every lot code until the next start.
    s.Machine = ZeroPad(s.MachineNo, 2);
    s.AddFormFeed = entry.AddFormFeed;
    const double delay = entry.FormFeedDelay.trimmed().toDouble(&ok);
    // Seconds to printer-timer tenths, cut: 1.25 s is 12.
    s.FormFeedDelay = ok && std::isfinite(delay) && delay >= 0 && delay < 1e8 ? int(delay * 10) : 0;
    s.ServerName = entry.DbfServer;
    const int port = entry.DbfPort.trimmed().toInt(&ok);
    // An empty, non-numeric or out-of-range port falls back to 6061, so "0" and "70000" both store
    // 6061.
    s.ServerPort = ok && port > 0 && port <= 65535 ? port : 6061;
    s.Labeller = entry.Labeller;
    s.WebSafetyCheck = entry.WebSafetyCheck;
    QString error;
    if (!WriteSetup(&error)) {
        if (why) *why = error;
        return TMachineSaved::NotWritten;
    }
    // Opened for direct key writes of the URL and the data path.
    TIniFile ini(Shared().IniFileName);
    // The running station keeps the address it has until it is started again.
    if (entry.WebSafetyCheck && !ini.WriteString(kSetupSection, QStringLiteral("URL"), entry.Url)) {
        if (why) *why = ini.LastError();
        return TMachineSaved::NotWritten;
    }
    // The trimmed text must be non-empty and name a directory once passed through DataFolderOf.
    // Only then does Path change.
    const QString folder = entry.DataPath.trimmed();
    if (folder.isEmpty() || !QFileInfo(DataFolderOf(folder)).isDir()) {
        if (why) *why = QString::asprintf("Directory %s does not exist", qPrintable(folder));
        return TMachineSaved::NoFolder;
    }
    // Stored with trailing whitespace removed but any leading whitespace kept.
    s.Path = rightTrimmed(entry.DataPath);
    if (!ini.WriteString(kSetupSection, QStringLiteral("Path"), s.Path)) {
        if (why) *why = ini.LastError();
        return TMachineSaved::NotWritten;
    }
    return TMachineSaved::Saved;
}

// The paper size and source are stored whatever printer is chosen. An empty printer shows a
// message and leaves the stored printer name as it was. Returns WriteSetup's result, with its
// reason in why.
bool SaveSatoPrinter(const QString& printer, int paperSize, int paperSource, QString* why) {
    TSetup& s = Shared().Setup;
    s.SATOPaperSize = paperSize;
    s.SATOPaperSource = paperSource;
    if (printer.isEmpty())
        ShowMessage(QStringLiteral("Please select an actual printer and not windows default"));
    else
        s.SATOPrinter = printer;
    return WriteSetup(why);
}

TfrmMachine::TfrmMachine(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMachine"));
    setWindowTitle(QStringLiteral("Machine Setup ..."));
    txtMachineNo = entry(this, "txtMachineNo");
    // Three digits: the plant has a machine 113.
    txtMachineNo->setMaxLength(3);
    txtMachineNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    txtDataPath = entry(this, "txtDataPath");
    chkWebSafetyCheck = new QCheckBox(QStringLiteral("Web Safety Check File"), this);
    chkWebSafetyCheck->setObjectName(QStringLiteral("chkWebSafetyCheck"));
    txtURL = entry(this, "txtURL");
    chkFormFeed = new QCheckBox(QStringLiteral("Add Form Feed (new printer)"), this);
    chkFormFeed->setObjectName(QStringLiteral("chkFormFeed"));
    txtFormFeedDelay = entry(this, "txtFormFeedDelay");
    txtDbfServer = entry(this, "txtDbfServer");
    txtPort = entry(this, "txtPort");
    // A port number, up to 65535.
    txtPort->setMaxLength(5);
    txtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    cboLabeller = new QComboBox(this);
    cboLabeller->setObjectName(QStringLiteral("cboLabeller"));
    // The order of the items is the stored labeller number: 0 Intermec, 1 SATO, 2 none.
    cboLabeller->addItems({QStringLiteral("Intermec"), QStringLiteral("SATO"), QStringLiteral("<< None >>")});

    grpSATO = new QGroupBox(QStringLiteral(" SATO Matrix Labeller "), this);
    grpSATO->setObjectName(QStringLiteral("grpSATO"));
    lblSato = NamedLabel(grpSATO, "lblSato");
    btnSatoSettings = NamedButton(grpSATO, "btnSatoSettings", QStringLiteral("Change Settings"));
    auto* satoLay = new QVBoxLayout(grpSATO);
    satoLay->addWidget(lblSato);
    satoLay->addWidget(btnSatoSettings, 0, Qt::AlignLeft);

    txtCmd = entry(this, "txtCmd");
    txtData = entry(this, "txtData");
    Button1 = NamedButton(this, "Button1", QStringLiteral("Send"));
    cmdOK = NamedButton(this, "cmdOK", QStringLiteral("&Ok"), true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Cancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Machine No"), txtMachineNo);
    form->addRow(QStringLiteral("Data Path"), txtDataPath);
    form->addRow(QString(), chkWebSafetyCheck);
    form->addRow(QStringLiteral("URL"), txtURL);
    form->addRow(QString(), chkFormFeed);
    form->addRow(QStringLiteral("FF Delay (s)"), txtFormFeedDelay);
    form->addRow(QStringLiteral("DBF Server"), txtDbfServer);
    form->addRow(QStringLiteral("DBF Port"), txtPort);
    form->addRow(QStringLiteral("Labellerr"), cboLabeller);
    auto* cmdRow = new QHBoxLayout;
    cmdRow->addWidget(txtCmd);
    cmdRow->addWidget(new QLabel(QStringLiteral("data"), this));
    cmdRow->addWidget(txtData);
    cmdRow->addWidget(Button1);
    form->addRow(QStringLiteral("Intermec Cmd"), cmdRow);
    auto* note = NamedLabel(this, "lblNextStart");
    note->setWordWrap(true);
    note->setText(
        QStringLiteral("The labeller, the DBF server and the URL take effect when the station starts "
                       "again; everything else at once."));
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(grpSATO);
    lay->addWidget(note);
    lay->addLayout(ButtonRow({cmdOK, cmdCancel}));

    // The delay box is usable only while form feed is ticked. FormShow sets the starting state,
    // because toggled fires only on a change.
    connect(chkFormFeed, &QCheckBox::toggled, txtFormFeedDelay, &QWidget::setEnabled);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmMachine::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TfrmMachine::Button1Click);
    connect(btnSatoSettings, &QPushButton::clicked, this, &TfrmMachine::btnSatoSettingsClick);
}

// Refills the boxes on each show the program asks for, such as exec. A show the window system
// sends on its own (a spontaneous one) leaves what is being typed.
void TfrmMachine::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

// Clears the boxes, then loads them from the settings in use and redraws the SATO line. Edits left
// by an earlier Cancel are therefore gone on the next open.
void TfrmMachine::FormShow() {
    txtMachineNo->clear();
    txtDataPath->clear();
    txtURL->clear();
    chkWebSafetyCheck->setChecked(false);
    const TMachineSetupEntry e = MachineSetupEntry();
    txtMachineNo->setText(e.MachineNo);
    txtDataPath->setText(e.DataPath);
    chkFormFeed->setChecked(e.AddFormFeed);
    txtFormFeedDelay->setText(e.FormFeedDelay);
    txtFormFeedDelay->setEnabled(e.AddFormFeed);
    txtDbfServer->setText(e.DbfServer);
    txtPort->setText(e.DbfPort);
    // A stored labeller outside 0 to 2 is clamped: 5 shows as "<< None >>" and -1 as Intermec.
    cboLabeller->setCurrentIndex(qBound(0, e.Labeller, 2));
    txtURL->setText(e.Url);
    chkWebSafetyCheck->setChecked(e.WebSafetyCheck);
    showSato();
    txtMachineNo->setFocus();
}

// One line for the SATO printer, giving the stored queue name with the stored paper size and
// source positions, or a notice when no name is stored.
void TfrmMachine::showSato() {
    const TSetup& s = Shared().Setup;
    lblSato->setText(s.SATOPrinter.isEmpty() ? QStringLiteral("No printer chosen")
                                             : QStringLiteral("%1, paper size %2, paper source %3")
                                                   .arg(s.SATOPrinter)
                                                   .arg(s.SATOPaperSize)
                                                   .arg(s.SATOPaperSource));
}

// Reads the boxes into an entry and saves it. The dialog closes only on Saved. A missing folder
// shows its message and puts the focus back on the data path, and a write failure shows its
// reason; in both cases the dialog stays open.
void TfrmMachine::cmdOKClick() {
    TMachineSetupEntry e;
    e.MachineNo = txtMachineNo->text();
    e.DataPath = txtDataPath->text();
    e.WebSafetyCheck = chkWebSafetyCheck->isChecked();
    e.Url = txtURL->text();
    e.AddFormFeed = chkFormFeed->isChecked();
    e.FormFeedDelay = txtFormFeedDelay->text();
    e.DbfServer = txtDbfServer->text();
    e.DbfPort = txtPort->text();
    e.Labeller = cboLabeller->currentIndex();
    QString why;
    switch (SaveMachineSetup(e, &why)) {
    case TMachineSaved::Saved:
        accept();
        return;
    case TMachineSaved::NoFolder:
        ShowMessageBox(why, TMsgKind::Error, TMsgButtons::OkCancel);
        txtDataPath->setFocus();
        return;
    case TMachineSaved::NotWritten:
        ShowMessageBox(QStringLiteral("The settings could not be saved: %1").arg(why), TMsgKind::Error,
                       TMsgButtons::Ok);
        return;
    }
}

// Sends the command and data boxes, as Latin-1 bytes, to the current labeller engine. An empty
// command shows a message instead, and with no engine nothing is sent.
void TfrmMachine::Button1Click() {
    if (txtCmd->text().isEmpty()) {
        ShowMessage(QStringLiteral("No command entered"));
        return;
    }
    if (TLabeller* engine = Labels().Engine)
        engine->SendLabellerCommand(txtCmd->text().toLatin1(), txtData->text().toLatin1());
}

// Redraws the SATO line only when the printer dialog was accepted, because that dialog's own OK
// has already stored the choice.
void TfrmMachine::btnSatoSettingsClick() {
    TfrmSatoPrinter dlg(this);
    if (dlg.exec() == QDialog::Accepted) showSato();
}

TfrmSatoPrinter::TfrmSatoPrinter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSatoPrinter"));
    setWindowTitle(QStringLiteral("SATO Matrix Labeller"));
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    cboPaperSize = new QComboBox(this);
    cboPaperSize->setObjectName(QStringLiteral("cboPaperSize"));
    cboPaperSource = new QComboBox(this);
    cboPaperSource->setObjectName(QStringLiteral("cboPaperSource"));
    cmdOK = NamedButton(this, "cmdOK", QStringLiteral("&Ok"), true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    // As wide as the longest queue name the plant gives a printer: a name cut short
    // may be taken for another.
    for (QComboBox* c : {cboPrinter, cboPaperSize, cboPaperSource})
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Printer"), cboPrinter);
    form->addRow(QStringLiteral("Paper size"), cboPaperSize);
    form->addRow(QStringLiteral("Paper source"), cboPaperSource);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow({cmdOK, cmdCancel}));

    // The system's default entry first (its name is not stored), then every queue.
    cboPrinter->addItem(QStringLiteral("(the system's default printer)"), QString());
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        cboPrinter->addItem(name, name);
    const TSetup& s = Shared().Setup;
    // findData gives -1 when the stored queue is no longer listed. Index 0 holds the default
    // entry, whose data is empty and so never matches a stored name; any miss therefore falls to
    // index 0.
    const int at = s.SATOPrinter.isEmpty() ? -1 : cboPrinter->findData(s.SATOPrinter);
    cboPrinter->setCurrentIndex(at > 0 ? at : 0);
    // Called directly, before the signal is connected below, so the paper lists are filled once
    // for the starting printer and the stored positions can then be restored into them.
    printerChanged();
    // A stored size position beyond the number of sizes this printer offers leaves the first size
    // selected.
    if (s.SATOPaperSize >= 0 && s.SATOPaperSize < cboPaperSize->count())
        cboPaperSize->setCurrentIndex(s.SATOPaperSize);
    // The source list has "(the printer's own)" at index 0, so stored position n is shown at n +
    // 1: a stored 2 is index 3, and a stored -1 stays on index 0.
    if (s.SATOPaperSource >= 0 && s.SATOPaperSource + 1 < cboPaperSource->count())
        cboPaperSource->setCurrentIndex(s.SATOPaperSource + 1);
    // The style's own hint leaves the longest name a few pixels short with some faces.
    cboPrinter->setMinimumWidth(cboPrinter->sizeHint().width() +
                                cboPrinter->fontMetrics().averageCharWidth());
    // Connected only after the stored choice is restored. From here on, each change of printer
    // refills the paper lists.
    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &TfrmSatoPrinter::printerChanged);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmSatoPrinter::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    cboPrinter->setFocus();
}

// Refills both paper lists for the selected queue, using the system's default printer name for the
// default entry. With no name at all, the sizes stay empty and the sources hold only the printer's
// own entry. Each refill leaves the first item selected.
void TfrmSatoPrinter::printerChanged() {
    QString name = cboPrinter->currentData().toString();
    if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
    cboPaperSize->clear();
    if (!name.isEmpty())
        for (const QPageSize& size : SatoPaperSizes(name))
            cboPaperSize->addItem(size.name());
    cboPaperSource->clear();
    cboPaperSource->addItem(QStringLiteral("(the printer's own)"));
    if (!name.isEmpty()) cboPaperSource->addItems(SatoPaperSources(name));
}

// Stores the selected entry's data (empty for the default entry), the size position, and the
// source position moved back by one, so "(the printer's own)" is stored as -1.
void TfrmSatoPrinter::cmdOKClick() {
    QString why;
    if (!SaveSatoPrinter(cboPrinter->currentData().toString(), cboPaperSize->currentIndex(),
                         cboPaperSource->currentIndex() - 1, &why))
        ShowMessageBox(QStringLiteral("The settings could not be saved: %1").arg(why), TMsgKind::Error,
                       TMsgButtons::Ok);
    accept();
}

// Registers the handler for the machine setup request. The dialog runs modally over
// DialogParent(), and the request reports whether it was accepted.
void RegisterMachineSetupDialog() {
    RegisterDialog<TMachineSetupRequest>([](TMachineSetupRequest&) {
        TfrmMachine dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
