// The change-over on the real database: the QC gate, the case count, the new product,
// the MSPEC check with its line clearance, and the records they leave.
#include "Database.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uDisplay.h"
#include "base/uShared.h"
#include "records/fFilm.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "weighing/uWeighState.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fProduct.h"
#include "workflow/fVorn.h"
#include "workflow/uAction.h"
#include "workflow/uQCProd.h"
#include "workflow/uWorkState.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each test starts as just after a login: QC released for this session and the current action set
// to the one with a blank type. changeOver holds the position of the action of type 'C'.
class ChangeOverTest : public DemoPlantTest {
protected:
    void SetUp() override {
        DemoPlantTest::SetUp();
        changeOver = FindActionByType('C');
        // Just logged in.
        Workflow().OperatorInitials = "JD";
        Workflow().QcReleasedThisSession = true;
        Workflow().CurrentAction = FindActionByType(' ');
        StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
    }
    QStringList actions() { return Rows("select act_ion from action order by rec_num"); }
    int changeOver = 0;
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
};
} // namespace

// 30 + 20 gives 50. 30 - 40 is held at 0. 9999 is accepted and 10000 gives no total. Text that is
// not a number leaves the previous total, so 5 and "x" give 5.
TEST(CaseTotal, AddsTheEntryToThePreviousTotal) {
    const struct {
        int previous;
        const char* typed;
        std::optional<int> total;
    } cases[] = {{30, "20", 50}, {30, "-40", 0}, {0, "9999", 9999}, {0, "10000", std::nullopt}, {5, "x", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(CaseTotal(c.previous, c.typed), c.total) << c.previous << " + " << c.typed;
}

// Typing 20 and pressing Enter moves focus to "&OK", which adds the entry, so the total reads 50
// before the dialog is accepted. Accepting stores 50 and sets CaseCountEntered.
TEST_F(ChangeOverTest, TheCaseCountDialogIsWorkedByKeys) {
    Workflow().CaseCount = 30;
    {
        TfrmCaseEntry dlg;
        dlg.show();
        EXPECT_EQ(dlg.stxTotalCases->text(), "30");
        EXPECT_FALSE(Workflow().CaseCountEntered);
        QTest::keyClicks(dlg.txtCasesProduced, "20");
        QTest::keyClick(dlg.txtCasesProduced, Qt::Key_Return); // on to "&OK", which adds the entry
        EXPECT_EQ(dlg.stxTotalCases->text(), "50");
        QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Workflow().CaseCount, 50);
    EXPECT_TRUE(Workflow().CaseCountEntered);
    {
        // Too many at once: refused, the box emptied; Esc keeps the previous total.
        TfrmCaseEntry dlg;
        dlg.show();
        QTest::keyClicks(dlg.txtCasesProduced, "12000");
        prompts.Expect("Invalid Case Quantity. Please Re-Enter");
        // Called directly to run the check that leaving the box triggers. 12000 is refused, the
        // box is emptied and the total stays 50.
        dlg.txtCasesProducedExit();
        EXPECT_EQ(dlg.txtCasesProduced->text(), "");
        EXPECT_EQ(dlg.stxTotalCases->text(), "50");
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Workflow().CaseCount, 50);
    // Cancelling keeps the count of 50 but leaves CaseCountEntered false.
    EXPECT_FALSE(Workflow().CaseCountEntered);
}

// The tests run in sequence on one fixture, each step building on the state the previous one left.
TEST_F(ChangeOverTest, TheQcGateAndTheRunningProductDecideTheWay) {
    // Right after login: straight to the new product.
    dialogs.Expect<TNewProductRequest>([](TNewProductRequest&) {
        Workflow().PendingProductCode = 1234;
        return true;
    });
    // QC is released and no product is pending, so the new product dialog opens at once; its
    // handler leaves 1234 pending.
    EXPECT_TRUE(ChangeOver(3, changeOver, nullptr));
    // A second change-over before the bag tare is refused.
    prompts.Expect("Change over already done with product 1234. You need to log out first.");
    EXPECT_TRUE(ChangeOver(3, changeOver, nullptr));

    // A product running with bags weighed: the case count first; cancelled, no change-over.
    StationDisplay().SetProductRunning(true);
    Weighing().ProductionSamples = 5;
    dialogs.Expect<TCaseEntryRequest>([](TCaseEntryRequest&) { return false; });
    prompts.Expect("Case count NOT entered. Please ENTER case count BEFORE new change over.");
    // With a product running and 5 samples, the case count comes first. Cancelling it gives the
    // prompt and leaves the product running.
    EXPECT_TRUE(ChangeOver(1, changeOver, nullptr));
    EXPECT_TRUE(StationDisplay().ProductRunning());

    // Entered: the run ends (99) and the next product is asked for.
    dialogs.Expect<TCaseEntryRequest>([](TCaseEntryRequest&) {
        Workflow().CaseCount = 50;
        Workflow().CaseCountEntered = true;
        return true;
    });
    dialogs.Expect<TNewProductRequest>([](TNewProductRequest&) { return false; });
    Workflow().CurrentAction = 1;
    EXPECT_TRUE(ChangeOver(1, changeOver, nullptr)) << "closes whatever the new product dialog gave";
    // After the case count is entered the run ends, recording 99, but CurrentAction keeps 1.
    // Counts, samples and the two commands are then cleared.
    EXPECT_EQ(Workflow().CurrentAction, 1);
    EXPECT_FALSE(StationDisplay().ProductRunning());
    EXPECT_EQ(Workflow().CaseCount, 0);
    EXPECT_FALSE(Workflow().CaseCountEntered);
    EXPECT_EQ(Weighing().ProductionSamples, 0);
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Samples), "0");
    EXPECT_FALSE(StationDisplay().Command(TCommand::CaseEntry).Enabled);
    EXPECT_FALSE(StationDisplay().Command(TCommand::BagWeight).Enabled);

    // Not released by QC and no login of this session: the memo, then the refusal.
    Workflow().QcReleasedThisSession = false;
    Workflow().PendingProductCode = 0;
    ASSERT_TRUE(RunSql("insert into qc_prod (machine_no, `release`, memo) values (5, 0, 'Hold for lab')"));
    prompts.Expect("Change over is not authorized by QC.\rQC Message: Hold for lab");
    prompts.Expect("Change over already done with product 0. You need to log out first.");
    // With QC not released in this session, the memo is read from machine 5's qc_prod row and
    // shown. The pending-product refusal then follows, naming product 0.
    EXPECT_TRUE(ChangeOver(3, changeOver, nullptr));
    dialogs.VerifyAllShown();
    prompts.VerifyAllShown();
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(actions(), (QStringList{"99"}));
}

