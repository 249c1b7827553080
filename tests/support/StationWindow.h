#pragma once
// The station's main window on the test database: its mysqlconn.ini and settings
// file beside this test program, the demo plant's actions and products loaded.
#include "Database.h"

#include "app/fNetW.h"

#include <memory>

class StationWindowTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads db/demo.sql into the test schema.
    void LoadDemoPlant();
    // The settings file the window will read (beside the executable).
    QString IniFile() const;
    // Creates and shows the window; false when it did not come up.
    bool Open();

    std::unique_ptr<TfrmNetW> window;
};
