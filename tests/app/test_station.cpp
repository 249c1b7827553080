// The station without a window: its start-up, transitions, commands and links, as
// the workflow modules and the main window call them.
#include "ChangeOverRoad.h"
#include "Database.h"
#include "DbfServer.h"
#include "DeviceSim.h"
#include "Pty.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "StationFiles.h"
#include "TestEnv.h"

#include "app/fAbout.h"
#include "app/uStation.h"
#include "app/uUpdate.h"
#include "base/uClock.h"
#include "base/uComPort.h"
#include "base/uShared.h"
#include "bins/fBinScreen.h"
#include "bins/fBins.h"
#include "bins/fWBFlav.h"
#include "data/uDbfServ.h"
#include "data/uRecWriter.h"
#include "labels/fBatch.h"
#include "labels/fTest.h"
#include "labels/uPrint.h"
#include "records/fBarCode.h"
#include "records/fDownTime.h"
#include "records/fIcaBagger.h"
#include "records/fProcd.h"
#include "records/fSafety.h"
#include "records/fWebSft.h"
#include "records/uPLCServ.h"
#include "weighing/fScale.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fLogin.h"
#include "workflow/fMsg4U.h"
#include "workflow/fMspec.h"
#include "workflow/fOEEGraph.h"
#include "workflow/uNotify.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sodium.h>

#include <gtest/gtest.h>

namespace {
class Station : public DbTest {
protected:
    // Runs the database fixture's setup first, because the connection file written below takes its
    // settings from Server() and Schema(). The shared state is reset before the demo plant loads.
    // The station is not built here: each test can still change vorn's settings before start().
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        LoadDemoPlant();
        // The ASSERT ends SetUp at once if the connection file cannot be written. No settings are
        // written then, and no station is started over a missing connection.
        ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
        // Defaults for every test: machine 5, and scale port 0, so no scale port opens at start.
        // Tests that need a scale, a labeller or a server overwrite these through files.Settings()
        // before start(), because the station reads them only when it starts.
        TIniFile ini = files.Settings();
        ini.WriteInteger("Setup", "Machine", 5);
        ini.WriteInteger("Scale Settings", "update", 1);
        ini.WriteInteger("Scale Settings", "Port", 0);
        ini.WriteInteger("Setup", "Labeller", 2); // no labeller here
    }
    // The station is destroyed first, while the shared state and the database fixture it was built
    // over still exist. Shared is reset only after that, so the next test starts from nothing.
    void TearDown() override {
        station.reset();
        Shared().reset();
        DbTest::TearDown();
    }
    // A new TStation is built over the files' environment on each call. Start runs without the
    // out-parameter used by WithoutTheDatabaseStartSaysWhy, so a failure shows only as false.
    // Tests that start a second time reset the old station first, so that two stations never exist
    // together.
    bool start() {
        station = std::make_unique<TStation>(files.Env());
        return station->Start();
    }
    // Reads one field of the global station display, the same object the tests write to with
    // SetText.
    QString text(TStationDisplay::Field f) { return StationDisplay().Text(f); }
    // The shared tail of a shift: after ShiftLogout the initials are empty, the display asks for
    // F2, and the current action is the first action of type E. F2 then opens the login instead of
    // the action dialog. A cancelled login must raise closeRequested exactly once, counted by a
    // spy made just before the command.
    void ShiftLogoutAndCancelledLogin() {
        station->ShiftLogout();
        EXPECT_TRUE(Workflow().OperatorInitials.isEmpty());
        EXPECT_EQ(text(TStationDisplay::Operator), "Press F2 to Login");
        EXPECT_EQ(text(TStationDisplay::Mode), "End of Shift");
        EXPECT_EQ(Workflow().CurrentAction, FindActionByType('E'));
        QSignalSpy close(station.get(), &TStation::closeRequested);
        dialogs.Expect<TLoginRequest>([](TLoginRequest&) { return false; });
        station->Execute(TCommand::Action);
        EXPECT_EQ(close.count(), 1);
    }
    // The enabled, checked, visible and caption state that the display holds for one command.
    TCommandState command(TCommand c) { return StationDisplay().Command(c); }
    // Jane Doe logs in and has all her tools.
    void expectLogin() {
        // Queues two expectations in order: the login form accepts and sets the initials, then the
        // tool question is answered Yes. The prompt is named by its opening words only.
        dialogs.Expect<TLoginRequest>([](TLoginRequest&) {
            Workflow().OperatorInitials = "JD";
            return true;
        });
        prompts.Expect("Are all your tools", TMsgResult::Yes);
    }

    // Holds the station's settings, connection and records files under files.Dir(). The tests
    // write settings through it and build each station from files.Env().
    StationFiles files;
    // Expected message boxes in the order they must appear. The result given with an expectation
    // is the answer the scripted operator gives.
    ScriptedPrompter prompts;
    // Expected form requests. Expect takes one request of a type in order, and AllowAny takes any
    // number of them, including none. Seen() lists the forms opened.
    ScriptedDialogs dialogs;
    // Null until start(). It is reset to restart the station or to stop it before teardown.
    std::unique_ptr<TStation> station;
};
} // namespace

// Setting the labeller to 0 and mapping COM2 to one end of a pseudo-terminal gives the station a
// labeller it can really open.
TEST_F(Station, StartsWithTheStationAndTheOperatorReset) {
    // A labeller on COM2: the printer timer polls it.
    PtyPair labeller;
    ASSERT_TRUE(labeller.Ok());
    files.Settings().WriteInteger("Setup", "Labeller", 0);
    files.Settings().WriteString("Serial Ports", "COM2", labeller.StationEnd());
    ASSERT_TRUE(start());
    EXPECT_TRUE(station->Comm2->IsOpen());
    // The start-up display: no product, end of shift, nobody logged in, the left head with 3, and
    // no samples weighed yet.
    EXPECT_EQ(text(TStationDisplay::ProductCode), "None Selected");
    EXPECT_EQ(text(TStationDisplay::Mode), "End of Shift");
    EXPECT_EQ(text(TStationDisplay::Operator), "");
    EXPECT_EQ(text(TStationDisplay::Head), "LEFT 3");
    EXPECT_EQ(text(TStationDisplay::Samples), "0");
    // In the demo plant, 18 is the id of the first action of type E, which start makes current.
    EXPECT_EQ(Workflow().CurrentAction, 18) << "the first action of type E";
    // With nobody logged in at start, each of these eight commands is disabled.
    for (TCommand c : {TCommand::MachineSpecs, TCommand::Batch, TCommand::Passwords, TCommand::Settings,
                       TCommand::Admin, TCommand::Product, TCommand::Zebra, TCommand::GlAck})
        EXPECT_FALSE(command(c).Enabled) << int(c);
    // Auto toggle starts checked, so the manual head command stays hidden.
    // HeadsToggleModeAndTheHeadCommand shows it appearing once the toggle is turned off.
    EXPECT_TRUE(command(TCommand::AutoToggle).Checked);
    EXPECT_FALSE(command(TCommand::Head).Visible);
    EXPECT_TRUE(station->timerNotification->isActive());
    EXPECT_TRUE(station->Timer1->isActive());
    // The settings name no DBF server here, so the station makes no client for one.
    EXPECT_EQ(station->DbfClient(), nullptr);
    EXPECT_EQ(RecordWriter(), station->Records()) << "the station's writer takes the records";
}

