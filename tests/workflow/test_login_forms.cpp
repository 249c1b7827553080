// The login dialog and the user maintenance screen, offscreen, driven by keys and
// menu items as an operator does, on the real database and our DBF server.
#include "DbfServer.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Users.h"

#include "base/uDisplay.h"
#include "base/uIniFile.h"
#include "data/uDbfServ.h"
#include "records/fProcs.h"
#include "weighing/uWeighState.h"
#include "workflow/fLogin.h"
#include "workflow/fPassw.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {
// The station's own dialog host in place of the run's scripted one, for a while.
class StationHost {
public:
    // Keeps the host that SetDialogHost hands back so the destructor can put it back; one
    // StationHost lives for a single test's scope, so the tests after it see the earlier host
    // again.
    StationHost() : m_scripted(SetDialogHost(nullptr)) {}
    ~StationHost() { SetDialogHost(m_scripted); }

private:
    // The host in place when this object was built. It is only handed back, never deleted here.
    TDialogHost* m_scripted;
};

// Two users for the login tests. The supervisor's stored password is "PLANT", yet typing "plant"
// logs in as Supervisor in the cases below, so the login's match ignores case.
class LoginForm : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        AddUser("Jane Doe", "1234", false, "JD");
        AddUser("Supervisor", "PLANT", true, "SV");
        // No plant server here unless a test starts one.
        Shared().Setup.ServerName = "127.0.0.1";
        // Port 1 on the loopback address, so the dialog's plant client has nothing to reach. The
        // machine 18 test points the port at a DbfServerProcess it starts itself.
        Shared().Setup.ServerPort = 1;
        // Each test starts from "F2 to Login" on the operator display, so a failed login can be
        // checked by that text staying unchanged.
        StationDisplay().SetText(TStationDisplay::Operator, "F2 to Login");
    }
    // A failing ASSERT inside a void helper returns only from the helper, so the calling test
    // carries on after it.
    static void show(QDialog& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Return is the only submit here; it clicks cmdOK because that button is the default one,
    // which the first test checks.
    static void enter(TfrmLogin& dlg, const QString& typed) {
        QTest::keyClicks(dlg.txtPassword, typed);
        QTest::keyClick(dlg.txtPassword, Qt::Key_Return);
    }
    // Each message the screen asks for must be registered with Expect first; every failed try
    // below registers "Re-Enter Password" before it is typed.
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(LoginForm, LooksAsTheStationsLoginDoes) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 1000, 700);
    mainWindow.show();
    TfrmLogin dlg(&mainWindow);
    show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Operator Login");
    // testAnyFlags fails if even one of the close, min/max or help hints is set.
    EXPECT_FALSE(dlg.windowFlags().testAnyFlags(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                                Qt::WindowContextHelpButtonHint))
        << "no border icons";
    // Qt centres a dialog on its parent, give or take the frame it guesses for it.
    EXPECT_LE((dlg.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 30)
        << "centred on the main window, not on the screen";
    EXPECT_EQ(dlg.lblEnterPassword->text(), "Enter your Password to begin Graphing Program");
    EXPECT_EQ(dlg.lblCompanyName->text(), "Vorn Coffee");
    EXPECT_EQ(dlg.lblCompanySlogan->text(), "Roasted with care, packed with pride");
    // Each banner's font must be more than one and a half times the size of the prompt's font.
    for (QLabel* banner : {dlg.lblCompanyName, dlg.lblCompanySlogan})
        EXPECT_GT(banner->font().pointSizeF(), dlg.lblEnterPassword->font().pointSizeF() * 1.5);
    // Looking the buttons up by object name also checks that the names match the members; the
    // ampersand gives Alt+O and Alt+C.
    EXPECT_EQ(dlg.findChild<QPushButton*>("cmdOK")->text(), "&Ok");
    EXPECT_TRUE(dlg.cmdOK->isDefault());
    EXPECT_EQ(dlg.findChild<QPushButton*>("cmdCancel")->text(), "&Cancel");
    QLineEdit* box = dlg.findChild<QLineEdit*>("txtPassword");
    ASSERT_EQ(box, dlg.txtPassword);
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), '@');
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_TRUE(box->hasFocus());

    // Each site its own banner.
    TIniFile ini(fx.Ini());
    // The banner is read from the Site section of the ini, so a dialog built after these writes
    // shows the new texts.
    ini.WriteString("Site", "CompanyName", "Hilltop Roasters");
    ini.WriteString("Site", "CompanySlogan", "Good to the last bean");
    TfrmLogin other;
    EXPECT_EQ(other.lblCompanyName->text(), "Hilltop Roasters");
    EXPECT_EQ(other.lblCompanySlogan->text(), "Good to the last bean");
}

