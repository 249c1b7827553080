#pragma once
#include "base/uDialogs.h"
#include "workflow/uUser.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class QAction;
class QCheckBox;
class QLineEdit;

// "Password File ...", modal: the super user's maintenance of the station's users.
struct TPasswordsRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Passwords")
};
void RegisterPasswordsDialog();

class TfrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QLineEdit* txtInitials;
    QCheckBox* chkSuperUser;
    QAction* mnuSave;
    QAction* mnuExit;
    QAction* mnuNext;
    QAction* mnuPrevious;
    QAction* mnuAdd;
    QAction* mnuDelete;

    const QVector<TUser>& Users() const { return m_users; }
    int Position() const { return m_position; }
    bool Adding() const { return m_adding; }

    void FormShow();
    void mnuAddClick();
    void mnuSaveClick();
    void mnuDeleteClick();
    void mnuNextClick();
    void mnuPreviousClick();
    void mnuExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableEntryFields(bool on);
    void showUser(int position);
    void showUserNamed(const QString& userName);
    void emptyFields();
    void leaveAdding();
    bool validate();

    QVector<TUser> m_users;
    int m_position = 0;
    TUser m_working;
    bool m_adding = false;
    QStringList m_messages;
    // The password box shows a stand-in for the stored password until the operator
    // types into it: the stored hash is then kept.
    bool m_passwordKept = false;
};
