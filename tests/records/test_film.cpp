// The packaging materials: which rows and item codes each machine's window shows, the
// entries it refuses, and the `pkgmat` row it leaves on the real database.
#include "Database.h"
#include "ScriptedPrompter.h"

#include "base/uClock.h"
#include "base/uDialogs.h"
#include "base/uDisplay.h"
#include "base/uShared.h"
#include "records/fFilm.h"
#include "records/uFilm.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {
// The station clock is pinned to this time in the fixture. The rows write it as tim_e '0705',
// hours and minutes with the seconds dropped, and as an eight-digit dat_e, year first.
const QDateTime kAt(QDate(2024, 2, 29), QTime(7, 5, 30));

// The column list of an INSERT text.
QString columnsOf(const QString& sql) {
    // Takes the text between the first '(' and the first ')'. In an INSERT that is the column
    // list, as long as no column name holds a parenthesis. Example: "INSERT INTO t (a, b) Values
    // (1, 2)" gives "a, b".
    const qsizetype open = sql.indexOf(u'(');
    return sql.mid(open + 1, sql.indexOf(u')') - open - 1);
}
} // namespace

// A box with limit 0 takes anything. Otherwise it takes text of limit or limit minus one
// characters, so an empty entry passes only at limit 1. Length counts characters, not UTF-8 bytes:
// "ÄÖ" is two characters and four bytes and is refused at limit 4, while the three-character "ÄÖÜ"
// passes.
TEST(FilmRecord, ABoxTakesAnEntryOneShortOfItsLimitOrAnythingWithoutOne) {
    const struct {
        const char* text;
        int limit;
        bool accepted;
    } cases[] = {
        {"", 0, true},        {"anything at all", 0, true},
        {"", 1, true},        {"", 2, false},
        {"A", 2, true},       {"123456", 8, false},
        {"1234567", 8, true}, {"12345678", 8, true},
        {"ÄÖÜ", 4, true},     {"ÄÖ", 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilmBoxAccepted(QString::fromUtf8(c.text), c.limit), c.accepted)
            << '"' << c.text << "\" limit " << c.limit;
}

TEST(FilmRecord, StartsClearedAndClearsAgain) {
    TFilm f;
    // cleared checks every field of TFilm. The record is checked once as constructed and once
    // after Clear on a record with every field set.
    const auto cleared = [](const TFilm& r) {
        return r.Machine == 0 && r.Supplier.isEmpty() && r.Code1 == 0 && r.Code1Box1.isEmpty() &&
               r.Code1Box2.isEmpty() && r.Code2 == 0 && r.Code2Box1.isEmpty() && r.Code2Box2.isEmpty() &&
               r.Code3 == 0 && r.Code3Box1.isEmpty() && r.Product == 0 && r.Operator.isEmpty();
    };
    EXPECT_TRUE(cleared(f));
    f = TFilm{};
    f.Machine = 14;
    f.Supplier = "S";
    f.Code1 = f.Code2 = f.Code3 = f.Product = 1;
    f.Code1Box1 = f.Code1Box2 = f.Code2Box1 = f.Code2Box2 = f.Code3Box1 = f.Operator = "x";
    f.Clear();
    EXPECT_TRUE(cleared(f));
}

// The column list depends only on the machine passed to InsertSql. Machines 1 and 5 write left and
// right film, 10 and 21 film and valve, 12 and 16 film only, 14 and 18 can, metal end and overcap,
// and 17 film and filter. Any other machine, 7 included, writes only the common columns.
TEST(FilmRecord, EachMachineWritesTheColumnsOfItsMaterials) {
    const QString common = "mach_no, tim_e, dat_e, supp_lier, ";
    const QString tail = "pro_duct, op_name";
    const struct {
        int machine;
        const char* columns;
    } cases[] = {
        {1, "lfilm_icode, lfilm_box1, lfilm_box2, rfilm_icode, rfilm_box1, rfilm_box2, "},
        {5, "lfilm_icode, lfilm_box1, lfilm_box2, rfilm_icode, rfilm_box1, rfilm_box2, "},
        {10, "lfilm_icode, lfilm_box1, lfilm_box2, valve_icode, valve_serial, "},
        {21, "lfilm_icode, lfilm_box1, lfilm_box2, valve_icode, valve_serial, "},
        {12, "lfilm_icode, lfilm_box1, lfilm_box2, "},
        {16, "lfilm_icode, lfilm_box1, lfilm_box2, "},
        {14, "can_icode, can_bcode, metalend_icode, metalend_bcode, overcap_icode, overcap_shpord, "},
        {18, "can_icode, can_bcode, metalend_icode, metalend_bcode, overcap_icode, overcap_shpord, "},
        {17, "lfilm_icode, lfilm_box1, lfilm_box2, filter_icode, filter_rrb, filter_pos, "},
        {7, ""}, // codes like PM 5's, but a row of the common columns only
        {2, ""},
        {99, ""},
    };
    TFilm f;
    for (const auto& c : cases)
        EXPECT_EQ(columnsOf(f.InsertSql(c.machine, kAt)), common + c.columns + tail) << "PM " << c.machine;

    f.Machine = 5; // the station's number; the row takes the one it is saved for
    f.Supplier = "Can Corp.";
    f.Code1 = 40221;
    f.Code1Box1 = "C-1";
    f.Code1Box2 = "not written";
    f.Code2 = 50331;
    f.Code2Box1 = "O'Neil";
    f.Code3 = 60441;
    f.Code3Box1 = " 7 ";
    f.Product = 512;
    f.Operator = "Jane Doe";
    // Traced for machine 14: the codes go in unquoted, and Code1Box2 is not written because the
    // can group has only one box. The quote in O'Neil is doubled, " 7 " is trimmed to '7', and the
    // time is written as '0705'.
    EXPECT_EQ(f.InsertSql(14, kAt),
              "INSERT INTO pkgmat (mach_no, tim_e, dat_e, supp_lier, can_icode, can_bcode, metalend_icode, "
              "metalend_bcode, overcap_icode, overcap_shpord, pro_duct, op_name) Values (14, '0705', "
              "'20240229', 'Can Corp.', 40221, 'C-1', 50331, 'O''Neil', 60441, '7', 512, 'Jane Doe')");
}

namespace {
// Each test gets product 512 as the current spec, with its inner code and three packaging item
// codes, plus the operator name at the station and a clock pinned to kAt. The boxes' codes and the
// rows' product, operator and time come from these. TearDown unpins the clock before the resets.
class PackagingMaterials : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        StationDisplay().Reset();
        TMspec& product = Workflow().CurrentSpec;
        product.ProdCode = 512;
        product.InnEr = "30112";
        product.Pk2Num = "40221";
        product.Pk3Num = "50331";
        product.Pk4Num = "60441";
        StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
        SetStationClock([] { return kAt; });
    }
    void TearDown() override {
        SetStationClock(nullptr);
        Shared().reset();
        StationDisplay().Reset();
        DbTest::TearDown();
    }

    // Defaults for one matsup row: supplier number 3 shows the second boxes, and a length of 0
    // puts no limit on its box.
    struct TSupplierRow {
        int SupNo = 3;
        int TopBox1 = 0, TopBox2 = 0, MidBox1 = 0, MidBox2 = 0, LowBox1 = 0;
        const char* Name = "Flexpack North";
    };
    // The supplier row of product 512, with the lengths as box captions ("L5").
    void addSupplier(const TSupplierRow& r) {
        // Inserts product 512's supplier row by column position: the name, the supplier number,
        // then a caption and a length for each of the five boxes in the order top first, top
        // second, middle first, middle second, low. A length of 5 gives the caption 'L5', so the
        // tests can read which length reached which box.
        const auto caption = [](int n) { return QStringLiteral("'L%1'").arg(n); };
        Server().Query(Schema(),
                       QStringLiteral("insert into matsup values (512, '%1', %2, %3, %4, %5, %6, %7, %8, "
                                      "%9, %10, %11, %12)")
                           .arg(QLatin1String(r.Name))
                           .arg(r.SupNo)
                           .arg(caption(r.TopBox1))
                           .arg(r.TopBox1)
                           .arg(caption(r.TopBox2))
                           .arg(r.TopBox2)
                           .arg(caption(r.MidBox1))
                           .arg(r.MidBox1)
                           .arg(caption(r.MidBox2))
                           .arg(r.MidBox2)
                           .arg(caption(r.LowBox1))
                           .arg(r.LowBox1));
    }
    static void show(TfrmFilm& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Keys go where the focus is, as the operator's do.
    static void type(const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Gives an empty name when no widget has focus, so the comparisons fail instead of
    // dereferencing null.
    static QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    static QStringList rows() {
        EXPECT_TRUE(RecordsDelivered());
        return Rows(
            "select mach_no, tim_e, dat_e, supp_lier, lfilm_icode, lfilm_box1, lfilm_box2, rfilm_icode, "
            "rfilm_box1, rfilm_box2, valve_icode, valve_serial, can_icode, can_bcode, metalend_icode, "
            "metalend_bcode, overcap_icode, overcap_shpord, filter_icode, filter_rrb, filter_pos, "
            "pro_duct, op_name from pkgmat order by id");
    }
    // A row as `rows` reads it: the common columns around the machine's own.
    static QString row(int machine, const char* supplier, const QString& lfilm, const QString& rfilm,
                       const QString& valve, const QString& can, const QString& metalend,
                       const QString& overcap, const QString& filter) {
        // The seven material groups sit in rows()'s column order: left film, right film, valve,
        // can, metal end, overcap, filter. Each one is a tab-joined code followed by its boxes,
        // such as 30112, ab, xyz.
        return QStringLiteral("%1\t0705\t20240229\t%2\t").arg(machine).arg(QLatin1String(supplier)) +
               QStringList{lfilm, rfilm, valve, can, metalend, overcap, filter}.join(u'\t') +
               QStringLiteral("\t512\tJane Doe");
    }
    // A group that is not written reads as code 0 with empty boxes. kNoFilm covers a three-column
    // group (a code and two boxes), and kNoPair covers a two-column group (a code and one box).
    static constexpr const char* kNoFilm = "0\t\t";
    static constexpr const char* kNoPair = "0\t";

    ScriptedPrompter prompts;
};
} // namespace

TEST_F(PackagingMaterials, EachMachineShowsItsRowsCodesAndSuppliers) {
    addSupplier({.SupNo = 3, .TopBox1 = 4, .TopBox2 = 5, .MidBox1 = 6, .MidBox2 = 7, .LowBox1 = 8});
    // Every machine reads the same supplier row, and the cases set which rows show and where the
    // codes come from. Film boxes take 30112 from InnEr. Machine 14 takes 40221, 50331 and 60441
    // from the three packaging codes, machine 10's valve takes 50331, and machine 17's filter
    // takes 40221. Machine 7 gets machine 1's codes under the default captions, and machine 2 gets
    // no codes at all.
    const struct {
        int machine;
        const char *top, *mid, *midSupplier; // midSupplier nullptr: hidden
        bool midRow, midBox2, lowRow;
        const char *topCode, *midCode, *lowCode;
    } cases[] = {
        {1, "Enter Film (Left Side)", "Enter Film (Right Side)", "[ Flexpack North ]", true, true, false,
         "30112", "30112", ""},
        {10, "Enter Film Info.", "Enter Valve Info.", "[ Fres-co ]", true, false, false, "30112", "50331",
         ""},
        {12, "Enter Film Info.", TfrmFilm::kMidCaption, nullptr, false, false, false, "30112", "", ""},
        {14, "Enter Can Info.", "Enter Metal End Info.", "[ Can Corp. ]", true, true, true, "40221", "50331",
         "60441"},
        {17, "Enter Film Info.", "Enter Filter Info.", "[ Glatfelter ]", true, true, false, "30112", "40221",
         ""},
        {7, TfrmFilm::kTopCaption, TfrmFilm::kMidCaption, nullptr, true, true, false, "30112", "30112", ""},
        {2, TfrmFilm::kTopCaption, TfrmFilm::kMidCaption, nullptr, true, true, false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Shared().Setup.MachineNo = c.machine;
        TfrmFilm dlg;
        show(dlg);
        EXPECT_EQ(dlg.windowTitle(), "Packaging Mateial Information");
        EXPECT_EQ(dlg.cursor().shape(), Qt::BlankCursor);
        EXPECT_EQ(dlg.lblMach->text(), QString::number(c.machine));
        EXPECT_EQ(dlg.lblMsg->text(), "Message...");
        EXPECT_EQ(dlg.Supplier(), "Flexpack North");
        EXPECT_EQ(dlg.lblTopSupplier->text(), "[ Flexpack North ]");
        EXPECT_EQ(dlg.lblTop->text(), c.top);
        EXPECT_EQ(dlg.lblMid->text(), c.mid);
        EXPECT_EQ(dlg.lblMidSupplier->isVisible(), c.midSupplier != nullptr);
        if (c.midSupplier) {
            EXPECT_EQ(dlg.lblMidSupplier->text(), c.midSupplier);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{dlg.lblMid, dlg.txtMidCode, dlg.txtMidBox1})
            EXPECT_EQ(w->isVisible(), c.midRow) << w->objectName().toStdString();
        EXPECT_EQ(dlg.txtMidBox2->isVisible(), c.midBox2);
        for (QWidget* w :
             std::initializer_list<QWidget*>{dlg.lblLow, dlg.lblLowSupplier, dlg.txtLowCode, dlg.txtLowBox1})
            EXPECT_EQ(w->isVisible(), c.lowRow) << w->objectName().toStdString();
        EXPECT_EQ(dlg.lblLow->text(), "Enter Plastic Overcap");
        EXPECT_EQ(dlg.lblLowSupplier->text(), "[ Polytainer ]");
        EXPECT_EQ(dlg.txtTopCode->text(), c.topCode);
        EXPECT_EQ(dlg.txtMidCode->text(), c.midCode);
        EXPECT_EQ(dlg.txtLowCode->text(), c.lowCode);
        // Captions and lengths from the supplier row, for every box shown when it was read.
        EXPECT_EQ(dlg.lblTopBox1->text(), "L4");
        // The first top box gets caption L4 and length 4 on every machine, and it takes the first
        // focus because the codes come already filled in.
        EXPECT_EQ(dlg.txtTopBox1->maxLength(), 4);
        EXPECT_EQ(dlg.lblMidBox1->text(), "L6");
        EXPECT_EQ(dlg.Limit(dlg.txtMidBox2), c.machine == 10 ? 0 : 7) << "a valve has no second box";
        EXPECT_EQ(dlg.lblMidBox2->text(), c.machine == 10 ? TfrmFilm::kBoxCaption : "L7");
        EXPECT_EQ(dlg.Limit(dlg.txtLowBox1), 8);
        EXPECT_EQ(focused(), "txtTopBox1");
    }
}

TEST_F(PackagingMaterials, TheSupplierNumberDecidesTheSecondBoxes) {
    // Supplier numbers 3, 6, 10 and 0 show both second boxes. Numbers 1, 2, 4, 5, 7, 8 and 9 hide
    // them, and a hidden box gets limit 0 even though the row gives it length 5. matsup is emptied
    // on each pass so the window reads only that case's row.
    const struct {
        int supNo;
        bool second;
    } cases[] = {{1, false}, {2, false}, {3, true},  {4, false}, {5, false}, {6, true},
                 {7, false}, {8, false}, {9, false}, {0, true},  {10, true}};
    Shared().Setup.MachineNo = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supNo);
        Server().Query(Schema(), "delete from matsup");
        addSupplier({.SupNo = c.supNo, .TopBox2 = 5, .MidBox2 = 5});
        TfrmFilm dlg;
        show(dlg);
        for (QWidget* w :
             std::initializer_list<QWidget*>{dlg.lblTopBox2, dlg.txtTopBox2, dlg.lblMidBox2, dlg.txtMidBox2})
            EXPECT_EQ(w->isVisible(), c.second) << w->objectName().toStdString();
        EXPECT_EQ(dlg.Limit(dlg.txtTopBox2), c.second ? 5 : 0) << "a hidden box takes no length";
    }
}

