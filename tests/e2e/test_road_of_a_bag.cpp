// The road of one bag, end to end: the scale simulator on a pseudo-terminal, the
// station's main window with its real database and DBF server, a product running, its
// label format in the labeller and a label for each label cycle.
#include "ChangeOverRoad.h"
#include "DbfServer.h"
#include "DeviceSim.h"
#include "Pty.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "StationWindow.h"
#include "TestEnv.h"

#include "base/uClock.h"
#include "base/uColours.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "labels/uPrint.h"
#include "records/fSafety.h"
#include "weighing/fFilAdj.h"
#include "weighing/fNetWgt.h"
#include "weighing/fTrendChart.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fLogin.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class RoadOfABag : public StationWindowTest {};
} // namespace

// The test takes one operator from the login through a change-over to product 4711 and a
// production run, then checks the screen, the labeller and the database. Each stage's dialogs and
// prompts are queued before the menu trigger that raises them.
TEST_F(RoadOfABag, FramesFromTheScaleReachTheScreenAndTheDatabase) {
    LoadDemoPlant();
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // The DBF server starts from the demo plant's seed. Its port goes into the settings below, and
    // the test reads avgwgt back from it at the end.
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    // The settings are written to the ini file before Open(). COM1 is the pty's station end; the
    // scale simulators later write frames into its device end.
    TIniFile ini(IniFile());
    ini.WriteInteger("Setup", "Machine", 10);
    ini.WriteBool("Setup", "WebSafetyCheck", false); // the text check, by keys
    ini.WriteInteger("Setup", "#OfAvgs", 3);
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    ini.WriteString("Serial Ports", "COM1", pty.StationEnd());
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 1);
    ini.WriteInteger("Scale Settings", "Scale", 0);
    // An Intermec labeller on COM2, the demo plant's formats in Path's labels folder.
    DeviceSim labeller("labeller", {"--protocol", "intermec", "--label-ms", "100"});
    ASSERT_TRUE(labeller.Ok());
    ini.WriteInteger("Setup", "Labeller", 0);
    ini.WriteString("Serial Ports", "COM2", labeller.StationPath());
    ASSERT_TRUE(QDir(files.Dir()).mkpath("netw/labels"));
    ini.WriteString("Setup", "Path", files.Dir() + "/netw");
    ASSERT_TRUE(
        QFile::copy(SourceDir() + "/plant/demo-labels/04711.dwn", files.Dir() + "/netw/labels/04711.dwn"));
    // The fixed clock at 04:57 on 2026-12-12 shows up in tim_e 457 and in the label dates
    // (2027-09-08 is 270 days on, 2027-12-12 a year on). The expected lot "6346  10 0457" also
    // matches it: 6 and 346 (the year's last digit and 12 December's day of the year), machine 10,
    // 0457.
    SetStationClock([] { return QDateTime(QDate(2026, 12, 12), QTime(4, 57)); });
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
    ASSERT_TRUE(Open());
    ASSERT_TRUE(station().Comm1->IsOpen());
    // Waits up to 3000 ms for the DBF client. The status check then polls until the display shows
    // "Ok", so the first action runs on a connected station.
    ASSERT_TRUE(station().DbfClient()->WaitConnected(3000));
    ASSERT_TRUE(WaitFor([] { return StationDisplay().Text(TStationDisplay::PStatus0) == "Ok"; }));
    // F2 with nobody logged in: the login; Jane Doe types her password.
    dialogs.Expect<TLoginRequest>([](TLoginRequest&) {
        TfrmLogin dlg;
        dlg.show();
        QTest::keyClicks(dlg.txtPassword, "1234");
        QTest::keyClick(dlg.txtPassword, Qt::Key_Return);
        return dlg.result() == QDialog::Accepted;
    });
    // The Yes answer reappears at the end as the toolchk row with tool_chk "Yes" at 457.
    prompts.Expect(
        "Are all your tools (scissors, ballpoint pen, wire brush, brooms and dust pan) present and "
        "accounted for?",
        TMsgResult::Yes);
    // WebSafetyCheck is off in the settings, so the safety dialog is the keyed one. Return on
    // cmdAccept must not count as a decline.
    dialogs.Expect<TSafetyRequest>([](TSafetyRequest&) {
        TfrmSafety dlg;
        dlg.show();
        QTest::keyClick(dlg.cmdAccept, Qt::Key_Return);
        return !dlg.Declined();
    });
    // A single trigger with nobody logged in runs the login, the tool question and the safety
    // check in turn. After it the initials are JD.
    window->mnuAction->trigger();
    ASSERT_EQ(Workflow().OperatorInitials, "JD");
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), "Jane Doe");

    // The change-over to 4711 (454 g), the empty bag (14 g) on the scale meanwhile.
    QProcess tare;
    // This process keeps the empty bag on the scale, 14.0 g on each head, throughout the
    // change-over so that WaitForScale has a tare to see. At 600 a minute its 300 frames would
    // last 30 s, so it is killed once the change-over returns.
    tare.setProcessChannelMode(QProcess::ForwardedChannels);
    tare.start(SimPath(), {"scale", "--port", pty.DeviceEnd(), "--type", "Sartorius", "--left", "14.0",
                           "--right", "14.0", "--tare", "0", "--fixed", "--bpm", "600", "--count", "300"});
    ASSERT_TRUE(tare.waitForStarted());
    // The change-over is chosen by its keys: FindActionByType('C') gives the action of type 'C'.
    dialogs.Expect<TActionRequest>(ChooseActionByKeys(FindActionByType('C')));
    // ChangeOverRoad queues the change-over's own dialogs and prompts for product 4711 and FON
    // 8123. Those numbers come back in the action, lineclr and netwgt rows.
    ChangeOverRoad road;
    road.Product = 4711;
    road.Fon = 8123;
    road.WaitForScale = true;
    road.Expect(dialogs, prompts);
    window->mnuAction->trigger();
    tare.kill();
    tare.waitForFinished(3000);
    dialogs.VerifyAllShown();
    prompts.VerifyAllShown();
    // The tare of 14 g taken from the empty bag is what enables the product menu. The labeller
    // logged the 11 records of 04711.dwn.
    EXPECT_TRUE(window->mnuVprod->isEnabled()) << "the bag tare starts the product";
    EXPECT_DOUBLE_EQ(Weighing().WeighLimits.Tare, 14);
    EXPECT_EQ(labeller.Lines("record").size(), 11) << "every record of 04711.dwn, each answered";
    station().Activated(); // the window comes back after the dialogs: the chart starts again

    // Production, with the net weight of a bag from each head.
    dialogs.Expect<TActionRequest>(ChooseActionByKeys(1));
    dialogs.Expect<TNetWeightRequest>([](TNetWeightRequest&) {
        TfrmNetWgt dlg;
        dlg.show();
        Weighing().NetWeightDialog->SetLeftWeight("455.5");
        Weighing().NetWeightDialog->SetRightWeight("454.5");
        dlg.cboShift->setCurrentIndex(1);
        QTest::keyClick(dlg.btnOkay, Qt::Key_Space);
        return dlg.result() == QDialog::Accepted;
    });
    window->mnuAction->trigger();
    dialogs.VerifyAllShown();
    ASSERT_EQ(Workflow().CurrentAction, 1);

    QStringList heads;
    // The test records every Head text so the head order can be checked. window is the context
    // object, so the connection ends when the window is destroyed.
    QObject::connect(&StationDisplay(), &TStationDisplay::textChanged, window.get(),
                     [&](TStationDisplay::Field f, const QString& t) {
                         if (f == TStationDisplay::Head) heads << t;
                     });
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedChannels);
    // There are 12 bags at 300 a minute, about 2.4 s, against the 20 s wait below. With --set 3,
    // each head sends three bags before the other head takes over.
    sim.start(SimPath(),
              {"scale", "--port", pty.DeviceEnd(), "--type", "Sartorius", "--left", "455.0", "--right",
               "453.2", "--fixed", "--set", "3", "--bpm", "300", "--count", "12", "--tare", "14"});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return Weighing().ProductionSamples >= 12; }, std::chrono::seconds(20)));
    sim.waitForFinished(5000);
    // Production is stopped so that no further label cycle starts. The wait after it never
    // succeeds, so it is a 300 ms pause while events are still processed.
    StationDisplay().SetProductRunning(false);
    WaitFor([] { return false; }, std::chrono::milliseconds(300)); // the last label is taken
    // The clock is released only after the last label, so every label was dated by the fixed
    // clock.
    SetStationClock(nullptr);

    // The labels: one a cycle, each with machine 10's lot code and the dates its
    // format asks for (pull date 270 days on, a year on, best-by).
    const QList<QJsonObject> labels = labeller.Lines("label");
    EXPECT_GE(labels.size(), 3);
    // Every label the station commanded reached the simulator, with none extra or lost.
    EXPECT_EQ(labels.size(), station().Labeller()->LabelsCommanded());
    for (const QJsonObject& l : labels) {
        EXPECT_EQ(l.value("while").toString(), "ready");
        EXPECT_EQ(l.value("lot").toString(), "6346  10 0457");
        EXPECT_EQ(l.value("dates").toArray().toVariantList(),
                  (QVariantList{"2027-09-08", "2027-12-12", "12/12/27"}));
        EXPECT_EQ(l.value("quantity").toString(), "1");
    }

    const auto label = [&](const char* name) { return window->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(label("stxWgt"), "453.20");
    // The off-target value is 453.20 - 454 = -0.80. The last three weight rows are all 453.2, so
    // their average is 453.20 as well.
    EXPECT_EQ(label("stxOffTarget"), "-0.80");
    EXPECT_EQ(label("stxAverage"), "453.20");
    EXPECT_EQ(label("lblSamples"), "12");
    EXPECT_EQ(label("txtHead"), "LEFT 3") << "back to the left head after the right's set";
    // The list shows one head counting down through its set, 3 to 1, before the other head begins.
    EXPECT_EQ(heads.mid(0, 6), (QStringList{"LEFT 2", "LEFT 1", "RIGHT 3", "RIGHT 2", "RIGHT 1", "LEFT 3"}));
    // 453.20 is below the declared weight: red behind yellow.
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::Average).Background, PlantColour::RedUnderText);
    const TTrendChart* chart = window->Chart1;
    // The chart's series 0 and 3 end at the two heads' weights, 455.0 and 453.2. The 454.0 in
    // series 2 equals the declared weight.
    EXPECT_EQ(chart->Shown().Series[0].Points.size(), 2);
    EXPECT_DOUBLE_EQ(chart->Shown().Series[0].Points.at(1).y(), 455.0);
    EXPECT_DOUBLE_EQ(chart->Shown().Series[3].Points.at(1).y(), 453.2);
    EXPECT_DOUBLE_EQ(chart->Shown().Series[2].Points.at(0).y(), 454.0);
    // Every bag, at its head's set.
    QStringList bags;
    // Each bag is printed as "X weight head". In the expected list, head 0 (455) and head 1
    // (453.2) each get three bags at X 1 and then three at X 2.
    for (const TChartBag& b : chart->Shown().Bags)
        bags << QString::asprintf("%g %g %d", b.X, b.Weight, b.Head);
    EXPECT_EQ(bags,
              (QStringList{"1 455 0", "1 455 0", "1 455 0", "2 455 0", "2 455 0", "2 455 0", "1 453.2 1",
                           "1 453.2 1", "1 453.2 1", "2 453.2 1", "2 453.2 1", "2 453.2 1"}));
    // The weight table is in id order: three left bags, three right, then again. pack_size is the
    // declared 454 on every row.
    EXPECT_EQ(
        Rows("select machine, pack_size, act_wgt, fill_head from weight order by id"),
        (QStringList{"10\t454\t455\t0", "10\t454\t455\t0", "10\t454\t455\t0", "10\t454\t453.2\t1",
                     "10\t454\t453.2\t1", "10\t454\t453.2\t1", "10\t454\t455\t0", "10\t454\t455\t0",
                     "10\t454\t455\t0", "10\t454\t453.2\t1", "10\t454\t453.2\t1", "10\t454\t453.2\t1"}));

    // The road's own records: the change-over, the calibration (97) and production,
    // the line clearance, the QC record of the run, the average weight and the net
    // weights, here and on the plant's DBF server.
    EXPECT_EQ(Rows("select act_ion, op_init, pro_duct, f_o_n from action order by rec_num"),
              (QStringList{"0\tJD\t0\t0", "96\tJD\t0\t0", "4\tJD\t0\t8123", "97\tJD\t4711\t8123",
                           "1\tJD\t4711\t8123"}));
    EXPECT_EQ(Rows("select machine, act_ion, operator, pro_duct from action_det"),
              (QStringList{"10\t1\tJane Doe\t4711"}));
    EXPECT_EQ(Rows("select dat_e, tim_e, op_name, tool_chk, mach_no from toolchk"),
              (QStringList{"2026-12-12\t457\tJane Doe\tYes\t10"}));
    EXPECT_EQ(Rows("select dat_e, tim_e, op_name, line_clr, pro_duct, f_o_n, mach_no from lineclr"),
              (QStringList{"2026-12-12\t457\tJane Doe\tYes\t4711\t8123\t10"}));
    EXPECT_EQ(Rows("select machine_no, product, machine_op, `release`, decl_wt, tare_wgt, memo from qc_prod"),
              (QStringList{"10\t4711\tJane Doe\t0\t454\t14\tNone"}));
    EXPECT_EQ(Rows("select mach_no, prod_code, decl_wt from avgwgt"), (QStringList{"10\t4711\t454"}));
    // lfilm_box1 is only checked for being non-empty, and dat_e appears as 20261212.
    EXPECT_EQ(Rows("select mach_no, pro_duct, op_name, lfilm_box1 <> '', dat_e from pkgmat"),
              (QStringList{"10\t4711\tJane Doe\t1\t20261212"}));
    EXPECT_EQ(
        Rows(
            "select mach_no, prod_uct, decl_wt, lt_wgt, rt_wgt, bag_wgt, shif_t, op_init, f_o_n from netwgt"),
        (QStringList{"10\t4711\t454\t455.5\t454.5\t14\t1\tJD\t8123"}));
    // A separate DBF client reads avgwgt record 10, machine 10's number, straight from the plant's
    // server. The server returns decl_wt padded, hence the trimmed() before comparing with
    // "454.00".
    TdbfServ plant("127.0.0.1", dbf.Port());
    ASSERT_TRUE(plant.WaitConnected(3000));
    TStringListDbf avg;
    ASSERT_TRUE(plant.ReadRecord("avgwgt", 10, avg));
    EXPECT_EQ(DbfInt(avg, "prod_code"), 4711);
    EXPECT_EQ(DbfValue(avg, "decl_wt").trimmed(), "454.00");
}
