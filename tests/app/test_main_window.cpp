// The main window as an operator meets it.
#include "ChangeOverRoad.h"
#include "DbfServer.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "StationWindow.h"
#include "TestEnv.h"

#include "base/uColours.h"
#include "base/uComPort.h"
#include "base/uForms.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "weighing/fTrendChart.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <QMenuBar>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {
// The demo plant is loaded and the file settings are written before any test calls Open, so the
// window starts from machine 5 and scale port 0. text() looks a label up by object name.
class MainWindow : public StationWindowTest {
protected:
    void SetUp() override {
        StationWindowTest::SetUp();
        LoadDemoPlant();
        TIniFile ini(IniFile());
        ini.WriteInteger("Setup", "Machine", 5);
        ini.WriteInteger("Scale Settings", "update", 1);
        ini.WriteInteger("Scale Settings", "Port", 0);
    }
    QString text(const char* name) { return window->findChild<QLabel*>(name)->text(); }
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(MainWindow, ComesUpWithEveryControlAndTheStationReset) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(window->windowTitle(), "Vorn Packaging System");
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor) << "worked from the keyboard";
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    for (const char* name : {"txtProductCode", "txtProductDescription",
                             "txtPackSize",    "lblBlendNo",
                             "txtScanner",     "txtQAOK",
                             "txtMode",        "txtOperator",
                             "txtPStatus0",    "txtPStatus1",
                             "txtToggleMode",  "txtHead",
                             "shpNotify",      "lblAction",
                             "stxStopWatch",   "stxAverage",
                             "stxDecl",        "stxOffTarget",
                             "stxWgt",         "stxProdMin",
                             "lblSamples",     "lblMachineEmpty"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_NE(window->findChild<TTrendChart*>("Chart1"), nullptr);
    EXPECT_EQ(text("txtProductCode"), "None Selected");
    EXPECT_EQ(text("txtMode"), "End of Shift");
    EXPECT_EQ(text("txtOperator"), "") << "the operator reset empties it after the status display";
    EXPECT_EQ(text("txtScanner"), "Off");
    EXPECT_EQ(text("txtHead"), "LEFT 3");
    EXPECT_EQ(text("txtToggleMode"), "Auto");
    EXPECT_EQ(text("lblSamples"), "0");
    EXPECT_EQ(text("lblMachineEmpty"), "Message...");
    EXPECT_FALSE(window->txtQAOK->isVisible());
    EXPECT_FALSE(window->shpNotify->IsLit());
    // The demo plant has 19 actions; the station starts on action 18, its first of type E.
    EXPECT_EQ(Workflow().ActionList.size(), 19);
    EXPECT_EQ(Workflow().CurrentAction, 18) << "the first action of type E";
    EXPECT_EQ(ActionName(18), "18 End of Shift");
    EXPECT_FALSE(window->mnuMspec->isEnabled());
    EXPECT_FALSE(window->mnuPBatch->isEnabled());
    EXPECT_FALSE(window->mnuPasswords->isEnabled());
    EXPECT_FALSE(window->mnuSettings->menuAction()->isEnabled());
    EXPECT_FALSE(window->mnuAdmin->menuAction()->isEnabled());
    EXPECT_FALSE(window->mnuVprod->isEnabled()) << "no product running";
    EXPECT_FALSE(window->mnuZPrint->isEnabled()) << "Zebra only on 11, 13, 15";
    EXPECT_FALSE(window->mnuHead->isVisible()) << "heads toggle by themselves";
    EXPECT_TRUE(station().timerNotification->isActive());
    EXPECT_FALSE(station().Timer1->isActive()) << "no labeller, no printer timer";
    EXPECT_TRUE(station().tmMidnight->isActive());
    // Only some machine numbers open a DBF session client; machine 5 opens none.
    EXPECT_EQ(station().DbfClient(), nullptr) << "machine 5 has no session DBF client";
}

TEST_F(MainWindow, MenuCommandsCarryTheirShortcuts) {
    ASSERT_TRUE(Open());
    const struct {
        QAction* action;
        const char* caption;
        QKeySequence key;
    } cases[] = {
        {window->mnuAction, "Action", Qt::Key_F2},
        {window->mnuVprod, "Product", Qt::Key_F3},
        {window->mnuMspec, "Machine Specs", Qt::Key_F4},
        {window->mnuBin, "Bins", Qt::Key_F6},
        {window->mnuCaseEntry, "Case Entry", Qt::Key_F7},
        {window->mnuBagWeight, "Bag Weight", Qt::Key_F12},
        {window->mnuSampleEntry, "Sample Entry", QKeySequence()},
        {window->mnuPFormat, "Formats", Qt::Key_F8},
        {window->mnuZPrint, "Zebra", Qt::Key_F5},
        {window->SATOMatrix1, "SATO Matrix", Qt::Key_F9},
        {window->mnuBarCode, "Bar Code", Qt::Key_F10},
        {window->mnuIcaBagger, "Ica Bagger", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {window->mnuLogDownTime, "Log Down Time", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {window->mnuToggleMode, "AutoToggle", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {window->mnuHead, "&Left", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {window->mnuGLAck, "GL Ack", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {window->FormFeed1, "Form Feed", QKeySequence(Qt::CTRL | Qt::Key_F11)},
        {window->mnuExit, "E&xit", QKeySequence()},
        {window->mnuAbout, "&About", QKeySequence()},
        {window->mnuMachine, "&Machine", QKeySequence()},
        {window->mnuScale, "&Scale", QKeySequence()},
        {window->mnuProcList, "&Proc List", QKeySequence()},
        {window->mnuOperatorEfficiency, "&Operator Efficiency", QKeySequence()},
        {window->mnuShiftEfficiency, "S&hift Efficiency", QKeySequence()},
    };
    // An empty QKeySequence in the table means the command has no shortcut.
    for (const auto& c : cases) {
        EXPECT_EQ(c.action->text(), c.caption);
        EXPECT_EQ(c.action->shortcut(), c.key) << c.caption;
    }
    // Each menu of the bar opens with an Alt letter of its own.
    QSet<QChar> letters;
    for (QAction* menu : window->menuBar()->actions()) {
        const QString t = menu->text();
        const qsizetype amp = t.indexOf(QLatin1Char('&'));
        // The Alt letter is the character after '&'. Letters are compared in lower case, so
        // "&File" and "&format" would clash.
        ASSERT_GE(amp, 0) << t.toStdString() << " has no Alt letter";
        EXPECT_FALSE(letters.contains(t[amp + 1].toLower())) << t.toStdString() << " shares its Alt letter";
        letters.insert(t[amp + 1].toLower());
    }
}

TEST_F(MainWindow, MessagesOfCommandsThatCannotRunHere) {
    ASSERT_TRUE(Open());
    // The command is disabled, so triggering it does nothing and the message line keeps its
    // placeholder.
    window->mnuCaseEntry->trigger();
    EXPECT_EQ(text("lblMachineEmpty"), "Message...") << "no product runs: the command is off";
    StationDisplay().EnterSession(TSessionEntry::BagTare); // a product runs, not yet in production
    window->mnuCaseEntry->trigger();
    EXPECT_EQ(text("lblMachineEmpty"), "Case Entry NOT allowed. You have NOT weighed enough bags.");
    // Each Expect names the next message; the three commands below show their messages in this
    // order.
    prompts.Expect("For PM 10/21 ICA Bagger ONLY.");
    window->mnuIcaBagger->trigger();
    prompts.Expect("Product Code Needed. Change Over Required!");
    window->mnuLogDownTime->trigger();
    prompts.Expect("Invalid Declared Weight...");
    window->mnuSampleEntry->trigger();
    EXPECT_TRUE(prompts.Seen().back().Plain);
}

TEST_F(MainWindow, ChangeHeadOnlyWithACompleteSet) {
    // With auto toggle off at start-up, the head command is visible and Space changes the head.
    TIniFile(IniFile()).WriteBool("Start Up", "Auto Toggle", false);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(window->mnuHead->isVisible());
    station().ChangeHead();
    EXPECT_EQ(Weighing().CurrentHead, 0) << "no product running: nothing";
    ASSERT_TRUE(StartProduction(station(), ChangeOverRoad{}));
    Weighing().AutoToggle = false;
    // With a set size of 3, two samples on head 0 leave the set one short, so the change below is
    // refused with the message that counts what is left.
    ProcessSample(352);
    ProcessSample(352);
    prompts.Expect(
        "Sample Size of 3 weighings must be completed before changing the head.\r\nPlease weigh 1 more "
        "samples to complete the set.");
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Information);
    EXPECT_EQ(Weighing().CurrentHead, 0);
    ProcessSample(352);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(Weighing().CurrentHead, 1);
    EXPECT_EQ(window->mnuHead->text(), "&Right");
    EXPECT_EQ(text("txtHead"), "RIGHT 3");
    window->mnuHead->trigger();
    // Head 1 has no samples, and 0 samples counts as a complete set, so the command changes the
    // head back at once.
    EXPECT_EQ(Weighing().CurrentHead, 0) << "head 1 has no sample: 0 of a set is complete";
    EXPECT_EQ(window->mnuHead->text(), "&Left");
}

TEST_F(MainWindow, SpaceOnlyBeepsWhileTheHeadsToggleThemselves) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(StartProduction(station(), ChangeOverRoad{}));
    Weighing().AutoToggle = true;
    // While the heads toggle themselves, Space leaves the head alone.
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(Weighing().CurrentHead, 0);
    // Shift+Space is not a key of the station's.
    Weighing().AutoToggle = false;
    QTest::keyClick(window.get(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(Weighing().CurrentHead, 0);
}

TEST_F(MainWindow, AutoToggleCommandFlipsTheModeAndStoresIt) {
    ASSERT_TRUE(Open());
    window->mnuToggleMode->trigger();
    EXPECT_FALSE(Weighing().AutoToggle);
    EXPECT_EQ(text("txtToggleMode"), "Manual");
    EXPECT_TRUE(window->mnuHead->isVisible());
    // The mode is stored under "Start Up", so the next start begins in the mode chosen last.
    EXPECT_FALSE(TIniFile(IniFile()).ReadBool("Start Up", "Auto Toggle", true));
    window->mnuToggleMode->trigger();
    EXPECT_TRUE(Weighing().AutoToggle);
    EXPECT_EQ(text("txtToggleMode"), "Auto");
    EXPECT_FALSE(window->mnuHead->isVisible());
}

TEST_F(MainWindow, ShortcutsWorkWithoutOpeningTheMenu) {
    ASSERT_TRUE(Open());
    // The window is made active first, so its shortcuts receive the key events sent to it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(Weighing().AutoToggle) << "Ctrl+A is AutoToggle";
    EXPECT_EQ(text("txtToggleMode"), "Manual");
    // A disabled command's key does nothing (no dialog, no message).
    QTest::keyClick(window.get(), Qt::Key_F4);
    QTest::keyClick(window.get(), Qt::Key_F7);
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(text("lblMachineEmpty"), "Message...");
    StationDisplay().EnterSession(TSessionEntry::BagTare);
    QTest::keyClick(window.get(), Qt::Key_F7);
    EXPECT_EQ(text("lblMachineEmpty"), "Case Entry NOT allowed. You have NOT weighed enough bags.")
        << "F7 is Case Entry";
}

TEST_F(MainWindow, ClosingAsksAndCancelKeepsEverythingRunning) {
    ASSERT_TRUE(Open());
    // The scripted answer Cancel makes close() return false. The window stays up and its timers
    // keep running.
    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?", TMsgResult::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(station().timerNotification->isActive());
    EXPECT_EQ(prompts.Seen().back().Buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Confirmation);

    ASSERT_TRUE(StartProduction(station(), ChangeOverRoad{})); // a production action is current
    // A non-zero count proves that closing during production clears the head counters.
    Weighing().SampleCount[0] = 7;
    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?", TMsgResult::Ok);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(station().timerNotification->isActive());
    EXPECT_FALSE(station().Timer1->isActive());
    EXPECT_EQ(Weighing().SampleCount[0], 0) << "closing in production resets the head counters";
}

TEST_F(MainWindow, Machine10WatchesTheMachineEmptyFlagOfThePlant) {
    DbfServerProcess dbf;
    ASSERT_TRUE(dbf.Start());
    TIniFile ini(IniFile());
    ini.WriteInteger("Setup", "Machine", 10);
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    {
        TdbfServ plant("127.0.0.1", dbf.Port());
        ASSERT_TRUE(plant.WaitConnected(3000));
        TStringListDbf rec;
        DbfAddInt(rec, "VACOFF401", 16);
        ASSERT_TRUE(plant.WriteRecord("pkgstat", 5, rec));
    }
    ASSERT_TRUE(Open());
    ASSERT_NE(station().DbfClient(), nullptr);
    ASSERT_TRUE(station().DbfClient()->WaitConnected(3000));
    QLabel* message = window->findChild<QLabel*>("lblMachineEmpty");
    // Setting the tick count to 2 makes the next notification tick a third one, which is when the
    // flag is read; the same is done after the flag is cleared below.
    station().NotifyTicks = 2; // the next tick is a third one
    EXPECT_TRUE(WaitFor([&] { return !message->isVisible(); }, std::chrono::seconds(5)))
        << "bit 0x10 set: hidden";
    TdbfServ plant("127.0.0.1", dbf.Port());
    ASSERT_TRUE(plant.WaitConnected(3000));
    TStringListDbf rec;
    DbfAddInt(rec, "VACOFF401", 0);
    ASSERT_TRUE(plant.WriteRecord("pkgstat", 5, rec));
    station().NotifyTicks = 2;
    EXPECT_TRUE(WaitFor([&] { return message->isVisible(); }, std::chrono::seconds(5))) << "bit clear: shown";
}

TEST_F(MainWindow, TheWindowShowsTheStationsCommandsAndLinks) {
    TIniFile(IniFile()).WriteInteger("Setup", "Machine", 11);
    // Machine 11 sets up the bag printer at start-up and, with none here, shows an error that
    // begins with this text.
    prompts.Expect("Zebra Init Error: "); // no GL bag printer here
    ASSERT_TRUE(Open());
    EXPECT_TRUE(window->mnuZPrint->isEnabled()) << "the station's Zebra command, on machine 11";
    EXPECT_TRUE(window->mnuGLAck->isEnabled());
    StationDisplay().SetCommandEnabled(TCommand::Zebra, false);
    EXPECT_FALSE(window->mnuZPrint->isEnabled()) << "the action follows the station display";
    // The link labels appear some time after the window opens, so the test waits for them before
    // reading their text.
    ASSERT_TRUE(WaitFor([&] { return window->LinkLabel("Database") != nullptr; }));
    EXPECT_TRUE(WaitFor([&] {
        return window->LinkLabel("Database")->text().contains("Database: connected");
    })) << window->LinkLabel("Database")->text().toStdString();
    ASSERT_NE(window->LinkLabel("Scale"), nullptr);
    EXPECT_TRUE(window->LinkLabel("Scale")->text().contains("Scale: none"));
    // The placeholder is dim, a message is red.
    QLabel* message = window->findChild<QLabel*>("lblMachineEmpty");
    // The placeholder's text colour is kept before the message is shown, so the two colours can be
    // compared.
    const QColor dim = message->palette().color(QPalette::WindowText);
    station().ShowLineMessage("Case Entry NOT allowed. You have NOT weighed enough bags.");
    EXPECT_NE(message->palette().color(QPalette::WindowText), dim);
}

// What changes with every bag and every second repaints its own cell: the window is
// never laid out again for it (on a two-core panel PC that relayout was most of a bag's
// cost on the window thread).
TEST_F(MainWindow, ANewFigureRepaintsItsCellAndLaysNothingOut) {
    ASSERT_TRUE(Open());
    QWidget* central = window->centralWidget();
    // The filter counts layout requests and returns false, so every event still reaches the
    // widget.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::LayoutRequest) ++count;
            return false;
        }
    } requests;
    const QList<TLinkState> links{{"Database", true, "connected"}, {"Scale", true, "none"}};
    StationDisplay().SetLinks(links);
    // Setting the links first and waiting lets the link cells be created and laid out before
    // counting starts; only later updates of those cells are counted.
    QTest::qWait(100); // the new link cells laid out
    central->installEventFilter(&requests);
    window->installEventFilter(&requests);
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a bag's weight", [] { StationDisplay().SetText(TStationDisplay::Wgt, "341.25"); }},
        {"the average on a new colour",
         [] {
             StationDisplay().SetText(TStationDisplay::Average, "340.50");
             StationDisplay().SetColours(TStationDisplay::Average, {PlantColour::Yellow, PlantColour::Green});
         }},
        {"the seconds", [] { StationDisplay().SetText(TStationDisplay::StopWatch, "42"); }},
        {"a link's state",
         [] {
             StationDisplay().SetLinks(
                 {{"Database", false, "not connected, 3 records waiting"}, {"Scale", true, "none"}});
         }},
        {"the lamp lit", [] { StationDisplay().SetLampVisible(true); }},
        {"the lamp dark", [] { StationDisplay().SetLampVisible(false); }},
    };
    for (const auto& c : changes) {
        requests.count = 0;
        c.change();
        // Layout requests are posted events; this delivers them before the count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(requests.count, 0) << c.what;
    }
    EXPECT_EQ(text("stxWgt"), "341.25");
    EXPECT_TRUE(window->LinkLabel("Database")->text().contains("not connected"));
    // The lamp was lit and then darkened last, so it ends unlit.
    EXPECT_FALSE(window->shpNotify->IsLit());
    central->removeEventFilter(&requests);
    window->removeEventFilter(&requests);
}
