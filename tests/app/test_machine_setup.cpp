// "Machine Setup ...", worked by keys: what it shows, what it stores, the data folder
// check, the labeller command, and the SATO printer chosen from a CUPS scheduler of
// the test's own.
#include "PrivateCups.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "app/fMachine.h"
#include "base/uIniFile.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "labels/uSatoLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each test starts from machine 5, a data folder that exists, a stored URL and a form feed delay
// of 15 tenths. ReadSetup loads these into the shared setup before any dialog reads it.
class MachineSetup : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.WriteIni("[Setup]\r\nMachine=5\r\nPath=" + fixture.Dir().toUtf8() +
                         "\r\nURL=http://webserver/safety\r\nFormFeedDelay=15\r\n[DBF Server]\r\n"
                         "Server Name=dbfserver\r\nServer Port=6061\r\n");
        ReadSetup();
    }
    // A fresh reader on each call, so every read sees what the dialog or the save last wrote.
    TIniFile ini() const { return TIniFile(fixture.Ini()); }
    // Select-all and backspace clear the box. The text then arrives as key events, so the box's
    // own key filter applies, as it would for an operator.
    static void retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    StationFixture fixture;
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(MachineSetup, ShowsTheSettingsAndStoresWhatIsTyped) {
    TfrmMachine dlg;
    dlg.show();
    // The number shows zero-padded to two digits.
    EXPECT_EQ(dlg.txtMachineNo->text(), "05");
    EXPECT_EQ(dlg.txtFormFeedDelay->text(), "1.5") << "15 ticks of a tenth";
    EXPECT_EQ(dlg.txtPort->text(), "6061");
    EXPECT_EQ(dlg.txtURL->text(), "http://webserver/safety");
    EXPECT_TRUE(dlg.chkWebSafetyCheck->isChecked());

    retype(dlg.txtMachineNo, "18");
    // The letter is dropped, so the number stays 18; the "x" after the port below is dropped the
    // same way.
    QTest::keyClicks(dlg.txtMachineNo, "x"); // digits only
    retype(dlg.txtFormFeedDelay, "1.25");
    retype(dlg.txtDbfServer, "10.1.2.3");
    retype(dlg.txtPort, "16061x");
    retype(dlg.txtURL, "http://other/page");
    dlg.chkWebSafetyCheck->setFocus();
    // Space clears the check box; with the check off, the typed URL is not stored.
    QTest::keyClick(dlg.chkWebSafetyCheck, Qt::Key_Space); // off: the stored URL stays
    dlg.cboLabeller->setFocus();
    // One Down moves the labeller from index 0 to index 1.
    QTest::keyClick(dlg.cboLabeller, Qt::Key_Down); // SATO
    QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);

    const TSetup& s = Shared().Setup;
    EXPECT_EQ(s.MachineNo, 18);
    // 1.25 s is 12.5 tenths, stored as 12; shown again it reads "1.2".
    EXPECT_EQ(s.FormFeedDelay, 12) << "1.25 s is 12 tenths";
    EXPECT_EQ(s.ServerPort, 16061) << "a port of five digits can be typed";
    EXPECT_EQ(s.Labeller, 1);
    EXPECT_FALSE(s.WebSafetyCheck);
    const TIniFile f = ini();
    EXPECT_EQ(f.ReadInteger("Setup", "Machine", 0), 18);
    EXPECT_EQ(f.ReadInteger("Setup", "FormFeedDelay", 0), 12);
    EXPECT_EQ(f.ReadString("DBF Server", "Server Name", ""), "10.1.2.3");
    EXPECT_EQ(f.ReadInteger("DBF Server", "Server Port", 0), 16061);
    EXPECT_EQ(f.ReadInteger("Setup", "Labeller", 0), 1);
    EXPECT_EQ(f.ReadString("Setup", "URL", ""), "http://webserver/safety");

    // Shown again: the delay as stored.
    TfrmMachine again;
    again.show();
    EXPECT_EQ(again.txtFormFeedDelay->text(), "1.2");
    // Either the delay box is disabled or form feed is checked: the delay is never editable while
    // form feed is off.
    EXPECT_FALSE(again.txtFormFeedDelay->isEnabled() && !again.chkFormFeed->isChecked());
}