TEST_F(Station, TheMachineNumberDecidesTheCommands) {
    // Machine 11 is the case in which both Zebra and GlAck are enabled. The machine-5 default
    // leaves them off, as the start-up test checks.
    files.Settings().WriteInteger("Setup", "Machine", 11);
    // Machine 11 prints GL bag labels: its Zebra port opens at start, and a port that
    // is not there is said once, the station going on without it.
    prompts.Expect("Zebra Init Error: ");
    ASSERT_TRUE(start());
    EXPECT_TRUE(command(TCommand::Zebra).Enabled);
    EXPECT_TRUE(command(TCommand::GlAck).Enabled);
}

TEST_F(Station, HeadsToggleModeAndTheHeadCommand) {
    ASSERT_TRUE(start());
    // AutoToggle flips the weighing state, the check on the command, the head command's visibility
    // and the mode text together.
    station->Execute(TCommand::AutoToggle);
    EXPECT_FALSE(Weighing().AutoToggle);
    EXPECT_FALSE(command(TCommand::AutoToggle).Checked);
    EXPECT_TRUE(command(TCommand::Head).Visible);
    EXPECT_EQ(text(TStationDisplay::ToggleMode), "Manual");
    // The read uses true as its default, so false proves that the station wrote the setting rather
    // than left it unset.
    EXPECT_FALSE(files.Settings().ReadBool("Start Up", "Auto Toggle", true)) << "stored";
    ASSERT_TRUE(StartProduction(*station, ChangeOverRoad{}));
    // Cleared again on the weighing state after the production start, so the head stays under
    // manual control for the samples below.
    Weighing().AutoToggle = false;
    ProcessSample(352);
    // A set is 3 weighings. After one sample, 3 - 1 = 2 are still missing, so the head command
    // only says so and the head stays 0.
    prompts.Expect(
        "Sample Size of 3 weighings must be completed before changing the head.\r\nPlease weigh 2 more "
        "samples to complete the set.");
    station->Execute(TCommand::Head);
    EXPECT_EQ(Weighing().CurrentHead, 0);
    ProcessSample(352);
    ProcessSample(352);
    // After the third sample the set is complete, and the same command moves the head to 1.
    station->Execute(TCommand::Head);
    EXPECT_EQ(Weighing().CurrentHead, 1);
    EXPECT_EQ(command(TCommand::Head).Caption, "&Right");
}

TEST_F(Station, CommandsOpenTheirFormsThroughTheDialogHost) {
    ASSERT_TRUE(start());
    // Each command must reach the dialog host as its own request type. Seen() below checks the
    // order of the forms by name.
    dialogs.Expect<TProductScreenRequest>([](TProductScreenRequest&) { return true; });
    station->Execute(TCommand::MachineSpecs);
    dialogs.Expect<TScaleSetupRequest>([&](TScaleSetupRequest&) {
        // The operator picks COM1, which is a device here: the port opens after the dialog.
        files.Settings().WriteInteger("Scale Settings", "Port", 1);
        return true;
    });
    // COM1 is mapped to a pseudo-terminal before ScaleSetup runs. When the dialog's lambda
    // switches the scale to port 1, the station opens it right after the dialog returns.
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    files.Settings().WriteString("Serial Ports", "COM1", pty.StationEnd());
    station->Execute(TCommand::ScaleSetup);
    EXPECT_TRUE(station->Comm1->IsOpen());
    dialogs.Expect<TAboutRequest>([](TAboutRequest&) { return true; });
    station->Execute(TCommand::About);
    // The batch form gets the station's own labeller engine and Timer1. The identity of these
    // pointers is what is compared, not copies of them.
    dialogs.Expect<TBatchRequest>([&](TBatchRequest& r) {
        // The batch commands the station's own labeller and holds its printer timer.
        EXPECT_EQ(r.Engine, station->Labeller());
        EXPECT_EQ(r.PrinterTimer, station->Timer1);
        return true;
    });
    station->Execute(TCommand::Batch);
    dialogs.Expect<TTestBarcodeRequest>([](TTestBarcodeRequest&) { return true; });
    station->Execute(TCommand::TestBarcode);
    EXPECT_EQ(dialogs.Seen(),
              (QStringList{"ProductSpecification", "ScaleSetup", "About", "Batch", "TestBarcode"}));

    // No product screen on machine 21.
    Shared().Setup.MachineNo = 21;
    station->Execute(TCommand::MachineSpecs);
    EXPECT_EQ(dialogs.Seen().size(), 5);
}

