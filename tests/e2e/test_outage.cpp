// The database goes away in the middle of a shift — stopped, killed, frozen — while
// the scale keeps sending a bag every 100 ms: the station keeps weighing and showing
// every bag, and when the server is back every bag is in `weight` exactly once, in
// order, with the time it was weighed.
#include "Database.h"
#include "Pty.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "StationFiles.h"
#include "TestEnv.h"
#include "scaleframes.h"

#include "app/uStation.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "data/uRecWriter.h"
#include "weighing/fFilAdj.h"
#include "weighing/uScale.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

#include <gtest/gtest.h>

namespace {
struct TSent {
    QString Weight; // as the row must hold it
    QDateTime At;
};
} // namespace

TEST(Outage, EveryBagIsRecordedOnceThroughStopKillAndFreeze) {
    PrivateDbServer server(BinaryDir() + "/test-db-outage", PrivateDbPort(7));
    ASSERT_TRUE(server.Start());
    const QString schema = "vorn_outage";
    ASSERT_TRUE(server.Server().Load(schema, {SourceDir() + "/db/schema.sql"}));
    TCbase holder(server.Server().Settings(schema));
    ASSERT_TRUE(holder.IsConnected());
    SetCbase(&holder);
    QTemporaryDir queueDir;
    TRecordWriter writer;
    writer.Open(queueDir.filePath("records.sqlite"));
    writer.AddTarget(holder.Settings());
    SetRecordWriter(&writer);

    StationFixture fx;
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TIniFile ini(fx.Ini());
    ini.WriteString("Serial Ports", "COM1", pty.StationEnd());
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 1);
    ScriptedPrompter prompts;
    ScriptedDialogs advice; // the weights drift: the filler gets advice now and then
    advice.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
    RunningProduct product;
    product.Tolerance = 50; // every bag is good: this is about the records
    product.Apply();
    TComPort port;
    TScaleLink link;
    link.Attach(&port);
    OpenScalePort(port);
    ASSERT_TRUE(port.IsOpen());
    int shown = 0;
    QObject::connect(&StationDisplay(), &TStationDisplay::textChanged, &link,
                     [&](TStationDisplay::Field f, const QString&) { shown += f == TStationDisplay::Wgt; });

    // 300 bags, 10 a second, each of a weight of its own.
    constexpr int kBags = 300;
    QList<TSent> sent;
    QTimer scale;
    scale.setInterval(100);
    QObject::connect(&scale, &QTimer::timeout, [&] {
        if (sent.size() >= kBags) return scale.stop();
        const double net = 320.0 + 0.1 * sent.size();
        const QByteArray frame = plant::MakeScaleFrame(0, net + product.Tare); // Sartorius
        sent.append(
            {QString::number(net, 'f', 1).remove(QRegularExpression("\\.0$")), QDateTime::currentDateTime()});
        WriteDevice(pty.DeviceEnd(), frame);
    });
    scale.start();
    const auto runFor = [](int ms) { WaitFor([] { return false; }, std::chrono::milliseconds(ms)); };
    // The screen follows the scale through each outage.
    const auto outage = [&](const char* what, const std::function<void()>& down,
                            const std::function<void()>& up) {
        const int before = shown;
        down();
        runFor(4000);
        EXPECT_GE(shown - before, 30) << what << ": bags shown while the server was away";
        EXPECT_FALSE(writer.IsUp()) << what;
        EXPECT_GT(writer.Waiting(), 0) << what << ": records waiting";
        up();
        runFor(2500);
    };
    runFor(2000);
    outage(
        "stopped", [&] { ASSERT_TRUE(server.Stop()); }, [&] { ASSERT_TRUE(server.Start()); });
    outage(
        "killed", [&] { ASSERT_TRUE(server.Kill()); }, [&] { ASSERT_TRUE(server.Start()); });
    outage(
        "frozen", [&] { ASSERT_TRUE(server.Freeze()); }, [&] { ASSERT_TRUE(server.Thaw()); });
    ASSERT_TRUE(WaitFor([&] { return sent.size() == kBags; }, std::chrono::seconds(40)));
    // The last frame is read and weighed before the queue is looked at.
    ASSERT_TRUE(WaitFor([&] { return Weighing().SampleSeq == kBags; }, std::chrono::seconds(5)));
    ASSERT_TRUE(WaitFor([&] { return writer.Waiting() == 0; }, std::chrono::seconds(30)))
        << writer.Waiting() << " records still waiting: " << writer.StateText().toStdString();

    const QStringList rows = server.Server().Query(schema, "select act_wgt, tim_e from weight order by id");
    EXPECT_EQ(rows.size(), kBags) << "every bag once";
    for (int i = 0; i < std::min<int>(kBags, rows.size()); ++i) {
        const QStringList cols = rows.at(i).split('\t');
        ASSERT_EQ(cols.at(0), sent.at(i).Weight) << "row " << i << ": in order, none lost, none twice";
        // The minute the bag was weighed (or the next, for a bag sent at a minute's end).
        const QDateTime at = sent.at(i).At;
        const auto hhmm = [](const QDateTime& t) {
            return QString::number(t.time().hour() * 100 + t.time().minute());
        };
        const QString minute = hhmm(at), next = hhmm(at.addSecs(60));
        EXPECT_TRUE(cols.at(1) == minute || cols.at(1) == next)
            << "row " << i << " at " << cols.at(1).toStdString() << ", weighed " << minute.toStdString();
    }
    EXPECT_EQ(writer.SetAsideCount(), 0);
    SetRecordWriter(nullptr);
    SetCbase(nullptr);
}

