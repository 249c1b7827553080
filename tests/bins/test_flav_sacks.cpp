// The flavour super sacks: the grid from the plant, a sack's order number changed or
// the sack cleared through the numeric entry, and its tag printed three times on the
// system's printer (a private CUPS scheduler), read back from the documents.
#include "DbfServer.h"
#include "PdfText.h"
#include "PrivateCups.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uIniFile.h"
#include "base/uShared.h"
#include "bins/fFlavSacks.h"
#include "bins/fSingleB.h"
#include "data/uDbfServ.h"

#include <QAction>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Fixture for the sack screen tests. It makes one private CUPS scheduler for the whole suite, with
// an "Office" queue set as default. For each test it makes a fresh DBF server from the demo-plant
// seed, an ini file pointing the screen at it, and sack record 5 of `icass` rewritten with known
// values.
class FlavSacks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cups = std::make_unique<PrivateCups>();
        QString why;
        // A failed start does not stop the suite here: the reason is kept in startError and each
        // test's SetUp fails with it.
        if (!cups->Start(&why) ||
            !cups->AddQueue("Office", LabelPrinterPpd({{"Letter", "Letter", 612, 792, 4}}, {}, 300), &why) ||
            !cups->SetDefault("Office", &why))
            startError = why.isEmpty() ? QStringLiteral("the private CUPS scheduler did not start") : why;
    }
    static void TearDownTestSuite() { cups.reset(); }
    void SetUp() override {
        // The ASSERT ends the test before any screen is made when the scheduler is missing.
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        Shared().reset();
        ASSERT_TRUE(m_server.Start());
        // The ini file lives in this test's temporary directory, so every test gets its own
        // settings; the port is written after Start() because it is read from the running server.
        Shared().IniFileName = m_dir.filePath("vorn.ini");
        TIniFile ini(Shared().IniFileName);
        ini.WriteString("Site", "DbfServerHost", "127.0.0.1");
        ini.WriteInteger("Site", "FillerDbfPort", m_server.Port());
        m_client = std::make_unique<TdbfServ>(QStringLiteral("127.0.0.1"), m_server.Port());
        ASSERT_TRUE(m_client->WaitConnected(5000));
        // Every listed field of sack 5 is written, so each test starts from order 214777, weight
        // 1500 and REF_FRSH 4; the tests find this sack in grid row 4, column 1.
        TStringListDbf sack;
        for (const char* f : {"ORDER_NO=214777", "PROD_CODE=4711", "PROD_DESC=Dark Roast WB",
                              "SAP_CODE=770310", "BLEND_NO=10310", "BLEND_DESC=Dark Roast", "WEIGHT=1500",
                              "MACH_NO=10", "DAT_E=2026-12-13", "TIM_E=805", "REF_FRSH=4"})
            sack << QString::fromLatin1(f);
        ASSERT_TRUE(m_client->WriteRecord("icass", 5, sack));
    }
    void TearDown() override {
        m_client.reset();
        Shared().reset();
    }
    // A failed read is recorded as a non-fatal failure and the test goes on with whatever r holds.
    TStringListDbf read(int record) {
        TStringListDbf r;
        EXPECT_TRUE(m_client->ReadRecord("icass", record, r));
        return r;
    }
    // Answers the numeric entries in turn (0: cancelled).
    void answer(std::initializer_list<int> values) {
        // Each value queues one expected TSingleBinRequest, in the order the screen asks; a
        // non-zero value becomes the entered number and accepts the dialog, while 0 returns false
        // so the dialog counts as cancelled.
        for (int v : values)
            dialogs.Expect<TSingleBinRequest>([v](TSingleBinRequest& r) {
                r.Result = v;
                return v != 0;
            });
    }
    DbfServerProcess m_server{QString(), SourceDir() + QStringLiteral("/plant/demo-plant.seed")};
    std::unique_ptr<TdbfServ> m_client;
    QTemporaryDir m_dir;
    ScriptedDialogs dialogs;
    ScriptedPrompter prompts;
    // Static, so SetUpTestSuite starts it once and every test of the suite reaches the same
    // scheduler.
    static inline std::unique_ptr<PrivateCups> cups;
    static inline QString startError;
};
} // namespace

