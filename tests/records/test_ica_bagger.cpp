// The ICA bagger checklist: each group checked as the focus leaves it, the Save button
// that follows the six flags, and the `icabag` row on the real database.
#include "Database.h"
#include "ScriptedPrompter.h"

#include "base/uDisplay.h"
#include "base/uShared.h"
#include "records/fIcaBagger.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {
using G = TfrmIcaBagger;

// Fixture for the checklist dialog. Each test starts from a reset shared state and station
// display, with machine 10 and a current product set up before any dialog is built, because the
// dialog copies these values into its header fields when it is constructed.
class IcaBagger : public DbTest {
protected:
    // The product values come back in the first test: InnEr "30454" shows as the bag film, ShipNo
    // as the shipper, BldNo and BldName as the blend, and OperatorInitials "JD" as the operator
    // initials.
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        StationDisplay().Reset();
        Shared().Setup.MachineNo = 10;
        TMspec& product = Workflow().CurrentSpec;
        product.ProdCode = 4711;
        product.InnEr = "30454";
        product.ShipNo = "S-454";
        product.BldNo = 31000;
        product.BldName = "Dark Roast";
        Workflow().OperatorInitials = "JD";
    }
    // Shared state is reset here as well as in SetUp, so no later test starts with this product or
    // machine number still set.
    void TearDown() override {
        Shared().reset();
        StationDisplay().Reset();
        DbTest::TearDown();
    }
    // The group checks run on focus changes, which Qt only delivers inside the active window. If
    // the window were not yet active, leave() would move no focus and no group would be checked.
    static void show(G& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Focus into a control and out again to one in another group: the group's exit.
    static void leave(QWidget* inside, QWidget* outside) {
        // Focus has to land inside the group first, so that the move to the outside widget counts
        // as leaving that group.
        inside->setFocus();
        outside->setFocus();
    }
    // Only the check state changes and focus does not move, so no group is checked until a later
    // leave().
    static void tick(std::initializer_list<QCheckBox*> boxes) {
        for (QCheckBox* b : boxes)
            b->setChecked(true);
    }
    // Every group filled so that it is complete, and left.
    static void complete(G& d) {
        // Ticks the five Line checks and then leaves to chkProduct, which sits in the next group.
        // That focus change is what checks the Line group.
        tick({d.chkPkg, d.chkBags, d.chkGarbage, d.chkBelts, d.chkTapes});
        leave(d.chkPkg, d.chkProduct);
        tick({d.chkProduct, d.chkMats, d.chkWeigher, d.chkMarkem, d.chkPockets, d.chkPusher});
        leave(d.chkProduct, d.txtBagRecipe);
        // The recipe field takes focus before typing, so the leave() that follows is a real exit
        // from the Bagger group.
        d.txtBagRecipe->setFocus();
        QTest::keyClicks(d.txtBagRecipe, "R-12");
        leave(d.txtBagRecipe, d.cboDays);
        // Index 3 is what the first test finds saved as shel_f 540, and shift index 2 is saved as
        // shif_t 2.
        d.cboDays->setCurrentIndex(3);
        d.chkValves->setChecked(true);
        QTest::keyClicks(d.txtBagDt, "2027MAR09");
        QTest::keyClicks(d.txtShipperDt, "MAR0927");
        // A single exit from txtBagDt checks the whole date-code group, including the shipper
        // date, the shelf life and the valves that were set just before.
        leave(d.txtBagDt, d.txtDomino);
        QTest::keyClicks(d.txtDomino, "DOM7");
        leave(d.txtDomino, d.cboShiftNo);
        d.cboShiftNo->setCurrentIndex(2);
        d.cboFlav->setCurrentIndex(1); // N/A
        d.chkCup->setChecked(true);
        QTest::keyClicks(d.txtQaInit, "qa");
        // The final leave, back to the first group, checks the Flavour group with its shift,
        // control point, cup check and QA initials.
        leave(d.txtQaInit, d.chkPkg);
    }
    // The columns are listed in the dialog's order. dat_tim is compared only as "is not null", so
    // the time of the save cannot make the expected rows differ from run to run.
    static QStringList rows() {
        EXPECT_TRUE(RecordsDelivered());
        return Rows(
            "select mach_no, pro_duct, shif_t, dat_tim is not null, line_chk, start_chk, bag_rec, bag_film, "
            "bag_ship, bag_dc, ship_dc, shel_f, valv_e, blend_no, blend_desc, dom_rec, cont_rol, qa_cup, "
            "rqa_typ, op_init, qa_init from icabag order by id");
    }
    // Messages the dialog shows go through this scripted prompter. Each Expect queues a text, and
    // VerifyAllShown checks that every queued text appeared.
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(IcaBagger, ShowsTheProductAndSavesOnlyACompleteChecklist) {
    G dlg;
    show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "ICA Bagger Start Up and Changeover Checklist");
    EXPECT_EQ(dlg.txtBagFilm->text(), "30454");
    EXPECT_EQ(dlg.txtShipper->text(), "S-454");
    EXPECT_EQ(dlg.lblPm->text(), "10");
    EXPECT_EQ(dlg.txtBlendNo->text(), "31000");
    EXPECT_EQ(dlg.txtBlendDesc->text(), "Dark Roast");
    EXPECT_EQ(dlg.txtOpInit->text(), "JD");
    EXPECT_EQ(dlg.lblProduct->text(), "4711");
    // All four lists start at index 0, "Select", and cannot be typed into. The saved values
    // therefore always come from the fixed entries.
    for (QComboBox* c : {dlg.cboDays, dlg.cboShiftNo, dlg.cboFlav, dlg.cboRqa}) {
        EXPECT_EQ(c->currentText(), "Select");
        EXPECT_FALSE(c->isEditable()) << "the lists only allow picking";
    }

    // Save starts enabled, and says what is missing.
    EXPECT_TRUE(dlg.btnSave->isEnabled());
    // Save is not greyed out at the start. A click on the blank form is refused with this message,
    // and no row is written, which the single row expected at the end of this test confirms.
    prompts.Expect("Please complete form. Record NOT Saved.");
    dlg.btnSave->click();
    prompts.VerifyAllShown();

    // A group left incomplete turns red and takes the Save button away.
    leave(dlg.chkPkg, dlg.chkProduct);
    // Nothing in the Line group is ticked, so leaving it marks the group incomplete, colours its
    // caption red and disables Save.
    EXPECT_FALSE(dlg.GroupComplete(G::Line));
    EXPECT_EQ(dlg.CaptionColour(G::Line), QColor(Qt::red));
    EXPECT_FALSE(dlg.btnSave->isEnabled());

    complete(dlg);
    // Walks every group from 0 up to GroupCount. Once complete() has run, each group should report
    // complete with a blue caption.
    for (int g = 0; g < G::GroupCount; ++g) {
        EXPECT_TRUE(dlg.GroupComplete(G::TGroup(g))) << g;
        EXPECT_EQ(dlg.CaptionColour(G::TGroup(g)), QColor(Qt::blue)) << g;
    }
    EXPECT_TRUE(dlg.btnSave->isEnabled());
    prompts.Expect("Record Saved.");
    dlg.btnSave->click();
    prompts.VerifyAllShown();
    EXPECT_TRUE(dlg.isVisible()) << "the window stays open";
    // Traced from complete(): shift index 2 gives 2, shelf index 3 gives 540, flavour index 1
    // gives "N/A", and the film and shipper come from the product. rqa_typ is empty because cboRqa
    // was left at "Select".
    EXPECT_EQ(rows(),
              QStringList{"10\t4711\t2\t1\t1\t1\tR-12\t30454\tS-454\t2027MAR09\tMAR0927\t540\t1\t31000\t"
                          "Dark Roast\tDOM7\tN/A\t1\t\tJD\tqa"});
}