TEST_F(Station, TheLineRecordsOpenOnTheirMachines) {
    ASSERT_TRUE(start());
    // The initials and product 907 are set directly, so the downtime form can be checked to carry
    // them.
    Workflow().OperatorInitials = "JD";
    Workflow().CurrentSpec.ProdCode = 907;
    // For each machine, the forms that must open from BarCode, IcaBagger and LogDownTime, in that
    // order, and the messages that must be shown instead. On machines 11 and 5, both the IcaBagger
    // and the LogDownTime commands say the bagger message. On machine 5, BarCode neither opens a
    // form nor says anything.
    const struct {
        int machine;
        QStringList opened;
        QStringList said;
    } cases[] = {
        {10, {"BarCodeCheck", "IcaBagger", "DownTime"}, {}},
        {21, {"BarCodeCheck", "IcaBagger", "DownTime"}, {}},
        {11, {"BarCodeCheck"}, {"For PM 10/21 ICA Bagger ONLY.", "For PM 10/21 ICA Bagger ONLY."}},
        {5, {}, {"For PM 10/21 ICA Bagger ONLY.", "For PM 10/21 ICA Bagger ONLY."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Shared().Setup.MachineNo = c.machine;
        // A fresh scripted set for each machine, so Seen() holds only the forms of this case.
        // AllowAny lets a form be absent on machines that do not open it.
        ScriptedDialogs forms;
        forms.AllowAny<TBarCodeCheckRequest>([](TBarCodeCheckRequest&) { return true; });
        forms.AllowAny<TIcaBaggerRequest>([](TIcaBaggerRequest&) { return true; });
        // The lambda captures the case by reference. This is sound only because Execute runs the
        // form synchronously within the iteration.
        forms.AllowAny<TDownTimeRequest>([&](TDownTimeRequest& r) {
            EXPECT_EQ(r.Machine, c.machine);
            EXPECT_EQ(r.Product, 907);
            EXPECT_EQ(r.OperatorInitials, "JD");
            return true;
        });
        for (const QString& s : c.said)
            prompts.Expect(s);
        station->Execute(TCommand::BarCode);
        station->Execute(TCommand::IcaBagger);
        station->Execute(TCommand::LogDownTime);
        // Checks after each machine that every expected message was shown, before the next case
        // queues its own.
        prompts.VerifyAllShown();
        EXPECT_EQ(forms.Seen(), c.opened);
    }
    // The log is written under the operator's initials.
    Shared().Setup.MachineNo = 10;
    // With the initials cleared on machine 10, LogDownTime shows the login message instead of
    // opening the downtime form.
    Workflow().OperatorInitials.clear();
    prompts.Expect("Operator initials missing. Please Log In.");
    station->Execute(TCommand::LogDownTime);
    prompts.VerifyAllShown();
    // Administration: the procedure editor and both efficiency windows.
    ScriptedDialogs admin;
    admin.Expect<TProcedureEditorRequest>([](TProcedureEditorRequest&) { return true; });
    // Two efficiency requests are queued in order. The first must be for the operator, the second
    // for the shift, matching the order of the commands below.
    admin.Expect<TEfficiencyRequest>([](TEfficiencyRequest& r) {
        EXPECT_EQ(r.Kind, TOeeKind::Operator);
        return true;
    });
    admin.Expect<TEfficiencyRequest>([](TEfficiencyRequest& r) {
        EXPECT_EQ(r.Kind, TOeeKind::Shift);
        return true;
    });
    station->Execute(TCommand::ProcList);
    station->Execute(TCommand::OperatorEfficiency);
    station->Execute(TCommand::ShiftEfficiency);
    admin.VerifyAllShown();
}

TEST_F(Station, BinsOpensTheMachinesBinScreen) {
    ASSERT_TRUE(start());
    // Machine number to bin screen. Machines 1 and 10 share the Bin10 screen, 14 and 18 share
    // Canline, and 21 and 22 share Pm22Filler.
    const struct {
        int machine;
        TBinScreen screen;
    } cases[] = {{12, TBinScreen::Bins},       {16, TBinScreen::FlavourGroundBins},
                 {8, TBinScreen::Bin8},        {1, TBinScreen::Bin10},
                 {10, TBinScreen::Bin10},      {14, TBinScreen::Canline},
                 {18, TBinScreen::Canline},    {113, TBinScreen::Velteco},
                 {21, TBinScreen::Pm22Filler}, {22, TBinScreen::Pm22Filler}};
    for (const auto& c : cases) {
        Shared().Setup.MachineNo = c.machine;
        // One expectation is queued per machine just before its command. VerifyAllShown afterwards
        // proves that each machine opened a bin screen.
        dialogs.Expect<TBinScreenRequest>([&](TBinScreenRequest& r) {
            EXPECT_EQ(r.Screen, c.screen) << c.machine;
            return true;
        });
        station->Execute(TCommand::Bins);
    }
    dialogs.VerifyAllShown();
}

// A bin screen waits on the plant's server without holding the station: bags that
// arrive while it is open are weighed as they come.
TEST_F(Station, BagsAreWeighedWhileABinScreenIsOpen) {
    // Runs a local DBF server seeded with the demo plant. The bin screen reads its bin weights
    // from this server.
    DbfServerProcess plant(QString(), SourceDir() + QStringLiteral("/plant/demo-plant.seed"));
    ASSERT_TRUE(plant.Start());
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 9); // the four-bin screen of system 5
    ini.WriteInteger("Scale Settings", "Port", 1);
    ini.WriteInteger("Scale Settings", "Scale", 0);
    ini.WriteString("Serial Ports", "COM1", pty.StationEnd());
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", plant.Port());
    ASSERT_TRUE(start());
    ASSERT_TRUE(StartProduction(*station, ChangeOverRoad{}));
    // Waits for queued records to reach the database, then counts the weight rows. Comparing
    // against `before` keeps earlier production rows out of the count.
    const auto weighed = [] {
        EXPECT_TRUE(RecordsDelivered());
        return Rows("select count(*) from weight").value(0).toInt();
    };
    const int before = weighed();

    // A null host puts back the station's own host, so the real bin screen opens modally. The
    // scripted host that is returned is restored once the command has finished.
    TDialogHost* scripted = SetDialogHost(nullptr); // the station's own host: the real screen
    RegisterBinScreenDialogs();
    int weighedMeanwhile = -1;
    bool refreshed = false;
    // Execute blocks inside the screen's modal loop. A zero-delay single shot therefore runs from
    // within that loop, where the screen is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* screen = qobject_cast<TfrmBinScreen*>(QApplication::activeModalWidget());
        ASSERT_NE(screen, nullptr);
        // The first bin's weight label stays empty until the screen has read the plant. A
        // non-empty label proves the refresh reached the server.
        refreshed = WaitFor([&] { return !screen->Bins[0].Weight->text().isEmpty(); });
        // Twelve bags from the scale, five a second, while the screen refreshes.
        QProcess scale;
        // At 300 bags per minute, 12 bags take about 12 / 5 = 2.4 seconds. The simulator is given
        // 20 seconds to finish.
        scale.start(SimPath(), {"scale", "--port", pty.DeviceEnd(), "--type", "Sartorius", "--left", "352",
                                "--right", "352", "--tare", "0", "--fixed", "--bpm", "300", "--count", "12"});
        scale.waitForStarted();
        WaitFor([&] { return scale.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
        WaitFor([&] { return weighed() >= before + 12; });
        // Measured before the exit click, so the count holds only bags weighed while the screen
        // was still open.
        weighedMeanwhile = weighed() - before;
        // Closing the screen ends its modal loop, and Execute then returns.
        screen->cmdExit->click();
    });
    station->Execute(TCommand::Bins);
    SetDialogHost(scripted);
    EXPECT_TRUE(refreshed) << "the screen showed the plant";
    EXPECT_EQ(weighedMeanwhile, 12) << "every bag weighed while the screen was open";
}

// F11 on machine 15: the flavour batching screen, beside the main window. While it
// exists the station's statements and records go to the flavour station's central
// database; records left waiting for it are delivered at the next start.
TEST_F(Station, F11ShowsTheFlavourScreenOnMachine15AndItsServerTakesTheRecords) {
    // A second schema stands for the flavour station's central database. Its connection file must
    // exist before start, so the station can reach it.
    const QString central = Schema() + QStringLiteral("_central");
    ASSERT_TRUE(Server().Load(central, {SourceDir() + "/db/schema.sql"}));
    ASSERT_TRUE(WriteConnectionFile(files.Env().FlavourDbFile, Server().Settings(central)));
    ASSERT_TRUE(start());
    // On the default machine 5, F11 creates no flavour screen.
    station->FlavourKey();
    EXPECT_EQ(WBFlavourScreen(), nullptr) << "machine 5 has none";

    files.Settings().WriteInteger("Setup", "Machine", 15);
    // The old station is destroyed before the new one starts on machine 15, so two stations never
    // share the files.
    station.reset();
    prompts.Expect("Zebra Init Error"); // machine 15's case printer is not here
    ASSERT_TRUE(start());
    station->FlavourKey();
    TfrmWBFlavour* screen = WBFlavourScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    // While the screen exists it holds the shared central connection.
    EXPECT_EQ(Cbase(), screen->Holder());
    // The station's record goes to the central schema. The station's own dtlogs table stays empty,
    // as the two checks below show.
    RunRecordSql("insert into dtlogs (mach_no, op_init) values (15, 'JD')");
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(Server().Query(central, "select mach_no, op_init from dtlogs"), QStringList{"15\tJD"});
    EXPECT_EQ(Rows("select count(*) from dtlogs"), QStringList{"0"});
    screen->hide();
    // After hide, F11 shows the same screen object again rather than building a second one.
    station->FlavourKey();
    EXPECT_EQ(WBFlavourScreen(), screen) << "shown again, the same screen";
    EXPECT_TRUE(screen->isVisible());

    // A record for the central server still waiting when the station stopped (as after
    // an outage of that server) is delivered there at the next start, before F11.
    station.reset();
    // After the reset the shared connection is null, so the screen gave it back before the
    // station's own connection went.
    EXPECT_EQ(Cbase(), nullptr) << "the screen gave the shared connection back before the station's went";
    {
        TRecordQueue queue;
        // The queued record names the central server through TargetKey. The queue is closed at the
        // end of the block, before start() opens the station over the same records file.
        ASSERT_TRUE(queue.Open(files.Env().RecordsFile));
        const QByteArray sql = "insert into dtlogs (mach_no, op_init) values (15, 'ON')";
        TQueuedRecord r{
            0, TargetKey(Server().Settings(central)), QDateTime::currentMSecsSinceEpoch(), sql, sql, {}, {},
            {}};
        ASSERT_TRUE(queue.Add(r));
    }
    prompts.Expect("Zebra Init Error");
    ASSERT_TRUE(start());
    EXPECT_EQ(WBFlavourScreen(), nullptr);
    // The count of 2 is the earlier row plus this queued row. It reaches the central schema even
    // though no flavour screen was opened in this run.
    EXPECT_TRUE(WaitFor([&] {
        return Server().Query(central, "select count(*) from dtlogs").value(0) == "2";
    })) << "delivered to its own server at the next start";
}

// F2 while an operator is logged in: the action dialog; choosing the end of the
// shift there logs the operator out.
TEST_F(Station, TheActionCommandOpensTheActionDialogAndTheEndOfShiftLogsOut) {
    ASSERT_TRUE(start());
    Workflow().OperatorInitials = "JD";
    StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
    // The blank action ' ' and the first action of type E, both looked up in the demo plant's
    // action table.
    const int standby = FindActionByType(' '), endOfShift = FindActionByType('E');
    ASSERT_GT(endOfShift, 0);
    // ChooseAction's result is what the action dialog returns. Choosing standby changes the action
    // but keeps the operator logged in.
    dialogs.Expect<TActionRequest>([&](TActionRequest&) { return ChooseAction(standby, nullptr); });
    station->Execute(TCommand::Action);
    EXPECT_EQ(Workflow().CurrentAction, standby);
    EXPECT_EQ(Workflow().OperatorInitials, "JD");
    // Choosing the end of shift logs out, and a login follows at once. Its expectation must be
    // queued before the command.
    dialogs.Expect<TActionRequest>([&](TActionRequest&) { return ChooseAction(endOfShift, nullptr); });
    // Logged out, the login comes next; cancelled here.
    dialogs.Expect<TLoginRequest>([](TLoginRequest&) { return false; });
    station->Execute(TCommand::Action);
    EXPECT_TRUE(Workflow().OperatorInitials.isEmpty()) << "logged out";
    EXPECT_EQ(text(TStationDisplay::Operator), "");
    EXPECT_FALSE(command(TCommand::Batch).Enabled);
    // F2 with nobody logged in opens the login, not the action dialog; the tool
    // question follows it.
    dialogs.Expect<TLoginRequest>([](TLoginRequest&) {
        Workflow().OperatorInitials = "ON";
        StationDisplay().SetText(TStationDisplay::Operator, "Omar Neil");
        return true;
    });
    prompts.Expect(
        "Are all your tools (scissors, ballpoint pen, wire brush, brooms and dust pan) present and "
        "accounted for?",
        TMsgResult::Yes);
    // The web safety check opens after the tool question, since WebSafetyCheck is not switched off
    // in this test. Help false tells it apart from the F1 help page.
    dialogs.Expect<TWebSafetyRequest>([](TWebSafetyRequest& r) {
        EXPECT_FALSE(r.Help);
        return true;
    });
    station->Execute(TCommand::Action);
    EXPECT_EQ(Workflow().CurrentAction, standby) << "after a login the blank action is current";
    EXPECT_TRUE(Workflow().QcReleasedThisSession);
    ASSERT_TRUE(RecordsDelivered());
    // Both action rows carry the initials of the first operator, including the end of shift that
    // logged that operator out.
    EXPECT_EQ(Rows("select act_ion, op_init from action order by rec_num"),
              (QStringList{QString("%1\tJD").arg(standby), QString("%1\tJD").arg(endOfShift)}));
    // The tool row is written under the display name set by the login lambda, not under the
    // initials.
    EXPECT_EQ(Rows("select tool_chk, op_name from toolchk"), (QStringList{"Yes\tOmar Neil"}));
    dialogs.VerifyAllShown();

    // A cancelled login asks the window to close (which asks whether to end the program).
    ShiftLogoutAndCancelledLogin();
}

// Each activation with nobody logged in starts the login, one at a time, until someone
// is logged in; a cancelled login asks to end the program.
TEST_F(Station, ActivationWithNobodyLoggedInStartsTheLogin) {
    // The activation logins use the plain safety check, because the web check is switched off
    // here.
    files.SetLoginOnActivation(true);
    files.Settings().WriteBool("Setup", "WebSafetyCheck", false);
    ASSERT_TRUE(start());
    QSignalSpy close(station.get(), &TStation::closeRequested);
    dialogs.Expect<TLoginRequest>([](TLoginRequest&) { return false; });
    station->Activated();
    // The first activation's login has not run yet, so the second one is absorbed. processEvents
    // then runs a single login, whose cancellation raises one close request.
    station->Activated(); // the first login has not come up yet: still one login
    QCoreApplication::processEvents();
    EXPECT_EQ(close.count(), 1);
    dialogs.VerifyAllShown();

    // Logged in but the safety check declined: logged out, and the login comes again.
    const auto login = [](TLoginRequest&) {
        Workflow().OperatorInitials = "JD";
        return true;
    };
    dialogs.Expect<TLoginRequest>(login);
    prompts.Expect("Are all your tools", TMsgResult::Yes);
    // A declined safety check logs the operator out, and the same activation brings the login
    // back. All six expectations are used by this one Activated call.
    dialogs.Expect<TSafetyRequest>([](TSafetyRequest&) { return false; });
    dialogs.Expect<TLoginRequest>(login);
    prompts.Expect("Are all your tools", TMsgResult::Yes);
    dialogs.Expect<TSafetyRequest>([](TSafetyRequest&) { return true; });
    station->Activated();
    QCoreApplication::processEvents();
    dialogs.VerifyAllShown();
    prompts.VerifyAllShown();
    EXPECT_EQ(Workflow().OperatorInitials, "JD");
    // Logged in: an activation starts nothing, F2 opens the action dialog.
    station->Activated();
    QCoreApplication::processEvents();
    // One login from the first round plus login, safety, login and safety from the second gives 5.
    // The last activation added nothing.
    EXPECT_EQ(dialogs.Seen().size(), 5);
}

// A signed newer program in the update folder is installed at the login, and the
// station ends for it; an unsigned one is refused and the shift goes on.
TEST_F(Station, TheLoginInstallsASignedUpdateAndEndsForIt) {
    QTemporaryDir netw;
    // Path points the station at this folder, and updates are looked for in its UpdatVorn
    // subfolder.
    ASSERT_TRUE(QDir(netw.path()).mkpath("UpdatVorn"));
    // A fresh key pair for each run. The base64 public key goes into the settings, and the secret
    // key signs the update below.
    unsigned char pub[crypto_sign_PUBLICKEYBYTES], sec[crypto_sign_SECRETKEYBYTES];
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pub, sec);
    TIniFile ini = files.Settings();
    ini.WriteString("Setup", "Path", netw.path());
    ini.WriteBool("Setup", "WebSafetyCheck", false);
    ini.WriteString("Update", "PublicKey",
                    QByteArray(reinterpret_cast<const char*>(pub), sizeof pub).toBase64());
    // The file the update replaces. Its content, "running", shows whether it was overwritten.
    const QString program = files.Dir() + "/vorn";
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(program, "running"));
    ASSERT_TRUE(start());
    const auto login = [](TLoginRequest&) {
        Workflow().OperatorInitials = "JD";
        return true;
    };

    // Unsigned: refused, said, and the login goes on.
    ASSERT_TRUE(put(netw.filePath("UpdatVorn/vorn"), "unsigned"));
    dialogs.Expect<TLoginRequest>(login);
    prompts.Expect("Are all your tools", TMsgResult::Yes);
    prompts.Expect("The program in ");
    dialogs.Expect<TSafetyRequest>([](TSafetyRequest&) { return true; });
    QSignalSpy end(station.get(), &TStation::endRequested);
    EXPECT_TRUE(station->LoginOperator());
    EXPECT_EQ(end.count(), 0);
    // A refused update leaves no program to restart.
    EXPECT_TRUE(station->RestartProgram().isEmpty());

    // Signed for a newer version: asked, installed, and the station ends.
    const QByteArray fresh = "signed";
    ASSERT_TRUE(put(netw.filePath("UpdatVorn/vorn"), fresh));
    // The signature covers the bytes together with version "99.0", which must count as newer than
    // the running program.
    ASSERT_TRUE(put(netw.filePath("UpdatVorn/vorn.sig"),
                    SignUpdate(fresh, "99.0", QByteArray(reinterpret_cast<const char*>(sec), sizeof sec))));
    // Logged out first, so that LoginOperator runs the whole login again and finds the signed
    // update.
    station->ShiftLogout();
    dialogs.Expect<TLoginRequest>(login);
    prompts.Expect("Are all your tools", TMsgResult::Yes);
    prompts.Expect("There is a new version of VORN.EXE. Update now?", TMsgResult::Yes);
    // With the update accepted, LoginOperator returns false before any safety check, and
    // endRequested fires once.
    EXPECT_FALSE(station->LoginOperator()) << "no safety check: the station ends";
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(station->RestartProgram(), program);
    QFile now(program);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), fresh);
    // The replaced program is kept beside the new one with ".old" appended.
    EXPECT_TRUE(QFile::exists(program + ".old"));
    dialogs.VerifyAllShown();
    prompts.VerifyAllShown();
}