// All three workflow values are set before the dialog is built. The password text and the cursor
// are set after it is built, so their reset must happen when the dialog is shown.
TEST_F(LoginForm, OpeningEmptiesThePasswordAndStartsTheWeighingOver) {
    Workflow().LineClearanceDone = true;
    Workflow().PendingProductCode = 512;
    Weighing().ProductionSamples = 9;
    TfrmLogin dlg;
    dlg.txtPassword->setText("left over");
    dlg.setCursor(Qt::BlankCursor);
    show(dlg);
    EXPECT_EQ(dlg.txtPassword->text(), "");
    EXPECT_TRUE(dlg.txtPassword->hasFocus());
    EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor) << "the default cursor";
    EXPECT_FALSE(Workflow().LineClearanceDone);
    EXPECT_EQ(Workflow().PendingProductCode, 0);
    EXPECT_EQ(Weighing().ProductionSamples, 0);
    ASSERT_NE(dlg.DbfClient(), nullptr) << "the dialog's own plant client";
}

// The third case needs three re-entries before the login: " 1234" and "1234 " fail just as "nope"
// does, because the login does not trim blanks.
TEST_F(LoginForm, ThePasswordTypedAndEnterLogTheOperatorIn) {
    const struct {
        QStringList Tries; // each typed and ended with Enter
        bool LoggedIn;     // else the operator gives up with Esc
        // The operator text on the station display afterwards: the user's name on a login, or the
        // unchanged "F2 to Login".
        const char* Operator;
    } cases[] = {
        {{"1234"}, true, "Jane Doe"},
        {{"plant"}, true, "Supervisor"},
        {{"nope", " 1234", "1234 ", "1234"}, true, "Jane Doe"},
        {{"nope"}, false, "F2 to Login"},
    };
    for (const auto& c : cases) {
        // Put back for each case, since the case before may have logged someone in and changed the
        // display.
        StationDisplay().SetText(TStationDisplay::Operator, "F2 to Login");
        TfrmLogin dlg;
        show(dlg);
        for (qsizetype i = 0; i < c.Tries.size(); ++i) {
            const bool last = i == c.Tries.size() - 1;
            // Every try expects a prompt except the last try of a case that logs in.
            if (!(last && c.LoggedIn)) prompts.Expect("Re-Enter Password");
            enter(dlg, c.Tries[i]);
            // A successful Enter closes the dialog, so the per-try checks that it stays open would
            // not hold.
            if (last && c.LoggedIn) break;
            EXPECT_TRUE(dlg.isVisible()) << "any number of tries";
            EXPECT_EQ(dlg.txtPassword->text(), "") << "emptied for the next try";
            EXPECT_TRUE(dlg.txtPassword->hasFocus());
            EXPECT_TRUE(dlg.cmdOK->isEnabled());
        }
        // Esc rejects the dialog, leaving it closed with no login.
        if (!c.LoggedIn) QTest::keyClick(dlg.txtPassword, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible()) << c.Tries.join(',').toStdString();
        EXPECT_EQ(dlg.result(), c.LoggedIn ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), c.Operator);
    }
}

