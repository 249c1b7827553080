/*
 * Tests how the station's settings file is read and written: the TIniFile class and the readers
 * and writers that fill Shared().Setup, Weighing() and a TScaleSettings from it. Each test builds
 * a StationFixture and works on the file at its Ini() path, so the global readers pick up whatever
 * the test wrote there. The IniFile tests feed byte-exact file contents and check both what is
 * read and the exact bytes a write leaves behind. They also check the LastError text when a read
 * or write fails, and that a file read once is re-read whenever anyone changes it.
 */
#include "TestEnv.h"

#include "base/uIniFile.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "data/uExpress.h"
#include "labels/fBatch.h"
#include "labels/uPrint.h"
#include "records/fSafety.h"
#include "weighing/uScale.h"
#include "weighing/uWeighState.h"
#include "workflow/fLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::literals;

namespace {
// An unopenable path and an empty file both give an empty array, so callers use an empty result to
// mean "no file there".
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT inside a void helper only ends this helper; the caller goes on, but the failure is still
// recorded against the test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The folder that holds the fixture's settings file, used to place other files or folders beside
// it.
QString folderOf(const StationFixture& fx) {
    return QFileInfo(fx.Ini()).absolutePath();
}
} // namespace

// No WriteIni here, so every reader below falls back to its built-in default.
TEST(Settings, MissingFileGivesEveryDefault) {
    StationFixture fx;
    ReadSetup();
    ReadAutoToggle();
    const TSetup& s = Shared().Setup;
    // Machine is kept as two-digit text and MachineNo as its number; with no file they are "00"
    // and 0.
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
    EXPECT_TRUE(Weighing().AutoToggle);
    EXPECT_EQ(ReadNumberOfAvgs(), 3);
    EXPECT_EQ(ReadPrinterTimerInterval(), 100);
    EXPECT_EQ(ReadPrinterBaud(), 9600);
    // A reader that wrote defaults back would create the file and fail here.
    EXPECT_FALSE(QFileInfo::exists(fx.Ini())) << "reading must not create the file";
}

TEST(Settings, NamesAreComparedWithoutCase) {
    StationFixture fx;
    // Sections and keys are spelled in other cases than the readers use, and every value still
    // arrives.
    fx.WriteIni("[SETUP]\r\nMACHINE=7\r\npath=/srv/netw\r\n[dbf server]\r\nserver name=plant-dbf\r\n"
                "SERVER PORT=7001\r\n[start up]\r\nauto toggle=0\r\n");
    ReadSetup();
    ReadAutoToggle();
    // The stored 7 comes back as text padded to two digits, "07".
    EXPECT_EQ(Shared().Setup.Machine, "07");
    EXPECT_EQ(Shared().Setup.MachineNo, 7);
    EXPECT_EQ(Shared().Setup.Path, "/srv/netw");
    EXPECT_EQ(Shared().Setup.ServerName, "plant-dbf");
    EXPECT_EQ(Shared().Setup.ServerPort, 7001);
    EXPECT_FALSE(Weighing().AutoToggle);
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
    // "PM5" is not a number, so Machine falls back to "00" rather than keeping some digits of it;
    // an empty SATOPaperSize gives its default of -1.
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
    // On machine 20 the URL is built from the [Site] web host followed by "/single/index.html",
    // and the database host comes from [Site] as well.
    fx.WriteIni("[Setup]\nMachine=20\n[Site]\nWebServerHost=http://intranet.plant\nDbfServerHost=10.1.1.5\n");
    ReadSetup();
    EXPECT_EQ(Shared().Setup.URL, "http://intranet.plant/single/index.html");
    EXPECT_EQ(Shared().Setup.ServerName, "10.1.1.5");
}

TEST(Settings, WriteKeepsOtherSectionsCommentsAndLineEnds) {
    StationFixture fx;
    // A CRLF file with comments, a key the writer does not own (#OfAvgs) and a [Custom] section
    // nobody reads; all of them must come back unchanged.
    fx.WriteIni("; station PM5\r\n[Setup]\r\n#OfAvgs=4\r\nPath=/srv/netw\r\n; the labeller\r\nLabeller=1\r\n"
                "[Scale Settings]\r\nScale=6\r\n[Custom]\r\nKeep=me\r\n");
    ReadSetup();
    Shared().Setup.Machine = "05";
    Shared().Setup.Labeller = 2;
    // Only Machine and Labeller were changed in memory, so only those lines, plus any key the file
    // lacked, may differ after the write.
    WriteSetup();
    const QByteArray text = fx.ReadIni();
    EXPECT_TRUE(text.contains("; station PM5\r\n"));
    EXPECT_TRUE(text.contains("; the labeller\r\nLabeller=2\r\n"));
    EXPECT_TRUE(text.contains("#OfAvgs=4\r\n"));
    EXPECT_TRUE(text.contains("[Custom]\r\nKeep=me"));
    EXPECT_TRUE(text.contains("Machine=05\r\n"));
    // The file has no blank lines, so any "\n\n" could only come from a line written with a bare
    // LF inside it.
    EXPECT_FALSE(text.contains("\n\n")) << "LF-only lines in a CRLF file";
    EXPECT_EQ(ReadNumberOfAvgs(), 4);
    // Reading again gives what was written and keeps what was not changed.
    ReadSetup();
    EXPECT_EQ(Shared().Setup.MachineNo, 5);
    EXPECT_EQ(Shared().Setup.Labeller, 2);
    EXPECT_EQ(Shared().Setup.Path, "/srv/netw");
}