// Declining the safety check logs the operator out again; F1 shows the help page.
TEST_F(Station, ADeclinedSafetyCheckLogsOutAndF1ShowsTheHelpPage) {
    files.Settings().WriteBool("Setup", "WebSafetyCheck", false);
    ASSERT_TRUE(start());
    // The login and a Yes to the tool question. The plain safety check follows, because
    // WebSafetyCheck is off.
    expectLogin();
    dialogs.Expect<TSafetyRequest>([](TSafetyRequest&) { return false; });
    station->Execute(TCommand::Action);
    EXPECT_TRUE(Workflow().OperatorInitials.isEmpty()) << "declined: logged out";
    EXPECT_EQ(text(TStationDisplay::Operator), "Press F2 to Login");
    // The lamp is lit by hand, so that ShowHelpPage can be seen turning it off.
    StationDisplay().SetLampVisible(true);
    dialogs.Expect<TWebSafetyRequest>([](TWebSafetyRequest& r) {
        EXPECT_TRUE(r.Help);
        EXPECT_TRUE(r.Address.endsWith("/index.htm")) << r.Address.toStdString();
        return true;
    });
    station->ShowHelpPage();
    EXPECT_FALSE(StationDisplay().LampVisible());
    dialogs.VerifyAllShown();
}

TEST_F(Station, TheToolQuestionRecordsWhoAnswered) {
    ASSERT_TRUE(start());
    StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
    // An answer Yes to the tools question asks nothing further, so the supervisor answer of the
    // first case is never used. An answer No asks about the supervisor. A supervisor answer of No
    // replaces the operator's name in the record with the fixed text.
    const struct {
        bool tools;
        TMsgResult supervisor;
        const char* row;
    } cases[] = {
        {true, TMsgResult::Ok, "Yes\tJane Doe"},
        {false, TMsgResult::Yes, "No\tJane Doe"},
        {false, TMsgResult::No, "No\tSupervisor NOT Informed"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        if (!c.tools) prompts.Expect("Have you informed your supervisor?", c.supervisor);
        // Each call writes one toolchk row. Ordering by id below gives the rows in the order of
        // the cases.
        station->ToolCheckQuestion(c.tools);
        expected << c.row;
    }
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(Rows("select tool_chk, op_name from toolchk order by id"), expected);
}

// 23:58 in production: the case count once, the run's end (99) and the midnight logout
// (17) recorded once each, the operator logged out with the message.
TEST_F(Station, AtTwoMinutesToMidnightProductionLogsOut) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(StartProduction(*station, ChangeOverRoad{}));
    ASSERT_TRUE(RecordsDelivered());
    // The action rows from the production start are deleted, so that only the rows written at
    // midnight remain.
    ASSERT_TRUE(RunSql("delete from action"));
    // The station's clock is held at 23:58:07. The logout message quotes this time.
    SetStationClock([] { return QDateTime(QDate(2026, 12, 13), QTime(23, 58, 7)); });
    int cases = 0;
    // The case entry counter must end at 1. The 300 ms wait inside the lambda runs a nested event
    // loop, in which about six more midnight ticks at 50 ms fire while the dialog is open.
    dialogs.AllowAny<TCaseEntryRequest>([&](TCaseEntryRequest&) {
        ++cases;
        // Ticks go on while the dialog is open: none of them logs out again.
        WaitFor([] { return false; }, std::chrono::milliseconds(300));
        return true;
    });
    prompts.Expect(
        "You have been Logged Out Automatically at [23:58:07]. Please Log Back In at 12:00 AM. Thanks.");
    // A 50 ms interval makes the midnight timer check many times within the test instead of
    // waiting for its normal period.
    station->tmMidnight->setInterval(50);
    EXPECT_TRUE(WaitFor([] { return Workflow().OperatorInitials.isEmpty(); }));
    // A further 300 ms after the logout shows that later ticks neither count the cases again nor
    // write rows.
    WaitFor([] { return false; }, std::chrono::milliseconds(300));
    // The real clock is restored before the checks, so nothing after this depends on the fixed
    // time.
    SetStationClock(nullptr);
    EXPECT_EQ(cases, 1);
    EXPECT_EQ(text(TStationDisplay::Operator), "Press F2 to Login");
    ASSERT_TRUE(RecordsDelivered());
    // After the production start the only action rows are the run's end, 99, then the midnight
    // logout, 17. Each appears once.
    EXPECT_EQ(Rows("select act_ion from action order by rec_num"), (QStringList{"99", "17"}));
    prompts.VerifyAllShown();
}

