/*
 * Runs the operator login for the station and the supervisor check before the station ends.
 * TfrmLogin shows the site banner read from the ini file and a password box. On OK it hands the
 * typed text to the free ChkLogin, which makes the matching user the operator and records the
 * shift's first action. On machines whose profile asks for it, ChkLogin also writes that action
 * into the plant's downtime fields through the dialog's own TdbfServ client. That client is
 * created in FormCreate at the end of the constructor and freed in FormDestroy. TfrmSupervisor
 * only checks whether any user with the typed password is a super user, and RegisterLoginDialog
 * binds both dialogs to their request types.
 */
#include "workflow/fLogin.h"

#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uSettingKeys.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "records/fProcs.h"
#include "weighing/uWeighState.h"
#include "workflow/uAction.h"
#include "workflow/uUser.h"
#include "workflow/uWorkState.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The two banner texts of the [Site] section, filled by kBannerSection from the ini file.
struct TBanner {
    QString CompanyName, CompanySlogan;
};
// Each plant greets its operators with its own name; the defaults are the demo plant's.
const TSettingSection<TBanner> kBannerSection{
    "Site",
    {
        {"CompanyName", &TBanner::CompanyName, "Vorn Coffee"},
        {"CompanySlogan", &TBanner::CompanySlogan, "Roasted with care, packed with pride"},
    }};

// Reads the ini file afresh on every call, so ReadCompanyName and ReadCompanySlogan each read it
// once more.
TBanner readBanner() {
    TBanner b;
    kBannerSection.Read(TIniFile(Shared().IniFileName), b);
    return b;
}

// The plant's downtime fields follow the operator: the shift's first action goes into
// record 1 of pkgst15, with every other field of the record written back as read.
void writePlantDowntime(TdbfServ* plant) {
    // A null plant client writes nothing, as the header's contract for ChkLogin promises.
    if (!plant) return;
    // An operator who types fast may be quicker than the connection to the plant.
    if (!plant->IsDbfConnected()) plant->WaitConnected(TdbfServ::kReplyTimeoutMs);
    TStringListDbf record;
    plant->ReadRecord(QStringLiteral("pkgst15"), 1, record);
    // Both downtime fields get the same value, the action ChkLogin has just set, so this must run
    // after CurrentAction is assigned there.
    DbfAddInt(record, QStringLiteral("DT_101"), Workflow().CurrentAction);
    DbfAddInt(record, QStringLiteral("DT_102"), Workflow().CurrentAction);
    plant->WriteRecord(QStringLiteral("pkgst15"), 1, record);
}
} // namespace

// The key names kBannerSection reads, for whoever lists or checks the site settings.
QStringList LoginSettingKeys() {
    return kBannerSection.KeyNames();
}

QString ReadCompanyName() {
    return readBanner().CompanyName;
}

QString ReadCompanySlogan() {
    return readBanner().CompanySlogan;
}

// The typed text goes through UpperCaseAZ before the user lookup. A failed lookup warns, asks for
// the box to be emptied and leaves LoggedIn false, so the dialog stays open.
TLoginCheck ChkLogin(const QString& entered, TdbfServ* plant) {
    TLoginCheck check;
    TUser user;
    if (!user.LoadByPassword(UpperCaseAZ(entered))) {
        ShowMessageBox(QStringLiteral("Re-Enter Password"), TMsgKind::Warning, TMsgButtons::Ok);
        check.ClearPassword = true;
        return check;
    }
    TStationDisplay& display = StationDisplay();
    // A row without a user name logs nobody in, yet the rest of the login still
    // happens: the plant's stations have always done so.
    display.SetText(TStationDisplay::Operator, user.UserName);
    check.LoggedIn = !user.UserName.isEmpty();
    Workflow().OperatorInitials = user.Initials;
    // A product is chosen through the change-over, never left over from the last shift.
    display.EnterSession(TSessionEntry::Login, user.SuperUser);
    // The steps after the lookup run in this order because RecordAction and writePlantDowntime
    // both depend on CurrentAction, which is set only on this line.
    Workflow().CurrentAction = FindActionByType('S');
    RecordAction();
    if (Profile().WritesPlantDowntime()) writePlantDowntime(plant);
    return check;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the system close,
// minimise and maximise buttons, so the dialog ends only through OK or Cancel.
TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Operator Login"));

    const TBanner banner = readBanner();
    lblCompanyName = new QLabel(banner.CompanyName, this);
    lblCompanyName->setObjectName(QStringLiteral("lblCompanyName"));
    lblCompanySlogan = new QLabel(banner.CompanySlogan, this);
    lblCompanySlogan->setObjectName(QStringLiteral("lblCompanySlogan"));
    // Example: a 10-point body font gives a 24-point name and a 16-point slogan; a 15-pixel body
    // font gives lround(36.0) = 36 and lround(24.0) = 24 pixels.
    for (auto [label, scale] : {std::pair{lblCompanyName, 2.4}, std::pair{lblCompanySlogan, 1.6}}) {
        // As many times the body text as the plant's screens always had it, in the unit
        // the body text is given in (pixels once the station has scaled it).
        QFont f = label->font();
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * scale);
        else
            f.setPixelSize(int(std::lround(f.pixelSize() * scale)));
        f.setBold(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
    }
    lblEnterPassword = new QLabel(QStringLiteral("Enter your Password to begin Graphing Program"), this);
    lblEnterPassword->setObjectName(QStringLiteral("lblEnterPassword"));
    lblEnterPassword->setAlignment(Qt::AlignCenter);

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 64; color: blue; }"));
    lblEnterPassword->setBuddy(txtPassword);

    cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblCompanyName);
    lay->addWidget(lblCompanySlogan);
    // Leaves one line of the slogan's height between the banner and the password prompt.
    lay->addSpacing(lblCompanySlogan->fontMetrics().height());
    lay->addWidget(lblEnterPassword);
    lay->addWidget(txtPassword);
    lay->addLayout(buttons);

    // The dialog sees every key before its controls do.
    for (QWidget* w :
         {static_cast<QWidget*>(txtPassword), static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel)})
        w->installEventFilter(this);
    // The slot runs the login check; Cancel rejects directly and needs no check.
    connect(cmdOK, &QPushButton::clicked, this, &TfrmLogin::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Creates the dialog's DBF client last, after every control exists.
    FormCreate();
}