// Each case gives list indexes for shift, control point and RQA, the operator initials, whether
// "Select Shift No." is shown, whether the Flavour group ends up complete, and the texts saved for
// the control point and the RQA. For example, {1,2,0} picks "Non-Flav To Flav" with no RQA and
// stays incomplete, while {3,3,2} adds "RM 2.2 A" and passes. With initials "J", case {2,4,3}
// stays incomplete.
TEST_F(IcaBagger, TheFlavourControlPointNeedsAShiftThenNAOrAnRqaAndInitials) {
    const struct {
        int shift, control, rqa;
        const char* initials;
        bool asked, complete;
        const char *controlText, *rqaText;
    } cases[] = {
        {0, 1, 1, "JD", true, false, "", ""}, // no shift: asked, the flag stays
        {1, 1, 0, "JD", false, true, "N/A", ""},
        {1, 2, 0, "JD", false, false, "Non-Flav To Flav", ""},
        {3, 3, 2, "JD", false, true, "Flav To Flav", "RM 2.2 A"},
        {2, 4, 3, "J", false, false, "Flav To Non-Flav", "RM 2.2 B"},
        {2, 0, 1, "JD", false, true, "", "N/A"}, // "Select" passes with an RQA and initials
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << "/" << c.control << "/" << c.rqa);
        // The initials are set before the dialog is built, because the dialog reads them when it
        // is constructed.
        Workflow().OperatorInitials = c.initials;
        G dlg;
        show(dlg);
        dlg.cboShiftNo->setCurrentIndex(c.shift);
        dlg.cboFlav->setCurrentIndex(c.control);
        dlg.cboRqa->setCurrentIndex(c.rqa);
        // Two prompts are queued when the shift is missing, because the group is left twice in
        // that case, at 162 and again at 164.
        if (c.asked) prompts.Expect("Select Shift No.");
        if (c.asked) prompts.Expect("Select Shift No.");
        leave(dlg.cboShiftNo, dlg.chkPkg);
        if (c.asked) {
            leave(dlg.cboRqa, dlg.chkPkg); // each time the group is left
            // An invalid QColor means the caption has not been coloured at all, neither red nor
            // blue. The missing shift stops the check before any colour is set.
            EXPECT_FALSE(dlg.CaptionColour(G::Flavour).isValid()) << "colour as it was";
        }
        prompts.VerifyAllShown();
        EXPECT_EQ(dlg.GroupComplete(G::Flavour), c.complete);
        // Only the cases that pass go on to a real save, which shows how the chosen texts are
        // stored.
        if (!c.complete) continue;
        // Rows are cleared so that each saved case is compared as a single row.
        Server().Query(Schema(), "delete from icabag");
        // The first dialog is hidden so the new one can become the active window, which its focus
        // checks need.
        dlg.hide();
        G full;
        show(full);
        complete(full);
        // The case's values replace those complete() set, and leaving cboFlav checks the Flavour
        // group again with them.
        full.cboShiftNo->setCurrentIndex(c.shift == 0 ? 1 : c.shift);
        full.cboFlav->setCurrentIndex(c.control);
        full.cboRqa->setCurrentIndex(c.rqa);
        leave(full.cboFlav, full.chkPkg);
        ASSERT_TRUE(full.ChecklistComplete());
        prompts.Expect("Record Saved.");
        full.btnSave->click();
        // As the last case shows, a control point left at "Select" is saved as an empty text, and
        // an RQA at "Select" is saved empty too.
        EXPECT_EQ(Rows("select cont_rol, rqa_typ from icabag"),
                  QStringList{QStringLiteral("%1\t%2").arg(c.controlText, c.rqaText)});
    }
}