TEST_F(Station, AMessageFromManagementBlinksUntilItIsConfirmed) {
    // The text mixes a CRLF and a bare LF. Flag 2 marks it as a message.
    ASSERT_TRUE(Server().Run({Schema()},
                             "replace into notifmsg (machine, MSGTEXT, notif_flag) values "
                             "(5, concat('Line 1', char(13), char(10), 'Line 2', char(10), 'Line 3'), 2)"));
    ASSERT_TRUE(start());
    // A 30 ms tick lets the lamp blink several times within the test's wait.
    station->timerNotification->setInterval(30);
    QList<bool> lamp;
    // Every change of the lamp is recorded. The first three changes must be on, off, on.
    QObject::connect(&StationDisplay(), &TStationDisplay::lampVisibleChanged, station.get(),
                     [&](bool on) { lamp << on; });
    ASSERT_TRUE(WaitFor([&] { return lamp.size() >= 3; }));
    EXPECT_EQ(lamp.mid(0, 3), (QList<bool>{true, false, true})) << "a flag of 2 is a message";
    // The lambda does what the message form does: it loads the message for machine 5, which splits
    // both kinds of line break into three lines, then clears it.
    dialogs.Expect<TMessageForYouRequest>([](TMessageForYouRequest&) {
        TNotifyMsg msg;
        msg.Machine = 5;
        msg.LoadNotification();
        EXPECT_EQ(msg.Lines, (QStringList{"Line 1", "Line 2", "Line 3"}));
        msg.ClearNotification();
        return true;
    });
    station->Execute(TCommand::Messages);
    EXPECT_FALSE(StationDisplay().LampVisible());
    ASSERT_TRUE(RecordsDelivered());
    // The lamp's change count is taken after the confirmation. It must not grow during 200 ms of
    // further ticks.
    const qsizetype seen = lamp.size();
    WaitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(lamp.size(), seen) << "confirmed: the lamp stays dark";
    EXPECT_EQ(Rows("select notif_flag from notifmsg where machine = 5"), (QStringList{"0"}));
}

