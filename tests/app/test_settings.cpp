#include "TestEnv.h"

#include "app/uIniFile.h"
#include "app/uSetup.h"
#include "app/uShared.h"
#include "weighing/uScale.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(Settings, MissingFileGivesEveryDefault) {
    StationFixture fx;
    ReadSetup();
    ReadAutoToggle();
    const TSetup& s = Shared().Setup;
    EXPECT_EQ(s.Machine, "00");
    EXPECT_EQ(s.MachineNo, 0);
    EXPECT_EQ(s.Path, "d:\\netw");
    EXPECT_TRUE(s.WebSafetyCheck);
    EXPECT_TRUE(s.AddFormFeed);
    EXPECT_EQ(s.FormFeedDelay, 0);
    EXPECT_EQ(s.ServerName, SiteDefaults::DbfServerHost);
    EXPECT_EQ(s.ServerPort, 6061);
    EXPECT_EQ(s.Labeller, 0);
    EXPECT_FALSE(s.PrintPort2);
    EXPECT_EQ(s.URL, SiteDefaults::WebServerHost);
    EXPECT_EQ(s.SATOPaperSize, -1);
    EXPECT_EQ(s.SATOPaperSource, -1);
    EXPECT_EQ(s.SATOPrinter, "");
    EXPECT_TRUE(Shared().AutoToggle);
    EXPECT_EQ(ReadNumberOfAvgs(), 3);
    EXPECT_EQ(ReadPrinterTimerInterval(), 100);
    EXPECT_EQ(ReadPrinterBaud(), 9600);
    EXPECT_FALSE(QFileInfo::exists(fx.Ini())) << "reading must not create the file";
}

TEST(Settings, NamesAreComparedWithoutCase) {
    StationFixture fx;
    fx.WriteIni("[SETUP]\r\nMACHINE=7\r\npath=/srv/netw\r\n[dbf server]\r\nserver name=plant-dbf\r\n"
                "SERVER PORT=7001\r\n[start up]\r\nauto toggle=0\r\n");
    ReadSetup();
    ReadAutoToggle();
    EXPECT_EQ(Shared().Setup.Machine, "07");
    EXPECT_EQ(Shared().Setup.MachineNo, 7);
    EXPECT_EQ(Shared().Setup.Path, "/srv/netw");
    EXPECT_EQ(Shared().Setup.ServerName, "plant-dbf");
    EXPECT_EQ(Shared().Setup.ServerPort, 7001);
    EXPECT_FALSE(Shared().AutoToggle);
}

TEST(Settings, NumberOfAvgsIsAtLeastOne) {
    const struct {
        const char* stored;
        int expected;
    } cases[] = {{"0", 1}, {"-4", 1}, {"1", 1}, {"5", 5}, {"five", 3}, {"", 3}};
    for (const auto& c : cases) {
        StationFixture fx;
        fx.WriteIni(QByteArray("[Setup]\n#OfAvgs=") + c.stored + "\n");
        EXPECT_EQ(ReadNumberOfAvgs(), c.expected) << "stored " << c.stored;
    }
}

TEST(Settings, NonNumbersGiveTheKeysDefault) {
    StationFixture fx;
    fx.WriteIni("[Setup]\nMachine=PM5\nFormFeedDelay=abc\nSATOPaperSize=\n[DBF Server]\nServer Port=x\n");
    ReadSetup();
    EXPECT_EQ(Shared().Setup.Machine, "00");
    EXPECT_EQ(Shared().Setup.MachineNo, 0);
    EXPECT_EQ(Shared().Setup.FormFeedDelay, 0);
    EXPECT_EQ(Shared().Setup.SATOPaperSize, -1);
    EXPECT_EQ(Shared().Setup.ServerPort, 6061);
}

TEST(Settings, DefaultUrlOnMachine20AndSiteEndpointsFromTheFile) {
    StationFixture fx;
    fx.WriteIni("[Setup]\nMachine=20\n[Site]\nWebServerHost=http://intranet.plant\nDbfServerHost=10.1.1.5\n");
    ReadSetup();
    EXPECT_EQ(Shared().Setup.URL, "http://intranet.plant/single/index.html");
    EXPECT_EQ(Shared().Setup.ServerName, "10.1.1.5");
}

TEST(Settings, WriteKeepsOtherSectionsCommentsAndLineEnds) {
    StationFixture fx;
    fx.WriteIni("; station PM5\r\n[Setup]\r\n#OfAvgs=4\r\nPath=/srv/netw\r\n; the labeller\r\nLabeller=1\r\n"
                "[Scale Settings]\r\nScale=6\r\n[Custom]\r\nKeep=me\r\n");
    ReadSetup();
    Shared().Setup.Machine = "05";
    Shared().Setup.Labeller = 2;
    WriteSetup();
    const QByteArray text = fx.ReadIni();
    EXPECT_TRUE(text.contains("; station PM5\r\n"));
    EXPECT_TRUE(text.contains("; the labeller\r\nLabeller=2\r\n"));
    EXPECT_TRUE(text.contains("#OfAvgs=4\r\n"));
    EXPECT_TRUE(text.contains("[Custom]\r\nKeep=me"));
    EXPECT_TRUE(text.contains("Machine=05\r\n"));
    EXPECT_FALSE(text.contains("\n\n")) << "LF-only lines in a CRLF file";
    EXPECT_EQ(ReadNumberOfAvgs(), 4);
    ReadSetup();
    EXPECT_EQ(Shared().Setup.MachineNo, 5);
    EXPECT_EQ(Shared().Setup.Labeller, 2);
    EXPECT_EQ(Shared().Setup.Path, "/srv/netw");
}

