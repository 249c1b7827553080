// The operator's session and the commands each of its states offers, entered every
// way the station enters them: start-up, the operator's reset, the shift's logout, the
// end-of-shift action, the login (operator and super user), "&Previous" in the
// change-over, the bag tare and "Formats".
#include "ChangeOverRoad.h"
#include "Database.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "StationFiles.h"
#include "TestEnv.h"

#include "app/uStation.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "weighing/fBagWgt.h"
#include "weighing/fWarning.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fLogin.h"
#include "workflow/fProduct.h"
#include "workflow/fVorn.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {
enum class State { LoggedOut, LoggedIn, LoggedInSuper, RunningByTare, RunningByFormats };

const char* name(State s) {
    switch (s) {
    case State::LoggedOut:
        return "logged out";
    case State::LoggedIn:
        return "logged in, no product";
    case State::LoggedInSuper:
        return "a super user logged in, no product";
    case State::RunningByTare:
        return "product running (bag tare)";
    case State::RunningByFormats:
        return "product running (Formats)";
    }
    return "?";
}

// Whether a command is enabled in a state, as the session's table says; the commands
// it does not name keep their own rules (on machine 5: no Zebra, no GL acknowledgement).
bool expectedEnabled(TCommand c, State s, bool superUser) {
    switch (c) {
    case TCommand::MachineSpecs:
    case TCommand::Batch:
        return s != State::LoggedOut;
    case TCommand::Passwords:
    case TCommand::Settings:
    case TCommand::Admin:
        return s != State::LoggedOut && superUser;
    case TCommand::Product:
        return s == State::RunningByTare || s == State::RunningByFormats;
    case TCommand::CaseEntry:
    case TCommand::BagWeight:
        return s == State::RunningByTare;
    case TCommand::Zebra:
    case TCommand::GlAck:
        return false;
    default:
        return true;
    }
}

class SessionStates : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        LoadDemoPlant();
        ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
        TIniFile ini = files.Settings();
        ini.WriteInteger("Setup", "Machine", 5);
        ini.WriteInteger("Scale Settings", "update", 1);
        ini.WriteInteger("Scale Settings", "Port", 0);
        ini.WriteInteger("Setup", "Labeller", 2);
        ini.WriteBool("Setup", "WebSafetyCheck", false);
        ini.WriteString("Setup", "Path", labels.path());
    }
    void TearDown() override {
        station.reset();
        Shared().reset();
        DbTest::TearDown();
    }
    bool start() {
        station = std::make_unique<TStation>(files.Env());
        return station->Start();
    }
    // Every command of the station against the table.
    void expectState(State s, bool superUser, const char* how) {
        SCOPED_TRACE(std::string(how) + " -> " + name(s));
        const TStationDisplay& d = StationDisplay();
        for (int i = 0; i < int(TCommand::Count); ++i) {
            const TCommand c = TCommand(i);
            EXPECT_EQ(d.Command(c).Enabled, expectedEnabled(c, s, superUser)) << "command " << i;
        }
        EXPECT_EQ(d.ProductRunning(), s == State::RunningByTare || s == State::RunningByFormats);
        EXPECT_EQ(d.LoggedIn(), s != State::LoggedOut);
    }
    // A change-over to 512 left by "&Previous" in the specification check, then the
    // product dialog cancelled.
    void changeOverLeftByPrevious() {
        dialogs.Expect<TActionRequest>(
            [](TActionRequest&) { return ChooseAction(FindActionByType('C'), nullptr); });
        dialogs.Expect<TNewProductRequest>([](TNewProductRequest&) {
            EXPECT_EQ(AcceptNewProduct("512", "4242"), TNewProductStep::SpecNotConfirmed);
            return false; // "&Cancel"
        });
        dialogs.Expect<TSpecCheckRequest>([](TSpecCheckRequest&) { return false; }); // "&Previous"
        station->Execute(TCommand::Action);
        dialogs.VerifyAllShown();
    }

    QTemporaryDir labels;
    StationFiles files;
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
    std::unique_ptr<TStation> station;
};
} // namespace

