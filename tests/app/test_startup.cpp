// Start-up of the main window: settings, the database check, the scale port.
#include "Database.h"
#include "Pty.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "app/fNetW.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "workflow/uWorkState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

namespace {
QString besideExe(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

// The station reads its files beside the executable: this test program's folder.
class StartUp : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        QFile::remove(besideExe("mysqlconn.ini"));
        QFile::remove(DefaultIniFileName());
    }
    void TearDown() override {
        QFile::remove(besideExe("mysqlconn.ini"));
        QFile::remove(DefaultIniFileName());
        Shared().reset();
        DbTest::TearDown();
    }
    void writeConnection() {
        ASSERT_TRUE(WriteConnectionFile(besideExe("mysqlconn.ini"), Server().Settings(Schema())));
    }
};
} // namespace

TEST_F(StartUp, WithoutTheDatabaseTheStationSaysSoAndCloses) {
    ScriptedPrompter prompts;
    prompts.Expect("Unable to open Connection to MySQL Database!!!");
    auto* w = new TfrmNetW;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfrmNetW> alive(w);
    w->show();
    EXPECT_TRUE(WaitFor([&] { return alive.isNull() || !alive->isVisible(); }));
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_EQ(prompts.Seen().front().Text, "Unable to open Connection to MySQL Database!!!");
    EXPECT_EQ(prompts.Seen().front().Kind, TMsgKind::Error);
    EXPECT_EQ(prompts.Seen().front().Buttons, TMsgButtons::Ok);
}

TEST_F(StartUp, WithTheDatabaseTheStationComesUpFullScreenWithItsSettings) {
    writeConnection();
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TIniFile ini(DefaultIniFileName());
    ini.WriteInteger("Setup", "Machine", 7);
    ini.WriteString("Serial Ports", "COM1", pty.StationEnd());
    ini.WriteInteger("Scale Settings", "update", 1);
    ScriptedPrompter prompts; // no message expected
    TfrmNetW w;
    EXPECT_EQ(w.windowTitle(), "Vorn Packaging System");
    w.show();
    EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
    EXPECT_EQ(Shared().Setup.Machine, "07");
    EXPECT_EQ(Shared().Setup.MachineNo, 7);
    EXPECT_EQ(Shared().IniFileName, DefaultIniFileName());
    EXPECT_EQ(Workflow().CurrentSpec.ProdCode, -1);
    EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(w.Comm1->IsOpen()) << "the scale port opens at start-up";
    ASSERT_NE(Cbase(), nullptr);
    EXPECT_TRUE(Cbase()->IsConnected());
}

TEST_F(StartUp, Machine99OpensNoScalePort) {
    writeConnection();
    TIniFile ini(DefaultIniFileName());
    ini.WriteInteger("Setup", "Machine", 99);
    ini.WriteString("Serial Ports", "COM1", "/nonexistent/tty");
    ini.WriteInteger("Scale Settings", "update", 1);
    ScriptedPrompter prompts; // an attempt to open would report the missing device
    TfrmNetW w;
    w.show();
    EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
    EXPECT_FALSE(w.Comm1->IsOpen());
}