TEST_F(FlavSacks, TheGridTheOrderNumberAndTheClear) {
    TfrmFlavSacks s;
    s.show();
    // The null check is needed because the cell has no item until the first refresh has filled the
    // grid.
    ASSERT_TRUE(WaitFor([&] { return s.sgSacks->item(4, 1) && s.sgSacks->item(4, 1)->text() == "214777"; }))
        << "the grid filled from the plant";
    EXPECT_EQ(s.windowTitle(), "Flavour Super Sacks");
    EXPECT_EQ(s.sgSacks->horizontalHeaderItem(4)->text(), "SAP CODE");
    EXPECT_EQ(s.TagTexts(5).value(9), "2026-12-13");
    EXPECT_EQ(s.TagTexts(0).value(0), "SACK") << "row 0: the heading row";

    // Sack number 5 first, then the new order number.
    answer({5, 215000});
    s.actUpdateOrderNoExecute();
    EXPECT_EQ(DbfValue(read(5), "ORDER_NO"), "215000");
    EXPECT_EQ(DbfValue(read(5), "BLEND_DESC"), "Dark Roast") << "a full-record write keeps the rest";
    // A cancelled entry changes no sack.
    answer({5, 0});
    // Here the sack is chosen but the order number cancelled; next, Clear is cancelled at its sack
    // number. Neither may write.
    s.actUpdateOrderNoExecute();
    answer({0});
    s.actClearSuperSackExecute();
    EXPECT_EQ(DbfValue(read(5), "ORDER_NO"), "215000");

    // Clearing asks only for the sack number, then confirms with the prompt.
    answer({5});
    prompts.Expect("Super Sack #5 is Cleared.");
    s.actClearSuperSackExecute();
    dialogs.VerifyAllShown();
    prompts.VerifyAllShown();
    const TStringListDbf cleared = read(5);
    // After the clear the weight is 0 and the order number empty, while REF_FRSH went from 4 to 5:
    // the clear counts it up by one.
    EXPECT_EQ(DbfInt(cleared, "WEIGHT"), 0);
    EXPECT_TRUE(DbfValue(cleared, "ORDER_NO").isEmpty());
    EXPECT_EQ(DbfInt(cleared, "REF_FRSH"), 5);
}

// F3 pressed while the screen waits on the plant for its refresh: held, and done once
// the refresh is over, never lost without a word.
TEST_F(FlavSacks, ACommandKeyDuringARefreshIsDoneRightAfter) {
    TfrmFlavSacks s;
    // The connection is awaited first, so Refresh below talks to the server straight away.
    ASSERT_TRUE(s.Server()->WaitConnected(5000));
    answer({5, 216000});
    bool heldWhileTalking = false;
    // A zero-delay single shot runs inside the event loop Refresh spins while it waits for the
    // server, so Talking() is sampled and F3 triggered in the middle of the refresh.
    QTimer::singleShot(0, &s, [&] {
        heldWhileTalking = s.Talking();
        s.actUpdateOrderNo->trigger(); // F3, inside the refresh's first wait
    });
    // Refresh returns only after the held command has run, which is why the dialogs, the written
    // record and the grid can be checked straight after it.
    s.Refresh();
    EXPECT_TRUE(heldWhileTalking);
    dialogs.VerifyAllShown();
    EXPECT_EQ(DbfValue(read(5), "ORDER_NO"), "216000");
    EXPECT_EQ(s.sgSacks->item(4, 1)->text(), "216000") << "and the grid shows it";
    EXPECT_FALSE(s.Talking());
}

TEST_F(FlavSacks, TheTagIsPrintedThreeTimesEachAJobOfItsOwn) {
    TfrmFlavSacks s;
    s.show();
    ASSERT_TRUE(WaitFor([&] { return s.sgSacks->item(4, 1) && s.sgSacks->item(4, 1)->text() == "214777"; }));
    // The scheduler lives for the whole suite, so jobs from earlier tests may already be listed;
    // only ids above the last one count for this print.
    const int last = cups->Jobs().isEmpty() ? 0 : cups->Jobs().last().Id;
    answer({5});
    s.actPrintTagExecute();
    dialogs.VerifyAllShown();
    QList<PrivateCups::TJob> jobs;
    for (const PrivateCups::TJob& j : cups->Jobs())
        if (j.Id > last) jobs << j;
    // The scheduler's error log is shown when the job count is wrong.
    ASSERT_EQ(jobs.size(), 3) << cups->ErrorLog().toStdString();
    for (const PrivateCups::TJob& j : jobs) {
        const TPdfText page = ReadPdfText(cups->Document(j.Id));
        ASSERT_TRUE(page.Ok) << page.Error.toStdString();
        for (const char* word : {"Flavour", "#:", "214777", "4711", "770310", "10310", "1500", "lbs."})
            EXPECT_NE(page.Word(QString::fromLatin1(word)), nullptr) << word;
        // The sack number right of its caption, the order number below both.
        const TPdfWord* caption = page.Word("#:");
        const TPdfWord* order = page.Word("214777");
        ASSERT_TRUE(caption && order);
        // As this check reads, a larger top is lower on the page, so the order number sits below
        // the caption.
        EXPECT_GT(order->Box.top(), caption->Box.top());
    }
}