TEST_F(SessionStates, EachWayIntoAStateSetsEveryCommandByTheTable) {
    prompts.AllowAny(TMsgResult::Yes);
    ASSERT_TRUE(start());
    expectState(State::LoggedOut, false, "start-up");

    ASSERT_TRUE(LogIn(*station, "1234"));
    expectState(State::LoggedIn, false, "login");

    changeOverLeftByPrevious();
    EXPECT_EQ(Workflow().CurrentSpec.ProdCode, 512);
    expectState(State::LoggedIn, false, "\"&Previous\"");

    station->Execute(TCommand::Formats);
    expectState(State::RunningByFormats, false, "\"Formats\"");

    station->ShiftLogout();
    expectState(State::LoggedOut, false, "the shift's logout");

    ASSERT_TRUE(LogIn(*station, "PLANT"));
    expectState(State::LoggedInSuper, true, "a super user's login");

    ASSERT_TRUE(StartProduction(*station, ChangeOverRoad{}));
    expectState(State::RunningByTare, true, "the bag tare");
    // The action shown is the one current, by its name, within a second.
    EXPECT_TRUE(WaitFor([] { return StationDisplay().Text(TStationDisplay::Action) == "01 Prod"; },
                        std::chrono::seconds(3)))
        << StationDisplay().Text(TStationDisplay::Action).toStdString();

    Workflow().CaseCountEntered = true; // the run's cases, entered with F7
    changeOverLeftByPrevious();
    expectState(State::LoggedInSuper, true, "a change-over that ends the product");

    // The next product after a logout (the change-over left half-way waits for it).
    station->ShiftLogout();
    ASSERT_TRUE(LogIn(*station, "1234"));
    ASSERT_TRUE(StartProduction(*station, ChangeOverRoad{}));
    expectState(State::RunningByTare, false, "the bag tare");
    dialogs.Expect<TActionRequest>(
        [](TActionRequest&) { return ChooseAction(FindActionByType('E'), nullptr); });
    dialogs.Expect<TLoginRequest>([](TLoginRequest&) { return false; }); // the login after it, cancelled
    station->Execute(TCommand::Action);
    expectState(State::LoggedOut, false, "the end-of-shift action");

    ASSERT_TRUE(LogIn(*station, "1234"));
    station->ResetOperator();
    expectState(State::LoggedOut, false, "the operator's reset");
}

// "Formats" without a product sends nothing and starts nothing: a product with no
// weights would refuse every bag. With nobody logged in the format goes out, and still nothing
// runs.
TEST_F(SessionStates, FormatsWithoutAProductOrAnOperatorStartsNothing) {
    ASSERT_TRUE(start());
    prompts.AllowAny(TMsgResult::Yes);
    ASSERT_TRUE(LogIn(*station, "1234"));
    ScriptedPrompter said;
    said.Expect("No product is running: start one with a change-over (F2, Change Over) before its label "
                "format is sent.");
    station->Execute(TCommand::Formats);
    said.VerifyAllShown();
    EXPECT_FALSE(StationDisplay().ProductRunning());

    Workflow().CurrentSpec.ProdCode = 512;
    station->ShiftLogout();
    said.AllowAny(TMsgResult::Yes); // the labeller is offline: the download is skipped
    station->Execute(TCommand::Formats);
    EXPECT_FALSE(StationDisplay().ProductRunning());
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Message),
              "Formats sent. Nobody is logged in: no product is running.");
}

// The bag tare of a change-over has no way out but a good tare; a re-tare (F12) may be
// left with Esc or the close box, nothing taken.
TEST(BagTare, EscLeavesARetareButNotTheChangeOversTare) {
    for (bool changeOver : {false, true}) {
        SCOPED_TRACE(changeOver ? "change-over" : "F12");
        Weighing().WeighLimits.Tare = 7;
        TfrmBagWeight dlg;
        dlg.ChangeOver = changeOver;
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.isVisible(), changeOver);
        dlg.close();
        EXPECT_EQ(dlg.isVisible(), changeOver) << "the close box";
        EXPECT_EQ(Weighing().WeighLimits.Tare, 7) << "nothing taken";
    }
}