TEST_F(LoginForm, CancelClosesWithoutALoginAndF1OpensTheProceduresList) {
    // Any dialog request other than the procedure list fails the test.
    ScriptedDialogs dialogs; // fails on any dialog asked for but these
    dialogs.Expect<TProcedureListRequest>([](TProcedureListRequest&) { return true; });
    TfrmLogin dlg;
    show(dlg);
    QTest::keyClicks(dlg.txtPassword, "12");
    // F1 asks the dialog host for the procedure list; the key is taken before the password box
    // sees it, so the "12" typed stays as it was.
    QTest::keyClick(dlg.txtPassword, Qt::Key_F1);
    dialogs.VerifyAllShown();
    EXPECT_EQ(dlg.txtPassword->text(), "12") << "the key does not reach the password";
    EXPECT_TRUE(dlg.isVisible());
    // Alt+C is the shortcut for "&Cancel".
    QTest::keyClick(dlg.txtPassword, Qt::Key_C, Qt::AltModifier);
    // A button's shortcut clicks it a moment later, as it shows it pressed.
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // No operator was logged in, so the initials stay empty.
    EXPECT_EQ(Workflow().OperatorInitials, "");
    EXPECT_EQ(dialogs.Seen(), QStringList{"ProcedureList"});
}

TEST_F(LoginForm, AtMachine18TheDialogsPlantClientTakesTheDowntimeFields) {
    DbfServerProcess dbf;
    ASSERT_TRUE(dbf.Start());
    TdbfServ plant("127.0.0.1", dbf.Port());
    ASSERT_TRUE(plant.WaitConnected(3000));
    // Record 1 of pkgst15 starts with non-zero figures, so the zeroes afterwards can only come
    // from the login. DT_103 keeps its 7.
    TStringListDbf before;
    DbfAddInt(before, "DT_101", 77);
    DbfAddInt(before, "DT_102", 77);
    DbfAddInt(before, "DT_103", 7);
    ASSERT_TRUE(plant.WriteRecord("pkgst15", 1, before));
    Shared().Setup.MachineNo = 18;
    // The dialog's own client must reach the started server, not the port 1 set in SetUp.
    Shared().Setup.ServerPort = dbf.Port();
    LoadActions();
    TfrmLogin dlg;
    show(dlg);
    // The password is entered only once the dialog's client is connected, so the login's writes
    // have a server to go to.
    ASSERT_TRUE(dlg.DbfClient()->WaitConnected(3000));
    enter(dlg, "1234");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TStringListDbf after;
    ASSERT_TRUE(plant.ReadRecord("pkgst15", 1, after));
    EXPECT_EQ(DbfInt(after, "DT_101"), 0) << "the start of shift leads the can actions";
    EXPECT_EQ(DbfInt(after, "DT_102"), 0);
    EXPECT_EQ(DbfInt(after, "DT_103"), 7);
}

// RunDialog blocks while the modal dialog runs. The zero-delay timer therefore fires inside the
// dialog's event loop and drives the dialog: it types the password, or clicks Cancel when Keys is
// empty.
TEST_F(LoginForm, TheStationsHostShowsTheDialogModallyAndGivesItsResult) {
    RegisterLoginDialog();
    StationHost host;
    const struct {
        const char* Keys;
        bool Result;
    } cases[] = {{"1234", true}, {"", false}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            if (*c.Keys)
                enter(*dlg, c.Keys);
            else
                dlg->cmdCancel->click();
        });
        // The empty-keys case clicks Cancel, and RunDialog returns false.
        TLoginRequest login;
        EXPECT_EQ(RunDialog(login), c.Result) << c.Keys;
        // After RunDialog returns, no modal widget is left behind.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "freed";
    }
}

// --- The user maintenance screen ---

