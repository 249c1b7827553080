// The scale link on real pseudo-terminals, fed by the scale simulator.
#include "Pty.h"
#include "Modal.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "TestEnv.h"

#include "app/uComPort.h"
#include "app/uIniFile.h"
#include "app/uShared.h"
#include "weighing/fFilAdj.h"
#include "weighing/uScale.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
class ScalePort : public ::testing::Test {
protected:
    void SetUp() override {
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
        QObject::connect(&port, &TComPort::TriggerAvail, &link,
                         [this](int n) { link.Comm1TriggerAvail(port, n); });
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
    AcceptAll<TfrmFillAdj> advice;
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

TEST_F(ScalePort, WhileBusyTheBytesWaitInThePort) {
    useType("Sartorius");
    OpenScalePort(port);
    Shared().Busy = true;
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "N +  352.00 g \r\n"));
    WaitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_GT(port.CharsAvailable(), 0);
    Shared().Busy = false;
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "N +  353.00 g \r\n"));
    EXPECT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first(), "340.00") << "the reading that waited comes first";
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
}

TEST_F(ScalePort, PortNoneLeavesTheScaleClosed) {
    TIniFile(fx.Ini()).WriteInteger("Scale Settings", "Port", 0);
    OpenScalePort(port);
    EXPECT_FALSE(port.IsOpen());
}