// Three spellings of one section name; the first write creates the header as "[SETUP]" and the
// later writes find and reuse it.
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

// AutoToggle is stored as 0 or 1 under "Auto Toggle"; setting the flag true before the read shows
// that the read really takes the stored 0.
TEST(Settings, AutoToggleRoundTripsAsOneAndZero) {
    StationFixture fx;
    Weighing().AutoToggle = false;
    WriteAutoToggle();
    EXPECT_TRUE(fx.ReadIni().contains("Auto Toggle=0"));
    Weighing().AutoToggle = true;
    ReadAutoToggle();
    EXPECT_FALSE(Weighing().AutoToggle);
}

// The settings file sits beside the executable and takes its name without the final extension,
// with ".ini" added.
TEST(Settings, FileNameFollowsTheExecutable) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    EXPECT_EQ(DefaultIniFileName(), exe.absolutePath() + "/" + exe.completeBaseName() + ".ini");
}

// `Path` as the plant writes it (the Windows way) or not: one reader for every file
// the station takes from the shared folder.
TEST(Settings, PathIsReadTheSameWayForEveryFile) {
    // Backslashes become slashes, a trailing separator is dropped and blanks at either end are
    // trimmed; a mix of both separators is also handled.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"d:\\netw", "d:/netw"},
        {"/srv/netw/", "/srv/netw"},
        {" C:\\Plant\\Netw\\ ", "C:/Plant/Netw"},
        {"/srv\\netw", "/srv/netw"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFolderOf(c.path), c.folder) << c.path;

    // A real folder named with backslashes: the label format (F8 and the change-over),
    // the batch labels and the safety message are all found in it.
    QTemporaryDir dir;
    // A real folder holds the three files the lookups below are expected to find.
    ASSERT_TRUE(QDir(dir.path()).mkpath("netw/labels"));
    for (const char* name : {"netw/labels/00512.dwn", "netw/labels/00051.dwn", "netw/safemsg.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    StationFixture fx;
    // The real path is given with a backslash before "netw", so the lookups work only if they go
    // through the same path conversion checked above.
    Shared().Setup.Path = dir.path() + "\\netw";
    for (const QString& file : {FormatFileName(512), BatchFormatFile("512"), SafetyFileName()})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST(Settings, SerialPortsMapToDevices) {
    StationFixture fx;
    // By default COMn maps to /dev/ttyS with n less one; a [Serial Ports] entry overrides only its
    // own port, so COM3 keeps the default.
    EXPECT_EQ(SerialDeviceForPort(1), "/dev/ttyS0");
    EXPECT_EQ(SerialDeviceForPort(4), "/dev/ttyS3");
    fx.WriteIni("[Serial Ports]\nCOM2=/dev/ttyUSB1\n");
    EXPECT_EQ(SerialDeviceForPort(2), "/dev/ttyUSB1");
    EXPECT_EQ(SerialDeviceForPort(3), "/dev/ttyS2");
}

// With no update marker the stored port is taken in the older numbering and converted: nothing or
// 0 gives 1, 2 gives 3, 3 gives 4, and 4 or anything above gives 0.
TEST(ScaleSettings, PortIsConvertedOnceFromTheOlderNumbering) {
    const struct {
        const char* before;
        int port;
    } cases[] = {{"", 1},         {"Port=0\n", 1}, {"Port=2\n", 3},
                 {"Port=3\n", 4}, {"Port=4\n", 0}, {"Port=9\n", 0}};
    for (const auto& c : cases) {
        StationFixture fx;
        fx.WriteIni(QByteArray("[Scale Settings]\n") + c.before);
        // A fresh record for each row, so a converted value cannot carry over from the previous
        // row.
        TScaleSettings s;
        ReadScaleSettings(s);
        EXPECT_EQ(s.Port, c.port) << c.before;
        // The second read leaves the converted number alone.
        ReadScaleSettings(s);
        EXPECT_EQ(s.Port, c.port) << c.before;
        // The first read writes update=1 into the file, and that marker is what stops the second
        // read from converting again.
        EXPECT_TRUE(fx.ReadIni().contains("update=1"));
    }
}

// update=1 is already present, so no conversion happens and the missing Port defaults to 1.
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
    // An empty ValidChar gives a null character, not a blank one.
    EXPECT_TRUE(s.ValidChar.isNull());
    EXPECT_EQ(s.FrameLength, 0);
    // Nothing sets FrameLength, CheckWeigher or LatchMode in the file; these values come from
    // scale type 7.
    EXPECT_TRUE(s.CheckWeigher);
    EXPECT_FALSE(s.LatchMode);
}

// Write a record, then read it back into a second record so that nothing from the first one leaks
// into the result.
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
    // Without the update marker the read would take Port 3 as the older numbering and turn it into
    // 4.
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
    // LatchMode and FrameLength were never set on the record; they follow from scale type 6 on the
    // read.
    EXPECT_TRUE(r.LatchMode);
    EXPECT_EQ(r.FrameLength, 11);
}

// The example settings installed with the station (dist/examples) hold every key the
// station reads: a key left out on purpose is there as ";Key=value".
TEST(ExampleSettings, HoldEveryKeyTheStationReads) {
    // The example file installed with the station, found through the source tree.
    const QByteArray example = readBytes(SourceDir() + "/dist/examples/vorn.ini");
    ASSERT_FALSE(example.isEmpty());
    QByteArray uncommented;
    // Lines of the form ";Key=value" with no blank after ';' are keys left out on purpose and get
    // uncommented; "; a note" stays a comment.
    for (const QByteArray& line : example.split('\n')) {
        const bool keptOut =
            line.startsWith(';') && line.size() > 1 && line.at(1) != ' ' && line.contains('=');
        uncommented += (keptOut ? line.mid(1) : line) + '\n';
    }
    // The uncommented text is parsed in memory, so nothing on disk is touched.
    const TIniText ini(uncommented);
    QList<QPair<QString, QStringList>> sections = BaseSettingSections();
    sections.append({"Scale Settings", ScaleSettingKeys()});
    sections.append({"Start Up", StartUpSettingKeys()});
    sections.append({"Site", LoginSettingKeys()});
    int keys = 0;
    for (const auto& [section, names] : sections)
        for (QString key : names) {
            // Keys with a number in their name are listed with "<n>" and checked with 1 in its
            // place.
            key.replace("<n>", "1");
            EXPECT_TRUE(ini.Value(section, key).has_value())
                << "[" << section.toStdString() << "] " << key.toStdString();
            ++keys;
        }
    // A floor on the number of keys checked, so empty key lists cannot let the test pass without
    // checking anything.
    EXPECT_GE(keys, 30);
}

// Read as the station reads it, the example settings change nothing in the file (the
// scale port is not taken for the older numbering) and give what their comments say.
TEST(ExampleSettings, AreReadAsTheyAreWritten) {
    // The example is put in place as the station's own settings file and read by every reader.
    StationFixture fx;
    const QByteArray example = readBytes(SourceDir() + "/dist/examples/vorn.ini");
    ASSERT_FALSE(example.isEmpty());
    fx.WriteIni(example);
    ReadSetup();
    ReadAutoToggle();
    TScaleSettings scale;
    ReadScaleSettings(scale);
    // The scale reader adds update=1 to a file that lacks it, so the example must already hold the
    // marker for the bytes to stay the same.
    EXPECT_EQ(fx.ReadIni().toStdString(), example.toStdString()) << "reading the example changed it";
    const TSetup& s = Shared().Setup;
    EXPECT_EQ(s.MachineNo, 1);
    EXPECT_EQ(s.ServerName, SiteDefaults::DbfServerHost);
    EXPECT_EQ(s.ServerPort, 6061);
    EXPECT_EQ(s.URL, SiteDefaults::WebServerHost);
    EXPECT_EQ(s.Labeller, 0);
    EXPECT_EQ(s.SATOPrinter, "");
    EXPECT_EQ(ReadNumberOfAvgs(), 3);
    EXPECT_EQ(ReadPrinterTimerInterval(), 100);
    EXPECT_EQ(ReadPlcPort(), SiteDefaults::PlcPort);
    EXPECT_TRUE(Weighing().AutoToggle);
    EXPECT_EQ(scale.Port, 1);
    EXPECT_EQ(scale.ScaleType, 0);
    EXPECT_EQ(scale.ValidChar, QLatin1Char('O'));
    EXPECT_EQ(SerialDeviceForPort(1), "/dev/ttyS0");
    EXPECT_EQ(SerialDeviceForPort(2), "/dev/ttyS1");

    // The connection settings are looked up from a base path; the file itself is found in that
    // path's folder.
    const TMySqlSettings db = ReadMySqlSettings(SourceDir() + "/dist/examples/vorn");
    EXPECT_EQ(db.Host, "dbserver");
    EXPECT_EQ(db.Schema, "vorn");
    EXPECT_EQ(db.User, "vorn");
    // Only that a password is present; its value is not checked.
    EXPECT_FALSE(db.Password.isEmpty());
    EXPECT_EQ(db.Port, 3306);
    EXPECT_EQ(db.Socket, "");
}

// Each row gives file text, a key looked up in [Setup], and the value expected, or no value when
// the key must count as missing.
TEST(IniFile, ReadsAsTheWindowsStationsRead) {
    const struct {
        const char* text;
        const char* key;
        std::optional<QString> value; // nothing: the key is missing
    } cases[] = {
        {"[Setup]\nMachine=10\nMachine=21\n", "Machine", "10"},
        {"[Setup]\nMachine=10\n[SETUP]\nPath=/b\n", "Path", std::nullopt},
        {"[Setup]\nPath=\"d:\\netw\"\n", "Path", "d:\\netw"},
        {"[Setup]\nPath='d:\\netw'\n", "Path", "d:\\netw"},
        {"[Setup]\nPath=\"\"twice\"\"\n", "Path", "\"twice\""},
        {"[Setup]\nPath=  \"  inner blanks  \"  \n", "Path", "  inner blanks  "},
        {"[Setup]\nPath=\"d:\\netw'\n", "Path", "\"d:\\netw'"},
        {"[Setup]\nPath=\"\n", "Path", "\""},
        {"[Setup]\nPath=\"\"\n", "Path", ""},
        {"[ Setup ]\r\n\tPath = d:\\netw  \r\n", "Path", "d:\\netw"},
        {"[Setup]\r\nPath=d:\\netw\r\r\n", "Path", "d:\\netw"},
        {"[Setup]\n#OfAvgs=4\n", "#OfAvgs", "4"},
        {"[Setup]\n;Machine=5\n", "Machine", std::nullopt},
        {"[Setup]\n  ; Machine=5\n", "Machine", std::nullopt},
        {"Machine=5\n[Setup]\n", "Machine", std::nullopt},
        {"[Setup]\n[Site]\nMachine=5\n", "Machine", std::nullopt},
        {"\xEF\xBB\xBF[Setup]\r\nMachine=7\r\n", "Machine", "7"},
        {"[Setup]\nSATOPrinter=Temp\xE9rature\n", "SATOPrinter", QString::fromUtf8("Temp\xC3\xA9rature")},
        {"[Setup]\nSATOPrinter=Temp\xC3\xA9rature\n", "SATOPrinter", QString::fromUtf8("Temp\xC3\xA9rature")},
        {"[Setup]\nSATOPrinter=a\xEF\xBF\xBD\n", "SATOPrinter", QStringLiteral("a\uFFFD")},
        {"[Setup]\nURL=http://x/?a=b\n", "URL", "http://x/?a=b"},
        {"[Setup]\nPath=d:\\netw", "path", "d:\\netw"},
    };
    // A new fixture and file for each row, so rows cannot affect each other.
    for (const auto& c : cases) {
        StationFixture fx;
        fx.WriteIni(c.text);
        const TIniFile f(fx.Ini());
        // The section is asked for in lower case in every row, so case-blind matching is checked
        // throughout.
        EXPECT_EQ(f.ReadString("setup", c.key, "<default>"), c.value.value_or("<default>")) << c.text;
        // A successful read leaves no error, even when the key is not found.
        EXPECT_EQ(f.LastError(), "");
    }
}

// A repeated Machine key gives the first one, the same rule ReadString follows.
TEST(IniFile, FirstOfARepeatedMachineKeyIsTheMachine) {
    StationFixture fx;
    fx.WriteIni(
        "[Setup]\r\nMachine=10\r\nPath=d:\\netw\r\n; added during the trial on line 2\r\nMachine=21\r\n");
    ReadSetup();
    EXPECT_EQ(Shared().Setup.MachineNo, 10);
}

// Each row gives the file before, or none, one write, and the exact bytes expected after it.
TEST(IniFile, WriteChangesOneLineAndKeepsEveryOtherByte) {
    const struct {
        const char* what;
        const char* before; // nullptr: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"comments and blank lines of a CRLF file",
         "; PM5, edited by hand\r\n[Setup]\r\n; 10 is line 1\r\nMachine=10\r\n\r\n; the scale\r\n"
         "[Scale Settings]\r\nScale=6\r\n",
         "Setup", "Machine", "21",
         "; PM5, edited by hand\r\n[Setup]\r\n; 10 is line 1\r\nMachine=21\r\n\r\n; the scale\r\n"
         "[Scale Settings]\r\nScale=6\r\n"},
        {"the key's spelling and the blanks around '='", "[setup]\n  MACHINE = 10  \n", "Setup", "Machine",
         "21", "[setup]\n  MACHINE = 21\n"},
        {"a new key after the section's last key",
         "[Setup]\r\nMachine=10\r\n; the scale\r\n\r\n[Scale]\r\nA=6\r\n", "Setup", "Path", "/srv/netw",
         "[Setup]\r\nMachine=10\r\nPath=/srv/netw\r\n; the scale\r\n\r\n[Scale]\r\nA=6\r\n"},
        {"a new key in a section without keys", "[Setup]\n\n[Site]\nPlcPort=9094\n", "Setup", "Path", "x",
         "[Setup]\nPath=x\n\n[Site]\nPlcPort=9094\n"},
        {"a new key after a last line without a line end", "[Setup]\nMachine=10", "Setup", "Path", "x",
         "[Setup]\nMachine=10\nPath=x\n"},
        {"a new section at the end", "[Site]\nPlcPort=9094", "Setup", "Path", "x",
         "[Site]\nPlcPort=9094\n[Setup]\nPath=x\n"},
        {"a new file is written with CRLF", nullptr, "Setup", "Path", "x", "[Setup]\r\nPath=x\r\n"},
        {"a file of blank lines", "\n\n", "Setup", "Path", "x", "\n\n[Setup]\nPath=x\n"},
        {"the byte order mark and lines that are not keys",
         "\xEF\xBB\xBFnot in a section\r\n[Setup]\r\nno equals sign\r\nMachine=10\r\n", "Setup", "Machine",
         "21", "\xEF\xBB\xBFnot in a section\r\n[Setup]\r\nno equals sign\r\nMachine=21\r\n"},
        {"only the first of a repeated key and section",
         "[Setup]\nMachine=10\nMachine=21\n[SETUP]\nMachine=30\n", "setup", "machine", "11",
         "[Setup]\nMachine=11\nMachine=21\n[SETUP]\nMachine=30\n"},
        {"a missing key goes to the first of a repeated section", "[Setup]\nMachine=10\n[Setup]\nPath=/old\n",
         "Setup", "Path", "/new", "[Setup]\nMachine=10\nPath=/new\n[Setup]\nPath=/old\n"},
        {"a key with a leading '#'", "[Setup]\r\n#OfAvgs=3\r\n", "Setup", "#OfAvgs", "5",
         "[Setup]\r\n#OfAvgs=5\r\n"},
        {"an empty value, after blanks with a CR among them", "[Setup]\nSATOPrinter= \r Zebra\n", "Setup",
         "SATOPrinter", "", "[Setup]\nSATOPrinter=\n"},
        {"a line break in a value", "[Setup]\nSATOPrinter=a\n", "Setup", "SATOPrinter", "Zebra\r\nline 2",
         "[Setup]\nSATOPrinter=Zebra  line 2\n"},
        {"a value that would lose its blanks", "[Setup]\nPath=x\n", "Setup", "Path", " d:\\netw ",
         "[Setup]\nPath=\" d:\\netw \"\n"},
        {"a value that would lose its quotes", "[Setup]\nPath=x\n", "Setup", "Path", "'d:\\netw'",
         "[Setup]\nPath=\"'d:\\netw'\"\n"},
        {"the line end most lines have", "[A]\r\nB=1\nC=2\nD=3\n", "E", "F", "4",
         "[A]\r\nB=1\nC=2\nD=3\n[E]\nF=4\n"},
    };
    // SCOPED_TRACE names the row in any failure from the checks below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StationFixture fx;
        // With no "before" text no file is written, which checks that a write creates a file with
        // CRLF line ends.
        if (c.before) fx.WriteIni(c.before);
        TIniFile f(fx.Ini());
        EXPECT_TRUE(f.WriteString(c.section, c.key, QString::fromUtf8(c.value)));
        EXPECT_EQ(f.LastError(), "");
        EXPECT_EQ(fx.ReadIni(), QByteArray(c.after));
        QString expected = QString::fromUtf8(c.value);
        expected.replace('\r', ' ').replace('\n', ' ');
        EXPECT_EQ(f.ReadString(c.section, c.key, "<default>"), expected);
    }
}