TEST_F(ChangeOverTest, TheNewProductIsCheckedShownAndRecorded) {
    prompts.Expect("Please select a VALID product code.");
    // A bad code is refused but is still left as the pending product, 999.
    EXPECT_EQ(AcceptNewProduct("999", "77"), TNewProductStep::BadCode);
    EXPECT_EQ(Workflow().PendingProductCode, 999);
    prompts.Expect("Please enter an F.O.N.!");
    // A F.O.N. of "0" counts as none.
    EXPECT_EQ(AcceptNewProduct("512", "0"), TNewProductStep::NoFon);
    dialogs.Expect<TSpecCheckRequest>([](TSpecCheckRequest&) { return false; }); // "&Previous"
    // The spec check returning false ("&Previous") stops before the product is taken.
    EXPECT_EQ(AcceptNewProduct("512", "4242"), TNewProductStep::SpecNotConfirmed);
    dialogs.Expect<TSpecCheckRequest>([](TSpecCheckRequest&) { return true; });
    // Done fills the display from product 512's spec, sets the mode to "Change Over" and stores
    // the declared weight and F.O.N., but leaves the product stopped.
    EXPECT_EQ(AcceptNewProduct("512", "4242"), TNewProductStep::Done);
    const TStationDisplay& d = StationDisplay();
    EXPECT_EQ(d.Text(TStationDisplay::ProductCode), "512");
    EXPECT_EQ(d.Text(TStationDisplay::ProductDescription), "House Blend Ground");
    EXPECT_EQ(d.Text(TStationDisplay::BlendNo), "101");
    EXPECT_EQ(d.Text(TStationDisplay::PackSize), "340 g");
    EXPECT_EQ(d.Text(TStationDisplay::Decl), "340.00");
    EXPECT_EQ(d.Text(TStationDisplay::Mode), "Change Over");
    EXPECT_DOUBLE_EQ(Workflow().DeclaredWeight, 340);
    EXPECT_EQ(Workflow().Fon, 4242);
    EXPECT_FALSE(d.ProductRunning()) << "only the bag tare starts the product";
    ASSERT_TRUE(RecordsDelivered());
    // The four calls leave two change-over records between them.
    EXPECT_EQ(actions(), (QStringList{QString::number(changeOver), QString::number(changeOver)}));
    // A fresh avgwgt row starts the new product at average 0.
    EXPECT_EQ(Rows("select mach_no, average, prod_code, decl_wt from avgwgt"),
              (QStringList{"5\t0\t512\t340"}));
    prompts.VerifyAllShown();
}

