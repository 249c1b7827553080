// Product specifications on the real database, and their screens.
#include "Database.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "workflow/fMspec.h"
#include "workflow/fSearch.h"
#include "workflow/uMspec.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Fixture that adds four products to DbTest's mspec table: 512 with every column filled, and 620,
// 4711 and 907 with only code, description, grind and blend number, so browsing, searching and
// saving all start from a known set.
class Mspec : public DbTest {
protected:
    // The base SetUp runs first so the database exists before the inserts; an ASSERT_TRUE failing
    // here stops the test before its body runs.
    void SetUp() override {
        DbTest::SetUp();
        // Row 512 also fills the array columns SIGMA5L/R, SIGMA22L and FILADJ1L/R, and stores 2 in
        // scan, which the load test expects to read as true.
        ASSERT_TRUE(RunSql(
            "insert into mspec (prod_code, crd_code, prod_desc, pack_size, target, pack_wt, decl_wt, "
            "lo_limit, hi_limit, bag_wt, mach_no, bld_no, bld_name, rst_wgt, col_our, gri_nd, flv_int, "
            "u_s_case, case_wgt, gross_wgt, tolerance, flv_code, scan, mach_rate, SIGMA5L, SIGMA5R, "
            "SIGMA22L, FILADJ1L, FILADJ1R) values "
            "(512, 'C-512', 'House Blend Ground', '340 g', 2, 352, 340, 5, 6, 12, 5, 101, 'House', 55, "
            "62, 1, 0, 12, 4.7, 5.2, 9, 0, 2, 60, 1.5, 1.6, 2.2, 1.5, 1.7)"));
        // The descriptions serve the search tests: two begin with Dark in different case, one
        // holds an apostrophe written as a doubled quote, and two of the three share grind 5.
        ASSERT_TRUE(
            RunSql("insert into mspec (prod_code, prod_desc, gri_nd, bld_no) values (620, 'Decaf Ground', 2, "
                   "204), (4711, 'Dark Roast O''Brien', 5, 310), (907, 'DARK Colombia', 5, 415)"));
    }
};

// Presses Next until the code box shows the wanted code, at most ten times so a missing code
// cannot loop forever; browsing does not wrap, so only codes at or after the current position can
// be reached.
void showProduct(TfrmMspec& screen, const QString& code) {
    for (int i = 0; i < 10 && screen.Box("txtProductCode")->text() != code; ++i)
        screen.cmdNextClick();
}
} // namespace

// The scalar columns of 512 come back with their stored values, and the sigma and fill-adjust
// accessors read the array columns by index; indices that have no seeded value (0, 23, fill adjust
// 5) read 0.
TEST_F(Mspec, LoadReadsEveryColumnAndTheArrays) {
    TMspec s;
    s.SetFillAdjustLeft(2, 9.9); // not a column: keeps its value
    s.LoadSpec(512);
    EXPECT_EQ(s.ProdCode, 512);
    EXPECT_EQ(s.CrdCode, "C-512");
    EXPECT_EQ(s.ProdDesc, "House Blend Ground");
    EXPECT_DOUBLE_EQ(s.DeclWt, 340);
    EXPECT_DOUBLE_EQ(s.HiLimit, 6);
    EXPECT_EQ(s.GriNd, 1);
    EXPECT_TRUE(s.Scan) << "2 reads as true";
    EXPECT_DOUBLE_EQ(s.SigmaLeft(5), 1.5);
    EXPECT_DOUBLE_EQ(s.SigmaRight(5), 1.6);
    EXPECT_DOUBLE_EQ(s.SigmaLeft(22), 2.2);
    // Indices 0 and 23 lie outside the seeded sigma slots 5 and 22; both read 0.
    EXPECT_DOUBLE_EQ(s.SigmaLeft(0), 0);
    EXPECT_DOUBLE_EQ(s.SigmaLeft(23), 0);
    EXPECT_DOUBLE_EQ(s.FillAdjustLeft(1), 1.5);
    EXPECT_DOUBLE_EQ(s.FillAdjustRight(1), 1.7);
    EXPECT_DOUBLE_EQ(s.FillAdjustLeft(2), 9.9);
    EXPECT_DOUBLE_EQ(s.FillAdjustLeft(5), 0);
    // Code 999 has no row: ProdCode must fall back to -1, texts to empty, and even the fill
    // adjustment set by hand before the first load to 0.
    s.LoadSpec(999);
    EXPECT_EQ(s.ProdCode, -1) << "no row clears the record";
    EXPECT_EQ(s.ProdDesc, "");
    EXPECT_DOUBLE_EQ(s.FillAdjustLeft(2), 0);
}