TEST_F(PackagingMaterials, TheCanMachineRefusesAnOvercapEntryTwoShortOfItsLength) {
    // Machine 18 with supplier 1: the codes come filled in and the second boxes are hidden, so Tab
    // goes from box to box. Six characters for L8 are two short. Return shows the refusal and the
    // not-saved message, keeps the window open and puts focus back in the box. Typing "7" makes
    // 1234567, seven characters, which is accepted and saved.
    addSupplier({.SupNo = 1, .TopBox1 = 5, .MidBox1 = 4, .LowBox1 = 8, .Name = "Can Corp."});
    Shared().Setup.MachineNo = 18;
    TfrmFilm dlg;
    show(dlg);
    // The codes and the hidden second boxes are skipped: top, middle, low, Ok.
    type("A1234");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "txtMidBox1");
    type("B123");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "txtLowBox1");
    // Each box says what it takes before anything is typed into it.
    EXPECT_EQ(dlg.txtTopBox1->placeholderText(), "L5: 4 or 5 characters");
    EXPECT_EQ(dlg.txtLowBox1->placeholderText(), "L8: 7 or 8 characters");
    type("123456");
    prompts.Expect("123456 value NOT Allowed...\r\nPlastic Overcap, L8 takes 7 or 8 characters; this has 6.");
    prompts.Expect("Missing Information. Data NOT Saved.\r\nPlastic Overcap, L8 needs 7 or 8 characters.");
    press(Qt::Key_Return);
    prompts.VerifyAllShown();
    EXPECT_TRUE(dlg.isVisible()) << "the operator stays in the window";
    EXPECT_EQ(focused(), "txtLowBox1");

    type("7");
    press(Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), QStringList{row(18, "Can Corp.", kNoFilm, kNoFilm, kNoPair, "40221\tA1234",
                                      "50331\tB123", "60441\t1234567", kNoFilm)});
}

