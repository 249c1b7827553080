// The bar code check: each machine's completeness rule, the match and its messages,
// and the `barcode` row the window leaves on the real database.
#include "Database.h"

#include "base/uClock.h"
#include "base/uDisplay.h"
#include "base/uShared.h"
#include "records/fBarCode.h"
#include "records/uBarCode.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The fixed moment the station clock reports during these tests, so the last column of each saved
// row is known in advance.
const QDateTime kAt(QDate(2026, 3, 9), QTime(14, 7, 42));
} // namespace

// From the rows: on machines 10 and 21, a 1-character comment, no UPC, a 5-character scan or a
// 2-character product each leave the check incomplete, but a mismatched scan does not. On 11 with
// the box clear, an empty scan passes with a 3-character comment but not with a 2-character one.
// Machine 5 is never complete.
TEST(BarCodeRule, EachMachineHasItsCompleteness) {
    const QString upc = "062000147117";
    const struct {
        int machine;
        bool barCodeBox;
        const char *comment, *upc, *scan, *product;
        bool complete;
    } cases[] = {
        {10, true, "ok", "062000147117", "062000147117", "4711", true},
        {10, true, "o", "062000147117", "062000147117", "4711", false},  // comment of 1
        {10, true, "ok", "", "062000147117", "4711", false},             // no UPC row
        {10, true, "ok", "062000147117", "12345", "4711", false},        // short scan
        {10, true, "ok", "062000147117", "062000147117", "47", false},   // short product
        {10, false, "ok", "062000147117", "062000147117", "4711", true}, // the box does not count on 10
        {10, true, "ok", "062000147117", "062000147118", "4711", true},  // a mismatch is complete
        {21, true, "ok", "062000147117", "062000147117", "907", true},   // 21 takes 10's rule
        {21, true, "o", "062000147117", "062000147117", "907", false},
        {11, true, "ok", "062000147117", "062000147117", "4711", true},
        {11, true, "ok", "062000147117", "", "4711", false},
        {11, false, "abc", "062000147117", "", "4711", true},
        {11, false, "ab", "062000147117", "", "4711", false},
        {11, false, "abc", "", "", "471", true},
        {5, true, "okay", "062000147117", "062000147117", "4711", false}, // no rule elsewhere
    };
    // Designated initializers fill the rule's input by field name, so each row's values land in
    // the right fields.
    for (const auto& c : cases)
        EXPECT_EQ(BarCodeCheckComplete({.Machine = c.machine,
                                        .BarCodeChecked = c.barCodeBox,
                                        .Comment = c.comment,
                                        .UpcCode = c.upc,
                                        .BarCode = c.scan,
                                        .ProductCode = c.product}),
                  c.complete)
            << "PM " << c.machine << " comment '" << c.comment << "' scan '" << c.scan << "'";
    // What is missing is named exactly when the check is not complete.
    for (const auto& c : cases) {
        // Missing is empty exactly when the check is complete, so the two functions must agree row
        // by row.
        const QStringList missing = BarCodeCheckMissing({.Machine = c.machine,
                                                         .BarCodeChecked = c.barCodeBox,
                                                         .Comment = c.comment,
                                                         .UpcCode = c.upc,
                                                         .BarCode = c.scan,
                                                         .ProductCode = c.product});
        EXPECT_EQ(missing.isEmpty(), c.complete)
            << "PM " << c.machine << " comment '" << c.comment << "': " << missing.join("; ").toStdString();
    }
}

namespace {
// Each test gets a database from DbTest, two UPC rows, product 4711 on the station display,
// operator initials and a fixed clock. The window reads these when it opens.
class BarCodeCheck : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        StationDisplay().Reset();
        // Products 4711 and 907 get UPC rows. Product 512, used below, has none.
        Server().Query(Schema(), "insert into upc values (4711, '062000147117'), (907, '062000109078')");
        product("4711", "Dark Roast Whole Bean", "454 g");
        Workflow().OperatorInitials = "JD";
        SetStationClock([] { return kAt; });
    }
    // Clock, shared state and display are reset in the reverse of SetUp's order, with DbTest last
    // because SetUp started with it.
    void TearDown() override {
        SetStationClock(nullptr);
        Shared().reset();
        StationDisplay().Reset();
        DbTest::TearDown();
    }
    // Writes the three display fields that the window copies into its product code, description
    // and pack size when it opens.
    static void product(const char* code, const char* description, const char* size) {
        StationDisplay().SetText(TStationDisplay::ProductCode, code);
        StationDisplay().SetText(TStationDisplay::ProductDescription, description);
        StationDisplay().SetText(TStationDisplay::PackSize, size);
    }
    // Waits for activation, because the keystroke helpers send to whichever widget has focus.
    static void show(TfrmBarCode& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Keys go to the focused widget, so the tests move focus before typing into a different field.
    static void type(const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }
    static void press(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, m);
    }
    // Returns the focused widget's objectName, or an empty string when nothing has focus.
    static QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    // Returns the saved barcode rows in insertion order, each as tab-separated columns. It first
    // expects RecordsDelivered() to be true.
    static QStringList rows() {
        EXPECT_TRUE(RecordsDelivered());
        return Rows(
            "select mach_no, pro_duct, des_cr, upc_code, bar_code, chk_bag, con_firm, com_ment, op_init, "
            "dat_e from barcode order by id");
    }
};
} // namespace

