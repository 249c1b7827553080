// Every test program runs with a QApplication (offscreen), as the station does.
// No test may leave a message or a dialog waiting for an operator: messages nobody
// scripted fail the test, and so do dialogs nobody handles.
#include "Modal.h"
#include "ScriptedPrompter.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ScriptedPrompter* strict = new ScriptedPrompter; // lives for the whole run
    (void)strict;
    ModalDriver::Instance().Start();
    return RUN_ALL_TESTS();
}
