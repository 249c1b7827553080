#pragma once
#include "base/uDialogs.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TdbfServ;

// "Operator Login", asked for whenever the main window becomes active while nobody is
// logged in. Its answer is true once an operator logged in, false when the operator
// chose "&Cancel".
struct TLoginRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Login")
};
// The station shows TLoginRequest with TfrmLogin.
void RegisterLoginDialog();

// What the login dialog does once a typed password was checked.
struct TLoginCheck {
    bool LoggedIn = false;      // the dialog closes with OK
    bool ClearPassword = false; // the password box is emptied for another try
};

// The login of a typed password: finds its user (TUser::LoadByPassword), makes the
// user the operator with the commands the user may have, starts the shift's action,
// and on the machines that keep the plant's downtime fields writes them through
// `plant` (may be null: then nothing is written).
TLoginCheck ChkLogin(const QString& entered, TdbfServ* plant);

// "Supervisor Password": asked before a kiosk's station ends ([Setup]
// ExitNeedsSupervisor). True once a super user's password was typed; false when
// cancelled.
struct TSupervisorRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Supervisor")
};
// A super user logs in with `typed` (the password check every login uses).
bool IsSupervisorPassword(const QString& typed);

// A password box with "&Ok" and "&Cancel"; "&Ok" closes it only when the password is a
// supervisor's, and says so otherwise.
class TfrmSupervisor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSupervisor(QWidget* parent = nullptr);
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    void cmdOKClick();
};

// The banner of the login dialog, per site: [Site] CompanyName and CompanySlogan.
QStringList LoginSettingKeys();
QString ReadCompanyName();
QString ReadCompanySlogan();

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // Creates the dialog, shows it modally, frees it: Accepted after a login,
    // Rejected when the operator chose "&Cancel".
    static int ShowLogin(QWidget* parent);

    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblEnterPassword;
    QLabel* lblCompanyName;
    QLabel* lblCompanySlogan;

    // The dialog's own client of the plant's DBF server.
    TdbfServ* DbfClient() const { return m_dbf.get(); }

    void FormCreate();
    void FormDestroy();
    void FormShow();
    // True when the key was the dialog's own (its controls do not see it).
    bool FormKeyDown(QKeyEvent* key);
    void cmdOKClick();
    bool ChkLogin(const QString& entered);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TdbfServ> m_dbf;
};
