// The downtime log: the reasons and minutes of each cause group as they land in
// `dtlogs`, the form's reset after each save, and a save without initials.
#include "Database.h"
#include "ScriptedPrompter.h"

#include "base/uShared.h"
#include "records/fDownTime.h"
#include "records/uDtSav.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
using G = TDownTimeSave;

// Each test starts from a reset shared state with machine 21 set up, and TearDown resets it again
// so no setting carries over into the next test. The expected rows carry 21 in the machine column.
class DownTime : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        Shared().Setup.MachineNo = 21;
    }
    void TearDown() override {
        Shared().reset();
        DbTest::TearDown();
    }
    // Fills the PM, product and initials boxes, then waits until the dialog is the active window,
    // because the key clicks and Return moves below need real focus. The ASSERT returns only from
    // this helper, not from the calling test.
    static void open(TfrmDownTime& dlg, const char* initials) {
        dlg.txtPm->setText("21");
        dlg.txtProduct->setText("907");
        dlg.txtOpInit->setText(initials);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // findText gives -1 for an unknown reason and 0 for the "Select" placeholder. Requiring more
    // than 0 rejects both, so a misspelt reason fails here instead of being saved as an empty one.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GT(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
    }
    // Every column of the rows, reasons and minutes in pairs.
    static QStringList rows() {
        // The twelve code and time pairs follow the order of TDownTimeSave's groups, ending with
        // pro_cod and pro_cnt. The last column reads 1 when the save stamped dat_tim.
        EXPECT_TRUE(RecordsDelivered());
        return Rows(
            "select shif_t, mach_no, pro_duct, str_cod, str_tim, mat_cod, mat_tim, rst_cod, rst_tim, "
            "mech_cod, mech_tim, qa_cod, qa_tim, film_cod, film_tim, clean_cod, clean_tim, co_cod, co_tim, "
            "resto_cod, resto_tim, per_cod, per_tim, down_cod, down_tim, pro_cod, pro_cnt, op_init, "
            "dat_tim is not null from dtlogs order by id");
    }
    // A row with every pair empty but those given (group, reason, number).
    static QString row(int shift, std::initializer_list<std::tuple<G::TGroup, const char*, int>> set,
                       const char* initials) {
        // Builds the pairs in group-index order, so it matches rows() only while the groups are
        // numbered in column order. A group not in set keeps an empty reason and a zero, and a
        // group listed twice takes the later entry. Example: row(2, {{G::Mechanical, "Photo Eye",
        // 12}}, "JD") gives 2, 21 and 907, then Photo Eye and 12 as the fourth pair, then JD and
        // 1.
        QStringList pairs;
        for (int g = 0; g < G::GroupCount; ++g) {
            QString pair = "\t0";
            for (const auto& [group, reason, number] : set)
                if (group == g) pair = QStringLiteral("%1\t%2").arg(QLatin1String(reason)).arg(number);
            pairs << pair;
        }
        return QStringLiteral("%1\t21\t907\t").arg(shift) + pairs.join(u'\t') +
               QStringLiteral("\t%1\t1").arg(initials);
    }
    // Expect names a message a save must show, VerifyAllShown checks that each one appeared, and
    // Seen lists what was shown.
    ScriptedPrompter prompts;
};
} // namespace

// Index 0 of every list is the "Select" placeholder, so a list holds its reasons plus one. The
// minutes boxes take three characters each, while the production count box keeps the QLineEdit
// default maximum of 32767.
TEST_F(DownTime, TheListsHoldTheirFixedReasonsAfterSelect) {
    TfrmDownTime dlg;
    EXPECT_EQ(dlg.windowTitle(), "ICA Down Time Logging");
    const struct {
        G::TGroup group;
        const char* list;
        int reasons;
        const char *first, *last;
    } cases[] = {
        {G::StartUp, "cboStartUp", 3, "Circle Check", "Safety Check"},
        {G::Material, "cboMaterial", 4, "Wait for Film", "Wait for Pallets"},
        {G::RoastGrind, "cboRstGrind", 1, "Wait for Coffee", "Wait for Coffee"},
        {G::Mechanical, "cboMech", 16, "Multi Axes", "Other"},
        {G::Quality, "cboQuality", 3, "Wait for Approval", "Re-Work"},
        {G::Film, "cboFilm", 5, "Film Break", "Bag Top Folding"},
        {G::Cleaning, "cboCleaning", 12, "Purge", "Clean Printer"},
        {G::ChangeOver, "cboChangeOver", 6, "Equipment C.O.", "Label Change"},
        {G::ReStock, "cboReStock", 4, "Re-Stock Tin Tie", "Re-Stock Ribbon"},
        {G::Personal, "cboPersonal", 1, "Washroom Break", "Washroom Break"},
        {G::PlannedDown, "cboPlanDt", 4, "Breaks", "Meeting or Training"},
        {G::ProductionCount, "cboProdCount", 3, "Case Count Good", "Bag Count Good"},
    };
    for (const auto& c : cases) {
        QComboBox* list = dlg.Lists[c.group];
        EXPECT_EQ(list->objectName(), c.list);
        ASSERT_EQ(list->count(), c.reasons + 1) << c.list;
        EXPECT_EQ(list->itemText(0), "Select");
        EXPECT_EQ(list->itemText(1), c.first);
        EXPECT_EQ(list->itemText(c.reasons), c.last);
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(dlg.Fields[c.group]->maxLength(), c.group == G::ProductionCount ? 32767 : 3) << c.list;
    }
}