TEST(Settings, SectionWrittenAsSetupAndAsSETUPIsOneSection) {
    StationFixture fx;
    TIniFile f(fx.Ini());
    ASSERT_TRUE(f.WriteString("SETUP", "Path", "/a"));
    ASSERT_TRUE(f.WriteString("Setup", "URL", "http://x"));
    ASSERT_TRUE(f.WriteBool("setup", "AddFormFeed", false));
    EXPECT_EQ(fx.ReadIni().count("[SETUP]"), 1);
    EXPECT_FALSE(fx.ReadIni().contains("[Setup]"));
    EXPECT_TRUE(fx.ReadIni().contains("AddFormFeed=0"));
    EXPECT_EQ(f.ReadString("Setup", "PATH", ""), "/a");
    EXPECT_FALSE(f.ReadBool("SETUP", "addformfeed", true));
}

TEST(Settings, AutoToggleRoundTripsAsOneAndZero) {
    StationFixture fx;
    Shared().AutoToggle = false;
    WriteAutoToggle();
    EXPECT_TRUE(fx.ReadIni().contains("Auto Toggle=0"));
    Shared().AutoToggle = true;
    ReadAutoToggle();
    EXPECT_FALSE(Shared().AutoToggle);
}

TEST(Settings, FileNameFollowsTheExecutable) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    EXPECT_EQ(DefaultIniFileName(), exe.absolutePath() + "/" + exe.completeBaseName() + ".ini");
}

TEST(Settings, SerialPortsMapToDevices) {
    StationFixture fx;
    EXPECT_EQ(SerialDeviceForPort(1), "/dev/ttyS0");
    EXPECT_EQ(SerialDeviceForPort(4), "/dev/ttyS3");
    fx.WriteIni("[Serial Ports]\nCOM2=/dev/ttyUSB1\n");
    EXPECT_EQ(SerialDeviceForPort(2), "/dev/ttyUSB1");
    EXPECT_EQ(SerialDeviceForPort(3), "/dev/ttyS2");
}

TEST(ScaleSettings, PortIsConvertedOnceFromTheOlderNumbering) {
    const struct {
        const char* before;
        int port;
    } cases[] = {{"", 1},         {"Port=0\n", 1}, {"Port=2\n", 3},
                 {"Port=3\n", 4}, {"Port=4\n", 0}, {"Port=9\n", 0}};
    for (const auto& c : cases) {
        StationFixture fx;
        fx.WriteIni(QByteArray("[Scale Settings]\n") + c.before);
        TScaleSettings s;
        ReadScaleSettings(s);
        EXPECT_EQ(s.Port, c.port) << c.before;
        // The second read leaves the converted number alone.
        ReadScaleSettings(s);
        EXPECT_EQ(s.Port, c.port) << c.before;
        EXPECT_TRUE(fx.ReadIni().contains("update=1"));
    }
}

TEST(ScaleSettings, DefaultsAndTypeRowAreTaken) {
    StationFixture fx;
    fx.WriteIni("[Scale Settings]\nupdate=1\nScale=7\nValidChar=\n");
    TScaleSettings s;
    ReadScaleSettings(s);
    EXPECT_EQ(s.ScaleType, 7);
    EXPECT_EQ(s.Port, 1);
    EXPECT_EQ(s.Baud, 9600);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.StopBits, 0);
    EXPECT_EQ(s.DataBits, 1);
    EXPECT_EQ(s.NoAvgs, 10);
    EXPECT_FALSE(s.ManualCheck);
    EXPECT_TRUE(s.ValidChar.isNull());
    EXPECT_EQ(s.FrameLength, 0);
    EXPECT_TRUE(s.CheckWeigher);
    EXPECT_FALSE(s.LatchMode);
}

TEST(ScaleSettings, WriteThenReadGivesTheSameRecord) {
    StationFixture fx;
    TScaleSettings s;
    s.ScaleType = 6;
    s.Port = 3;
    s.Baud = 4800;
    s.Parity = 1;
    s.StopBits = 1;
    s.DataBits = 0;
    s.NoAvgs = 4;
    s.ValidChar = QLatin1Char('2');
    s.ManualCheck = true;
    WriteScaleSettings(s);
    TIniFile(fx.Ini()).WriteInteger("Scale Settings", "update", 1);
    TScaleSettings r;
    ReadScaleSettings(r);
    EXPECT_EQ(r.ScaleType, 6);
    EXPECT_EQ(r.Port, 3);
    EXPECT_EQ(r.Baud, 4800);
    EXPECT_EQ(r.Parity, 1);
    EXPECT_EQ(r.StopBits, 1);
    EXPECT_EQ(r.DataBits, 0);
    EXPECT_EQ(r.NoAvgs, 4);
    EXPECT_EQ(r.ValidChar, QLatin1Char('2'));
    EXPECT_TRUE(r.ManualCheck);
    EXPECT_TRUE(r.LatchMode);
    EXPECT_EQ(r.FrameLength, 11);
}
