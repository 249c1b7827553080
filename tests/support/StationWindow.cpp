#include "StationWindow.h"

#include "TestEnv.h"

#include "base/uShared.h"

#include <QFile>

void StationWindowTest::SetUp() {
    DbTest::SetUp();
    Shared().reset();
    ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    // No labeller unless the test gives one: the station's default, an Intermec on
    // COM2, would find no device here and say so.
    files.Settings().WriteInteger("Setup", "Labeller", 2);
}

void StationWindowTest::TearDown() {
    window.reset();
    Shared().reset();
    DbTest::TearDown();
}

bool StationWindowTest::Open() {
    window = std::make_unique<TfrmNetW>(files.Env());
    window->show();
    return WaitFor([&] { return window->isVisible(); });
}