namespace {
class PasswordScreen : public UsersTest {
protected:
    static void show(TfrmPassword& screen) {
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    }
    static void retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    static void fill(TfrmPassword& s, const QString& name, const QString& password, const QString& initials) {
        retype(s.txtUserName, name);
        retype(s.txtPassword, password);
        retype(s.txtInitials, initials);
    }
    // The user name box is left out of this check: it is enabled only while adding and stays
    // disabled for a stored user.
    static bool fieldsEnabled(const TfrmPassword& s) {
        return s.txtPassword->isEnabled() && s.txtInitials->isEnabled() && s.chkSuperUser->isEnabled() &&
               s.mnuSave->isEnabled() && s.mnuDelete->isEnabled() && s.mnuNext->isEnabled() &&
               s.mnuPrevious->isEnabled();
    }
    // With no user shown, every box is disabled, the user name box included, along with every menu
    // item except Add.
    static bool fieldsDisabled(const TfrmPassword& s) {
        return !s.txtUserName->isEnabled() && !s.txtPassword->isEnabled() && !s.txtInitials->isEnabled() &&
               !s.chkSuperUser->isEnabled() && !s.mnuSave->isEnabled() && !s.mnuDelete->isEnabled() &&
               !s.mnuNext->isEnabled() && !s.mnuPrevious->isEnabled();
    }
    static QColor base(const QLineEdit* box) { return box->palette().color(QPalette::Base); }
    // Each line is followed by CRLF between a header and a footer. For example, {"\tPassword is
    // blank."} gives the header, a blank line, "\tPassword is blank.\r\n", then "\r\nPlease
    // correct the situation before saving.".
    static QString messageOf(const QStringList& lines) {
        QString list;
        for (const QString& l : lines)
            list += l + "\r\n";
        return "Some errors were found on this Password Screen:\r\n\r\n" + list +
               "\r\nPlease correct the situation before saving.";
    }
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(PasswordScreen, ItsControlsAndMenus) {
    AddUser("Jane Doe", "1234", false, "JD");
    TfrmPassword screen;
    show(screen);
    EXPECT_EQ(screen.windowTitle(), "Password File ...");
    const struct {
        const char* Name;
        const char* Text;
    } items[] = {{"mnuSave", "Save"},         {"mnuExit", "Exit"}, {"mnuNext", "Next"},
                 {"mnuPrevious", "Previous"}, {"mnuAdd", "Add"},   {"mnuDelete", "&Delete"}};
    for (const auto& i : items) {
        auto* a = screen.findChild<QAction*>(i.Name);
        ASSERT_NE(a, nullptr) << i.Name;
        EXPECT_EQ(a->text(), i.Text);
    }
    EXPECT_EQ(screen.findChild<QCheckBox*>("chkSuperUser")->text(), "Super User");
    EXPECT_EQ(screen.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                     screen.txtPassword),
              '*');
    screen.mnuAdd->trigger();
    // Of the 25 characters typed, the box keeps 20; of the six initials typed, it keeps four.
    QTest::keyClicks(screen.txtUserName, QString(25, 'n'));
    QTest::keyClicks(screen.txtInitials, "ABCDEF");
    EXPECT_EQ(screen.txtUserName->text().size(), 20);
    EXPECT_EQ(screen.txtInitials->text(), "ABCD");
    screen.mnuExit->trigger();
    EXPECT_FALSE(screen.isVisible());
}

TEST_F(PasswordScreen, WithNoUsersTheFieldsAreDisabledAndTheFirstSaveShowsTheNewUser) {
    TfrmPassword screen;
    show(screen);
    EXPECT_TRUE(fieldsDisabled(screen));
    EXPECT_TRUE(screen.mnuAdd->isEnabled());
    for (QLineEdit* box : {screen.txtUserName, screen.txtPassword, screen.txtInitials})
        EXPECT_EQ(base(box), QColor(192, 192, 192)) << "silver when disabled";
    // With no users, Next and Previous have nothing to move to, and every box stays disabled.
    screen.mnuNextClick();
    screen.mnuPreviousClick();
    EXPECT_TRUE(fieldsDisabled(screen));

    // While adding, the Delete item is relabelled "Cance&l" and the user name box becomes
    // editable.
    QTest::keyClick(&screen, Qt::Key_N, Qt::ControlModifier); // Add
    EXPECT_TRUE(screen.Adding());
    EXPECT_TRUE(fieldsEnabled(screen));
    EXPECT_TRUE(screen.txtUserName->isEnabled());
    EXPECT_TRUE(screen.txtUserName->hasFocus());
    EXPECT_NE(base(screen.txtUserName), QColor(192, 192, 192));
    EXPECT_EQ(screen.mnuDelete->text(), "Cance&l");
    // The blanks around the name are trimmed when it is saved, giving "Jane Doe".
    QTest::keyClicks(screen.txtUserName, " Jane Doe ");
    QTest::keyClick(screen.txtUserName, Qt::Key_Tab);
    QTest::keyClicks(screen.txtPassword, "1234");
    QTest::keyClick(screen.txtPassword, Qt::Key_Tab);
    QTest::keyClicks(screen.txtInitials, "JD");
    QTest::keyClick(screen.txtInitials, Qt::Key_Tab);
    ASSERT_TRUE(screen.chkSuperUser->hasFocus());
    // Space ticks Super User, which is stored as superuser 1.
    QTest::keyClick(screen.chkSuperUser, Qt::Key_Space);
    QTest::keyClick(&screen, Qt::Key_S, Qt::ControlModifier); // Save

    EXPECT_EQ(Rows("select username, superuser, initials from password"), QStringList{"Jane Doe\t1\tJD"});
    EXPECT_EQ(StoredHash("Jane Doe"), HashOf("1234"));
    EXPECT_FALSE(screen.Adding());
    EXPECT_EQ(screen.mnuDelete->text(), "&Delete");
    EXPECT_TRUE(screen.mnuAdd->isEnabled());
    EXPECT_EQ(screen.txtUserName->text(), "Jane Doe");
    EXPECT_FALSE(screen.txtUserName->isEnabled());
    EXPECT_TRUE(fieldsEnabled(screen));
    EXPECT_EQ(screen.txtInitials->text(), "JD");
    EXPECT_TRUE(screen.chkSuperUser->isChecked());
    EXPECT_FALSE(screen.txtPassword->text().isEmpty()) << "a stored password is shown as one";
    EXPECT_FALSE(screen.txtPassword->text().contains("1234"));
    EXPECT_FALSE(screen.txtPassword->text().contains("argon2id"));
}

// A box holding only blanks counts as blank, and every blank box gets its own line in a single
// warning.
TEST_F(PasswordScreen, ASaveWithBlankBoxesListsEveryBlankOneAndSavesNothing) {
    const struct {
        const char* Name;
        const char* Password;
        const char* Initials;
        QStringList Messages;
    } cases[] = {
        {"", "", "", {"\tUser Name  is blank.", "\tPassword is blank.", "\tInitials is blank."}},
        {"   ", "pw", "AB", {"\tUser Name  is blank."}},
        {"Ann", "  ", "AB", {"\tPassword is blank."}},
        {"Ann", "pw", " ", {"\tInitials is blank."}},
        {"", "pw", "", {"\tUser Name  is blank.", "\tInitials is blank."}},
    };
    TfrmPassword screen;
    show(screen);
    for (const auto& c : cases) {
        // A refused save leaves the screen adding; Add is triggered anyway at the start of each
        // case.
        screen.mnuAdd->trigger();
        fill(screen, c.Name, c.Password, c.Initials);
        prompts.Expect(messageOf(c.Messages));
        screen.mnuSave->trigger();
        ASSERT_FALSE(prompts.Seen().empty());
        EXPECT_EQ(prompts.Seen().back().Text, messageOf(c.Messages));
        EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Warning);
        EXPECT_EQ(prompts.Seen().back().Buttons, TMsgButtons::Ok);
        EXPECT_TRUE(screen.Adding()) << "still adding";
    }
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"0"});
}