// A text, a double, a bool and an array slot are changed before the save; the text and target come
// back as set and scan as 0, but SIGMA5L keeps its seeded 1.5, so array slots are not written.
TEST_F(Mspec, SaveWritesEveryColumnButTheKeyAndTheArrays) {
    TMspec s;
    s.LoadSpec(512);
    // Double quotes, an apostrophe and a trailing backslash must reach the column as typed, passed
    // as data rather than as part of the statement.
    s.ProdDesc = "House Blend \"Ground\" O'Brien \\";
    s.Target = 2.5;
    s.Scan = false;
    s.SetSigmaLeft(5, 99);
    s.SaveSpec();
    EXPECT_EQ(Rows("select prod_desc, target, scan, SIGMA5L, crd_code from mspec where prod_code=512"),
              QStringList{"House Blend \"Ground\" O'Brien \\\\\t2.5\t0\t1.5\tC-512"});
    // SpecExists looks the code up in the table: 512 was seeded, 513 never was.
    EXPECT_TRUE(TMspec::SpecExists(512));
    EXPECT_FALSE(TMspec::SpecExists(513));
}

// The codes come back as ints in the order the query returns them; a query of blanks and a query
// matching no rows both give an empty vector.
TEST_F(Mspec, LoadSpecCodes) {
    EXPECT_EQ(TMspec::LoadSpecCodes("select prod_code from mspec order by prod_code"),
              (QVector<int>{512, 620, 907, 4711}));
    EXPECT_TRUE(TMspec::LoadSpecCodes("   ").isEmpty());
    EXPECT_TRUE(TMspec::LoadSpecCodes("select prod_code from mspec where prod_code < 0").isEmpty());
}

// The screen loads all four codes at start. Previous at the first code leaves the box as it was,
// six Nexts stop at index 3, the last of four, and the menu's Previous action then steps back to
// index 2.
TEST_F(Mspec, ScreenBrowsesWithoutWrappingAround) {
    TfrmMspec screen;
    screen.show();
    EXPECT_EQ(screen.windowTitle(), "Product Specification");
    ASSERT_EQ(screen.Codes().size(), 4);
    // Kept so the result of Previous at the start can be compared with it.
    const QString first = screen.Box("txtProductCode")->text();
    screen.cmdPreviousClick();
    EXPECT_EQ(screen.Box("txtProductCode")->text(), first) << "no wrap-around at the start";
    // Six presses, three more than the steps needed to reach the end, show that Next stops at the
    // last code.
    for (int i = 0; i < 6; ++i)
        screen.cmdNext->click();
    EXPECT_EQ(screen.Position(), 3);
    EXPECT_EQ(screen.Box("txtProductCode")->text(), QString::number(screen.Codes().last()));
    screen.mnuPrevious->trigger();
    EXPECT_EQ(screen.Position(), 2);
}

// Double-valued columns appear with two decimals (target 2 shows as 2.00, lo_limit 5 as 5.00),
// integer ones plain (grind 1), and the text Corda number as stored.
TEST_F(Mspec, ScreenShowsIntegersPlainAndDoublesWithTwoDecimals) {
    TfrmMspec screen;
    screen.show();
    showProduct(screen, "512");
    EXPECT_EQ(screen.Box("txtTarget")->text(), "2.00");
    EXPECT_EQ(screen.Box("txtLowLimit")->text(), "5.00");
    EXPECT_EQ(screen.Box("txtGrind")->text(), "1");
    // Both roast-weight boxes show the single rst_wgt value, 55.
    EXPECT_EQ(screen.Box("txtRoastWeight1")->text(), "55");
    EXPECT_EQ(screen.Box("txtRoastWeight2")->text(), "55");
    EXPECT_EQ(screen.Box("txtCordaNumber")->text(), "C-512");
}

