// The road of one bag, end to end: the scale simulator on a pseudo-terminal, the
// station's main window with its real database and DBF server, a product running, its
// label format in the labeller and a label for each label cycle.
#include "DbfServer.h"
#include "DeviceSim.h"
#include "Pty.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "StationWindow.h"
#include "TestEnv.h"

#include "base/uClock.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "labels/uPrint.h"
#include "weighing/fFilAdj.h"
#include "weighing/fTrendChart.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
class RoadOfABag : public StationWindowTest {};
} // namespace

TEST_F(RoadOfABag, FramesFromTheScaleReachTheScreenAndTheDatabase) {
    LoadDemoPlant();
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    TIniFile ini(IniFile());
    ini.WriteInteger("Setup", "Machine", 10);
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
    SetStationClock([] { return QDateTime(QDate(2026, 12, 12), QTime(4, 57)); });
    ScriptedPrompter prompts; // nothing may ask the operator anything here
    ASSERT_TRUE(Open());
    ASSERT_TRUE(station().Comm1->IsOpen());
    ASSERT_TRUE(station().DbfClient()->WaitConnected(3000));

    // A product running, as the change-over leaves it: 4711, 454 g, bag 14 g.
    Workflow().CurrentSpec.LoadSpec(4711);
    ASSERT_EQ(Workflow().CurrentSpec.ProdCode, 4711);
    DeriveLimits(Weighing().WeighLimits, Workflow().CurrentSpec, 10);
    Weighing().WeighLimits.Tare = 14;
    Workflow().CurrentAction = FindActionByType('P');
    Workflow().ChosenActionIndex = 1;
    StationDisplay().SetText(TStationDisplay::Decl, "454.00");
    ASSERT_TRUE(WaitFor([] { return StationDisplay().Text(TStationDisplay::PStatus0) == "Ok"; }));
    // F8: the product's format goes to the labeller; production (and labelling) runs.
    window->mnuPFormat->trigger();
    EXPECT_TRUE(window->mnuVprod->isEnabled());
    EXPECT_EQ(labeller.Lines("record").size(), 11) << "every record of 04711.dwn, each answered";

    QStringList heads;
    QObject::connect(&StationDisplay(), &TStationDisplay::textChanged, window.get(),
                     [&](TStationDisplay::Field f, const QString& t) {
                         if (f == TStationDisplay::Head) heads << t;
                     });
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedChannels);
    sim.start(SimPath(),
              {"scale", "--port", pty.DeviceEnd(), "--type", "Sartorius", "--left", "455.0", "--right",
               "453.2", "--fixed", "--set", "3", "--bpm", "300", "--count", "12", "--tare", "14"});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return Weighing().ProductionSamples >= 12; }, std::chrono::seconds(20)));
    sim.waitForFinished(5000);
    StationDisplay().SetProductRunning(false);
    WaitFor([] { return false; }, std::chrono::milliseconds(300)); // the last label is taken
    SetStationClock(nullptr);

    // The labels: one a cycle, each with machine 10's lot code and the dates its
    // format asks for (pull date 270 days on, a year on, best-by).
    const QList<QJsonObject> labels = labeller.Lines("label");
    EXPECT_GE(labels.size(), 3);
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
    EXPECT_EQ(label("stxOffTarget"), "-0.80");
    EXPECT_EQ(label("stxAverage"), "453.20");
    EXPECT_EQ(label("lblSamples"), "12");
    EXPECT_EQ(label("txtHead"), "LEFT 3") << "back to the left head after the right's set";
    EXPECT_EQ(heads.mid(0, 6), (QStringList{"LEFT 2", "LEFT 1", "RIGHT 3", "RIGHT 2", "RIGHT 1", "LEFT 3"}));
    // 453.20 is below the declared weight: red behind yellow.
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::Average).Background, QColor(Qt::red));
    const TTrendChart* chart = window->Chart1;
    EXPECT_EQ(chart->Series(0)->count(), 2);
    EXPECT_DOUBLE_EQ(chart->Series(0)->at(1).y(), 455.0);
    EXPECT_DOUBLE_EQ(chart->Series(3)->at(1).y(), 453.2);
    EXPECT_DOUBLE_EQ(chart->Series(2)->at(0).y(), 454.0);
    EXPECT_EQ(
        Rows("select machine, pack_size, act_wgt, fill_head from weight order by id"),
        (QStringList{"10\t454\t455\t0", "10\t454\t455\t0", "10\t454\t455\t0", "10\t454\t453.2\t1",
                     "10\t454\t453.2\t1", "10\t454\t453.2\t1", "10\t454\t455\t0", "10\t454\t455\t0",
                     "10\t454\t455\t0", "10\t454\t453.2\t1", "10\t454\t453.2\t1", "10\t454\t453.2\t1"}));
}