// A key pressed while "Please Switch to Production Mode..." is up closes it and is then
// the station's, as if the warning had not been there: F2 opens the action it asks for.
// The warning's own keys only close it.
TEST(ProductionWarning, AKeyPressedOverTheWarningReachesTheStation) {
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu("Operator");
    QAction* action = menu->addAction("Action");
    action->setShortcut(Qt::Key_F2);
    QAction* bagWeight = menu->addAction("Bag Weight");
    bagWeight->setShortcut(Qt::Key_F12);
    bagWeight->setEnabled(false);
    QAction* sampleEntry = menu->addAction("Sample Entry");
    sampleEntry->setShortcut(Qt::Key_F12);
    QSignalSpy f2(action, &QAction::triggered), f12(sampleEntry, &QAction::triggered);
    window.show();
    QWidget* parentBefore = PromptParent();
    SetPromptParent(&window);
    TDialogHost* hostBefore = SetDialogHost(nullptr); // the station's own: the real form
    RegisterProductionWarningDialog();
    const struct {
        Qt::Key key;
        int actions;
    } cases[] = {
        {Qt::Key_F2, 1},
        {Qt::Key_Return, 0},
        {Qt::Key_Escape, 0},
        {Qt::Key_Space, 0},
        // F12 belongs to the disabled "Bag Weight": it does nothing, as on the menu.
        {Qt::Key_F12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        f2.clear();
        bool closed = false;
        QTimer::singleShot(0, [&] {
            auto* warning = qobject_cast<TfrmWarning*>(QApplication::activeModalWidget());
            ASSERT_NE(warning, nullptr);
            QTest::keyClick(warning->btnOkay, c.key);
            closed = !warning->isVisible();
        });
        TProductionWarningRequest request;
        RunDialog(request);
        EXPECT_TRUE(closed);
        QTest::qWait(50);
        EXPECT_EQ(f2.count(), c.actions) << "once, and only a key meant for the station";
    }
    EXPECT_EQ(f12.count(), 0);

    // Over a dialog with a list (the action dialog when a bag came): the arrow pressed
    // over the warning moves the list's choice.
    QDialog actions(&window);
    auto* list = new QListWidget(&actions);
    list->addItems({"00 Start of Shift", "01 Production", "02 Pause"});
    list->setCurrentRow(0);
    QTimer::singleShot(0, [&] {
        list->setFocus();
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                auto* warning = qobject_cast<TfrmWarning*>(QApplication::activeModalWidget());
                ASSERT_NE(warning, nullptr);
                QTest::keyClick(warning->btnOkay, Qt::Key_Down);
            });
            TProductionWarningRequest request;
            RunDialog(request);
            QTimer::singleShot(50, &actions, &QDialog::accept);
        });
    });
    actions.exec();
    EXPECT_EQ(list->currentRow(), 1) << "the Down reached the list";
    SetDialogHost(hostBefore);
    SetPromptParent(parentBefore);
}

// A kiosk's station ([Setup] ExitNeedsSupervisor) ends only after the exit question
// and a supervisor's password; an operator's password does not do.
TEST_F(SessionStates, AKioskEndsOnlyWithASupervisorsPassword) {
    files.Settings().WriteBool("Setup", "ExitNeedsSupervisor", true);
    ASSERT_TRUE(start());
    const auto typed = [](const QString& password) {
        return [password](TSupervisorRequest&) {
            TfrmSupervisor dlg;
            dlg.show();
            QTest::keyClicks(dlg.txtPassword, password);
            QTest::keyClick(dlg.txtPassword, Qt::Key_Return);
            if (dlg.isVisible()) QTest::keyClick(dlg.cmdCancel, Qt::Key_Space);
            return dlg.result() == QDialog::Accepted;
        };
    };
    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?");
    dialogs.Expect<TSupervisorRequest>(typed("1234"));
    prompts.Expect("This is not a supervisor's password.");
    EXPECT_FALSE(station->QueryClose()) << "an operator's password";
    EXPECT_TRUE(station->timerNotification->isActive()) << "the station goes on";

    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?", TMsgResult::Cancel);
    EXPECT_FALSE(station->QueryClose()) << "the question answered Cancel asks nothing more";

    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?");
    dialogs.Expect<TSupervisorRequest>(typed("plant"));
    EXPECT_TRUE(station->QueryClose());
    prompts.VerifyAllShown();
    dialogs.VerifyAllShown();

    // Without the setting the answer to the question is enough, as always.
    station.reset();
    files.Settings().WriteBool("Setup", "ExitNeedsSupervisor", false);
    ASSERT_TRUE(start());
    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?");
    EXPECT_TRUE(station->QueryClose());
    prompts.VerifyAllShown();
}