// Update first checks for blank required boxes and reports all of them in one message without
// saving; once they are filled it writes the row whose code is in the product code box.
TEST_F(Mspec, UpdateValidatesThenSavesTheRowOfTheCodeInTheBox) {
    TfrmMspec screen;
    screen.show();
    showProduct(screen, "512");
    ScriptedPrompter prompts;
    // A box holding only spaces counts as blank, just like the cleared one below.
    screen.Box("txtTarget")->setText("  ");
    screen.Box("txtFlvInt")->clear();
    // Each blank field gets its own tab-indented line between the heading and the closing request,
    // with lines joined by \r\n.
    prompts.Expect(
        "Some errors were found on this Screen :\r\n\r\n\tTarget is blank.\r\n\tFlv INT is blank.\r\n\r\n"
        "Please correct the situation before saving.");
    screen.mnuUpdate->trigger();
    // Target still holds its seeded 2, so the refused update wrote nothing.
    EXPECT_EQ(Rows("select target from mspec where prod_code=512"), QStringList{"2"}) << "nothing saved";

    // The spaces around 3.25 are trimmed before the value is stored.
    screen.Box("txtTarget")->setText(" 3.25 ");
    screen.Box("txtFlvInt")->setText("4");
    // Two boxes feed the one rst_wgt column, and the stored 80 shows that the second box's value
    // is the one written.
    screen.Box("txtRoastWeight1")->setText("70");
    screen.Box("txtRoastWeight2")->setText("80");
    // Text typed in the Corda box is not saved; crd_code stays C-512.
    screen.Box("txtCordaNumber")->setText("ignored");
    screen.Box("txtProductDescription")->setText("House Blend O'Neil");
    screen.mnuUpdate->trigger();
    EXPECT_EQ(Rows("select target, flv_int, rst_wgt, crd_code, prod_desc from mspec where prod_code=512"),
              QStringList{"3.25\t4\t80\tC-512\tHouse Blend O'Neil"});
    // After the save the screen shows product 512 again.
    EXPECT_EQ(screen.Box("txtProductCode")->text(), "512") << "the saved product is shown again";

    // Another code in the box updates that product's row, not the one shown.
    screen.Box("txtProductCode")->setText("620");
    screen.Box("txtTarget")->setText("7");
    // Row 620 takes the target 7 from the screen while 512 keeps its 3.25.
    screen.mnuUpdate->trigger();
    EXPECT_EQ(Rows("select prod_code, target from mspec where prod_code in (512, 620) order by prod_code"),
              (QStringList{"512\t3.25", "620\t7"}));
}

// Each time the data box is left, a criterion for the row picked in the search-by list is
// appended, joined by AND: a text field becomes a LIKE prefix, a number field an equality. OK runs
// the condition and fills the vector given to the dialog.
TEST_F(Mspec, SearchBuildsTheConditionAndQuotesTypedText) {
    QVector<int> codes;
    TfrmSearch search(codes);
    search.show();
    EXPECT_EQ(search.windowTitle(), "Search Machine Spec ...");
    // Seven fields can be searched on; the rows used below are 0 for product code, 1 for
    // description, 2 for a character field and 3 for grind.
    ASSERT_EQ(search.lbxSearchBy->count(), 7);
    search.lbxSearchBy->setCurrentRow(1); // description
    // DARK finds both 907, DARK Colombia, and 4711, Dark Roast O'Brien, so the prefix match here
    // ignores case.
    search.txtSearchData->setText("DARK");
    search.txtSearchDataExit();
    search.lbxSearchBy->setCurrentRow(3); // grind
    // Spaces around the number are trimmed before GRI_ND=5 is built.
    search.txtSearchData->setText(" 5 ");
    search.txtSearchDataExit();
    EXPECT_EQ(search.Condition(), "PROD_DESC LIKE 'DARK%' AND GRI_ND=5");
    search.cmdOK->click();
    EXPECT_EQ(search.result(), QDialog::Accepted);
    // Sorted because the order the server returns the rows in is not fixed.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QVector<int>{907, 4711}));

    QVector<int> quoted;
    TfrmSearch again(quoted);
    again.show();
    again.lbxSearchBy->setCurrentRow(1);
    // The apostrophe is matched as a character: only 4711 is found, and the table still holds its
    // four rows.
    again.txtSearchData->setText("Dark Roast O'Brien");
    again.txtSearchDataExit();
    again.cmdOKClick();
    EXPECT_EQ(quoted, QVector<int>{4711}) << "a quote is searched for, not run";
    EXPECT_EQ(Rows("select count(*) from mspec"), QStringList{"4"});
}

