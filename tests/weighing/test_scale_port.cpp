// The scale link on real pseudo-terminals, fed by the scale simulator.
#include "Pty.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "TestEnv.h"

#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/fFilAdj.h"
#include "weighing/uScale.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
class ScalePort : public ::testing::Test {
protected:
    void SetUp() override {
        advice.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
        ASSERT_TRUE(pty.Ok()) << "socat could not make a pty pair";
        TIniFile ini(fx.Ini());
        ini.WriteString("Serial Ports", "COM2", pty.StationEnd());
        ini.WriteInteger("Scale Settings", "update", 1);
        ini.WriteInteger("Scale Settings", "Port", 2);
        // 7 data bits and even parity, as the plant's scales are set: a pty refuses
        // both, which must not keep the port shut.
        ini.WriteInteger("Scale Settings", "Data Bits", 0);
        ini.WriteInteger("Scale Settings", "Parity", 1);
        RunningProduct product;
        product.Tolerance = 1e6;
        product.Apply();
        link.Attach(&port);
        QObject::connect(&StationDisplay(), &TStationDisplay::textChanged, &link,
                         [this](TStationDisplay::Field f, const QString& t) {
                             // Cleared after each sample so that equal weights are seen too.
                             if (f == TStationDisplay::Wgt && !t.isEmpty()) {
                                 shown << t;
                                 StationDisplay().SetText(TStationDisplay::Wgt, QString());
                             }
                         });
    }

    void useType(const char* name) {
        TIniFile(fx.Ini()).WriteInteger(
            "Scale Settings", "Scale",
            int(std::find_if(ScaleTypes.begin(), ScaleTypes.end(),
                             [&](const TScaleDefs& d) { return qstrcmp(d.Name, name) == 0; }) -
                ScaleTypes.begin()));
    }

    QProcess* startSim(QStringList args) {
        auto* sim = new QProcess(&link);
        sim->setProcessChannelMode(QProcess::ForwardedChannels);
        sim->start(SimPath(), QStringList{"scale", "--port", pty.DeviceEnd()} + args);
        EXPECT_TRUE(sim->waitForStarted(5000));
        return sim;
    }

    StationFixture fx;
    PtyPair pty;
    ScriptedPrompter prompts;
    TComPort port;
    TScaleLink link;
    QStringList shown;
    ScriptedDialogs advice;
};
} // namespace

TEST_F(ScalePort, FramesFromTheSimulatorReachTheStatisticsForEachScaleType) {
    for (const char* type : {"Sartorius", "UMC600", "Denver", "AND"}) {
        shown.clear();
        useType(type);
        OpenScalePort(port);
        ASSERT_TRUE(port.IsOpen()) << type;
        QProcess* sim = startSim({"--type", type, "--left", "340", "--right", "345.5", "--fixed", "--set",
                                  "1", "--bpm", "400", "--count", "4", "--tare", "12"});
        EXPECT_TRUE(WaitFor([&] { return shown.size() >= 4; }, std::chrono::seconds(10))) << type;
        EXPECT_EQ(shown, (QStringList{"340.00", "345.50", "340.00", "345.50"})) << type;
        EXPECT_TRUE(WaitFor([&] { return sim->state() == QProcess::NotRunning; }));
        EXPECT_EQ(sim->exitCode(), 0);
        link.Reset();
    }
}

TEST_F(ScalePort, BadFramesAmongGoodOnesAreDropped) {
    useType("Sartorius");
    OpenScalePort(port);
    startSim({"--type", "Sartorius", "--left", "340", "--right", "340", "--fixed", "--bpm", "400", "--count",
              "8", "--bad-every", "2", "--tare", "12"});
    EXPECT_TRUE(WaitFor([&] { return shown.size() >= 8; }, std::chrono::seconds(10)));
    EXPECT_EQ(shown.size(), 8);
    EXPECT_EQ(shown.count("340.00"), 8);
}

TEST_F(ScalePort, WhileBusyTheFramesWaitAndAreHandledAsSoonAsItClears) {
    useType("Sartorius");
    OpenScalePort(port);
    SetBusy(true);
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "N +  352.00 g \r\n"));
    ASSERT_TRUE(WaitFor([&] { return link.FramesWaiting() == 1; }));
    EXPECT_TRUE(shown.isEmpty());
    // No further byte arrives: the frame that waited is handled all the same.
    SetBusy(false);
    EXPECT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{"340.00"});
}

