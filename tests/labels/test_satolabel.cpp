// The SATO label from the real database to a real CUPS queue: a scheduler of the
// test's own holds the job, and the test reads what it was asked and what it shows.
#include "Database.h"
#include "PdfText.h"
#include "PrivateCups.h"
#include "TestEnv.h"

#include "base/uShared.h"
#include "labels/uSatoLabel.h"
#include "workflow/uWorkState.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {
// The SATO printer: a 203 dpi label printer with three sizes and three sources, 4
// points of every edge out of its reach (less than QPrinter's own margin, more than
// none). The office printer, the default: letter paper at 600 dpi, no sources.
const QString kSato = QStringLiteral("SATO-Matrix");
const QString kOffice = QStringLiteral("Office");
// Dots per inch of the two queues; onPage divides by them to turn a dot position into points.
constexpr int kSatoDpi = 203;
constexpr int kOfficeDpi = 600;
// The same margin goes into each queue's page sizes and into onPage, which counts a position from
// the edge of the printable area.
constexpr double kMargin = 4;
// Each size is given as name, label, width and height in points (72 to the inch, so 288 by 432 is
// 4 by 6 inches) and margin. The sizes stand portrait, and a landscape job's page comes back with
// width and height swapped.
const QList<TPpdSize> kSatoSizes{{"w288h432", "4x6in", 288, 432, kMargin},
                                 {"w288h216", "4x3in", 288, 216, kMargin},
                                 {"w144h288", "2x4in", 144, 288, kMargin}};
// Slot names as given to the PPD. SatoPaperSources reports this queue's sources as main-roll,
// fanfold and manual, and a stored source code is a position in that list, so code 1 asks for
// fanfold.
const QStringList kSatoSlots{"Roll", "Fanfold", "Manual"};

// One row for product 4711: code, description, then six groups of text, x dot, y dot and size.
// "Caf/e" carries an accent escape that prints as Café, and the third group, "Skipped" at 0 and 0,
// is the one the tests expect to be left out.
const char* const kLayout = "insert into satolabel values (4711, 'Colombie 1kg', "
                            "'Caf/e', 100, 60, 10, 'Colombie', 100, 200, 14, 'Skipped', 0, 0, 12, "
                            "'Moulu', 700, 60, 20, 'Arabica', 0, 400, 28, 'Lot', 600, 550, 36)";

// Device units of a queue to points on its page.
double onPage(int dots, int dpi) {
    // Dots scale by 72 over the resolution, and the margin is added because the page's origin lies
    // that far inside the edge. For example, 100 dots at 203 dpi is 100 x 72 / 203, about 35.5
    // points, so 39.5 on the page.
    return kMargin + dots * 72.0 / dpi;
}

