// A whole shift on the real `vorn` program, worked by keys alone (scripts/shift, with
// xdotool on a display without a window manager) against the plant of its own: MariaDB
// with the demo plant, our DBF server and the plant controller, the check scale, a bag
// labeller and the Zebra GL printer on pseudo-terminals, the plant's web server with
// the safety page, and a CUPS queue for the SATO GL labels. Afterwards every record
// the shift wrote is there, and the labellers printed what the shift asked of them.
// Pictures of the key moments are kept in the build's artefacts/whole-shift.
#include "Database.h"
#include "DbfServer.h"
#include "DeviceSim.h"
#include "PageServer.h"
#include "PrivateCups.h"
#include "Pty.h"
#include "ShiftScale.h"
#include "StationFiles.h"
#include "TestEnv.h"
#include "Xvfb.h"

#include "app/uUpdate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sodium.h>

#include <gtest/gtest.h>

namespace {
class WholeShift : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
        LoadDemoPlant();
        ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    }
    // Starts `program` (the station) on the display.
    void startStation(QProcess& station, const QString& program) {
        station.setProcessEnvironment(display.Environment());
        station.setProcessChannelMode(QProcess::MergedChannels);
        station.start(program, {"--settings-dir", files.Dir()});
        ASSERT_TRUE(station.waitForStarted(5000));
    }
    // Waits for a process, keeping this process's own servers (the web server) served.
    static bool finished(QProcess& p, std::chrono::seconds limit) {
        return WaitFor([&] { return p.state() == QProcess::NotRunning; }, limit);
    }

    XvfbDisplay display;
    StationFiles files;
};
} // namespace

TEST_F(WholeShift, AnOperatorWorksAShiftByKeysFromLoginToLogout) {
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    DeviceSim plant("plant", {"--port", QString::number(dbf.Port()), "--poll-ms", "500"},
                    DeviceSim::TNoLine{});
    ASSERT_TRUE(plant.Ok());
    DeviceSim labeller("labeller", {"--protocol", "intermec", "--label-ms", "200"});
    ASSERT_TRUE(labeller.Ok());
    DeviceSim zebra("zebra", {});
    ASSERT_TRUE(zebra.Ok());
    PrivateCups cups;
    QString why;
    ASSERT_TRUE(cups.Start(&why)) << why.toStdString();
    ASSERT_TRUE(cups.AddQueue("sato", LabelPrinterPpd({{"w288h432", "4x6in", 288, 432, 0}}, {}, 203), &why))
        << why.toStdString();
    PageServer web;
    ASSERT_TRUE(web.Ok());
    web.Page("/safety", "Plant Safety Message");

    // The scale: bags of 512 (340 g declared) a second, an empty bag now and then for
    // the bag tare, and one bag out of tolerance when the shift asks for it.
    ShiftScale scale(341.5, 342.0, 0.8);
    ASSERT_TRUE(scale.Ok());

    ASSERT_TRUE(files.UseDemoLabels());
    TIniFile ini = files.Settings();
    // Machine 13: the bag labeller, the Zebra GL bag printer and the SATO GL labels.
    ini.WriteInteger("Setup", "Machine", 13);
    ini.WriteBool("Setup", "WebSafetyCheck", true);
    ini.WriteString("Setup", "URL", web.Url("/safety"));
    ini.WriteString("Site", "WebServerHost", web.Url(""));
    ini.WriteInteger("Setup", "Labeller", 0);
    ini.WriteString("Setup", "SATOPrinter", "sato");
    ini.WriteInteger("Setup", "SATOPaperSize", 0); // the queue's first size
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 1);
    ini.WriteInteger("Scale Settings", "Scale", 0);
    ini.WriteString("Serial Ports", "COM1", scale.StationEnd());
    ini.WriteString("Serial Ports", "COM2", labeller.StationPath());
    ini.WriteString("Serial Ports", "COM3", zebra.StationPath());
    ini.WriteInteger("Printer Settings", "Timer", 100);

    QProcess station;
    startStation(station, StationPath());
    const QString shots = BinaryDir() + "/artefacts/whole-shift";
    QDir(shots).removeRecursively();
    QProcess shift;
    shift.setProcessEnvironment(display.Environment());
    shift.setProcessChannelMode(QProcess::MergedChannels);
    shift.start("bash",
                {SourceDir() + "/scripts/shift", "--materials", "2", "--safety-title", "Plant Safety Message",
                 "--scale-control", scale.ControlPath(), "--shots", shots, "--pace", "0.2"});
    ASSERT_TRUE(shift.waitForStarted());
    const bool driven = finished(shift, std::chrono::seconds(400));
    const QString driverLog = QString::fromLocal8Bit(shift.readAll());
    const bool ended = finished(station, std::chrono::seconds(20));
    const QString stationLog = QString::fromLocal8Bit(station.readAll());
    if (!ended) station.kill();
    ASSERT_TRUE(driven && shift.exitCode() == 0) << driverLog.toStdString() << "\nstation:\n"
                                                 << stationLog.toStdString();
    ASSERT_TRUE(ended) << "the station ended after the shift";
    EXPECT_EQ(station.exitCode(), 0) << stationLog.toStdString();

    // The login: the tool question's answer and the safety page's answer time.
    EXPECT_EQ(Rows("select tool_chk, op_name from toolchk"), (QStringList{"Yes\tJane Doe"}));
    EXPECT_EQ(Rows("select count(*) from action where act_ion = 96 and op_init = 'JD'"), (QStringList{"1"}));
    EXPECT_TRUE(web.Requests().size() >= 1 && web.Requests().first().startsWith("GET /safety "));
    // The actions: the start of the shift at the login, the change-over, production,
    // the end of the shift (positions in the plant's list), each with its product.
    EXPECT_EQ(Rows("select act_ion, op_init, pro_duct from action where act_ion < 90 order by rec_num"),
              (QStringList{"0\tJD\t0", "4\tJD\t0", "1\tJD\t512", "18\tJD\t512"}));
    // The change-over: the QC record, the line clearance, the materials, the bag
    // tare's calibration (97), the net weights of production.
    EXPECT_EQ(Rows("select product, machine_op from qc_prod where machine_no = 13"),
              (QStringList{"512\tJane Doe"}));
    EXPECT_EQ(Rows("select pro_duct, f_o_n, op_name from lineclr where mach_no = 13"),
              (QStringList{"512\t4242\tJane Doe"}));
    EXPECT_EQ(Rows("select pro_duct from pkgmat where mach_no = 13"), (QStringList{"512"}));
    EXPECT_EQ(Rows("select count(*) from action where act_ion = 97"), (QStringList{"1"}));
    EXPECT_EQ(Rows("select prod_uct, shif_t from netwgt where mach_no = 13"), (QStringList{"512\t1"}));
    // Production: bags weighed, the one out of tolerance among them; the case count.
    const int bags = Rows("select count(*) from weight where machine = 13").value(0).toInt();
    EXPECT_GE(bags, 8);
    EXPECT_EQ(Rows("select count(*) from weight where machine = 13 and act_wgt < 310"), (QStringList{"1"}));
    EXPECT_EQ(Rows("select cas_es from action where cas_es > 0"), (QStringList{"12"}));
    // Labels: the format went to the bag labeller and a label per label cycle since;
    // the Zebra GL bag labels and the SATO GL labels of the change-over.
    EXPECT_GT(labeller.Lines("record").size(), 0);
    EXPECT_GE(labeller.Lines("label").size(), 1);
    EXPECT_EQ(zebra.Lines("format").size(), 1) << zebra.RawLog().toStdString();
    const QList<PrivateCups::TJob> jobs = cups.Jobs();
    ASSERT_EQ(jobs.size(), 1) << stationLog.toStdString();
    EXPECT_EQ(jobs.first().Printer, "sato");
    EXPECT_EQ(jobs.first().Attributes.value("copies"), "9999");
    // The shift's pictures.
    EXPECT_GE(QDir(shots).entryList({"*.png"}).size(), 8) << "screenshots in " << shots.toStdString();
}