// A message left on screen while the scale keeps sending, far more than a port
// buffer of a few kilobytes holds: every bag is still weighed, in order, with the
// time it came in, and without waiting for one more byte after the message.
TEST_F(ScalePort, AMessageLeftOnScreenLosesNoBag) {
    useType("Sartorius");
    OpenScalePort(port);
    RunningProduct{}.Apply();  // the real tolerance: 331..349 g
    constexpr int kBags = 600; // 16 bytes each: 9600 bytes while the message is up
    QProcess* sim = nullptr;
    QDateTime closed;
    prompts.Expect("Sample is below Minimum tolerance.");
    prompts.DuringAsk = [&](const QString&) {
        sim = startSim({"--type", "Sartorius", "--left", "340", "--right", "340", "--fixed", "--bpm", "0",
                        "--count", QString::number(kBags), "--tare", "12"});
        EXPECT_TRUE(WaitFor([&] { return sim->state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        // The last bytes are read while the message is still up.
        WaitFor([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_TRUE(shown.isEmpty() || shown.size() == 1) << "nothing is handled under the message";
        EXPECT_EQ(link.FramesWaiting(), kBags) << "frames read under the message wait there";
        EXPECT_EQ(StationDisplay().Text(TStationDisplay::Waiting),
                  QString("%1 bags waiting — answer the message").arg(kBags))
            << "the figures stand still, and the screen says why";
        closed = QDateTime::currentDateTime();
    };
    // A bag far below the minimum puts the message up.
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "N +  312.00 g \r\n"));
    ASSERT_TRUE(WaitFor([&] { return shown.size() == kBags + 1; }, std::chrono::seconds(20)))
        << shown.size() << " of " << kBags + 1;
    EXPECT_EQ(shown.first(), "300.00");
    EXPECT_EQ(shown.count("340.00"), kBags);
    EXPECT_TRUE(StationDisplay().Text(TStationDisplay::Waiting).isEmpty()) << "all handled: the line goes";
    // Each sample keeps the moment its frame came in, not the moment it was handled.
    qint64 newest = 0;
    for (const auto& head : Weighing().SampleRing)
        for (const TGraphInfo& slot : head)
            newest = std::max(newest, slot.TakenAtMs);
    EXPECT_GT(newest, 0);
    EXPECT_LE(newest, closed.toMSecsSinceEpoch());
}

// The bags read in the same moment as the one the message is about wait behind it from
// the start: the line counts them before any further byte comes. An empty scale (the
// tare) and a reading that is not a weight are no bags.
TEST_F(ScalePort, BagsReadWithTheOneInTheMessageAreCountedAsWaiting) {
    useType("Sartorius");
    OpenScalePort(port);
    RunningProduct{}.Apply(); // 331..349 g, tare 12
    QString during;
    prompts.Expect("Sample is below Minimum tolerance.");
    prompts.DuringAsk = [&](const QString&) {
        WaitFor([] { return false; }, std::chrono::milliseconds(100));
        during = StationDisplay().Text(TStationDisplay::Waiting);
    };
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "N +  312.00 g \r\nN +  352.00 g \r\nN +   12.00 g \r\n"
                                             "N +  ?????? g \r\nN +  353.00 g \r\n"));
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 3; }, std::chrono::seconds(10))) << shown.size();
    EXPECT_EQ(during, "2 bags waiting — answer the message");
    EXPECT_TRUE(StationDisplay().Text(TStationDisplay::Waiting).isEmpty());
    EXPECT_EQ(shown, (QStringList{"300.00", "340.00", "341.00"}));
}

TEST_F(ScalePort, APortThatDoesNotOpenIsReportedAndTheStationGoesOn) {
    TIniFile ini(fx.Ini());
    ini.WriteString("Serial Ports", "COM3", fx.Dir() + "/no-such-tty");
    ini.WriteInteger("Scale Settings", "Port", 3);
    prompts.Expect("Error - Scale Comm3: ");
    OpenScalePort(port);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_EQ(prompts.Seen().front().Kind, TMsgKind::Error);
    EXPECT_GT(prompts.Seen().front().Text.size(), QString("Error - Scale Comm3: ").size())
        << "with the reason";
    EXPECT_TRUE(prompts.Seen().front().Text.contains(
        "\r\n\r\nCOM3 is " + fx.Dir() +
        "/no-such-tty (COM3= in [Serial Ports] of vorn.ini): there is no such device"))
        << prompts.Texts().first().toStdString();
}

TEST_F(ScalePort, PortNoneLeavesTheScaleClosed) {
    TIniFile(fx.Ini()).WriteInteger("Scale Settings", "Port", 0);
    OpenScalePort(port);
    EXPECT_FALSE(port.IsOpen());
}