// Traces one full save. Shift index 2 is written as 2, and "1a" is not a number, so it is saved as
// 0 minutes. "9999" is cut to 999 by the three-character limit. Film gets minutes with no reason
// picked, so its reason stays empty. The initials typed as "jd" are written as "JD".
TEST_F(DownTime, EachSaveWritesOneRowAndResetsTheForm) {
    TfrmDownTime dlg;
    open(dlg, "jd");
    dlg.cboShift->setCurrentIndex(2);
    pick(dlg.Lists[G::Mechanical], "Photo Eye");
    QTest::keyClicks(dlg.Fields[G::Mechanical], "12");
    pick(dlg.Lists[G::PlannedDown], "Clean Up Start of Shift"); // the longest reason
    QTest::keyClicks(dlg.Fields[G::PlannedDown], "1a");         // not a number: 0
    pick(dlg.Lists[G::ProductionCount], "Bag Count Good");
    QTest::keyClicks(dlg.Fields[G::ProductionCount], "1480");
    QTest::keyClicks(dlg.Fields[G::Film], "9999"); // three characters at most
    prompts.Expect("Record Saved!");
    dlg.btnSave->click();
    prompts.VerifyAllShown();

    EXPECT_EQ(dlg.cboShift->currentText(), "Select") << "reset, the shift too";
    for (int g = 0; g < G::GroupCount; ++g) {
        EXPECT_EQ(dlg.Lists[g]->currentIndex(), 0);
        EXPECT_TRUE(dlg.Fields[g]->text().isEmpty());
    }
    // A second save from the reset form: empty reasons, shift 0.
    prompts.Expect("Record Saved!");
    dlg.btnSave->click();
    // The reset does not clear the initials box, so the second row still carries JD. With the
    // shift back at "Select" it is written as 0, and every pair is an empty reason with zero.
    EXPECT_EQ(rows(), (QStringList{
                          row(2,
                              {{G::Mechanical, "Photo Eye", 12},
                               {G::Film, "", 999},
                               {G::PlannedDown, "Clean Up Start of Shift", 0},
                               {G::ProductionCount, "Bag Count Good", 1480}},
                              "JD"),
                          row(0, {}, "JD"),
                      }));
}

// Return in a minutes box moves focus to the next group's list, and Return in a list moves to that
// list's box. Neither one saves, shows a message or clears what was typed.
TEST_F(DownTime, EnterMovesToTheNextFieldAndSavesNothing) {
    TfrmDownTime dlg;
    open(dlg, "JD");
    dlg.Fields[G::StartUp]->setFocus();
    QTest::keyClicks(dlg.Fields[G::StartUp], "5");
    QTest::keyClick(dlg.Fields[G::StartUp], Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Lists[G::Material]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Fields[G::Material]);
    EXPECT_EQ(dlg.Fields[G::StartUp]->text(), "5");
    EXPECT_TRUE(prompts.Seen().empty()) << "no save, no message";
    EXPECT_TRUE(rows().isEmpty());
}

// " J " is one letter between spaces and counts as missing initials. The save is refused with a
// message, and the picked reason and typed minutes stay in place for a retry.
TEST_F(DownTime, WithoutOperatorInitialsNothingIsSavedAndTheEntryStays) {
    TfrmDownTime dlg;
    open(dlg, " J ");
    pick(dlg.Lists[G::StartUp], "Circle Check");
    QTest::keyClicks(dlg.Fields[G::StartUp], "5");
    prompts.Expect("Operator initials missing. Record NOT Saved.");
    dlg.btnSave->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(dlg.Lists[G::StartUp]->currentText(), "Circle Check") << "nothing typed is lost";
    EXPECT_EQ(dlg.Fields[G::StartUp]->text(), "5");
    EXPECT_TRUE(rows().isEmpty());
}
