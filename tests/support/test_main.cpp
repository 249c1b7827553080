// Every test program runs with a QApplication (offscreen), as the station does.
// No test may leave a message or a dialog waiting for an operator: messages and
// dialogs nobody scripted fail the test.
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Both live for the whole run.
    new ScriptedPrompter;
    new ScriptedDialogs;
    return RUN_ALL_TESTS();
}