// Asks fontconfig which face it picks for Arial and returns that face's PostScript name. The
// output is empty when fc-match cannot run or gives nothing within 10 seconds, and the font test
// asserts that it is not empty.
QString arialFace() {
    QProcess p;
    p.start(QStringLiteral("fc-match"), {"-f", "%{postscriptname}", "Arial"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One private scheduler serves every test of the suite. Each test's SetUp points the stored setup
// at the SATO queue with size code 0 and source code 1.
class SatoLabel : public DbTest {
protected:
    // Failures here are not asserted but kept in startError, so SetUp fails every test with the
    // reason. The chain stops at the first step that fails, and that step's reason is kept, or a
    // stock message when it gave none. Office is made the default so that a print to an unknown
    // queue still has a queue to go to.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        cups = std::make_unique<PrivateCups>();
        QString why;
        if (!cups->Start(&why) ||
            !cups->AddQueue(kSato, LabelPrinterPpd(kSatoSizes, kSatoSlots, kSatoDpi), &why) ||
            !cups->AddQueue(
                kOffice, LabelPrinterPpd({{"Letter", "Letter", 612, 792, kMargin}}, {}, kOfficeDpi), &why) ||
            !cups->SetDefault(kOffice, &why))
            startError = why.isEmpty() ? QStringLiteral("the private CUPS scheduler did not start") : why;
    }
    static void TearDownTestSuite() { cups.reset(); }

    // The base SetUp runs first, and a fatal failure in it stops here before the scheduler is
    // checked. Size 0 and source 1 pick w288h432 and fanfold, which is what the landscape test
    // expects.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(startError.isEmpty() && cups && cups->Running())
            << "no CUPS scheduler of the test's own: " << startError.toStdString();
        Workflow().CurrentSpec.ProdCode = 4711;
        Shared().Setup.SATOPrinter = kSato;
        Shared().Setup.SATOPaperSize = 0;
        Shared().Setup.SATOPaperSource = 1;
    }

    // The jobs one print made.
    QList<PrivateCups::TJob> print() {
        // The scheduler keeps the jobs of earlier tests, so only jobs whose id is past the last
        // one listed before this print count as its own. With no jobs yet, a last id of 0 lets
        // every id through.
        const QList<PrivateCups::TJob> before = cups->Jobs();
        const int last = before.isEmpty() ? 0 : before.last().Id;
        PrintSatoLabel();
        QList<PrivateCups::TJob> made;
        for (const PrivateCups::TJob& j : cups->Jobs())
            if (j.Id > last) made << j;
        return made;
    }

    // The one job of a print, with its page read back.
    struct TPrinted {
        PrivateCups::TJob Job;
        TPdfText Page;
        QStringList Fonts;
    };
    // Expects exactly one job. With any other count it returns a default-built TPrinted, so the
    // caller's checks fail on its empty job and page. Otherwise it fetches the spooled PDF, reads
    // its words with their boxes, and reads the names of its fonts; a read error fails the test,
    // but the result is still returned.
    TPrinted printOne() {
        TPrinted p;
        const QList<PrivateCups::TJob> jobs = print();
        EXPECT_EQ(jobs.size(), 1) << cups->ErrorLog().toStdString();
        if (jobs.size() != 1) return p;
        p.Job = jobs.first();
        const QByteArray pdf = cups->Document(p.Job.Id);
        p.Page = ReadPdfText(pdf);
        EXPECT_TRUE(p.Page.Ok) << p.Page.Error.toStdString();
        QString error;
        p.Fonts = PdfFonts(pdf, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return p;
    }

    StationFixture fx;
    // Static, so one scheduler and one start error are shared by the whole suite; SetUpTestSuite
    // fills them.
    static inline std::unique_ptr<PrivateCups> cups;
    static inline QString startError;
};

// Checks the left and top of the word's box to within one point. The assertion returns only from
// this helper, so the caller goes on to its other words.
void expectAt(const TPdfText& page, const QString& word, double x, double y) {
    const TPdfWord* w = page.Word(word);
    ASSERT_TRUE(w) << word.toStdString() << " is not on the page";
    EXPECT_NEAR(w->Box.left(), x, 1.0) << word.toStdString();
    EXPECT_NEAR(w->Box.top(), y, 1.0) << word.toStdString();
}
} // namespace

TEST_F(SatoLabel, LoadReadsEveryColumnOfTheRowAndNoRowClears) {
    ASSERT_TRUE(RunSql(kLayout));
    TSatoLabel label;
    ASSERT_TRUE(label.Load(4711));
    EXPECT_EQ(label.ProdCode, 4711);
    EXPECT_EQ(label.ProdDesc, "Colombie 1kg");
    const std::array<QString, 6> texts{"Caf/e", "Colombie", "Skipped", "Moulu", "Arabica", "Lot"};
    const std::array<int, 6> xs{100, 100, 0, 700, 0, 600}, ys{60, 200, 0, 60, 400, 550},
        sizes{10, 14, 12, 20, 28, 36};
    EXPECT_EQ(label.Text, texts);
    EXPECT_EQ(label.X, xs);
    EXPECT_EQ(label.Y, ys);
    EXPECT_EQ(label.Size, sizes);

    // Loading a product without a row returns false and leaves code -1, an empty description and
    // the fields of a default-built TSatoLabel.
    EXPECT_FALSE(label.Load(4712));
    const TSatoLabel cleared;
    EXPECT_EQ(label.ProdCode, -1);
    EXPECT_EQ(label.ProdDesc, "");
    EXPECT_EQ(label.Text, cleared.Text);
    EXPECT_EQ(label.X, cleared.X);
    EXPECT_EQ(label.Y, cleared.Y);
    EXPECT_EQ(label.Size, cleared.Size);
}

TEST_F(SatoLabel, TheQueueIsAskedForLandscape9999CopiesAndTheStoredPaper) {
    ASSERT_TRUE(RunSql(kLayout));
    const TPrinted p = printOne();
    const QHash<QString, QString>& a = p.Job.Attributes;
    EXPECT_EQ(p.Job.Printer, kSato);
    // 9999 copies are asked for, but the job stays held, so the PDF holds only the one page.
    EXPECT_EQ(a.value("copies"), "9999");
    EXPECT_EQ(a.value("orientation-requested"), "landscape");
    EXPECT_EQ(a.value("media"), "w288h432");
    EXPECT_EQ(a.value("media-source"), "fanfold");
    // Held in the spool: one page sent, none of the copies made.
    EXPECT_EQ(a.value("job-state"), "pending-held");
    ASSERT_EQ(p.Page.Pages.size(), 1);
    // Landscape turns the 288 by 432 portrait size into a page 432 wide and 288 high.
    EXPECT_EQ(p.Page.Pages.first(), QSizeF(432, 288));
}

TEST_F(SatoLabel, TheLinesStandAtTheirDotsInArialAtTheirSizesAndLinesAt00AreLeftOut) {
    ASSERT_TRUE(RunSql(kLayout));
    const TPrinted p = printOne();
    const QString arial = arialFace();
    ASSERT_FALSE(arial.isEmpty()) << "fc-match cannot say which face Arial is";
    // Every line is set in one face, the one fc-match names for Arial.
    EXPECT_EQ(p.Fonts, QStringList{arial});

    const struct {
        QString Word;
        int X, Y, Size;
    } lines[] = {
        {QStringLiteral("Café"), 100, 60, 10},
        {"Colombie", 100, 200, 14},
        {"Moulu", 700, 60, 20},
        {"Arabica", 0, 400, 28},
        {"Lot", 600, 550, 36},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.Word.toStdString());
        // Positions are dots at 203 dpi. For example, Moulu at 700, 60 should stand at about 4 +
        // 248.3 = 252.3 and 4 + 21.3 = 25.3 points.
        expectAt(p.Page, line.Word, onPage(line.X, kSatoDpi), onPage(line.Y, kSatoDpi));
        if (const TPdfWord* w = p.Page.Word(line.Word)) {
            // A line is as tall as its font's ascent and descent: a little more than
            // its size in points.
            EXPECT_GT(w->Box.height(), 1.0 * line.Size);
            EXPECT_LT(w->Box.height(), 1.25 * line.Size);
        }
    }
    // Only the line at 0 and 0 is dropped. Arabica at x 0 is printed, so a single zero coordinate
    // is not enough to leave a line out.
    EXPECT_EQ(p.Page.Word("Skipped"), nullptr);
    EXPECT_EQ(p.Page.Words.size(), 5);
}

