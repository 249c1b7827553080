// The login dialog, offscreen, driven by keys as an operator does, on the real
// database and our DBF server.
#include "DbfServer.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Users.h"

#include "base/uDisplay.h"
#include "base/uIniFile.h"
#include "data/uDbfServ.h"
#include "weighing/uWeighState.h"
#include "workflow/fLogin.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QApplication>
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
    StationHost() : m_scripted(SetDialogHost(nullptr)) {}
    ~StationHost() { SetDialogHost(m_scripted); }

private:
    TDialogHost* m_scripted;
};

class LoginForm : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        AddUser("Jane Doe", "1234", false, "JD");
        AddUser("Supervisor", "PLANT", true, "SV");
        // No plant server here unless a test starts one.
        Shared().Setup.ServerName = "127.0.0.1";
        Shared().Setup.ServerPort = 1;
        StationDisplay().SetText(TStationDisplay::Operator, "F2 to Login");
    }
    static void show(QDialog& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    static void enter(TfrmLogin& dlg, const QString& typed) {
        QTest::keyClicks(dlg.txtPassword, typed);
        QTest::keyClick(dlg.txtPassword, Qt::Key_Return);
    }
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
    EXPECT_FALSE(dlg.windowFlags().testAnyFlags(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                                Qt::WindowContextHelpButtonHint))
        << "no border icons";
    // Qt centres a dialog on its parent, give or take the frame it guesses for it.
    EXPECT_LE((dlg.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 30)
        << "centred on the main window, not on the screen";
    EXPECT_EQ(dlg.lblEnterPassword->text(), "Enter your Password to begin Graphing Program");
    EXPECT_EQ(dlg.lblCompanyName->text(), "Vorn Coffee");
    EXPECT_EQ(dlg.lblCompanySlogan->text(), "Roasted with care, packed with pride");
    for (QLabel* banner : {dlg.lblCompanyName, dlg.lblCompanySlogan})
        EXPECT_GT(banner->font().pointSizeF(), dlg.lblEnterPassword->font().pointSizeF() * 1.5);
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
    ini.WriteString("Site", "CompanyName", "Hilltop Roasters");
    ini.WriteString("Site", "CompanySlogan", "Good to the last bean");
    TfrmLogin other;
    EXPECT_EQ(other.lblCompanyName->text(), "Hilltop Roasters");
    EXPECT_EQ(other.lblCompanySlogan->text(), "Good to the last bean");
}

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

TEST_F(LoginForm, ThePasswordTypedAndEnterLogTheOperatorIn) {
    const struct {
        QStringList Tries; // each typed and ended with Enter
        bool LoggedIn;     // else the operator gives up with Esc
        const char* Operator;
    } cases[] = {
        {{"1234"}, true, "Jane Doe"},
        {{"plant"}, true, "Supervisor"},
        {{"nope", " 1234", "1234 ", "1234"}, true, "Jane Doe"},
        {{"nope"}, false, "F2 to Login"},
    };
    for (const auto& c : cases) {
        StationDisplay().SetText(TStationDisplay::Operator, "F2 to Login");
        TfrmLogin dlg;
        show(dlg);
        for (qsizetype i = 0; i < c.Tries.size(); ++i) {
            const bool last = i == c.Tries.size() - 1;
            if (!(last && c.LoggedIn)) prompts.Expect("Re-Enter Password");
            enter(dlg, c.Tries[i]);
            if (last && c.LoggedIn) break;
            EXPECT_TRUE(dlg.isVisible()) << "any number of tries";
            EXPECT_EQ(dlg.txtPassword->text(), "") << "emptied for the next try";
            EXPECT_TRUE(dlg.txtPassword->hasFocus());
            EXPECT_TRUE(dlg.cmdOK->isEnabled());
        }
        if (!c.LoggedIn) QTest::keyClick(dlg.txtPassword, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible()) << c.Tries.join(',').toStdString();
        EXPECT_EQ(dlg.result(), c.LoggedIn ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), c.Operator);
    }
}

TEST_F(LoginForm, CancelClosesWithoutALoginAndF1AsksForNothing) {
    ScriptedDialogs dialogs; // fails on any dialog asked for
    TfrmLogin dlg;
    show(dlg);
    QTest::keyClicks(dlg.txtPassword, "12");
    QTest::keyClick(dlg.txtPassword, Qt::Key_F1);
    EXPECT_EQ(dlg.txtPassword->text(), "12");
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(dlg.txtPassword, Qt::Key_C, Qt::AltModifier);
    // A button's shortcut clicks it a moment later, as it shows it pressed.
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Workflow().OperatorInitials, "");
    EXPECT_TRUE(dialogs.Seen().isEmpty());
}

TEST_F(LoginForm, AtMachine18TheDialogsPlantClientTakesTheDowntimeFields) {
    DbfServerProcess dbf;
    ASSERT_TRUE(dbf.Start());
    TdbfServ plant("127.0.0.1", dbf.Port());
    ASSERT_TRUE(plant.WaitConnected(3000));
    TStringListDbf before;
    DbfAddInt(before, "DT_101", 77);
    DbfAddInt(before, "DT_102", 77);
    DbfAddInt(before, "DT_103", 7);
    ASSERT_TRUE(plant.WriteRecord("pkgst15", 1, before));
    Shared().Setup.MachineNo = 18;
    Shared().Setup.ServerPort = dbf.Port();
    LoadActions();
    TfrmLogin dlg;
    show(dlg);
    ASSERT_TRUE(dlg.DbfClient()->WaitConnected(3000));
    enter(dlg, "1234");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TStringListDbf after;
    ASSERT_TRUE(plant.ReadRecord("pkgst15", 1, after));
    EXPECT_EQ(DbfInt(after, "DT_101"), 0) << "the start of shift leads the can actions";
    EXPECT_EQ(DbfInt(after, "DT_102"), 0);
    EXPECT_EQ(DbfInt(after, "DT_103"), 7);
}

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
        TLoginRequest login;
        EXPECT_EQ(RunDialog(login), c.Result) << c.Keys;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "freed";
    }
}