TEST_F(Mspec, SearchRefusesWhatCannotBeSearched) {
    // One code to start with, so the test can show that the failed search below replaces the list
    // rather than adding to it.
    QVector<int> codes{1};
    TfrmSearch search(codes);
    search.show();
    ScriptedPrompter prompts;
    prompts.Expect("Search Criteria String can not be blank");
    // OK with no criterion gives the blank warning and builds nothing.
    search.cmdOKClick();
    // An empty box, a negative number, letters and quoted SQL text in the numeric code field each
    // raise the numeric warning and clear the box, and none of them adds a criterion.
    for (const char* bad : {"", "-999", "abc", "1' or '1'='1"}) {
        search.lbxSearchBy->setCurrentRow(0);
        search.txtSearchData->setText(bad);
        prompts.Expect("Data entered MUST BE numeric");
        search.txtSearchDataExit();
        EXPECT_EQ(search.txtSearchData->text(), "") << bad;
    }
    EXPECT_EQ(search.Condition(), "");
    // An empty character field adds only the joining word.
    search.lbxSearchBy->setCurrentRow(0);
    search.txtSearchData->setText("512");
    search.txtSearchDataExit();
    // Row 2 is a character field; leaving it empty still appends " AND " with no term, and running
    // that condition reports no matching records.
    search.lbxSearchBy->setCurrentRow(2);
    search.txtSearchData->clear();
    search.txtSearchDataExit();
    EXPECT_EQ(search.Condition(), "PROD_CODE=512 AND ");
    prompts.Expect("No matching records found");
    search.cmdOKClick();
    // After the failed search the vector holds all four codes again, the condition is reset, and
    // the dialog stays open for another try.
    EXPECT_EQ(codes.size(), 4) << "the full list again";
    EXPECT_EQ(search.Condition(), "");
    EXPECT_TRUE(search.isVisible());
    search.cmdCancel->click();
    EXPECT_EQ(search.result(), QDialog::Rejected);
}

// Select opens the search as a TSearchRequest; the handler given to ScriptedDialogs writes 620
// into the request's Codes and returns true as an accepted dialog would, and the screen then takes
// that list and shows its first product.
TEST_F(Mspec, SelectOnTheScreenShowsTheFirstFound) {
    TfrmMspec screen;
    screen.show();
    ScriptedDialogs dialogs;
    dialogs.Expect<TSearchRequest>([](TSearchRequest& r) {
        // As the search dialog leaves the screen's list after a search for 620.
        *r.Codes = {620};
        return true;
    });
    screen.cmdSelect->click();
    EXPECT_EQ(screen.Codes(), QVector<int>{620});
    EXPECT_EQ(screen.Box("txtProductDescription")->text(), "Decaf Ground");
}

// The keyboard path: Enter in the list moves focus to the data box and empties it, Enter in the
// data box moves focus to OK, and leaving the box adds the criterion; Enter on OK then runs the
// search.
TEST_F(Mspec, SearchIsWorkedFromTheKeyboard) {
    QVector<int> codes;
    TfrmSearch search(codes);
    search.show();
    search.activateWindow();
    // Key clicks and focus checks need the dialog to be the active window, so the test waits for
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
    search.lbxSearchBy->setFocus();
    search.lbxSearchBy->setCurrentRow(0);
    // Text left in the box is discarded when the box is entered, so it never becomes a criterion.
    search.txtSearchData->setText("left over");
    QTest::keyClick(search.lbxSearchBy, Qt::Key_Return);
    EXPECT_TRUE(search.txtSearchData->hasFocus()) << "Enter in the list moves to the data box";
    EXPECT_EQ(search.txtSearchData->text(), "") << "entering the data box empties it";
    QTest::keyClicks(search.txtSearchData, "620");
    QTest::keyClick(search.txtSearchData, Qt::Key_Return);
    EXPECT_TRUE(search.cmdOK->hasFocus()) << "Enter in the data box moves to Ok";
    EXPECT_EQ(search.Condition(), "PROD_CODE=620") << "leaving the data box adds the criterion";
    QTest::keyClick(search.cmdOK, Qt::Key_Return);
    EXPECT_EQ(search.result(), QDialog::Accepted);
    EXPECT_EQ(codes, QVector<int>{620});
}