TEST_F(IcaBagger, EachGroupHasItsRule) {
    G dlg;
    show(dlg);
    // Date codes: both texts longer than five, a shelf life, the valves.
    dlg.cboDays->setCurrentIndex(1);
    dlg.chkValves->setChecked(true);
    // A bag date code of five characters is too short. Adding "6" at 197 makes six characters, and
    // the group passes.
    QTest::keyClicks(dlg.txtBagDt, "12345");
    QTest::keyClicks(dlg.txtShipperDt, "123456");
    leave(dlg.txtBagDt, dlg.chkPkg);
    EXPECT_FALSE(dlg.GroupComplete(G::DateCodes)) << "a bag date code of five";
    QTest::keyClicks(dlg.txtBagDt, "6");
    leave(dlg.txtBagDt, dlg.chkPkg);
    EXPECT_TRUE(dlg.GroupComplete(G::DateCodes));
    // Setting the shelf life back to "Select" fails the group again, even though both date codes
    // are still long enough.
    dlg.cboDays->setCurrentIndex(0);
    leave(dlg.cboDays, dlg.chkPkg);
    EXPECT_FALSE(dlg.GroupComplete(G::DateCodes)) << "no shelf life";

    // Coffee: a printer recipe of three, with the product's blend.
    QTest::keyClicks(dlg.txtDomino, "D1");
    leave(dlg.txtDomino, dlg.chkPkg);
    EXPECT_FALSE(dlg.GroupComplete(G::Coffee));
    QTest::keyClicks(dlg.txtDomino, "2");
    leave(dlg.txtDomino, dlg.chkPkg);
    EXPECT_TRUE(dlg.GroupComplete(G::Coffee));

    // Bagger: a product is running.
    leave(dlg.txtBagRecipe, dlg.chkPkg);
    EXPECT_TRUE(dlg.GroupComplete(G::Bagger));
    // The recipe field is limited to 40 characters and the QA initials to 10, so typed text cannot
    // exceed its column.
    EXPECT_EQ(dlg.txtBagRecipe->maxLength(), 40) << "bounded by its column";
    EXPECT_EQ(dlg.txtQaInit->maxLength(), 10);
}