// Machine 113 keeps its number through the dialog: three digits fit the box.
TEST_F(MachineSetup, AThreeDigitMachineKeepsItsNumber) {
    // The number is written to the file and reloaded, so the dialog starts from 113 rather than
    // the fixture's 5.
    ini().WriteInteger("Setup", "Machine", 113);
    ReadSetup();
    TfrmMachine dlg;
    dlg.show();
    EXPECT_EQ(dlg.txtMachineNo->text(), "113");
    QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
    EXPECT_EQ(ini().ReadInteger("Setup", "Machine", 0), 113);
}

// SaveMachineSetup is called directly, with no dialog. Text that is not a number gives machine 0
// and delay 0, but leaves the port at the 6061 it had. The stored machine text is the number
// padded to two digits: "010" becomes 10 and then "10", and 7 becomes "07".
TEST_F(MachineSetup, EntriesAsTheStationTakesThem) {
    const struct {
        const char* what;
        QString machine, delay, port, url;
        bool web;
        int machineNo, ticks, portNo;
        const char* storedUrl;
        const char* machineText; // as the lot codes and pull dates read it
    } cases[] = {
        {"a leading blank", " 7", "0", "6061", "http://a", true, 7, 0, 6061, "http://a", "07"},
        {"not numbers", "x", "soon", "port", "http://b", true, 0, 0, 6061, "http://b", "00"},
        {"the web check off keeps the URL", "11", "2", "7000", "http://c", false, 11, 20, 7000,
         "http://webserver/safety", "11"},
        {"leading zeros are no part of the number", "010", "0", "6061", "http://d", true, 10, 0, 6061,
         "http://d", "10"},
        {"three digits", "113", "0", "6061", "http://e", true, 113, 0, 6061, "http://e", "113"},
    };
    for (const auto& c : cases) {
        // Each case rewrites the file and reloads it, so no case sees what an earlier one stored.
        SetUp();
        // The entry comes filled from the current setup; only the fields set below differ, and the
        // data folder and server name stay as loaded.
        TMachineSetupEntry e = MachineSetupEntry();
        e.MachineNo = c.machine;
        e.FormFeedDelay = c.delay;
        e.DbfPort = c.port;
        e.Url = c.url;
        e.WebSafetyCheck = c.web;
        QString why;
        EXPECT_EQ(SaveMachineSetup(e, &why), TMachineSaved::Saved) << c.what << ": " << why.toStdString();
        EXPECT_EQ(Shared().Setup.MachineNo, c.machineNo) << c.what;
        EXPECT_EQ(Shared().Setup.FormFeedDelay, c.ticks) << c.what;
        EXPECT_EQ(Shared().Setup.ServerPort, c.portNo) << c.what;
        EXPECT_EQ(ini().ReadString("Setup", "URL", ""), c.storedUrl) << c.what;
        EXPECT_EQ(ini().ReadInteger("Setup", "Machine", 0), c.machineNo) << c.what;
        EXPECT_EQ(Shared().Setup.Machine, c.machineText) << c.what;
        EXPECT_EQ(ini().ReadString("Setup", "Machine", ""), c.machineText) << c.what;
    }
}

TEST_F(MachineSetup, AMissingDataFolderIsSaidAndTheRestIsStored) {
    TfrmMachine dlg;
    dlg.show();
    // The trailing blanks are trimmed: the message names the folder without them.
    retype(dlg.txtDataPath, "/no/such/folder  ");
    retype(dlg.txtMachineNo, "21");
    prompts.Expect("Directory /no/such/folder does not exist");
    QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
    prompts.VerifyAllShown();
    // The save is not refused: the other settings are stored, and the path keeps the folder it
    // had, both in the file and in the shared setup.
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Error);
    EXPECT_EQ(prompts.Seen().back().Buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(ini().ReadInteger("Setup", "Machine", 0), 21) << "the other settings are stored";
    EXPECT_EQ(ini().ReadString("Setup", "Path", ""), fixture.Dir());
    EXPECT_EQ(Shared().Setup.Path, fixture.Dir());

    // A folder that is there, with blanks after it.
    retype(dlg.txtDataPath, fixture.Dir() + "  ");
    QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ini().ReadString("Setup", "Path", ""), fixture.Dir());
}

