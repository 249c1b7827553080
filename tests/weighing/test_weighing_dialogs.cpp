// The bag tare, calibration and net weight dialogs on the real database: what they take
// from the scale, what they refuse, and the records they leave.
#include "Database.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uDisplay.h"
#include "base/uShared.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "weighing/fNetWgt.h"
#include "weighing/uWeighState.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The operator's initials and name, product 512, current action type 'C' and Fon 4242 are set
// here; they come back later as machine_op, op_init, prod_uct and f_o_n in the written rows.
class WeighingDialogs : public DemoPlantTest {
protected:
    void SetUp() override {
        DemoPlantTest::SetUp();
        Workflow().OperatorInitials = "JD";
        StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
        Workflow().CurrentSpec.LoadSpec(512); // 340 g declared, 352 g pack weight
        StationDisplay().SetText(TStationDisplay::ProductCode, "512");
        Workflow().CurrentAction = FindActionByType('C');
        Workflow().Fon = 4242;
    }
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(WeighingDialogs, TheBagTareTakesAGoodBagOnlyAndStartsTheProduct) {
    // An entry of 0.49 or one that is not a number is refused with the bag message and leaves the
    // tare at 0. Entry 250.1 against pack weight 500 is refused with the too-high message, but the
    // tare is still set to 250.1. Only 0.5 is accepted and starts the product.
    const struct {
        double packWt;
        const char* entry;
        const char* message; // nullptr: accepted
        double tareAfter;
    } cases[] = {
        {352, "0.49", "Bag MUST BE on scale!  Press Enter and try again.", 0},
        {352, "abc", "Bag MUST BE on scale!  Press Enter and try again.", 0},
        {500, "250.1", "Weight too High!  Check scale and press Enter.", 250.1}, // taken all the same
        {352, "0.5", nullptr, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Workflow().CurrentSpec.PackWt = c.packWt;
        // The tare is reset on every pass, so tareAfter shows only what this entry set.
        Weighing().WeighLimits.Tare = 0;
        if (c.message) prompts.Expect(c.message);
        EXPECT_EQ(AcceptBagTare(c.entry), c.message == nullptr);
        prompts.VerifyAllShown();
        EXPECT_DOUBLE_EQ(Weighing().WeighLimits.Tare, c.tareAfter);
        EXPECT_EQ(StationDisplay().ProductRunning(), c.message == nullptr);
    }
    // These checks come after the loop and show what the one accepted entry, 0.5, left behind.
    EXPECT_TRUE(Weighing().ChartResetPending);
    EXPECT_GT(Weighing().WeighLimits.Maximum, Weighing().WeighLimits.Minimum) << "the limits are derived";
    EXPECT_TRUE(StationDisplay().Command(TCommand::CaseEntry).Enabled);
    EXPECT_TRUE(StationDisplay().Command(TCommand::BagWeight).Enabled);
    EXPECT_TRUE(Workflow().QcReleasedThisSession);
    ASSERT_TRUE(RecordsDelivered());
    // Only the accepted entry writes a qc_prod row: tare 0.5, declared 340, memo None, empty
    // qc_name and release 0.
    EXPECT_EQ(Rows("select machine_no, product, machine_op, qc_name, `release`, decl_wt, memo, tare_wgt from "
                   "qc_prod"),
              (QStringList{"5\t512\tJane Doe\t\t0\t340\tNone\t0.5"}));
}

TEST_F(WeighingDialogs, TheBagTareDialogShowsTheScaleAndClosesOnlyOnAGoodBag) {
    // Machine 5 takes its reading, 12.4, as the tare. Machines 14 and 18 end with a tare of 1
    // whatever the reading, even 0.0.
    const struct {
        int machine;
        const char* reading;
        double tare;
    } cases[] = {{5, "12.4", 12.4}, {14, "55.0", 1}, {18, "0.0", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Shared().Setup.MachineNo = c.machine;
        // Constructing the dialog registers it as the scale's target. Destroying it at the end of
        // each pass clears the pointer again, as the check after the loop shows.
        TfrmBagWeight dlg;
        dlg.ChangeOver = true;
        EXPECT_EQ(Weighing().BagWeightDialog, &dlg) << "the scale's readings come here while it is open";
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible()) << "Esc does not skip the change-over's tare";
        // The reading goes through the registered pointer, the way a scale reading would.
        Weighing().BagWeightDialog->SetBagActWgt(c.reading);
        EXPECT_EQ(dlg.txtBagActWgt->text(), c.reading);
        QTest::keyClick(dlg.txtBagActWgt, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(Weighing().WeighLimits.Tare, c.tare);
    }
    EXPECT_EQ(Weighing().BagWeightDialog, nullptr);
}

// A 0.2 bag is refused on Enter. Seen() holds one message, not two, and the dialog stays open.
TEST_F(WeighingDialogs, EnterOnARefusedTareShowsItsMessageOnce) {
    TfrmBagWeight dlg;
    dlg.show();
    dlg.SetBagActWgt("0.2");
    prompts.Expect("Bag MUST BE on scale!  Press Enter and try again.");
    QTest::keyClick(dlg.txtBagActWgt, Qt::Key_Return);
    prompts.VerifyAllShown();
    EXPECT_EQ(prompts.Seen().size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
}

// Esc is ignored and Done accepts the dialog; the dialog writes the first action-97 row with its
// own time. RecordCalibration then writes a second row with time 61500, giving des_cr "61500,+
// 341.00 g". The current action and its description are put back afterwards.
TEST_F(WeighingDialogs, TheCalibrationIsRecordedAsAction97WithItsTimeAndReading) {
    Workflow().ActionDescription = "kept";
    {
        TfrmCalibrate dlg;
        dlg.show();
        Weighing().CalibrateDialog->SetScaleWeight("+ 340.20 g");
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        QTest::keyClick(dlg.btnDone, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Weighing().CalibrateDialog, nullptr);
    RecordCalibration(61500, "+ 341.00 g");
    EXPECT_EQ(Workflow().CurrentAction, FindActionByType('C')) << "the current action is put back";
    EXPECT_EQ(Workflow().ActionDescription, "kept");
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Mode), "") << "a pseudo-action leaves the mode field";
    ASSERT_TRUE(RecordsDelivered());
    const QStringList rows = Rows("select act_ion, des_cr from action order by rec_num");
    ASSERT_EQ(rows.size(), 2);
    // Only the dialog's time is not fixed, so the first row is matched as digits followed by the
    // dialog's reading.
    EXPECT_TRUE(QRegularExpression("^97\t\\d+,\\+ 340\\.20 g$").match(rows[0]).hasMatch())
        << rows[0].toStdString();
    EXPECT_EQ(rows[1], "97\t61500,+ 341.00 g");
}

// NetWeightsAccepted takes left, right, declared 340, tolerance T and shift. With T 3, 343.5 is
// above 340 + 3 = 343 and is refused. Shift 0 is refused, and 339/339.5 below declared still
// passes. With T 0, 340.0/339.9 passes and 340.1/340.0 does not.
TEST_F(WeighingDialogs, TheNetWeightsPassWithinTheirToleranceAndAShift) {
    const struct {
        double left, right;
        int tolerance, shift;
        bool accepted;
    } cases[] = {
        {340.0, 340.0, 3, 1, false},                              // the same bag twice
        {340.0, 340.5, 3, 1, true},  {340.0, 343.5, 3, 2, false}, // above declared + T
        {340.0, 340.5, 3, 0, false},                              // no shift
        {339.0, 339.5, 3, 3, true},                               // below declared passes "O&kay"
        {340.0, 339.9, 0, 1, true},  {340.1, 340.0, 0, 1, false}, // T = 0: at most declared
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetWeightsAccepted(c.left, c.right, 340, c.tolerance, c.shift), c.accepted)
            << c.left << " " << c.right << " T " << c.tolerance << " shift " << c.shift;
}

TEST_F(WeighingDialogs, TheNetWeightDialogTakesBothBagsAndTheShiftThenWritesThem) {
    // This tare reaches the netwgt row as bag_wgt 12.4.
    Weighing().WeighLimits.Tare = 12.4;
    {
        TfrmNetWgt dlg;
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // Tolerance 3 and declared 340 come from spec 512.
        EXPECT_EQ(dlg.lblTol->text(), "3");
        EXPECT_EQ(dlg.lblDeclWgt->text(), "340");
        // Okay stays disabled until both bags and a shift are in.
        EXPECT_FALSE(dlg.btnOkay->isEnabled());
        ASSERT_TRUE(Weighing().NetWeightDialog->LeftWeightEmpty());
        Weighing().NetWeightDialog->SetLeftWeight("341.2");
        EXPECT_EQ(dlg.lblLeftBag->styleSheet(), "color: blue;");
        // The second weight turns its label blue and moves the focus to the shift box.
        Weighing().NetWeightDialog->SetRightWeight("340.6");
        EXPECT_EQ(dlg.lblRightBag->styleSheet(), "color: blue;");
        EXPECT_TRUE(dlg.cboShift->hasFocus()) << "on to the shift";
        // Index 2 is written as shif_t 2.
        dlg.cboShift->setCurrentIndex(2);
        EXPECT_TRUE(dlg.btnOkay->isEnabled());
        dlg.btnOkayClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    {
        // Closed without a pair: nothing is written.
        TfrmNetWgt dlg;
        dlg.show();
        Weighing().NetWeightDialog->SetLeftWeight("341.2");
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Weighing().NetWeightDialog, nullptr);
    ASSERT_TRUE(RecordsDelivered());
    // One row only: the first dialog's pair, with tare, shift, initials and Fon; the rejected
    // dialog adds nothing.
    EXPECT_EQ(
        Rows(
            "select mach_no, prod_uct, decl_wt, lt_wgt, rt_wgt, bag_wgt, shif_t, op_init, f_o_n from netwgt"),
        (QStringList{"5\t512\t340\t341.2\t340.6\t12.4\t2\tJD\t4242"}));
}