// Each "No" is followed by the prompt to conduct the line clearance and a "No" row. The "Yes" is
// followed by the materials, tare and calibration dialogs in that order, and BlendNo is set from
// the spec.
TEST_F(ChangeOverTest, TheSpecificationCheckAsksForTheLineClearanceUntilYes) {
    Workflow().CurrentSpec.LoadSpec(512);
    Workflow().Fon = 4242;
    StationDisplay().SetText(TStationDisplay::ProductCode, "512");
    prompts.Expect("Please use MSPEC PDF to check Product Specification. Press OK button to continue.");
    TfrmVorn dlg;
    dlg.show();
    EXPECT_EQ(dlg.Text("stxProd_Desc")->text(), "House Blend Ground");
    EXPECT_EQ(dlg.Text("stxBld_No")->text(), "101");
    EXPECT_TRUE(dlg.btnPrevious->isEnabled()) << "a change-over may go back";
    for (int i = 0; i < 2; ++i) {
        prompts.Expect("Have you conducted your line clearance?", TMsgResult::No);
        prompts.Expect("Please CONDUCT Line Clearance...");
    }
    prompts.Expect("Have you conducted your line clearance?", TMsgResult::Yes);
    QStringList order;
    dialogs.Expect<TPackagingMaterialsRequest>([&](TPackagingMaterialsRequest&) {
        order << "materials";
        return true;
    });
    dialogs.Expect<TBagTareRequest>([&](TBagTareRequest&) {
        order << "tare";
        return true;
    });
    dialogs.Expect<TCalibrationRequest>([&](TCalibrationRequest&) {
        order << "calibration";
        return true;
    });
    QTest::keyClick(dlg.btnOkay, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(order, (QStringList{"materials", "tare", "calibration"}));
    EXPECT_EQ(Workflow().BlendNo, 101);
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(Rows("select line_clr, op_name, pro_duct, f_o_n, mach_no from lineclr order by id"),
              (QStringList{"No\tJane Doe\t512\t4242\t5", "No\tJane Doe\t512\t4242\t5",
                           "Yes\tJane Doe\t512\t4242\t5"}));

    // A test product (100 or less) keeps no line clearance record.
    StationDisplay().SetText(TStationDisplay::ProductCode, "100");
    // Product code 100 is a test product, so SaveLineClearanceAnswer adds no row and the count
    // stays 3.
    SaveLineClearanceAnswer(true);
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(Rows("select count(*) from lineclr"), (QStringList{"3"}));
    prompts.VerifyAllShown();
    dialogs.VerifyAllShown();
}

// While a product runs, "&Previous" is disabled, and "&Okay" accepts after the MSPEC prompt alone,
// with no line clearance question.
TEST_F(ChangeOverTest, WhileAProductRunsTheCheckOnlyShowsIt) {
    Workflow().CurrentSpec.LoadSpec(512);
    StationDisplay().SetProductRunning(true);
    prompts.Expect("Please use MSPEC PDF to check Product Specification. Press OK button to continue.");
    TfrmVorn dlg;
    dlg.show();
    EXPECT_FALSE(dlg.btnPrevious->isEnabled());
    dlg.btnOkayClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    prompts.VerifyAllShown();
}

// Machine 7 reads and writes its QC record as machine 5. The bag tare writes product, tare and the
// memo "None", and sets the session's release.
TEST_F(ChangeOverTest, Machine7KeepsItsQcRecordInMachine5sRow) {
    Shared().Setup.MachineNo = 7;
    Workflow().CurrentSpec.LoadSpec(512);
    StationDisplay().SetText(TStationDisplay::ProductCode, "512");
    QcReleaseAtBagTare(12.5);
    const TQCProd qc(7);
    EXPECT_EQ(qc.Machine, 5);
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(Rows("select machine_no, product, tare_wgt, memo from qc_prod"),
              (QStringList{"5\t512\t12.5\tNone"}));
    EXPECT_TRUE(TQCProd(7).LoadQc());
    EXPECT_TRUE(QcReleased()) << "the session released it";
}

// The code box keeps digits only, so "5a1b2" becomes "512". Enter there moves to the F.O.N.; Enter
// in the F.O.N. runs the spec check and accepts the dialog.
TEST_F(ChangeOverTest, TheNewProductDialogIsWorkedByKeys) {
    Workflow().Fon = 0;
    TfrmProduct dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.txtFon->text(), "0");
    QTest::keyClicks(dlg.txtProductCode, "5a1b2");
    EXPECT_EQ(dlg.txtProductCode->text(), "512") << "digits only";
    QTest::keyClick(dlg.txtProductCode, Qt::Key_Return);
    EXPECT_TRUE(dlg.txtFon->hasFocus()) << "Enter in the code box goes on to the F.O.N.";
    dlg.txtFon->clear();
    QTest::keyClicks(dlg.txtFon, "4242");
    dialogs.Expect<TSpecCheckRequest>([](TSpecCheckRequest&) { return true; });
    QTest::keyClick(dlg.txtFon, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    dialogs.VerifyAllShown();
}