TEST_F(PackagingMaterials, TheFirstShortEntryStopsTheCheck) {
    // Machine 1, supplier 3: "ab" fills L3 and passes, while "x" in L4 is short and so are the
    // empty middle boxes. Only the first short box is reported, with one refusal and one not-saved
    // message, and focus goes to it. "yz" is appended to make "xyz". LOT12 and 99999 are five
    // characters each, which fits the middle limits 5 and 6.
    addSupplier({.SupNo = 3, .TopBox1 = 3, .TopBox2 = 4, .MidBox1 = 5, .MidBox2 = 6});
    Shared().Setup.MachineNo = 1;
    TfrmFilm dlg;
    show(dlg);
    type("ab");
    press(Qt::Key_Tab);
    type("x"); // short, and so is everything after it
    prompts.Expect("x value NOT Allowed...\r\n");
    prompts.Expect("Missing Information. Data NOT Saved.\r\n");
    press(Qt::Key_Return);
    prompts.VerifyAllShown();
    ASSERT_EQ(prompts.Seen().size(), 2u);
    EXPECT_TRUE(prompts.Seen()[0].Text.endsWith(", L4 takes 3 or 4 characters; this has 1."))
        << prompts.Seen()[0].Text.toStdString();
    EXPECT_TRUE(prompts.Seen()[1].Text.endsWith(", L4 needs 3 or 4 characters."))
        << prompts.Seen()[1].Text.toStdString();
    EXPECT_EQ(focused(), "txtTopBox2");

    type("yz");
    press(Qt::Key_Tab);
    type("LOT12");
    press(Qt::Key_Tab);
    type("99999");
    press(Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), QStringList{row(1, "Flexpack North", "30112\tab\txyz", "30112\tLOT12\t99999", kNoPair,
                                      kNoPair, kNoPair, kNoPair, kNoFilm)});
}