TEST_F(PasswordScreen, NextAndPreviousStopAtTheEnds) {
    for (const char* name : {"Ann", "Bob", "Cid"})
        AddUser(name, QString("pw ") + name, false, "XX");
    TfrmPassword screen;
    show(screen);
    ASSERT_EQ(screen.Users().size(), 3);
    const auto shown = [&] { return screen.txtUserName->text(); };
    const auto at = [&](int i) { return screen.Users().at(i).UserName; };
    // Position counts from 0. With three users, Previous at 0 stays at 0, and four presses of Next
    // stop at 2.
    EXPECT_EQ(screen.Position(), 0);
    EXPECT_EQ(shown(), at(0));
    QTest::keyClick(&screen, Qt::Key_PageUp); // Previous
    EXPECT_EQ(screen.Position(), 0) << "no wrap-around at the first";
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&screen, Qt::Key_PageDown); // Next
    EXPECT_EQ(screen.Position(), 2) << "no wrap-around at the last";
    EXPECT_EQ(shown(), at(2));
    EXPECT_FALSE(screen.txtUserName->isEnabled());
    screen.mnuPrevious->trigger();
    EXPECT_EQ(screen.Position(), 1);
    EXPECT_EQ(shown(), at(1));

    // Moving on while adding gives the addition up.
    screen.mnuAdd->trigger();
    // The addition is given up, and Next moves on from position 1, where the screen stood before
    // Add, to position 2; nothing is saved.
    screen.mnuNext->trigger();
    EXPECT_FALSE(screen.Adding());
    EXPECT_EQ(screen.mnuDelete->text(), "&Delete");
    EXPECT_EQ(screen.Position(), 2);
    EXPECT_EQ(shown(), at(2));
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"3"});
}