// Without a layout row the print is the test label: two words, Hello at dots 50, 50 and World.
TEST_F(SatoLabel, WithoutALayoutThePrinterPrintsItsTestLabel) {
    const TPrinted p = printOne();
    EXPECT_EQ(p.Job.Printer, kSato);
    ASSERT_EQ(p.Page.Words.size(), 2);
    expectAt(p.Page, "Hello", onPage(50, kSatoDpi), onPage(50, kSatoDpi));
    EXPECT_NE(p.Page.Word("World"), nullptr);
}

TEST_F(SatoLabel, APrinterNotInstalledLeavesTheDefaultOne) {
    Shared().Setup.SATOPrinter = QStringLiteral("No-Such-Printer");
    const TPrinted p = printOne();
    EXPECT_EQ(p.Job.Printer, kOffice);
    // The stored size is the default printer's first, its units its dots; it has no
    // sources.
    EXPECT_EQ(p.Job.Attributes.value("media"), "Letter");
    EXPECT_FALSE(p.Job.Attributes.contains("media-source"));
    EXPECT_EQ(p.Job.Attributes.value("copies"), "9999");
    EXPECT_EQ(p.Job.Attributes.value("orientation-requested"), "landscape");
    // Dots are converted at the Office queue's 600 dpi: 50 x 72 / 600 is 6 points, so Hello stands
    // at 10, 10.
    expectAt(p.Page, "Hello", onPage(50, kOfficeDpi), onPage(50, kOfficeDpi));
}

// Size and source codes index the lists the queue reports. A code of -1 or one past the end leaves
// the queue's own choice, which here is the first size and no media-source attribute.
TEST_F(SatoLabel, EachStoredPaperCodeIsThatPositionInTheQueuesLists) {
    const struct {
        int Size, Source;
        QString Media, MediaSource; // empty: not asked
        QSizeF Page;
    } cases[] = {
        {0, 0, "w288h432", "main-roll", {432, 288}},
        {1, 2, "w288h216", "manual", {216, 288}},
        {2, 1, "w144h288", "fanfold", {288, 144}},
        // Past the lists or -1: the queue's own.
        {3, -1, "w288h432", "", {432, 288}},
        {0, 3, "w288h432", "", {432, 288}},
    };
    // The sources come back under the queue's names for them, not the slot names given to the PPD.
    EXPECT_EQ(SatoPaperSources(kSato), (QStringList{"main-roll", "fanfold", "manual"}));
    EXPECT_EQ(SatoPaperSizes(kSato).size(), 3);
    EXPECT_EQ(SatoResolution(kSato), kSatoDpi);
    EXPECT_EQ(SatoResolution(kOffice), kOfficeDpi);
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("size %1, source %2").arg(c.Size).arg(c.Source).toStdString());
        Shared().Setup.SATOPaperSize = c.Size;
        Shared().Setup.SATOPaperSource = c.Source;
        const TPrinted p = printOne();
        EXPECT_EQ(p.Job.Attributes.value("media"), c.Media);
        EXPECT_EQ(p.Job.Attributes.value("media-source"), c.MediaSource);
        ASSERT_EQ(p.Page.Pages.size(), 1);
        EXPECT_EQ(p.Page.Pages.first(), c.Page);
    }
}

// An empty printer name or a size code of -1 stops the print before any job reaches the scheduler,
// whatever the other setting is.
TEST_F(SatoLabel, NothingIsPrintedWithoutAPrinterNameOrAPaperSize) {
    ASSERT_TRUE(RunSql(kLayout));
    const struct {
        QString Printer;
        int Size;
    } cases[] = {{"", 0}, {"", -1}, {kSato, -1}};
    for (const auto& c : cases) {
        Shared().Setup.SATOPrinter = c.Printer;
        Shared().Setup.SATOPaperSize = c.Size;
        EXPECT_TRUE(print().isEmpty()) << c.Printer.toStdString() << ", size " << c.Size;
    }
}
