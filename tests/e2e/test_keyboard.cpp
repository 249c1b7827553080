// The `vorn` program on an X display with no window manager, worked by keys alone:
// it holds the keyboard from the start and gets it back after every message.
#include "Database.h"
#include "StationFiles.h"
#include "TestEnv.h"
#include "Xvfb.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
class Keyboard : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
    }
    // Starts the station on the display; true once it is up.
    bool startStation(QProcess& station) {
        QProcessEnvironment env = display.Environment();
        env.insert("QT_LOGGING_RULES", "vorn.app.info=true");
        station.setProcessEnvironment(env);
        station.start(StationPath(), {"--settings-dir", files.Dir()});
        if (!station.waitForStarted(5000)) return false;
        return WaitFor(
            [&] {
                m_log += QString::fromLocal8Bit(station.readAllStandardError());
                return m_log.contains("station started") || station.state() != QProcess::Running;
            },
            std::chrono::seconds(20));
    }
    bool autoToggleIs(bool on) {
        return WaitFor([&] { return files.Settings().ReadBool("Start Up", "Auto Toggle", !on) == on; },
                       std::chrono::seconds(5));
    }

    XvfbDisplay display;
    StationFiles files;
    QString m_log;
};
} // namespace

TEST_F(Keyboard, TheStationHoldsTheKeyboardThroughAMessageAndBack) {
    ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    files.Settings().WriteInteger("Setup", "Machine", 5);
    files.Settings().WriteInteger("Scale Settings", "update", 1);
    files.Settings().WriteInteger("Scale Settings", "Port", 0);
    files.Settings().WriteInteger("Setup", "Labeller", 2); // no labeller here
    files.Settings().WriteBool("Setup", "WebSafetyCheck", false);
    LoadDemoPlant();
    QProcess station;
    ASSERT_TRUE(startStation(station)) << m_log.toStdString();
    ASSERT_EQ(station.state(), QProcess::Running) << m_log.toStdString();

    // The login comes up by itself and takes the keys at once, with nothing clicked
    // first; then the tool question and the safety check.
    const QString mainWindow = QStringLiteral("Vorn Packaging System");
    ASSERT_FALSE(display.WaitFocused("Operator Login").isEmpty());
    ASSERT_TRUE(display.Type("1234"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Confirm").isEmpty());
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Safety").isEmpty());
    ASSERT_TRUE(display.Key("Return"));

    // The keys reach the station after the login's windows.
    ASSERT_FALSE(display.WaitFocused(mainWindow).isEmpty()) << "the station has the keyboard back";
    ASSERT_TRUE(display.Key("ctrl+a"));
    EXPECT_TRUE(autoToggleIs(false)) << "Ctrl+A reached the station after the login";
    // A message on screen, answered by Enter, and the keyboard back with the station.
    ASSERT_TRUE(display.Key("ctrl+F1")); // "For PM 10/21 ICA Bagger ONLY." on machine 5
    ASSERT_FALSE(display.WaitFocused("Vorn").isEmpty()) << "the message has the keyboard";
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused(mainWindow).isEmpty()) << "the station has the keyboard back";
    ASSERT_TRUE(display.Key("ctrl+a"));
    EXPECT_TRUE(autoToggleIs(true)) << "Ctrl+A reached the station after the message";
    station.terminate();
    station.waitForFinished(5000);
}

TEST_F(Keyboard, AStartWithoutTheDatabaseSaysWhyAndEndsWithAFailure) {
    // No mysqlconn.ini at all.
    QProcess station;
    QProcessEnvironment env = display.Environment();
    station.setProcessEnvironment(env);
    station.start(StationPath(), {"--settings-dir", files.Dir()});
    ASSERT_TRUE(station.waitForStarted(5000));
    WaitFor([] { return false; }, std::chrono::milliseconds(1500)); // the message is up
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(station.readAllStandardError());
    EXPECT_TRUE(err.contains("mysqlconn.ini is missing")) << err.toStdString();
}

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    const struct {
        QStringList args;
        int code;
        const char* out; // what standard output or error holds
    } cases[] = {
        {{"--help"}, 0, "usage: vorn"},
        {{"--version"}, 0, "vorn 4.0.0.1"},
        {{"--no-such-option"}, 2, "unknown argument: --no-such-option"},
        {{"--settings-dir", "/no/such/folder"}, 2, "no such folder"},
    };
    for (const auto& c : cases) {
        QProcess vorn;
        vorn.setProcessEnvironment(env);
        vorn.start(StationPath(), c.args);
        ASSERT_TRUE(vorn.waitForFinished(10000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(vorn.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vorn.exitCode(), c.code) << c.args.join(' ').toStdString();
        const QString out =
            QString::fromLocal8Bit(vorn.readAllStandardOutput() + vorn.readAllStandardError());
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
    }
}