TEST_F(PasswordScreen, AnUntouchedPasswordBoxKeepsTheStoredPassword) {
    AddUser("Jane Doe", "1234", false, "JD");
    // Covers a second user added by a different helper; the loop checks that saving either user
    // leaves its stored password column as it was.
    AddPlainUser("Old Timer", "plant", "OT");
    TfrmPassword screen;
    show(screen);
    // Only the initials change on each save. The stored password is compared before and after, and
    // Next steps to the following user.
    for (int i = 0; i < screen.Users().size(); ++i) {
        const QString name = screen.txtUserName->text();
        const QString before = StoredPassword(name);
        retype(screen.txtInitials, "NEW");
        screen.mnuSave->trigger();
        EXPECT_EQ(StoredPassword(name), before) << name.toStdString();
        EXPECT_EQ(screen.txtUserName->text(), name) << "the saved user is shown again";
        EXPECT_EQ(screen.txtInitials->text(), "NEW");
        screen.mnuNext->trigger();
    }

    // Emptied, the box is blank; typed into, it holds a new password (trimmed).
    screen.mnuPrevious->trigger();
    // With two users, the loop's Next calls end at position 1; two Previous calls reach position 0
    // whichever user the loop saved last.
    screen.mnuPrevious->trigger();
    const QString name = screen.txtUserName->text();
    screen.txtPassword->setFocus();
    QTest::keyClick(screen.txtPassword, Qt::Key_Backspace);
    EXPECT_EQ(screen.txtPassword->text(), "") << "the stand-in goes at once";
    prompts.Expect(messageOf({"\tPassword is blank."}));
    screen.mnuSave->trigger();
    QTest::keyClicks(screen.txtPassword, " new pw ");
    // The blanks around " new pw " are trimmed, and the hash stored is that of "new pw".
    screen.mnuSave->trigger();
    EXPECT_EQ(StoredHash(name), HashOf("new pw"));

    // The login does not trim: blanks typed around the password find nobody.
    prompts.Expect("Re-Enter Password");
    // The untrimmed password finds nobody and asks for a re-entry. "NEW PW" then logs in, because
    // the match ignores case.
    EXPECT_FALSE(ChkLogin(" new pw ", nullptr).LoggedIn);
    EXPECT_TRUE(ChkLogin("NEW PW", nullptr).LoggedIn);
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), name);
}