// The station's own timers while its database is frozen (SIGSTOP) for 10 s: the window
// thread never waits on it. A timer every 5 ms measures the longest gap of the event
// loop; the notification's and the QC release's reads go over a connection that does
// not wait, so it stays far below the second a frozen read used to take.
TEST(Outage, TheWindowNeverWaitsOnAFrozenDatabase) {
    PrivateDbServer server(BinaryDir() + "/test-db-freeze", PrivateDbPort(8));
    ASSERT_TRUE(server.Start());
    const QString schema = "vorn_freeze";
    QFile demo(SourceDir() + "/db/demo.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    ASSERT_TRUE(server.Server().Load(schema, {SourceDir() + "/db/schema.sql"}));
    ASSERT_TRUE(server.Server().Run({schema}, demo.readAll()));
    // A message waits for machine 5: its lamp blinks on every answer.
    ASSERT_TRUE(server.Server().Run(
        {schema}, "replace into notifmsg (machine, msgtext, notif_flag) values (5, 'Check the seals', 1)"));

    Shared().reset();
    StationFiles files;
    QTemporaryDir labels;
    ASSERT_TRUE(files.WriteConnection(server.Server().Settings(schema)));
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 5);
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 0);
    ini.WriteInteger("Setup", "Labeller", 2);
    ini.WriteBool("Setup", "WebSafetyCheck", false);
    ini.WriteString("Setup", "Path", labels.path());
    ScriptedPrompter prompts;
    prompts.AllowAny();
    auto station = std::make_unique<TStation>(files.Env());
    ASSERT_TRUE(station->Start());

    int blinks = 0;
    QObject::connect(&StationDisplay(), &TStationDisplay::lampVisibleChanged, station.get(),
                     [&] { ++blinks; });
    const auto runFor = [](int ms) { WaitFor([] { return false; }, std::chrono::milliseconds(ms)); };
    runFor(4500);
    EXPECT_GT(blinks, 0) << "the lamp follows the message while the server answers";

    qint64 longest = 0;
    QElapsedTimer gap;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    ASSERT_TRUE(server.Freeze());
    gap.start();
    beat.start();
    runFor(10000);
    beat.stop();
    ASSERT_TRUE(server.Thaw());
    std::printf("longest stall of the event loop during a 10 s freeze: %lld ms\n", (long long)longest);
    // Far below the second a read that waited took; a loaded test machine adds its own.
    EXPECT_LT(longest, 250);

    const int before = blinks;
    runFor(6000);
    EXPECT_GT(blinks, before) << "the reads come back with the server";
    station.reset();
    Shared().reset();
}