// Only leaving the data box adds a criterion: another window taking the focus (a
// bag's tolerance message) does not, nor does Esc closing the dialog.
TEST_F(Mspec, SearchTakesTheDataOnlyWhenTheBoxIsLeft) {
    QVector<int> codes;
    TfrmSearch search(codes);
    search.show();
    search.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
    search.lbxSearchBy->setCurrentRow(0);
    search.txtSearchData->setFocus();
    QTest::keyClicks(search.txtSearchData, "62");
    // Another window becoming active takes focus away from the dialog, but that does not count as
    // leaving the box: the typed 62 stays unsearched, and the 0 typed after coming back completes
    // 620, which Tab then adds.
    QWidget message;
    message.show();
    message.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&message));
    EXPECT_EQ(search.Condition(), "") << "the box was not left";
    search.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
    QTest::keyClicks(search.txtSearchData, "0");
    QTest::keyClick(search.txtSearchData, Qt::Key_Tab);
    EXPECT_EQ(search.Condition(), "PROD_CODE=620");

    // Esc in an empty numeric box closes the dialog without a word.
    search.lbxSearchBy->setCurrentRow(0);
    search.txtSearchData->setFocus();
    search.txtSearchData->clear();
    ScriptedPrompter prompts; // fails the test on any message
    // Esc in the empty numeric box closes the dialog as rejected, without the numeric warning that
    // leaving the box empty would give.
    QTest::keyClick(search.txtSearchData, Qt::Key_Escape);
    EXPECT_FALSE(search.isVisible());
    EXPECT_EQ(search.result(), QDialog::Rejected);
    EXPECT_TRUE(prompts.Seen().empty());
}

// Boxes take only what their columns hold: numbers that are numbers, texts no longer
// than the column.
TEST_F(Mspec, BoxesTakeOnlyWhatTheirColumnsHold) {
    TfrmMspec screen;
    screen.show();
    showProduct(screen, "512");
    // In each case a box is cleared and typed into key by key, and the box keeps only what it
    // accepts: every letter of nan and inf is refused, the e of 1e999 is dropped leaving 1999, a
    // minus sign and a point are kept for target, the grind box drops the point so 2.5 becomes 25,
    // and the Corda box stops at 20 characters.
    const struct {
        const char* box;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"txtTarget", "nan", ""},
        {"txtTarget", "inf", ""},
        {"txtTolerance", "1e999", "1999"},
        {"txtTarget", "-3.25", "-3.25"},
        {"txtGrind", "2.5", "25"},
        {"txtCordaNumber", "C-1234567890123456789012", "C-123456789012345678"}, // VARCHAR(20)
    };
    for (const auto& c : cases) {
        QLineEdit* box = screen.Box(c.box);
        // Cleared so each case is judged on its own typing, and focused so that keyClicks reaches
        // this box.
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), c.kept) << c.box << " typed " << c.typed;
    }
    // The two longer text boxes are limited through maxLength, to 80 and to 255 characters.
    EXPECT_EQ(screen.Box("txtProductDescription")->maxLength(), 80);
    EXPECT_EQ(screen.Box("txtSpec_Inst")->maxLength(), 255);
}

// A Corda number set in code, 30 characters against a 20-character column, is cut to its first 20
// on save, and the rest of the row is still written.
TEST_F(Mspec, AnOverLongTextFromElsewhereIsCutToItsColumnAndTheRowSaved) {
    TMspec s;
    s.LoadSpec(512);
    s.CrdCode = QString(30, 'K');
    s.ProdDesc = "Still saved";
    ASSERT_TRUE(s.SaveSpec());
    EXPECT_EQ(Rows("select crd_code, prod_desc from mspec where prod_code=512"),
              QStringList{QString(20, 'K') + "\tStill saved"});
}

TEST_F(Mspec, ASaveTheServerRefusesIsReportedAndTheBoxesKeepWhatWasTyped) {
    // A server trigger that raises SQLSTATE 45000 with its own message on every update of mspec,
    // so any save is refused.
    Rows("create trigger mspec_locked before update on mspec for each row "
         "signal sqlstate '45000' set message_text = 'locked for the audit'");
    TfrmMspec screen;
    screen.show();
    showProduct(screen, "512");
    screen.Box("txtProductDescription")->setText("New description");
    ScriptedPrompter prompts;
    // The report begins with this text and ends with the server's reason, which is checked
    // separately below.
    prompts.Expect("The product specification was not saved.\r\n\r\n");
    screen.mnuUpdate->trigger();
    // Dropped right after the update, before any assertion can end the test.
    Rows("drop trigger mspec_locked");
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_TRUE(prompts.Seen().front().Text.endsWith("locked for the audit"))
        << prompts.Texts().first().toStdString();
    EXPECT_EQ(prompts.Seen().front().Kind, TMsgKind::Error);
    EXPECT_EQ(screen.Box("txtProductDescription")->text(), "New description");
    // The row keeps its seeded description, and the box above kept what was typed, so nothing is
    // lost on the refused save.
    EXPECT_EQ(Rows("select prod_desc from mspec where prod_code=512"), QStringList{"House Blend Ground"});
}