// The operator's confirmation reaches the database late (an outage); management has
// flagged a new message meanwhile: that one stays flagged. The message that was read
// is cleared, whatever came between.
TEST_F(Station, AConfirmationClearsOnlyTheMessageThatWasRead) {
    const struct {
        const char* name;
        const char* meanwhile; // the row's text when the confirmation arrives
        const char* flag;      // afterwards
    } cases[] = {{"the same message", "Clean line 3 before 10:00", "0"},
                 {"a new one flagged", "Audit at 14:00: all lines", "1"},
                 {"only its case changed", "CLEAN LINE 3 BEFORE 10:00", "1"}};
    // Each case resets the row to the original text with flag 1, then loads it into `msg`. Only
    // then is the row changed to the case's text, and then the confirmation is sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Server().Run({Schema()},
                                 "replace into notifmsg (machine, MSGTEXT, notif_flag) values (5, "
                                 "'Clean line 3 before 10:00', 1)"));
        TNotifyMsg msg;
        msg.Machine = 5;
        msg.LoadNotification();
        // Only a text identical to the one read is cleared. The upper-case case stays flagged, so
        // the comparison is case-sensitive.
        ASSERT_TRUE(Server().Run({Schema()}, QStringLiteral("update notifmsg set MSGTEXT='%1', notif_flag=1 "
                                                            "where machine=5")
                                                 .arg(QLatin1String(c.meanwhile))
                                                 .toUtf8()));
        msg.ClearNotification();
        ASSERT_TRUE(RecordsDelivered());
        EXPECT_EQ(Rows("select notif_flag from notifmsg where machine = 5"), QStringList{c.flag});
    }
}