TfrmLogin::~TfrmLogin() {
    FormDestroy();
}

// The dialog lives on the stack, so its destructor, and with it FormDestroy, frees the DBF client
// as soon as exec returns.
int TfrmLogin::ShowLogin(QWidget* parent) {
    TfrmLogin dialog(parent);
    return dialog.exec();
}

void TfrmLogin::FormCreate() {
    m_dbf = std::make_unique<TdbfServ>(Shared().Setup.ServerName, Shared().Setup.ServerPort);
}

void TfrmLogin::FormDestroy() {
    m_dbf.reset();
}

// Only a show requested by the program resets the dialog. A spontaneous show from the window
// system, such as a restore, keeps what was typed.
void TfrmLogin::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
}

// Every new login starts with line clearance not done, no pending product and a production sample
// count of zero.
void TfrmLogin::FormShow() {
    unsetCursor();
    txtPassword->clear();
    TWorkflowState& w = Workflow();
    w.LineClearanceDone = false;
    w.PendingProductCode = 0;
    Weighing().ProductionSamples = 0;
    // Without a window manager nobody else gives the new dialog the keyboard.
    raise();
    activateWindow();
    txtPassword->setFocus();
}

// Only key presses the dialog takes for itself are swallowed; every other event goes on to its
// control.
bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

// F1 is the only key taken. It opens the procedure list and then returns the keyboard to the
// password box.
bool TfrmLogin::FormKeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F1) return false;
    ShowProcedureList();
    txtPassword->setFocus();
    return true;
}

// Enter on the focused password box also ends here, because OK is the default button.
void TfrmLogin::cmdOKClick() {
    // Disabled while the check runs: a second Enter would start a second login.
    cmdOK->setEnabled(false);
    // On success the button stays disabled, since the dialog is closing.
    if (ChkLogin(txtPassword->text()))
        accept();
    else
        cmdOK->setEnabled(true);
}

// Empties the box only after a failed lookup. A user row with an empty user name keeps the
// password in the box and leaves the dialog open.
bool TfrmLogin::ChkLogin(const QString& entered) {
    const TLoginCheck check = ::ChkLogin(entered, m_dbf.get());
    if (check.ClearPassword) txtPassword->clear();
    txtPassword->setFocus();
    return check.LoggedIn;
}

// Several users may share a password: one super user among them is enough, and a password no user
// has gives false.
bool IsSupervisorPassword(const QString& typed) {
    for (const TUser& u : TUser::FindByPassword(typed))
        if (u.SuperUser) return true;
    return false;
}

// Unlike the login dialog, it installs no key filter and shows no banner.
TfrmSupervisor::TfrmSupervisor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmSupervisor"));
    setWindowTitle(QStringLiteral("Supervisor Password"));
    auto* text = new QLabel(QStringLiteral("A supervisor's password ends the station:"), this);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    text->setBuddy(txtPassword);
    cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(txtPassword);
    lay->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmSupervisor::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The button is enabled again before either outcome, so a wrong password can be retried at once.
void TfrmSupervisor::cmdOKClick() {
    cmdOK->setEnabled(false);
    const bool granted = IsSupervisorPassword(txtPassword->text());
    cmdOK->setEnabled(true);
    if (granted) {
        accept();
        return;
    }
    txtPassword->clear();
    ShowMessageBox(QStringLiteral("This is not a supervisor's password."), TMsgKind::Warning,
                   TMsgButtons::Ok);
    txtPassword->setFocus();
}

// Each handler answers true only when its dialog was accepted, which for the login means an
// operator logged in.
void RegisterLoginDialog() {
    RegisterDialog<TLoginRequest>(
        [](TLoginRequest&) { return TfrmLogin::ShowLogin(DialogParent()) == QDialog::Accepted; });
    RegisterDialog<TSupervisorRequest>([](TSupervisorRequest&) {
        TfrmSupervisor dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