TEST_F(IcaBagger, EnterMovesOnAndLeavingTheGroupChecksIt) {
    G dlg;
    show(dlg);
    dlg.txtBagRecipe->setFocus();
    QTest::keyClicks(dlg.txtBagRecipe, "R-12");
    // Return in the recipe field moves focus on to the next group, which both checks Bagger and
    // shows that Enter does not press Save.
    QTest::keyClick(dlg.txtBagRecipe, Qt::Key_Return);
    // The next field is in the next group: the Bagger group was left and checked.
    EXPECT_FALSE(dlg.gbBagger->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(dlg.GroupComplete(G::Bagger));
    EXPECT_TRUE(prompts.Seen().empty()) << "Enter saved nothing";
    // The empty row list confirms that Return wrote no record.
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(IcaBagger, AShortBlendNumberOrNoProductLeavesTheCoffeeSupplyIncomplete) {
    // The blend number 310 has three digits, against 31000 in the fixture. With it, a
    // three-character Domino recipe still leaves Coffee incomplete.
    Workflow().CurrentSpec.BldNo = 310;
    {
        G dlg;
        show(dlg);
        QTest::keyClicks(dlg.txtDomino, "DOM");
        leave(dlg.txtDomino, dlg.chkPkg);
        EXPECT_FALSE(dlg.GroupComplete(G::Coffee));
    }
    // With ProdCode 0, no product is running. The film code stays blank even though InnEr is still
    // set, while the header still shows the machine number.
    Workflow().CurrentSpec.ProdCode = 0;
    G dlg;
    show(dlg);
    EXPECT_TRUE(dlg.txtBagFilm->text().isEmpty()) << "nothing of a product that is not there";
    EXPECT_EQ(dlg.lblPm->text(), QString::number(Shared().Setup.MachineNo))
        << "the header names the machine, product or not";
    leave(dlg.txtBagRecipe, dlg.chkPkg);
    EXPECT_FALSE(dlg.GroupComplete(G::Bagger));
}

TEST_F(IcaBagger, AFilmCodeThatIsNoWholeNumberIsRefusedWithTheConversionError) {
    // The film code is converted to a whole number only on save, so the checklist still completes.
    // The save then fails with an Error-kind message and writes no row.
    Workflow().CurrentSpec.InnEr = "F-4540";
    G dlg;
    show(dlg);
    complete(dlg);
    ASSERT_TRUE(dlg.ChecklistComplete());
    prompts.Expect("'F-4540' is not a valid integer value");
    dlg.btnSave->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Error);
    EXPECT_TRUE(rows().isEmpty());
}