TEST_F(BarCodeCheck, OnMachine10AScanThatMatchesIsConfirmedAndOneThatDiffersIsNot) {
    Shared().Setup.MachineNo = 10;
    TfrmBarCode dlg;
    show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Verify Bar Code and Bag Physical Apperance");
    EXPECT_EQ(dlg.txtProdCode->text(), "4711");
    EXPECT_EQ(dlg.txtProdDesc->text(), "Dark Roast Whole Bean");
    EXPECT_EQ(dlg.txtPackSize->text(), "454 g");
    EXPECT_EQ(dlg.txtUpcCode->text(), "062000147117");
    EXPECT_EQ(dlg.lblMachNo->text(), "10");
    EXPECT_EQ(dlg.lblOpInit->text(), "JD");
    EXPECT_EQ(dlg.lblMsg->text(), "Message");
    EXPECT_TRUE(dlg.txtBarCode->isVisible());
    EXPECT_EQ(focused(), "txtBarCode");
    EXPECT_EQ(dlg.txtBarCode->maxLength(), 40) << "bounded by its column";
    EXPECT_EQ(dlg.txtComment->maxLength(), 255);

    // The scanner types the code and Enter; the operator confirms the bag and comments.
    type("062000147117");
    // The scanner's Enter moves focus on to the comment field.
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), "txtComment") << "the scanner's Enter does not save";
    dlg.chkBag->click();
    // The message depends on which boxes are ticked. With the bag ticked and the Bar Code box
    // clear, it asks for a comment.
    EXPECT_EQ(dlg.lblMsg->text(), "Message: Enter Comment.") << "the Bar Code box is not ticked";
    dlg.chkBarCode->click();
    dlg.chkBarCode->click(); // ticked: the fields stay; cleared: they go
    EXPECT_FALSE(dlg.txtBarCode->isVisible());
    dlg.chkBarCode->click();
    EXPECT_TRUE(dlg.txtBarCode->isVisible());
    // Two clicks leave the bag box ticked again. With both boxes ticked the message changes to the
    // bar code prompt.
    dlg.chkBag->click();
    dlg.chkBag->click();
    EXPECT_EQ(dlg.lblMsg->text(), "Message: Please verify bar code.");
    dlg.txtComment->setFocus();
    type("ok");
    // Enter in the comment field saves. The comment is cleared and the window stays open.
    press(Qt::Key_Return);
    EXPECT_EQ(dlg.lblMsg->text(), "Record Saved. Press ALT and F4 keys to close.");
    EXPECT_TRUE(dlg.txtComment->text().isEmpty());
    EXPECT_TRUE(dlg.isVisible()) << "the window stays for the next bag";

    // The next bag's code differs in its last digit.
    dlg.txtBarCode->setFocus();
    dlg.txtBarCode->clear();
    type("062000147118");
    dlg.txtComment->setFocus();
    // The second bag is saved with a scan one digit off.
    type("O'K"); // a quote reaches the row as it was typed
    dlg.btnSave->click();
    EXPECT_EQ(dlg.lblMsg->text(), "Bar Code NOT Matched! Record Saved.");
    EXPECT_EQ(focused(), "txtComment");

    // chk_bag is 1 on both rows. con_firm is 1 for the matching scan and 0 for the one that
    // differs.
    EXPECT_EQ(
        rows(),
        (QStringList{
            "10\t4711\tDark Roast Whole Bean\t062000147117\t062000147117\t1\t1\tok\tJD\t2026-03-09 14:07:42",
            "10\t4711\tDark Roast Whole Bean\t062000147117\t062000147118\t1\t0\tO'K\tJD\t2026-03-09 14:07:42",
        }));
    press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(dlg.isVisible()) << "Alt+F4 closes it without a window manager";
}