// NUL bytes inside a comment, a value and a line with no '=' must neither end the file early nor
// hide the keys after them.
TEST(IniFile, NulByteHidesNothingAndAWriteKeepsIt) {
    StationFixture fx;
    // The sv literal keeps the embedded NULs; a plain char pointer would stop at the first one.
    const std::string_view raw = "[Setup]\r\n; \0 in a comment\r\nSATOPrinter=Ze\0bra\r\nno \0 key\r\n"
                                 "Machine=10\r\n[Site]\r\nPlcPort=9095\r\n"sv;
    const QByteArray before(raw.data(), qsizetype(raw.size()));
    fx.WriteIni(before);
    TIniFile f(fx.Ini());
    // The NUL is kept inside the value as a character.
    EXPECT_EQ(f.ReadString("Setup", "SATOPrinter", ""), QString("Ze") + QChar(0) + "bra");
    EXPECT_EQ(f.ReadInteger("Setup", "Machine", 0), 10);
    EXPECT_EQ(f.ReadInteger("Site", "PlcPort", 0), 9095);
    ASSERT_TRUE(f.WriteInteger("Setup", "Machine", 21));
    QByteArray after = before;
    after.replace("Machine=10", "Machine=21");
    // The write changes only the Machine line, and every NUL byte stays in place.
    EXPECT_EQ(fx.ReadIni(), after);
}