TEST_F(PasswordScreen, DeleteAsksFirstAndInAddingModeCancelsTheAddition) {
    AddUser("Ann", "a", false, "AN");
    AddUser("Bob", "b", false, "BO");
    TfrmPassword screen;
    show(screen);
    // The addition starts at position 1; cancelling it returns to position 0, not to where it
    // started.
    screen.mnuNext->trigger();
    screen.mnuAdd->trigger();
    EXPECT_EQ(screen.mnuDelete->text(), "Cance&l");
    fill(screen, "Cid", "c", "CI");
    screen.mnuDelete->trigger(); // no question: nothing is deleted
    EXPECT_FALSE(screen.Adding());
    EXPECT_EQ(screen.mnuDelete->text(), "&Delete");
    EXPECT_EQ(screen.Position(), 0);
    EXPECT_EQ(screen.txtUserName->text(), screen.Users().at(0).UserName);
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"2"});

    // Answering No deletes nothing, and both users remain.
    prompts.Expect("Are you sure you would like to delete this User?", TMsgResult::No);
    screen.mnuDelete->trigger();
    EXPECT_EQ(prompts.Seen().back().Text, "Are you sure you would like to delete this User?");
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Confirmation);
    EXPECT_EQ(prompts.Seen().back().Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"2"});

    const QString first = screen.txtUserName->text();
    prompts.Expect("Are you sure", TMsgResult::Yes);
    screen.mnuDelete->trigger();
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"1"});
    EXPECT_NE(screen.txtUserName->text(), first);
    EXPECT_EQ(screen.Position(), 0);

    // Deleting the last user empties and disables every box, leaving only Add enabled.
    prompts.Expect("Are you sure", TMsgResult::Yes);
    screen.mnuDelete->trigger();
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"0"});
    EXPECT_TRUE(fieldsDisabled(screen));
    EXPECT_EQ(screen.txtUserName->text(), "");
    EXPECT_TRUE(screen.mnuAdd->isEnabled());
}

TEST_F(PasswordScreen, ARefusedSaveSaysSoAndKeepsWhatWasTyped) {
    AddUser("Jane Doe", "1234", false, "JD");
    TfrmPassword screen;
    show(screen);
    const struct {
        const char* Name;
        const char* Password;
        const char* Why;
    } cases[] = {
        {"Sam", "1234", "Another user already logs in with this password. Please choose another password."},
        {"Jane Doe", "9999", "Duplicate entry"},
    };
    // Add is triggered once only, because a refused save keeps the screen adding. A password
    // already used by another user is refused with its own message; a duplicate user name is
    // refused with the database's "Duplicate entry".
    screen.mnuAdd->trigger();
    for (const auto& c : cases) {
        fill(screen, c.Name, c.Password, "SM");
        prompts.Expect(QStringLiteral("The user was not saved.\r\n\r\n") + c.Why);
        screen.mnuSave->trigger();
        ASSERT_FALSE(prompts.Seen().empty());
        EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Error);
        // The refusal shows the reason without the SQL statement that failed.
        EXPECT_FALSE(prompts.Seen().back().Text.contains("insert into")) << "no statement";
        EXPECT_TRUE(screen.Adding());
        EXPECT_EQ(screen.txtUserName->text(), c.Name);
        EXPECT_EQ(screen.txtInitials->text(), "SM");
    }
    EXPECT_EQ(Rows("select username, initials from password"), QStringList{"Jane Doe\tJD"});
}

TEST_F(PasswordScreen, TheStationsHostShowsTheScreenModally) {
    RegisterPasswordsDialog();
    StationHost host;
    // The timer fires inside the screen's modal loop and closes it with Exit, after which
    // RunDialog reports true.
    QTimer::singleShot(0, [] {
        auto* screen = qobject_cast<TfrmPassword*>(QApplication::activeModalWidget());
        ASSERT_NE(screen, nullptr);
        screen->mnuExit->trigger();
    });
    TPasswordsRequest passwords;
    EXPECT_TRUE(RunDialog(passwords));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