TEST_F(PackagingMaterials, AFilmOnlyMachineShowsAndWritesTheTopRowOnly) {
    // Supplier 3 shows both top boxes, each with length 6, and the six-character entries pass. The
    // row holds only the left-film group.
    addSupplier({.SupNo = 3, .TopBox1 = 6, .TopBox2 = 6, .MidBox1 = 9});
    Shared().Setup.MachineNo = 12;
    TfrmFilm dlg;
    show(dlg);
    type("R00042");
    press(Qt::Key_Tab);
    type("240229");
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "btnOkay") << "the hidden rows take no keys";
    press(Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << "the hidden middle box is not checked";
    EXPECT_EQ(rows(), QStringList{row(12, "Flexpack North", "30112\tR00042\t240229", kNoFilm, kNoPair,
                                      kNoPair, kNoPair, kNoPair, kNoFilm)});
}

TEST_F(PackagingMaterials, Machine7FillsTheCodesButWritesTheCommonColumnsOnly) {
    // Supplier 4 hides the second boxes and leaves every length at 0, so L1 and L2 pass. The save
    // succeeds, but machine 7's row has zero codes and empty boxes in every group.
    addSupplier({.SupNo = 4});
    Shared().Setup.MachineNo = 7;
    TfrmFilm dlg;
    show(dlg);
    type("L1");
    press(Qt::Key_Tab);
    type("L2");
    press(Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), QStringList{row(7, "Flexpack North", kNoFilm, kNoFilm, kNoPair, kNoPair, kNoPair,
                                      kNoPair, kNoFilm)});
}