// The connection file begins with a byte order mark and keeps its keys in [Log]; a quoted password
// keeps its blanks and the '=' inside it.
TEST(IniFile, MySqlConnWithAByteOrderMarkIsRead) {
    QTemporaryDir dir;
    writeBytes(QDir(dir.path()).filePath("mysqlconn.ini"),
               "\xEF\xBB\xBF[Log]\r\nHost=db.plant\r\ndata=vorn\r\nuser=station\r\npass=\" s3cr=t \"\r\n"
               "Port=3307\r\nSocket=/run/db.sock\r\n");
    // The base path "vorn" lies in the folder that holds mysqlconn.ini.
    const TMySqlSettings s = ReadMySqlSettings(QDir(dir.path()).filePath("vorn"));
    EXPECT_EQ(s.Host, "db.plant");
    EXPECT_EQ(s.Schema, "vorn");
    EXPECT_EQ(s.User, "station");
    EXPECT_EQ(s.Password, " s3cr=t ");
    EXPECT_EQ(s.Port, 3307);
    EXPECT_EQ(s.Socket, "/run/db.sock");
}

// A file that is there but cannot be read gives the defaults and is never replaced
// by a write: what it holds is not known.
TEST(IniFile, UnreadableFileIsNeverReplaced) {
    // Content that a successful read would find, used by the rows that need a real file.
    const QByteArray kept("[Setup]\r\nMachine=10\r\n");
    struct Row {
        const char* what;
        std::function<void(const QString&)> make;
        std::function<void(const QString&)> expectUntouched;
    };
    // Each row makes the settings path into something that exists but cannot be read, then checks
    // that it is still the same thing afterwards.
    std::vector<Row> rows = {
        {"a folder where the file should be", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         [](const QString& p) { EXPECT_TRUE(QFileInfo(p).isDir()); }},
        {"a socket, which nobody can open",
         [](const QString& p) {
             // bind creates a socket file at the path, and closing the descriptor leaves that file
             // in place.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(p);
             // A Unix socket path must fit in sun_path along with its ending NUL, which the zeroed
             // addr supplies.
             ASSERT_LT(size_t(name.size()), sizeof addr.sun_path);
             std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(fd);
         },
         [](const QString& p) {
             struct stat st {};
             EXPECT_EQ(::lstat(QFile::encodeName(p).constData(), &st), 0);
             EXPECT_TRUE(S_ISSOCK(st.st_mode));
         }},
        {"bytes that cannot be read", [](const QString& p) { ASSERT_TRUE(QFile::link("/proc/self/mem", p)); },
         [](const QString& p) { EXPECT_EQ(QFileInfo(p).symLinkTarget(), "/proc/self/mem"); }},
    };
    // Root reads a file of mode 000; the rows above fail for every user.
    if (geteuid() != 0)
        rows.push_back({"no read permission",
                        [&](const QString& p) {
                            writeBytes(p, kept);
                            ASSERT_TRUE(QFile::setPermissions(p, {}));
                        },
                        [&](const QString& p) {
                            ASSERT_TRUE(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner));
                            EXPECT_EQ(readBytes(p), kept);
                        }});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StationFixture fx;
        row.make(fx.Ini());
        const QString cannotRead = "cannot read " + fx.Ini();
        TIniFile f(fx.Ini());
        // A failed read gives the default, just as a missing key would.
        EXPECT_EQ(f.ReadInteger("Setup", "Machine", -1), -1);
        EXPECT_TRUE(f.LastError().startsWith(cannotRead + ": ")) << f.LastError().toStdString();
        // The write is refused before anything is written, because the file's current content is
        // unknown.
        EXPECT_FALSE(f.WriteInteger("Setup", "Machine", 21));
        EXPECT_TRUE(f.LastError().startsWith(cannotRead + ", so it was left as it is: "))
            << f.LastError().toStdString();
        // The folder, socket, link or file with its kept bytes is still as it was made.
        row.expectUntouched(fx.Ini());
    }
}

