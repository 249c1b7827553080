// Start-up of the station: settings, the database check, the scale port, and what
// the operator is told when the database cannot be reached.
#include "Database.h"
#include "Pty.h"
#include "ScriptedPrompter.h"
#include "StationFiles.h"
#include "TestEnv.h"

#include "app/fNetW.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "workflow/uWorkState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

namespace {
// Fixture whose tests each build a station over the test database, with shared station state
// cleared on both sides of the test and the labeller setting written before any window reads the
// settings.
class StartUp : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Cleared after the database fixture is up, so station state left by an earlier test
        // cannot leak into this one.
        Shared().reset();
        files.Settings().WriteInteger("Setup", "Labeller", 2); // no labeller here
    }
    void TearDown() override {
        Shared().reset();
        DbTest::TearDown();
    }
    // The fixture's own station files; the failure test below ignores them and builds fresh ones
    // per case.
    StationFiles files;
};
} // namespace

// The station's message word for word, and beside it what to fix.
TEST_F(StartUp, WithoutTheDatabaseTheStationSaysWhyAndCloses) {
    // Both bad settings start from the working ones and change one field, so each case fails for
    // just one reason.
    TMySqlSettings wrongPassword = Server().Settings(Schema());
    wrongPassword.Password = "not the password";
    TMySqlSettings nobodyThere = Server().Settings(Schema());
    nobodyThere.Port = 1;
    const struct {
        const char* name;
        std::function<void(const StationFiles&)> prepare;
        const char* reason; // the text after the message holds this
    } cases[] = {
        {"no connection file", [](const StationFiles&) {}, "mysqlconn.ini is missing"},
        {"wrong password", [&](const StationFiles& f) { f.WriteConnection(wrongPassword); }, "Access denied"},
        {"server down", [&](const StationFiles& f) { f.WriteConnection(nobodyThere); }, "127.0.0.1:1"},
    };
    for (const auto& c : cases) {
        // A fresh file set per case, so the first case really has no connection file.
        StationFiles f;
        c.prepare(f);
        ScriptedPrompter prompts;
        // Armed before the window exists, since the message is raised while the window starts.
        prompts.Expect("Unable to open Connection to MySQL Database!!!\r\n\r\n");
        auto* w = new TfrmNetW(f.Env());
        // A failed start closes the window, which then deletes itself; the QPointer turns null
        // instead of dangling.
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmNetW> alive(w);
        w->show();
        EXPECT_TRUE(w->StartFailed()) << c.name;
        // Passes whether the window was deleted or only hidden.
        EXPECT_TRUE(WaitFor([&] { return alive.isNull() || !alive->isVisible(); })) << c.name;
        ASSERT_EQ(prompts.Seen().size(), 1u) << c.name;
        EXPECT_TRUE(prompts.Seen().front().Text.contains(c.reason))
            << c.name << ": " << prompts.Seen().front().Text.toStdString();
        EXPECT_EQ(prompts.Seen().front().Kind, TMsgKind::Error);
        EXPECT_EQ(prompts.Seen().front().Buttons, TMsgButtons::Ok);
        // Checked in every case, including those that never wrote this password.
        EXPECT_FALSE(prompts.Seen().front().Text.contains(wrongPassword.Password)) << "never a password";
        // Fixture teardown runs once per test, so each loop pass clears shared state itself.
        Shared().reset();
    }
}

TEST_F(StartUp, WithTheDatabaseTheStationComesUpFullScreenWithItsSettings) {
    ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    // The pseudo-terminal gives a real device path for COM1, so the scale port can actually open.
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 7);
    ini.WriteString("Serial Ports", "COM1", pty.StationEnd());
    ini.WriteInteger("Scale Settings", "update", 1);
    ScriptedPrompter prompts; // no message expected
    TfrmNetW w(files.Env());
    EXPECT_EQ(w.windowTitle(), "Vorn Packaging System");
    w.show();
    EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
    EXPECT_FALSE(w.StartFailed());
    // Machine 7 is kept both as the two-digit text "07" and as the number 7.
    EXPECT_EQ(Shared().Setup.Machine, "07");
    EXPECT_EQ(Shared().Setup.MachineNo, 7);
    EXPECT_EQ(Shared().IniFileName, files.Env().SettingsFile);
    EXPECT_EQ(Workflow().CurrentSpec.ProdCode, -1);
    // Full screen means the window covers the primary screen exactly.
    EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(w.Station().Comm1->IsOpen()) << "the scale port opens at start-up";
    ASSERT_NE(Cbase(), nullptr);
    EXPECT_TRUE(Cbase()->IsConnected());
}

// Machine 99 must leave COM1 closed even though the settings give it a port.
TEST_F(StartUp, Machine99OpensNoScalePort) {
    ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 99);
    ini.WriteString("Serial Ports", "COM1", "/nonexistent/tty");
    ini.WriteInteger("Scale Settings", "update", 1);
    ScriptedPrompter prompts; // an attempt to open would report the missing device
    TfrmNetW w(files.Env());
    w.show();
    EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }));
    EXPECT_FALSE(w.Station().Comm1->IsOpen());
}
