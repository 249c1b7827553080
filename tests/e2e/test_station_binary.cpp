// The `vorn` program itself, started as the plant starts it: its files beside it,
// the database and the plant's DBF server reachable, the scale on a pty, a bag
// labeller simulated on another.
#include "Database.h"
#include "DbfServer.h"
#include "DeviceSim.h"
#include "Pty.h"
#include "TestEnv.h"

#include "base/uIniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class StationBinary : public DbTest {};
} // namespace

TEST_F(StationBinary, StartsAgainstThePlantAndRunsUntilStopped) {
    LoadDemoPlant();
    DbfServerProcess dbf;
    ASSERT_TRUE(dbf.Start());
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    DeviceSim labeller("labeller", {"--protocol", "intermec"});
    ASSERT_TRUE(labeller.Ok());

    QTemporaryDir dir;
    const QString exe = dir.filePath("vorn");
    ASSERT_TRUE(QFile::copy(StationPath(), exe));
    QFile::setPermissions(exe, QFile::permissions(StationPath()));
    ASSERT_TRUE(WriteConnectionFile(dir.filePath("mysqlconn.ini"), Server().Settings(Schema())));
    TIniFile ini(dir.filePath("vorn.ini"));
    ini.WriteInteger("Setup", "Machine", 10);
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    ini.WriteString("Serial Ports", "COM1", pty.StationEnd());
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 1);
    ini.WriteString("Serial Ports", "COM2", labeller.StationPath());

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "vorn.app.info=true;vorn.dbf.info=true");
    station.setProcessEnvironment(env);
    station.start(exe, {});
    ASSERT_TRUE(station.waitForStarted(5000));
    QString log;
    const bool up = WaitFor(
        [&] {
            log += QString::fromLocal8Bit(station.readAllStandardError());
            return log.contains("station started") && log.contains("connected to");
        },
        std::chrono::seconds(15));
    EXPECT_TRUE(up) << log.toStdString();
    EXPECT_EQ(station.state(), QProcess::Running);
    {
        // Nothing decoded a picture on the way to the login: no image format is loaded.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(station.processId()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        EXPECT_FALSE(maps.readAll().contains("imageformats"));
    }
    // Bytes on the scale's pty are read by the station (nothing is running, so no sample).
    EXPECT_TRUE(WriteDevice(pty.DeviceEnd(), "N +  352.00 g \r\n"));
    WaitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(station.state(), QProcess::Running);
    // The printer timer polls the labeller every 100 ms; with no product, no label.
    const auto counts = [&] {
        labeller.Control("report");
        return labeller.Lines("counts").last();
    };
    EXPECT_TRUE(WaitFor([&] { return counts().value("polls").toInteger() >= 3; }));
    EXPECT_EQ(counts().value("labels").toInteger(), 0);
    ASSERT_EQ(labeller.Quit(), 0);
    station.terminate();
    station.waitForFinished(5000);
    EXPECT_EQ(Rows("select count(*) from weight"), QStringList{"0"});
}

// What a start loads: the label libraries (CUPS, zint) are loaded when a label first
// needs them, and no chart library at all. Each library is time before the login.
TEST(StationBinaryStart, LoadsNoLabelOrChartLibrary) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {StationPath()});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString needed = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(needed.contains(QLatin1String("libQt6Widgets"))) << needed.toStdString();
    for (const char* library : {"libcups", "libzint", "libQt6Charts", "libQt6OpenGLWidgets"})
        EXPECT_FALSE(needed.contains(QLatin1String(library))) << library;
}