// Each row is one incomplete save, and the message lists the missing pieces joined by "; ". The
// last row shows the order: the comment first, then the scan.
TEST_F(BarCodeCheck, AnIncompleteCheckIsIgnoredAndSaysSo) {
    const struct {
        int machine;
        const char *scan, *comment, *missing;
    } cases[] = {
        {10, "062000147117", "x", "a comment of 2 characters or more"},
        {10, "0620", "fine", "the scanned bar code (6 characters or more)"},
        {21, "062000147117", "x", "a comment of 2 characters or more"},
        {10, "0620", "", "a comment of 2 characters or more; the scanned bar code (6 characters or more)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        // Each row opens a new window, which reads the machine number from Shared() when it is
        // built.
        Shared().Setup.MachineNo = c.machine;
        TfrmBarCode dlg;
        show(dlg);
        type(c.scan);
        dlg.txtComment->setFocus();
        type(c.comment);
        dlg.btnSave->click();
        EXPECT_EQ(dlg.lblMsg->text(),
                  QString("Missing Information. Save Ignored.\nMissing: %1.").arg(c.missing));
        // The comment is cleared even when the save is ignored.
        EXPECT_TRUE(dlg.txtComment->text().isEmpty());
    }
    // Not one of the ignored saves left a row.
    EXPECT_TRUE(rows().isEmpty());
}

// The bag box is never clicked here, yet the save succeeds; the row records chk_bag 0.
TEST_F(BarCodeCheck, Machine21TakesMachine10sRule) {
    Shared().Setup.MachineNo = 21;
    product("907", "Colombia Supremo", "907 g");
    TfrmBarCode dlg;
    show(dlg);
    EXPECT_TRUE(dlg.txtBarCode->isVisible());
    type("062000109078");
    dlg.txtComment->setFocus();
    type("ok");
    dlg.btnSave->click();
    EXPECT_EQ(dlg.lblMsg->text(), "Record Saved. Press ALT and F4 keys to close.");
    EXPECT_EQ(rows(),
              (QStringList{"21\t907\tColombia Supremo\t062000109078\t062000109078\t0\t1\tok\tJD\t2026-03-09 "
                           "14:07:42"}));
}

// On 11 the window opens with the scan and UPC fields hidden and focus on the Bar Code box.
TEST_F(BarCodeCheck, Machine11ChecksABagWithoutACodeWhenTheBoxIsClear) {
    Shared().Setup.MachineNo = 11;
    TfrmBarCode dlg;
    show(dlg);
    EXPECT_EQ(dlg.lblMsg->text(), "Message: Check Bar Code if Present.");
    EXPECT_FALSE(dlg.txtBarCode->isVisible());
    EXPECT_FALSE(dlg.txtUpcCode->isVisible());
    EXPECT_EQ(focused(), "chkBarCode");
    dlg.chkBag->click();
    EXPECT_EQ(dlg.lblMsg->text(), "Message: Enter Comment.");
    dlg.txtComment->setFocus();
    type("abc");
    dlg.btnSave->click();
    // The hidden scan field is empty and the UPC code is not: not confirmed.
    EXPECT_EQ(dlg.lblMsg->text(), "Bar Code NOT Matched! Record Saved.");

    // With the box checked the fields come back and machine 10's rule holds.
    dlg.chkBarCode->click();
    EXPECT_TRUE(dlg.txtBarCode->isVisible());
    EXPECT_EQ(focused(), "txtBarCode");
    type("062000147117");
    dlg.txtComment->setFocus();
    // A 2-character comment is enough with the box checked. With the box clear, the rule table
    // shows it is not.
    type("ab");
    dlg.btnSave->click();
    // The first row keeps an empty bar_code and con_firm 0. The bag box, ticked once, stays ticked
    // for the second save.
    EXPECT_EQ(
        rows(),
        (QStringList{
            "11\t4711\tDark Roast Whole Bean\t062000147117\t\t1\t0\tabc\tJD\t2026-03-09 14:07:42",
            "11\t4711\tDark Roast Whole Bean\t062000147117\t062000147117\t1\t1\tab\tJD\t2026-03-09 14:07:42",
        }));
}

// Product 512 has no UPC row, so the UPC field opens empty and even a full scan and comment are
// refused.
TEST_F(BarCodeCheck, AProductWithoutAUpcRowCanNeverBeCompleteOnMachine10) {
    Shared().Setup.MachineNo = 10;
    product("512", "House Blend Ground", "340 g");
    TfrmBarCode dlg;
    show(dlg);
    EXPECT_TRUE(dlg.txtUpcCode->text().isEmpty());
    type("062000105124");
    dlg.txtComment->setFocus();
    type("ok");
    dlg.btnSave->click();
    EXPECT_EQ(dlg.lblMsg->text(),
              "Missing Information. Save Ignored.\nMissing: the product's UPC code (none on file).");
    EXPECT_TRUE(rows().isEmpty());
}
