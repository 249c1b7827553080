/*
 * Tests of the scale setup dialog and the about window. Each setup test writes a settings file
 * through StationFixture, builds TfrmScaleSettings, drives its widgets, and then either checks the
 * controls against the stored values or reads the file back with ReadScaleSettings after OK or
 * Cancel. While shown, the dialog is held in Weighing().ScaleSetupDialog, and closing it clears
 * that pointer. A TScaleLink fed a frame writes the reading into the dialog's weight box. A
 * read-only settings file checks that a failed save raises one prompt through ScriptedPrompter and
 * leaves the dialog open.
 */
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "app/fAbout.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/fScale.h"
#include "weighing/uScale.h"
#include "weighing/uWeighState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(ScaleSetupForm, ShowsTheStoredSettings) {
    StationFixture fx;
    // The asserts below give the mapping from stored numbers to controls. Scale=7 selects row 7,
    // the last of eight types, and Port=3 checks optCom3. Parity=2 means odd, Stop Bits=1 means
    // two stop bits, and Data Bits=0 means seven bits.
    fx.WriteIni("[Scale Settings]\nupdate=1\nScale=7\nPort=3\nBaud=4800\nParity=2\nStop Bits=1\nData Bits=0\n"
                "NoAvgs=6\nValidChar=2\nManualCheck=1\n");
    TfrmScaleSettings dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Scale Setup");
    EXPECT_EQ(dlg.lbxScaleType->count(), 8);
    EXPECT_EQ(dlg.lbxScaleType->item(7)->text(), "Chk Weight");
    EXPECT_EQ(dlg.lbxScaleType->currentRow(), 7);
    EXPECT_EQ(dlg.txtBaudRate->currentText(), "4800");
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("optCom3")->isChecked());
    EXPECT_EQ(dlg.findChild<QRadioButton*>("optCom2")->text(), "COM2  (/dev/ttyS1)")
        << "the device of each port";
    EXPECT_TRUE(dlg.optOdd->isChecked());
    EXPECT_TRUE(dlg.opt2Stop->isChecked());
    EXPECT_TRUE(dlg.opt7Bits->isChecked());
    EXPECT_EQ(dlg.ebxNoAvgs->text(), "6");
    EXPECT_EQ(dlg.ebxValCh->text(), "2");
    EXPECT_TRUE(dlg.cbxManualRej->isChecked());
    EXPECT_TRUE(dlg.ebxNoAvgs->isEnabled());
    EXPECT_EQ(dlg.lblNoAvg->text(), "# Of Wgts To Average");
    // The pointer is set only while the dialog is up, and close() resets it to null. This matters
    // because the link tests show that readings are written through this pointer.
    EXPECT_EQ(Weighing().ScaleSetupDialog, &dlg);
    dlg.close();
    EXPECT_EQ(Weighing().ScaleSetupDialog, nullptr);
}

TEST(ScaleSetupForm, AveragingControlsOnlyForTheCheckWeigher) {
    StationFixture fx;
    // Baud=1234 is not in the combo's list, so the combo ends with no selection. Port=0 maps to
    // the "none" port button.
    fx.WriteIni("[Scale Settings]\nupdate=1\nScale=0\nBaud=1234\nPort=0\n");
    TfrmScaleSettings dlg;
    dlg.show();
    EXPECT_FALSE(dlg.ebxNoAvgs->isEnabled());
    EXPECT_FALSE(dlg.ebxValCh->isEnabled());
    EXPECT_EQ(dlg.txtBaudRate->currentIndex(), -1) << "a baud rate not in the list selects none";
    EXPECT_TRUE(dlg.optComPortNone->isChecked());
    // The enable state follows the current row live, not only the stored type. Row 7 turns the
    // averaging controls on, and row 6 turns them off again.
    dlg.lbxScaleType->setCurrentRow(7);
    EXPECT_TRUE(dlg.ebxNoAvgs->isEnabled());
    EXPECT_TRUE(dlg.lblValChar->isEnabled());
    dlg.lbxScaleType->setCurrentRow(6);
    EXPECT_FALSE(dlg.ebxValCh->isEnabled());
}