// A signed newer program in the plant's update folder: the operator says Yes at the
// login, the program is replaced and started again with the same arguments.
TEST_F(WholeShift, ASignedUpdateIsInstalledAtTheLoginAndStartedWithTheSameArguments) {
    QTemporaryDir bin, netw;
    const QString program = bin.filePath("vorn");
    ASSERT_TRUE(QFile::copy(StationPath(), program));
    ASSERT_TRUE(QDir(netw.path()).mkpath("UpdatVorn"));
    // The "new version" notes the arguments it was started with.
    const QString startedWith = bin.filePath("started-with");
    const QByteArray fresh = "#!/bin/sh\necho \"$@\" > '" + startedWith.toUtf8() + "'\n";
    unsigned char pub[crypto_sign_PUBLICKEYBYTES], sec[crypto_sign_SECRETKEYBYTES];
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pub, sec);
    {
        QFile f(netw.filePath("UpdatVorn/vorn"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fresh);
        QFile s(netw.filePath("UpdatVorn/vorn.sig"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(SignUpdate(fresh, "99.0", QByteArray(reinterpret_cast<const char*>(sec), sizeof sec)));
    }
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 5);
    ini.WriteString("Setup", "Path", netw.path());
    ini.WriteBool("Setup", "WebSafetyCheck", false);
    ini.WriteInteger("Setup", "Labeller", 2);
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 0);
    ini.WriteString("Update", "PublicKey",
                    QByteArray(reinterpret_cast<const char*>(pub), sizeof pub).toBase64());

    QProcess station;
    startStation(station, program);
    ASSERT_FALSE(display.WaitFocused("Operator Login", 60).isEmpty()) << station.readAll().toStdString();
    ASSERT_TRUE(display.Type("1234"));
    ASSERT_TRUE(display.Key("Return"));
    const QString tools = display.WaitFocused("Confirm"); // the tool question
    ASSERT_FALSE(tools.isEmpty());
    ASSERT_TRUE(display.Key("Return"));
    // "There is a new version ...": another window of that title, once the first is gone.
    ASSERT_FALSE(display.WaitFocused("Confirm", 30, tools).isEmpty());
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_TRUE(finished(station, std::chrono::seconds(20))) << "the station ends for the new program";
    EXPECT_EQ(station.exitCode(), 0) << station.readAll().toStdString();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(startedWith); }, std::chrono::seconds(10)));
    QFile args(startedWith), now(program);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly) && now.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), "--settings-dir " + files.Dir().toUtf8());
    EXPECT_EQ(now.readAll(), fresh);
    EXPECT_TRUE(QFile::exists(program + ".old"));
}