TEST(IniFile, WriteThatCannotBeDoneSaysWhatFailedAndWhere) {
    // A valid file for the rows whose failure comes from their arguments or from permissions, not
    // from the file itself.
    const QByteArray kept("[Setup]\r\nMachine=10\r\n");
    struct Row {
        const char* what;
        const char* file; // in the fixture's folder
        std::function<void(const QString& folder)> make;
        const char* section;
        const char* key;
        // Rows with a null reason accept any non-empty message from the system after the prefix.
        const char* reason; // nullptr: the system's words
    };
    std::vector<Row> rows = {
        {"a folder that is not there", "missing/vorn.ini", [](const QString&) {}, "Setup", "Machine",
         nullptr},
        {"a folder that is a file", "plain/vorn.ini", [](const QString& d) { writeBytes(d + "/plain", "x"); },
         "Setup", "Machine", nullptr},
        {"a file without write permission", "vorn.ini",
         [&](const QString& d) {
             writeBytes(d + "/vorn.ini", kept);
             // The file can be read but not written.
             ASSERT_TRUE(QFile::setPermissions(d + "/vorn.ini", QFile::ReadOwner | QFile::ReadGroup));
         },
         "Setup", "Machine", "the file is read-only"},
        {"an empty section name", "vorn.ini", [&](const QString& d) { writeBytes(d + "/vorn.ini", kept); },
         " ", "Machine", "the section name is empty"},
        {"an empty key name", "vorn.ini", [&](const QString& d) { writeBytes(d + "/vorn.ini", kept); },
         "Setup", "", "the key name is empty"},
        {"'=' in a key name", "vorn.ini", [&](const QString& d) { writeBytes(d + "/vorn.ini", kept); },
         "Setup", "a=b", "a key name cannot hold a line break or '=': \"a=b\""},
        {"a key name that reads as a comment", "vorn.ini",
         [&](const QString& d) { writeBytes(d + "/vorn.ini", kept); }, "Setup", ";Machine",
         "a key name cannot begin with ';' or '[': \";Machine\""},
        {"']' in a section name", "vorn.ini", [&](const QString& d) { writeBytes(d + "/vorn.ini", kept); },
         "a]b", "Machine", "a section name cannot hold a line break or ']': \"a]b\""},
    };
    // Root writes into a read-only folder; the rows above fail for every user.
    if (geteuid() != 0)
        rows.push_back({"a read-only folder", "ro/vorn.ini",
                        [&](const QString& d) {
                            ASSERT_TRUE(QDir(d).mkdir("ro"));
                            writeBytes(d + "/ro/vorn.ini", kept);
                            // The folder keeps read and search rights but loses write, so no new
                            // file can be created inside it.
                            ASSERT_TRUE(QFile::setPermissions(d + "/ro", QFile::ReadOwner | QFile::ExeOwner));
                        },
                        "Setup", "Machine", nullptr});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StationFixture fx;
        const QString folder = folderOf(fx);
        row.make(folder);
        const QString path = folder + "/" + row.file;
        // Empty when no file exists, so the check below can compare both the content and whether
        // the file exists.
        const QByteArray before = readBytes(path);
        TIniFile f(path);
        // A blank section name counts as empty after trimming, and names with '=', ']' or a
        // leading ';' are refused before the file is touched.
        EXPECT_FALSE(f.WriteInteger(row.section, row.key, 21));
        const QString prefix = "cannot write " + path + ": ";
        if (row.reason)
            EXPECT_EQ(f.LastError(), prefix + row.reason);
        else
            EXPECT_TRUE(f.LastError().startsWith(prefix) && f.LastError().size() > prefix.size())
                << f.LastError().toStdString();
        EXPECT_EQ(readBytes(path), before);
        // Rows that had a file start with non-empty bytes; rows that had none must not have
        // created one.
        EXPECT_EQ(QFileInfo::exists(path), !before.isEmpty());
        // Write rights come back after each row so the temporary folder can be removed; for rows
        // with no "ro" folder the call has no effect.
        QFile::setPermissions(folder + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The settings path is a link to a file with mode 0640; the write must go through the link and
// keep that mode.
TEST(IniFile, WriteKeepsTheFilesPermissionsAndLink) {
    StationFixture fx;
    const QString folder = folderOf(fx);
    writeBytes(folder + "/shared.ini", "[Setup]\nMachine=10\n");
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(folder + "/shared.ini", mode));
    ASSERT_TRUE(QFile::link(folder + "/shared.ini", fx.Ini()));
    TIniFile f(fx.Ini());
    // A refused write first leaves an error behind, so the next check shows that a successful
    // write clears it.
    ASSERT_FALSE(f.WriteString("Setup", "", "x"));
    ASSERT_TRUE(f.WriteInteger("Setup", "Machine", 21));
    EXPECT_EQ(f.LastError(), "") << "an access that succeeds clears the last error";
    EXPECT_TRUE(QFileInfo(fx.Ini()).isSymLink());
    EXPECT_EQ(readBytes(folder + "/shared.ini"), "[Setup]\nMachine=21\n");
    // ReadUser and WriteUser depend on the user running the test, so they are masked out before
    // the owner and group bits are compared.
    EXPECT_EQ(QFile::permissions(folder + "/shared.ini") & ~(QFile::ReadUser | QFile::WriteUser), mode);
}

// Values that need quoting or escaping to survive, including blanks at the edges, quotes, '=' and
// ';', non-ASCII text, a leading U+FEFF and a NUL.
TEST(IniFile, ValuesReadBackAsWritten) {
    const QString values[] = {"",
                              " padded ",
                              "\"quoted\"",
                              "'single'",
                              "\"",
                              "'half\"",
                              "a=b;c",
                              QString::fromUtf8("Temp\xC3\xA9rature \xE2\x82\xAC"),
                              QStringLiteral("\uFFFD"),
                              QStringLiteral("\uFEFFmark"),
                              QString("nul") + QChar(0) + "inside"};
    StationFixture fx;
    TIniFile f(fx.Ini());
    for (const QString& v : values) {
        ASSERT_TRUE(f.WriteString("Setup", "SATOPrinter", v)) << f.LastError().toStdString();
        EXPECT_EQ(f.ReadString("Setup", "SATOPrinter", "<default>"), v);
    }
    // Every write replaces the same line, so the key appears only once in the file.
    EXPECT_EQ(fx.ReadIni().count("SATOPrinter"), 1);
}

TEST(IniFile, IntegersAreDecimalOrHexadecimal) {
    const struct {
        const char* stored;
        int expected;
    } cases[] = {{"10", 10},   {" -7 ", -7},  {"$1F", 31}, {"0x1f", 31}, {"0X10", 16},
                 {"\"5\"", 5}, {"12abc", -1}, {"$", -1},   {"0x", -1},   {"", -1}};
    for (const auto& c : cases) {
        StationFixture fx;
        fx.WriteIni(QByteArray("[Setup]\nFormFeedDelay=") + c.stored + "\n");
        EXPECT_EQ(TIniFile(fx.Ini()).ReadInteger("Setup", "FormFeedDelay", -1), c.expected) << c.stored;
    }
}

namespace {
// Bytes this process has read from files so far (the kernel's count).
qint64 bytesRead() {
    // The kernel's per-process I/O counters; rchar counts every byte this process has read,
    // including from files.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    // -1 when the counters cannot be read.
    return -1;
}
} // namespace

// A settings file is read once and kept, and whatever another program does to it is
// read at once, with no event loop in between: the kernel's notice of a change comes
// with the change.
TEST(IniFile, IsReadOnceAndEveryChangeByAnyoneIsReadAtOnce) {
    // The settings path is a link to a file in another folder, so a change to either the link or
    // its target has to be noticed.
    StationFixture fx;
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath("vorn.ini");
    writeBytes(real, "[Setup]\nMachine=5\n");
    ASSERT_TRUE(QFile::link(real, fx.Ini())) << "the settings file a link to another folder's";
    const TIniFile ini(fx.Ini());
    ASSERT_EQ(ini.ReadInteger("Setup", "Machine", 0), 5);

    // The file is 18 bytes, so 1000 fresh reads would add about 18000 bytes; staying under 1000
    // shows the contents are kept after the first read.
    const qint64 before = bytesRead();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ini.ReadInteger("Setup", "Machine", 0), 5);
    EXPECT_LT(bytesRead() - before, 1000) << "a thousand reads, and the file not read again";

    // Each change is followed at once by a read through the same TIniFile; machine 0 is the
    // default returned when the file is gone.
    const struct {
        const char* what;
        std::function<void()> change;
        int machine; // 0: the file is gone
    } changes[] = {
        {"edited in place, the same size", [&] { writeBytes(real, "[Setup]\nMachine=7\n"); }, 7},
        {"written beside and renamed over in its folder",
         [&] {
             writeBytes(elsewhere.filePath("new.ini"), "[Setup]\nMachine=8\n");
             ASSERT_EQ(::rename(QFile::encodeName(elsewhere.filePath("new.ini")).constData(),
                                QFile::encodeName(real).constData()),
                       0);
         },
         8},
        {"a file beside it written", [&] { writeBytes(fx.Dir() + "/records.sqlite", "x"); }, 8},
        {"the link replaced by a file",
         [&] {
             writeBytes(fx.Dir() + "/new.ini", "[Setup]\nMachine=9\n");
             ASSERT_EQ(::rename(QFile::encodeName(fx.Dir() + "/new.ini").constData(),
                                QFile::encodeName(fx.Ini()).constData()),
                       0);
         },
         9},
        {"edited in place again", [&] { writeBytes(fx.Ini(), "[Setup]\nMachine=10\n"); }, 10},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(fx.Ini())); }, 0},
        {"made again", [&] { writeBytes(fx.Ini(), "[Setup]\nMachine=12\n"); }, 12},
        {"written by this program",
         [&] { ASSERT_TRUE(TIniFile(fx.Ini()).WriteInteger("Setup", "Machine", 15)); }, 15},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_EQ(ini.ReadInteger("Setup", "Machine", 0), c.machine) << c.what;
    }
}