// Machine 18 polls its PLC on every third notification tick and records the signals
// under the logged-in operator, with the login and the logout marked.
TEST_F(Station, Machine18RecordsThePackingMachinesSignalsUnderItsOperator) {
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    // Port 0 lets the simulator pick its own port, which it reports in its "start" line. The
    // station's PlcPort setting takes that port.
    DeviceSim plc("plc", {"--port", "0", "--word", "0x0005"}, DeviceSim::TNoLine{});
    ASSERT_TRUE(plc.Ok());
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 18);
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    ini.WriteString("Site", "PlcGateway", "127.0.0.1");
    ini.WriteInteger("Site", "PlcPort", plc.Lines("start").first().value("port").toInt());
    ASSERT_TRUE(start());
    ASSERT_NE(station->Plc(), nullptr);
    // With a poll on every third tick, a 100 ms tick gives a poll every 0.3 s.
    station->timerNotification->setInterval(100); // a poll every 0.3 s
    // Waits for queued records to reach the database before reading. Each call therefore shows
    // what has been delivered so far.
    const auto can603 = [] {
        RecordsDelivered();
        return Rows("select inits, input, value from can603 order by id");
    };
    // Nobody logged in: polled, nothing recorded.
    ASSERT_TRUE(WaitFor([&] { return plc.Lines("request").size() >= 2; }));
    EXPECT_TRUE(can603().isEmpty());

    expectLogin();
    dialogs.Expect<TWebSafetyRequest>([](TWebSafetyRequest&) { return true; });
    station->Execute(TCommand::Action);
    ASSERT_TRUE(WaitFor([&] { return can603().size() == 5; })) << can603().join(' ').toStdString();
    // At login, five rows are written under the operator's initials. L is the login mark, and the
    // rest are the PLC's signals read from the simulator's word.
    EXPECT_EQ(can603(), (QStringList{"JD\tL\t1", "JD\tF\t1", "JD\tS\t0", "JD\tC\t1", "JD\tN\t0"}));
    plc.Control("word 0x0004"); // F goes off
    // Only the signal that changed is written, so the count goes from 5 to 6.
    ASSERT_TRUE(WaitFor([&] { return can603().size() == 6; }));
    EXPECT_EQ(can603().last(), "JD\tF\t0");
    station->ShiftLogout();
    ASSERT_TRUE(WaitFor([&] { return can603().size() == 7; }));
    // The logout writes the L mark back to 0 under the operator who left.
    EXPECT_EQ(can603().last(), "JD\tL\t0");
    // Logged out: a change is not recorded.
    plc.Control("word 0x000C");
    const qsizetype polled = plc.Lines("request").size();
    // Two further polls after the change show that nothing new is recorded while nobody is logged
    // in.
    ASSERT_TRUE(WaitFor([&] { return plc.Lines("request").size() >= polled + 2; }));
    EXPECT_EQ(can603().size(), 7);
}

// Machines 14 and 21 close the 401 dump gates at login, and at logout when asked.
TEST_F(Station, TheCanlineMachinesCloseTheDumpGatesAtLoginAndLogout) {
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 21);
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    ASSERT_TRUE(start());
    // The station's DBF client must be connected, because the login writes the gate command
    // through it.
    ASSERT_TRUE(station->DbfClient()->WaitConnected(3000));
    // A second client reads and writes the plant's pkgcmd record 7, standing in for the plant
    // controller.
    TdbfServ plant("127.0.0.1", dbf.Port());
    ASSERT_TRUE(plant.WaitConnected(3000));
    const auto command = [&] {
        TStringListDbf rec;
        plant.ReadRecord("pkgcmd", 7, rec);
        return DbfValue(rec, "PKG_CMD").trimmed();
    };
    expectLogin();
    dialogs.Expect<TWebSafetyRequest>([](TWebSafetyRequest&) { return true; });
    station->Execute(TCommand::Action);
    // Right after the login, record 7 holds "G".
    EXPECT_EQ(command(), "G") << "queued for the plant controller";
    // Taken by the controller; at logout the operator says No, then Yes.
    TStringListDbf taken;
    // An empty PKG_CMD stands for the controller having taken the command. The logout checks that
    // follow start from this empty field.
    DbfAdd(taken, "PKG_CMD", "");
    ASSERT_TRUE(plant.WriteRecord("pkgcmd", 7, taken));
    prompts.Expect("Do you want to close the 401 bin 1-3 dump gates?", TMsgResult::No);
    // Answered No, the logout writes nothing, so the field stays empty. The second ShiftLogout
    // asks the same question again.
    station->ShiftLogout();
    EXPECT_EQ(command(), "");
    prompts.Expect("Do you want to close the 401 bin 1-3 dump gates?", TMsgResult::Yes);
    station->ShiftLogout();
    EXPECT_EQ(command(), "G");
    prompts.VerifyAllShown();
}

TEST_F(Station, AMessageOnTheLineGivesWayToThePlaceholder) {
    ASSERT_TRUE(start());
    // A 200 ms line message time lets the test see the message return to the placeholder quickly.
    station->SetLineMessageTime(200);
    // Nothing has been weighed yet, so case entry is refused with a line message.
    station->Execute(TCommand::CaseEntry);
    EXPECT_EQ(text(TStationDisplay::Message), "Case Entry NOT allowed. You have NOT weighed enough bags.");
    EXPECT_TRUE(WaitFor([&] { return text(TStationDisplay::Message) == "Message..."; }));
}