TEST(ScaleSetupForm, OkWritesTheChoices) {
    StationFixture fx;
    fx.WriteIni("[Scale Settings]\nupdate=1\n");
    TfrmScaleSettings dlg;
    dlg.show();
    dlg.lbxScaleType->setCurrentRow(6);
    dlg.txtBaudRate->setCurrentIndex(dlg.txtBaudRate->findText("2400"));
    dlg.findChild<QRadioButton*>("optCom5")->setChecked(true);
    dlg.optEven->setChecked(true);
    dlg.opt2Stop->setChecked(true);
    dlg.opt7Bits->setChecked(true);
    // These are invalid inputs on purpose. "x" is not a number, so it is saved so that it reads
    // back as 0. An empty valid character is written as a bare "ValidChar=" entry and reads back
    // as a null character.
    dlg.ebxNoAvgs->setText("x");
    dlg.ebxValCh->setText("");
    QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TScaleSettings s;
    ReadScaleSettings(s);
    EXPECT_EQ(s.ScaleType, 6);
    EXPECT_EQ(s.Baud, 2400);
    EXPECT_EQ(s.Port, 5);
    // Even parity is stored as 1, two stop bits as 1 and seven data bits as 0, the same encoding
    // the first test reads.
    EXPECT_EQ(s.Parity, 1);
    EXPECT_EQ(s.StopBits, 1);
    EXPECT_EQ(s.DataBits, 0);
    EXPECT_EQ(s.NoAvgs, 0) << "not a number";
    EXPECT_TRUE(s.ValidChar.isNull());
    EXPECT_TRUE(fx.ReadIni().contains("ValidChar=\n"));
}

TEST(ScaleSetupForm, CancelChangesNothing) {
    StationFixture fx;
    fx.WriteIni("[Scale Settings]\nupdate=1\nScale=2\n");
    // A byte-for-byte snapshot, so any rewrite of the file fails the check, even one with equal
    // values.
    const QByteArray before = fx.ReadIni();
    TfrmScaleSettings dlg;
    dlg.show();
    dlg.lbxScaleType->setCurrentRow(5);
    QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(fx.ReadIni(), before);
}

TEST(ScaleSetupForm, LiveReadingIsShown) {
    StationFixture fx;
    fx.WriteIni("[Scale Settings]\nupdate=1\nScale=0\n");
    // The link parses with Weighing().ScaleSettings rather than with what the dialog shows, so the
    // stored type 0 is loaded there first.
    ReadScaleSettings(Weighing().ScaleSettings);
    TfrmScaleSettings dlg;
    dlg.show();
    TScaleLink link;
    // For type 0 the weight is the fourth to eleventh characters, so "  352.40" arrives with its
    // leading blanks kept.
    link.TakeChunk("N +  352.40 g \r\n");
    EXPECT_EQ(dlg.txtScaleWgt->text(), "  352.40");
}

TEST(AboutWindow, CaptionAndVersion) {
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), "About Vorn");
    // The test program itself carries no version record.
    EXPECT_TRUE(about.lblVersion->text().startsWith("Version - "));
    EXPECT_NE(about.findChild<QPushButton*>("cmdOK"), nullptr);
    // In Qt button text the ampersand marks the shortcut letter.
    EXPECT_EQ(about.findChild<QPushButton*>("cmdOK")->text(), "&Ok");
}

TEST(ScaleSetupForm, ASettingThatCannotBeSavedIsReportedAndTheDialogStays) {
    StationFixture fx;
    fx.WriteIni("; shared with the plant's stations\n[Scale Settings]\nupdate=1\nScale=0\nPort=1\n");
    const QByteArray before = fx.ReadIni();
    // Read-only, as a settings file a plant locks is (even root is held to it).
    QFile(fx.Ini()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TfrmScaleSettings dlg;
    dlg.show();
    dlg.lbxScaleType->setCurrentRow(3);
    ScriptedPrompter prompts;
    // Only the start of the message is matched here. The check below requires the text to also
    // name the settings file.
    prompts.Expect("The scale settings could not be saved.\r\n\r\n");
    dlg.cmdOK->click();
    EXPECT_TRUE(dlg.isVisible()) << "the operator can try again or cancel";
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_TRUE(prompts.Seen().front().Text.contains(fx.Ini())) << "the message names the file";
    // The failed save left the whole file untouched, including the comment line at its top.
    EXPECT_EQ(fx.ReadIni(), before);
    // Cancel still closes the dialog after a failed OK, so the operator is not stuck.
    dlg.cmdCancel->click();
    EXPECT_FALSE(dlg.isVisible());
}
