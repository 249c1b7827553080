/*
 * Maintains the station's users one record at a time. On each non-spontaneous show, FormShow loads
 * the users with TUser::LoadUsers and shows the first. Next and Previous move m_position through
 * m_users. Add clears the boxes into adding mode, where Delete becomes Cancel. Save validates,
 * fills m_working, writes it with SaveUser and reloads the list. Delete asks for confirmation and
 * removes the shown user by name. A stored password is never shown: the box holds asterisks, and
 * m_passwordKept says the stored password is reused on save until the box is edited.
 */
#include "workflow/fPassw.h"

#include "base/uPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// What the password box shows for a stored password: never the password, nor its hash.
const QString kStoredPassword = QStringLiteral("********");
// Background of the entry boxes while they are disabled.
const QColor kSilver(192, 192, 192);
} // namespace

TfrmPassword::TfrmPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Password File ..."));

    auto* menu = new QMenuBar(this);
    const auto item = [this](QMenu* in, const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = in->addAction(text);
        a->setObjectName(QLatin1String(name));
        // The menus have no Alt letters of their own: these keys work the screen
        // without a mouse.
        a->setShortcut(key);
        // The action is also added to the dialog itself, so its shortcut is live in this window.
        addAction(a);
        return a;
    };
    QMenu* file = menu->addMenu(QStringLiteral("File"));
    mnuSave = item(file, "mnuSave", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuExit = item(file, "mnuExit", QStringLiteral("Exit"), QKeySequence());
    QMenu* edit = menu->addMenu(QStringLiteral("Edit"));
    mnuNext = item(edit, "mnuNext", QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown));
    mnuPrevious = item(edit, "mnuPrevious", QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp));
    mnuAdd = item(edit, "mnuAdd", QStringLiteral("Add"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuDelete = item(edit, "mnuDelete", QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D));

    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setMaxLength(20);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // Lets eventFilter clear the asterisks before the first edit.
    txtPassword->installEventFilter(this);
    txtInitials = new QLineEdit(this);
    txtInitials->setObjectName(QStringLiteral("txtInitials"));
    txtInitials->setMaxLength(4);
    chkSuperUser = new QCheckBox(QStringLiteral("Super User"), this);
    chkSuperUser->setObjectName(QStringLiteral("chkSuperUser"));

    auto* grid = new QGridLayout;
    int row = 0;
    // One label and box per row; the Super User check box sits in column 1 of the row after them.
    for (auto [caption, box] : {std::pair{"User Name", txtUserName}, std::pair{"Password", txtPassword},
                                std::pair{"Initials", txtInitials}}) {
        auto* label = new QLabel(QLatin1String(caption), this);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }
    grid->addWidget(chkSuperUser, row, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(grid);

    connect(mnuSave, &QAction::triggered, this, &TfrmPassword::mnuSaveClick);
    connect(mnuExit, &QAction::triggered, this, &TfrmPassword::mnuExitClick);
    connect(mnuNext, &QAction::triggered, this, &TfrmPassword::mnuNextClick);
    connect(mnuPrevious, &QAction::triggered, this, &TfrmPassword::mnuPreviousClick);
    connect(mnuAdd, &QAction::triggered, this, &TfrmPassword::mnuAddClick);
    connect(mnuDelete, &QAction::triggered, this, &TfrmPassword::mnuDeleteClick);
    // textEdited fires only for user edits, not for setText. showUser's asterisks therefore leave
    // the flag set, while any typing clears it.
    connect(txtPassword, &QLineEdit::textEdited, this, [this] { m_passwordKept = false; });
}

void TfrmPassword::showEvent(QShowEvent* e) {
    // FormShow runs before the base show, so the list is reloaded on every non-spontaneous show.
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
}

bool TfrmPassword::eventFilter(QObject* watched, QEvent* event) {
    // The stand-in is not a password to edit: the first key that changes the box
    // starts a new password in an empty box.
    if (watched == txtPassword && m_passwordKept && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool types = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (types || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
            key->matches(QKeySequence::Paste)) {
            txtPassword->clear();
            m_passwordKept = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPassword::enableEntryFields(bool on) {
    for (QLineEdit* box : {txtUserName, txtPassword, txtInitials}) {
        box->setEnabled(on);
        QPalette p = box->palette();
        // Enabled boxes take the dialog's active base colour, and disabled ones are painted
        // silver.
        p.setColor(QPalette::Base, on ? palette().color(QPalette::Active, QPalette::Base) : kSilver);
        box->setPalette(p);
    }
    chkSuperUser->setEnabled(on);
    // Add and Exit stay enabled, so a user can still be created when the list is empty.
    for (QAction* a : {mnuSave, mnuDelete, mnuNext, mnuPrevious})
        a->setEnabled(on);
}

void TfrmPassword::showUser(int position) {
    m_position = position;
    // Requires a valid position; at() does not clamp.
    const TUser& u = m_users.at(position);
    txtUserName->setText(u.UserName);
    txtPassword->setText(u.HasPassword ? kStoredPassword : QString());
    m_passwordKept = u.HasPassword;
    txtInitials->setText(u.Initials);
    chkSuperUser->setChecked(u.SuperUser);
    // An existing user's name cannot be edited: it is the key for delete and for reselecting after
    // a save. enableEntryFields(true) from Add unlocks it again.
    txtUserName->setEnabled(false);
}

void TfrmPassword::showUserNamed(const QString& userName) {
    if (m_users.isEmpty()) {
        enableEntryFields(false);
        return;
    }
    // A name not in the list falls back to the first user.
    int at = 0;
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users[i].UserName == userName) {
            at = i;
            break;
        }
    showUser(at);
}

void TfrmPassword::emptyFields() {
    for (QLineEdit* box : {txtUserName, txtPassword, txtInitials})
        box->clear();
    chkSuperUser->setChecked(false);
    // The asterisks are gone, so nothing stored is kept any more.
    m_passwordKept = false;
}

void TfrmPassword::leaveAdding() {
    m_adding = false;
    mnuAdd->setEnabled(true);
    // The Delete action returns from its "Cancel" caption.
    mnuDelete->setText(QStringLiteral("&Delete"));
    if (m_users.isEmpty()) {
        // With no users left there is nothing to show, so the boxes are emptied and locked.
        emptyFields();
        enableEntryFields(false);
    }
}

void TfrmPassword::FormShow() {
    unsetCursor();
    TUser::LoadUsers(m_users);
    // The list starts at its first user, with adding mode off.
    m_position = 0;
    if (m_users.isEmpty()) {
        enableEntryFields(false);
    } else {
        enableEntryFields(true);
        showUser(0);
    }
    m_adding = false;
}

void TfrmPassword::mnuAddClick() {
    m_adding = true;
    emptyFields();
    enableEntryFields(true);
    // A new user starts from a blank record, not from the last one saved.
    m_working.Clear();
    mnuDelete->setText(QStringLiteral("Cance&l"));
    txtUserName->setFocus();
}

bool TfrmPassword::validate() {
    m_messages.clear();
    // An untouched box holds the stand-in of the stored password, which is kept: the
    // message comes when adding, or when the operator emptied the box.
    const struct {
        QLineEdit* Box;
        const char* Message;
    } required[] = {{txtUserName, "\tUser Name  is blank."},
                    {txtPassword, "\tPassword is blank."},
                    {txtInitials, "\tInitials is blank."}};
    for (const auto& r : required)
        if (r.Box->text().trimmed().isEmpty()) m_messages << QLatin1String(r.Message);
    if (m_messages.isEmpty()) return true;
    QString list;
    for (const QString& m : std::as_const(m_messages))
        list += m + QStringLiteral("\r\n");
    ShowMessageBox(
        QStringLiteral("Some errors were found on this Password Screen:\r\n\r\n%1\r\nPlease correct the "
                       "situation before saving.")
            .arg(list),
        TMsgKind::Warning, TMsgButtons::Ok);
    return false;
}

void TfrmPassword::mnuSaveClick() {
    if (!validate()) return;
    // False when the list is empty or the position is out of range.
    const bool shown = m_position >= 0 && m_position < m_users.size();
    m_working.UserName = txtUserName->text().trimmed();
    m_working.Initials = txtInitials->text().trimmed();
    m_working.SuperUser = chkSuperUser->isChecked();
    // The stored password is reused only when the box was never edited, the user is not new and
    // one is shown. Every other case saves the typed text as a new password.
    if (m_passwordKept && !m_adding && shown) {
        m_working.Password = m_users[m_position].Password;
        m_working.NewPassword.reset();
    } else {
        m_working.NewPassword = txtPassword->text().trimmed();
    }
    QString why;
    // On failure, nothing is reloaded and adding mode stays on.
    if (!m_working.SaveUser(m_adding, &why)) {
        // The boxes keep what was typed, so the operator can correct it and save again.
        ShowMessageBox(QStringLiteral("The user was not saved.\r\n\r\n") + why, TMsgKind::Error,
                       TMsgButtons::Ok);
        return;
    }
    // New users are found again by their typed name, and existing ones by the name they were shown
    // with, which could not be edited.
    const QString saved = m_adding || !shown ? m_working.UserName : m_users[m_position].UserName;
    // Clearing first resets m_passwordKept; showUserNamed sets it again from the reloaded record.
    emptyFields();
    TUser::LoadUsers(m_users);
    showUserNamed(saved);
    if (m_adding) leaveAdding();
}

void TfrmPassword::mnuDeleteClick() {
    // In adding mode this action is "Cancel": the draft is dropped and the first user is shown
    // again.
    if (m_adding) {
        emptyFields();
        if (m_users.isEmpty())
            enableEntryFields(false);
        else
            showUser(0);
        leaveAdding();
        return;
    }
    // Nothing is shown when the list is empty.
    if (m_position < 0 || m_position >= m_users.size()) return;
    if (ShowMessageBox(QStringLiteral("Are you sure you would like to delete this User?"),
                       TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    QString why;
    // Users are removed by name.
    if (!TUser::DeleteUser(m_users[m_position].UserName, &why)) {
        ShowMessageBox(QStringLiteral("The user was not deleted.\r\n\r\n") + why, TMsgKind::Error,
                       TMsgButtons::Ok);
        return;
    }
    TUser::LoadUsers(m_users);
    emptyFields();
    if (m_users.isEmpty())
        enableEntryFields(false);
    else
        showUser(0);
}

void TfrmPassword::mnuNextClick() {
    if (m_users.isEmpty())
        enableEntryFields(false);
    else
        showUser(std::min<int>(m_position + 1, int(m_users.size()) - 1));
    // Moving while adding drops the draft user.
    if (m_adding) leaveAdding();
}

void TfrmPassword::mnuPreviousClick() {
    if (m_users.isEmpty())
        enableEntryFields(false);
    else
        showUser(std::clamp<int>(m_position - 1, 0, int(m_users.size()) - 1));
    if (m_adding) leaveAdding();
}

void TfrmPassword::mnuExitClick() {
    // close() rejects the dialog, so exec() returns.
    close();
}

void RegisterPasswordsDialog() {
    RegisterDialog<TPasswordsRequest>([](TPasswordsRequest&) {
        TfrmPassword screen(DialogParent());
        // The handler reports true however the screen was closed.
        screen.exec();
        return true;
    });
}