TEST_F(Station, ClosingAsksWhileTheDatabaseIsThere) {
    ASSERT_TRUE(start());
    // Cancel at the exit question leaves QueryClose false and the notification timer running.
    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?", TMsgResult::Cancel);
    EXPECT_FALSE(station->QueryClose());
    EXPECT_TRUE(station->timerNotification->isActive()) << "Cancel leaves everything running";
    prompts.Expect("This will end the graph program.\r\n\r\nExit Vorn ?", TMsgResult::Ok);
    // Ok lets the close go ahead, and both the notification timer and the printer timer are
    // stopped.
    EXPECT_TRUE(station->QueryClose());
    EXPECT_FALSE(station->timerNotification->isActive());
    EXPECT_FALSE(station->Timer1->isActive());
}

TEST_F(Station, TheLinksSayWhatWorksAndWhatToCheck) {
    // The scale is put on COM2, mapped to a path that does not exist. Start reports the error once
    // and still succeeds.
    files.Settings().WriteInteger("Scale Settings", "Port", 2);
    files.Settings().WriteString("Serial Ports", "COM2", files.Dir() + "/no-such-tty");
    prompts.Expect("Error - Scale Comm2: ");
    ASSERT_TRUE(start());
    const QList<TLinkState> links = station->Links();
    ASSERT_GE(links.size(), 2);
    EXPECT_EQ(links[0].Name, "Scale");
    EXPECT_FALSE(links[0].Ok);
    // The scale link's text names the port, the mapped path and the settings key to check.
    EXPECT_TRUE(links[0].Text.startsWith("COM2 (" + files.Dir() +
                                         "/no-such-tty) is not open: check the scale's "
                                         "cable and COM2= in [Serial Ports] of vorn.ini"))
        << links[0].Text.toStdString();
    EXPECT_EQ(links[1].Name, "Database");
    // The database link counts as Ok while connecting as well as once connected. It must then
    // reach "connected" without a restart.
    EXPECT_TRUE(station->Links()[1].Ok)
        << "connecting or connected: " << station->Links()[1].Text.toStdString();
    EXPECT_TRUE(WaitFor([&] { return station->Links()[1].Text == "connected"; }))
        << station->Links()[1].Text.toStdString();
    EXPECT_TRUE(station->Links()[1].Ok);
    // The display's copy of the links is updated after the station's, so the test waits for the
    // two to match.
    EXPECT_TRUE(WaitFor([&] { return StationDisplay().Links() == station->Links(); }))
        << "the display follows";
}

// A labeller's state on the link line: working (also while it prints a label), or
// what to do about it.
TEST_F(Station, TheLabellersStatusSaysWhatToDo) {
    PtyPair labeller;
    ASSERT_TRUE(labeller.Ok());
    files.Settings().WriteInteger("Setup", "Labeller", 0);
    files.Settings().WriteString("Serial Ports", "COM2", labeller.StationEnd());
    ASSERT_TRUE(start());
    // Timer1 is stopped so that no poll of the real labeller overwrites the status the test sets
    // by hand.
    station->Timer1->stop(); // no poll changes the status under the test
    const struct {
        // Printer status code, whether the link is Ok, and its exact text. 17, 28 and 21 count as
        // working. 25 and 7 say what to do. 99 gets the generic text that carries the number.
        int status;
        bool ok;
        const char* text;
    } cases[] = {
        {17, true, "COM2: Ok"},
        {28, true, "COM2: Label Ready"},
        {21, true, "COM2: printing a label"},
        {25, false, "COM2: Out of Labels — load labels"},
        {7, false, "COM2: Format Problem — send the label format again (F8)"},
        {99, false, "COM2: status 99 — check the labeller"},
    };
    for (const auto& c : cases) {
        // Port 0 of the labeller engine appears on the link line as "Labeller 1".
        station->Labeller()->Port(0).PrinterStatus = c.status;
        const QList<TLinkState> links = station->Links();
        const auto it = std::find_if(links.begin(), links.end(),
                                     [](const TLinkState& l) { return l.Name == "Labeller 1"; });
        ASSERT_NE(it, links.end());
        EXPECT_EQ(it->Ok, c.ok) << c.status;
        EXPECT_EQ(it->Text, QString::fromUtf8(c.text)) << c.status;
    }
}

// The scale's adapter pulled out and plugged in again mid-shift: the link line says
// so, and the weights flow again without a restart.
TEST_F(Station, AScaleThatGoesAwayIsFlaggedAndTakenBackWhenItReturns) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    files.Settings().WriteInteger("Scale Settings", "Port", 1);
    files.Settings().WriteString("Serial Ports", "COM1", pty.StationEnd());
    ASSERT_TRUE(start());
    ASSERT_TRUE(station->Comm1->IsOpen());
    const auto scale = [&] { return station->Links()[0]; };
    // One reading from the device end makes the scale link say it is reading now.
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "+0250.0\r\n"));
    ASSERT_TRUE(WaitFor([&] { return scale().Text.endsWith("reading now"); })) << scale().Text.toStdString();

    // Stopping the pseudo-terminal stands for the adapter being pulled out. The link turns not-Ok
    // and says the port is retried every second.
    pty.Stop();
    ASSERT_TRUE(WaitFor([&] { return !scale().Ok; })) << scale().Text.toStdString();
    EXPECT_TRUE(scale().Text.endsWith("; trying it every second")) << scale().Text.toStdString();

    // A restarted device end is reopened by the retry alone, without a restart, and readings are
    // taken again.
    ASSERT_TRUE(pty.Start());
    ASSERT_TRUE(WaitFor([&] { return station->Comm1->IsOpen(); }));
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "+0250.0\r\n"));
    EXPECT_TRUE(WaitFor([&] { return scale().Ok && scale().Text.endsWith("reading now"); }))
        << scale().Text.toStdString();

    // Closed by the station, the port is not tried any more.
    station->ClosePorts();
    pty.Stop();
    ASSERT_TRUE(pty.Start());
    WaitFor([] { return false; }, std::chrono::milliseconds(2 * TComPort::kRetryMs));
    EXPECT_FALSE(station->Comm1->IsOpen());
}

TEST_F(Station, WithoutTheDatabaseStartSaysWhy) {
    files.WriteConnection(TMySqlSettings{"127.0.0.1", Schema(), "vorn", "x", 1, {}});
    QString why;
    station = std::make_unique<TStation>(files.Env());
    // Start returns false and fills `why` with the reason, which begins with the server's address.
    // The station does not count as started.
    EXPECT_FALSE(station->Start(&why));
    EXPECT_TRUE(why.startsWith(
        "Unable to open Connection to MySQL Database!!!\r\n\r\nthe database server 127.0.0.1:1"))
        << why.toStdString();
    EXPECT_FALSE(station->IsStarted());
}