TEST_F(PackagingMaterials, TheValveAndFilterMachinesWriteTheirMiddleRow) {
    addSupplier({.SupNo = 3});
    const struct {
        int machine;
        QString lfilm, valve, filter;
    } cases[] = {
        {10, "30112\tF1\tF2", "50331\tV1", kNoFilm},
        {17, "30112\tF1\tF2", kNoPair, "40221\tV1\tV2"},
    };
    // Each machine takes entries until focus reaches Ok. Machine 10 has film boxes for F1 and F2
    // and one valve box for V1, so V2 is never typed. Machine 17's filter takes V1 and V2 into its
    // two boxes. pkgmat is emptied on each pass so rows() sees a single row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Server().Query(Schema(), "delete from pkgmat");
        Shared().Setup.MachineNo = c.machine;
        TfrmFilm dlg;
        show(dlg);
        for (const char* entry : {"F1", "F2", "V1", "V2"}) {
            if (focused() == "btnOkay") break; // the valve has one box
            type(entry);
            press(Qt::Key_Tab);
        }
        dlg.btnOkay->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(rows(), QStringList{row(c.machine, "Flexpack North", c.lfilm, kNoFilm, c.valve, kNoPair,
                                          kNoPair, kNoPair, c.filter)});
    }
}

TEST_F(PackagingMaterials, AnUnknownProductIsSaidAndStillSavedWithoutLimits) {
    // The only matsup row is for product 4711, so product 512 is not found. The message says so,
    // the supplier caption is empty, every limit is 0 and the empty boxes pass. The row is still
    // written, with an empty supplier but with the codes from the current spec.
    Server().Query(Schema(),
                   "insert into matsup (prod_code, supp_lier, sup_no, top_box1) values (4711, 'X', 1, 9)");
    Shared().Setup.MachineNo = 10;
    TfrmFilm dlg;
    show(dlg);
    EXPECT_EQ(dlg.lblMsg->text(), "Product Code NOT found. Please see System Admin.");
    EXPECT_EQ(dlg.lblTopSupplier->text(), "[ ]");
    EXPECT_EQ(dlg.Limit(dlg.txtTopBox1), 0);
    EXPECT_EQ(dlg.lblTop->text(), "Enter Film Info.") << "the rows are laid out all the same";
    press(Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << "empty boxes pass without a limit";
    EXPECT_EQ(rows(),
              QStringList{row(10, "", "30112\t\t", kNoFilm, "50331\t", kNoPair, kNoPair, kNoPair, kNoFilm)});
}

TEST_F(PackagingMaterials, OnlyOkSaves) {
    addSupplier({.SupNo = 1});
    Shared().Setup.MachineNo = 1;
    TfrmFilm dlg;
    show(dlg);
    type("LOT");
    // Esc leaves the window open and the typed text unsaved. Closing the window rejects the dialog
    // and writes no row.
    press(Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Esc does not skip the materials";
    dlg.close(); // the window's close button
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(PackagingMaterials, TheStationShowsItForTheCurrentProduct) {
    addSupplier({.SupNo = 1, .Name = "Alpine Films"});
    Shared().Setup.MachineNo = 16;
    RegisterPackagingMaterialsDialog();
    // Clearing the dialog host makes RunDialog open the real modal window. The zero timer fires
    // once the modal loop runs, types into the first top box and presses Return to accept. The
    // scripted host is put back before the checks, so a failing expectation still leaves it in
    // place for later tests.
    TDialogHost* scripted = SetDialogHost(nullptr); // the station's own host: the real window
    QString title;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfrmFilm*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        QTest::keyClicks(dlg->txtTopBox1, "R7");
        QTest::keyClick(dlg->txtTopBox1, Qt::Key_Return);
    });
    TPackagingMaterialsRequest request;
    const bool saved = RunDialog(request);
    SetDialogHost(scripted);
    EXPECT_TRUE(saved);
    // The window is titled with the current spec's product code, 512.
    EXPECT_EQ(title, "Product Code = 512");
    EXPECT_EQ(rows(), QStringList{row(16, "Alpine Films", "30112\tR7\t", kNoFilm, kNoPair, kNoPair, kNoPair,
                                      kNoPair, kNoFilm)});
}
