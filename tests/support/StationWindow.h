#pragma once
// The station's main window on the test database: its settings and connection files
// in a folder of the test's own, the demo plant's actions and products loaded.
#include "Database.h"
#include "StationFiles.h"

#include "app/fNetW.h"

#include <memory>

class StationWindowTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The settings file the window will read.
    QString IniFile() const { return files.Env().SettingsFile; }
    // Creates and shows the window; false when it did not come up.
    bool Open();
    TStation& station() { return window->Station(); }

    StationFiles files;
    std::unique_ptr<TfrmNetW> window;
};