TEST_F(MachineSetup, SendWithoutACommandSaysSo) {
    TfrmMachine dlg;
    dlg.show();
    prompts.Expect("No command entered");
    // With the command box empty, sending shows a plain message instead of sending.
    QTest::keyClick(dlg.Button1, Qt::Key_Space);
    prompts.VerifyAllShown();
    EXPECT_TRUE(prompts.Seen().back().Plain);
}

// The printer list comes from a CUPS scheduler the test starts for itself. In the queue "labels",
// 288 by 432 points is 4 by 6 inches at 72 points an inch. "office" is made the system default so
// that it differs from the queue chosen.
TEST_F(MachineSetup, TheSatoPrinterIsChosenFromTheSystemsQueues) {
    PrivateCups cups;
    QString why;
    ASSERT_TRUE(cups.Start(&why)) << why.toStdString();
    ASSERT_TRUE(cups.AddQueue(
        "labels",
        LabelPrinterPpd({{"w288h432", "4x6in", 288, 432, 0}, {"w288h288", "4x4in", 288, 288, 0}},
                        {"Roll", "Fanfold"}, 203),
        &why))
        << why.toStdString();
    ASSERT_TRUE(
        cups.AddQueue("office", LabelPrinterPpd({{"Letter", "Letter", 612, 792, 18}}, {}, 300), &why));
    ASSERT_TRUE(cups.SetDefault("office", &why));

    TfrmSatoPrinter dlg;
    dlg.show();
    // Index 0 is the default entry, so the queue found must lie after it and is reached by that
    // many Down presses.
    ASSERT_EQ(dlg.cboPrinter->count(), 3) << "the default entry and two queues";
    // "labels", its second size, its second source.
    const int labels = dlg.cboPrinter->findData("labels");
    ASSERT_GT(labels, 0);
    dlg.cboPrinter->setFocus();
    for (int i = 0; i < labels; ++i)
        QTest::keyClick(dlg.cboPrinter, Qt::Key_Down);
    ASSERT_EQ(dlg.cboPaperSize->count(), 2);
    // The paper source list holds three entries for the two sources of the queue; two Down presses
    // select index 2, which is stored as 1. The size list has one entry per size, and one Down
    // stores 1.
    ASSERT_EQ(dlg.cboPaperSource->count(), 3);
    dlg.cboPaperSize->setFocus();
    QTest::keyClick(dlg.cboPaperSize, Qt::Key_Down);
    dlg.cboPaperSource->setFocus();
    QTest::keyClick(dlg.cboPaperSource, Qt::Key_Down);
    QTest::keyClick(dlg.cboPaperSource, Qt::Key_Down);
    QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
    EXPECT_EQ(ini().ReadString("Setup", "SATOPrinter", ""), "labels");
    EXPECT_EQ(ini().ReadInteger("Setup", "SATOPaperSize", -1), 1);
    EXPECT_EQ(ini().ReadInteger("Setup", "SATOPaperSource", -1), 1);
    EXPECT_EQ(SatoPaperSources("labels").value(1), "fanfold") << "the second source of the queue";

    // The default entry: its name is not stored, and the operator is told.
    TfrmSatoPrinter def;
    def.show();
    def.cboPrinter->setCurrentIndex(0);
    prompts.Expect("Please select an actual printer and not windows default");
    QTest::keyClick(def.cmdOK, Qt::Key_Return);
    prompts.VerifyAllShown();
    // The printer name stays "labels", but the size of the default printer, index 0, is stored
    // anyway.
    EXPECT_EQ(ini().ReadString("Setup", "SATOPrinter", ""), "labels");
    EXPECT_EQ(ini().ReadInteger("Setup", "SATOPaperSize", -1), 0) << "the default printer's size stored";
}
