// Whole-bean flavour batching: the order's rules as tables, then the screen driven by
// keys against our DBF server, the plant controller and a central database of its
// own (a second schema): the order assembled, authorised and sent, the batch record
// and the command the plant takes, the `flavbatch` row on the central server, the
// refresh following the plant, and the shared connection switched and given back.
#include "Database.h"
#include "DbfServer.h"
#include "DeviceSim.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uIniFile.h"
#include "base/uShared.h"
#include "bins/fFlavSacks.h"
#include "bins/fSingleB.h"
#include "bins/fWBFlav.h"
#include "bins/uWBFlav.h"
#include "data/uDbfServ.h"
#include "data/uRecWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

// A blend goes to a bin when its thousands match those of that bin's blend: 35012 and 35001 share
// 35, so bin 30. Bin 30 is tried first (35999 with 35000 and 35001 gives 30). An empty bin 0 is
// skipped, so the last row gives 31. Blend 101 finds no bin, although its thousands, like those of
// the empty bins, are 0.
TEST(WBFlavourRules, BinsDestinationsAndBatchLimits) {
    // The roast is the blend's thousands; a bin without a blend holds none.
    const struct {
        int blend, bin30, bin31, bin;
    } bins[] = {{35012, 35001, 36001, 30},
                {36011, 35001, 36001, 31},
                {37000, 35001, 36001, 0},
                {35999, 35000, 35001, 30},
                {101, 0, 0, 0},
                {35012, 0, 35500, 31}};
    for (const auto& b : bins)
        EXPECT_EQ(WBBinForBlend(b.blend, b.bin30, b.bin31), b.bin)
            << b.blend << " " << b.bin30 << " " << b.bin31;

    // As the rows give them: destinations 0 to 2 refuse grinds 0 and 1 with the whole-bean text
    // and take grinds 2 and 5. Destinations 3 and 4 take grinds 1 and -1 and refuse 2 and 9 with
    // the ground text.
    const QString wholeBean = "Whole Bean Bin destination must be selected.";
    const QString ground = "Please select a Ground Bin destination.";
    const struct {
        int grind, destination;
        QString refusal;
    } rules[] = {{1, 0, wholeBean}, {0, 1, wholeBean}, {1, 2, wholeBean}, {1, 3, ""},     {-1, 4, ""},
                 {2, 0, ""},        {5, 1, ""},        {2, 2, ""},        {2, 3, ground}, {9, 4, ground}};
    for (const auto& r : rules)
        EXPECT_EQ(WBDestinationRefusal(r.grind, r.destination), r.refusal)
            << r.grind << " to " << r.destination;

    // Upper limits as the rows show: 3 batches for destination 0, 2 for 1 and 4 for 4. Zero
    // batches and destination -1 are refused.
    const struct {
        int destination, batches;
        bool allowed;
    } limits[] = {{0, 3, true}, {0, 4, false}, {1, 2, true},  {1, 3, false}, {2, 2, true},
                  {3, 3, true}, {4, 4, true},  {4, 5, false}, {4, 0, false}, {-1, 1, false}};
    for (const auto& l : limits)
        EXPECT_EQ(WBBatchesAllowed(l.destination, l.batches), l.allowed) << l.destination << " " << l.batches;
    EXPECT_EQ(WBDestinationMachine(2), 42);
    EXPECT_EQ(WBDestinationMachine(-1), 99);
}

TEST(WBFlavourRules, AProductThatDiffersFromTheOrdersFirstIsRefused) {
    // The first product accepted fills the order's blend, flavour and grind, and the recipe
    // expected next.
    TWBOrder order;
    const TWBProduct first{3512, "Hazelnut Cream Whole Bean", 35012, "Breakfast", 1234, 1};
    EXPECT_EQ(AcceptWBProduct(order, first, 35001, 36001), "");
    EXPECT_EQ(order.BatchBlend, 35012);
    EXPECT_EQ(order.BatchFlavour, 1234);
    EXPECT_EQ(order.BatchGrind, 1);
    EXPECT_EQ(order.ExpectedRecipe, 1234);

    const struct {
        TWBProduct product;
        const char* refusal;
    } cases[] = {
        {{3520, "ground", 35012, "Breakfast", 1234, 5}, "Product has different Grind than others in batch."},
        {{3611, "other blend", 36011, "Colombia", 11, 0},
         "Product has different Blend Number than others in batch."},
        {{3530, "other flavour", 35012, "Breakfast", 12, 1},
         "Product has different Flavour Code than others in batch."},
        {{512, "not in the bins", 101, "House", 0, 1},
         "The blend number [101] is not available in the bins."},
    };
    // Each case works on a copy, so every refusal is tried against the same first product. The
    // rows show the order of the checks: the 101 product differs in blend and flavour but gets the
    // bins text, and the 36011 product differs in all three but gets the blend text.
    for (const auto& c : cases) {
        TWBOrder o = order;
        EXPECT_EQ(AcceptWBProduct(o, c.product, 35001, 36001), c.refusal)
            << c.product.Description.toStdString();
        EXPECT_EQ(o.BatchBlend, 35012) << "the order keeps its first product's blend";
        EXPECT_EQ(o.BatchFlavour, 1234) << "and its flavour";
        EXPECT_EQ(o.BatchGrind, 1) << "and its grind";
    }
}

TEST(WBFlavourRules, TheBatchRecordTheRowAndTheSettings) {
    TWBOrder o;
    o.BatchBlend = 35012;
    o.BatchFlavour = 1234;
    o.BatchGrind = 5;
    o.Requested = 2;
    o.Destination = 2;
    // BLEND_DESC keeps 8 characters, so "Hazelnut Cream" gives "Hazelnut". WEIGHT is 210 per
    // batch, 2 × 210 = 420. TOTE is 2 here, and RBIN_NO is the third argument for destination 2.
    EXPECT_EQ(WBBatchFields("Hazelnut Cream", o, 3),
              (QStringList{"BLEND_DESC=Hazelnut", "BLEND_NO=35012", "FLV_CODE=1234", "WEIGHT=420",
                           "GRIND_NO=5", "TOTE=2", "RBIN_NO=3"}));
    o.Destination = 1;
    // For destination 1 RBIN_NO is 0, although 3 is passed.
    EXPECT_EQ(WBBatchFields("G", o, 3).last(), "RBIN_NO=0") << "a tote only for the single-serve tote";

    TWBBatchRecord r{21, 3512, 35012, "Bob's Blend", 1, "LOT-0001", 1234, "Hazelnut", 501, 4, "Jane Doe"};
    // The single quote in the blend description is doubled inside the SQL text, and dat_e is
    // filled by sysdate() on the server.
    EXPECT_EQ(WBFlavbatchSql(r),
              "INSERT INTO flavbatch (mach_no, prod_code, blend_no, blend_desc, gri_nd, lot_num, flav_code, "
              "flav_desc, ing_code1, bat_ches, user_name, dat_e) Values (21, 3512, 35012, 'Bob''s Blend', 1, "
              "'LOT-0001', 1234, 'Hazelnut', 501, 4, 'Jane Doe', sysdate())");

    QTemporaryDir dir;
    QString problem;
    // With no file, built-in defaults are used with an empty password, and problem ends in "is
    // missing".
    TMySqlSettings s = ReadFlavourDbSettings(dir.filePath("flavourconn.ini"), &problem);
    EXPECT_EQ(s.Host, "centraldb");
    EXPECT_EQ(s.Schema, "tarmel");
    EXPECT_EQ(s.User, "tarmel");
    EXPECT_TRUE(s.Password.isEmpty()) << "no password built in";
    EXPECT_TRUE(problem.endsWith("is missing")) << problem.toStdString();
    // Only the [Log] section's Host and pass are written, with CRLF line ends.
    ASSERT_TRUE(
        WritePrivateFile(dir.filePath("flavourconn.ini"), "[Log]\r\nHost=10.1.2.3\r\npass=secret\r\n"));
    problem.clear();
    s = ReadFlavourDbSettings(dir.filePath("flavourconn.ini"), &problem);
    EXPECT_EQ(s.Host, "10.1.2.3");
    EXPECT_EQ(s.Schema, "tarmel") << "a key left out has its default";
    EXPECT_TRUE(s.Password == "secret");
    EXPECT_TRUE(problem.isEmpty());
}

namespace {
// The station's own schema is empty: products and operators are found only on the
// central database, where the screen's statements go.
class WBFlavour : public DbTest {
protected:
    // The central schema is the test schema's name with "_central" appended, beside the station's
    // own.
    static QString central() { return Schema() + QStringLiteral("_central"); }
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        const QString dir = SourceDir() + QStringLiteral("/db/");
        // Schema and demo data are loaded once per suite; flavbatch is the one table emptied for
        // each test.
        ASSERT_TRUE(Server().Load(central(), {dir + "schema.sql", dir + "demo.sql"}));
    }
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        // The central schema outlives each test, so rows from earlier tests are deleted before the
        // screen can add its own.
        Server().Query(central(), "delete from flavbatch");
        ASSERT_TRUE(m_server.Start());
        Shared().IniFileName = m_dir.filePath("vorn.ini");
        Shared().FlavourDbFile = m_dir.filePath("flavourconn.ini");
        // The screen reads this file to reach the central schema, using the test server's
        // settings.
        ASSERT_TRUE(WriteConnectionFile(Shared().FlavourDbFile, Server().Settings(central())));
        TIniFile ini(Shared().IniFileName);
        ini.WriteString("Site", "DbfServerHost", "127.0.0.1");
        ini.WriteInteger("Site", "FlavourDbfPort", m_server.Port());
        m_client = std::make_unique<TdbfServ>(QStringLiteral("127.0.0.1"), m_server.Port());
        ASSERT_TRUE(m_client->WaitConnected(5000));
        // The plant simulator serves system 8 only, the batching system in these tests, and polls
        // every 20 ms.
        m_plant =
            std::make_unique<DeviceSim>(QStringLiteral("plant"),
                                        QStringList{"--port", QString::number(m_server.Port()), "--systems",
                                                    "8", "--poll-ms", "20", "--run-ms", "0"},
                                        DeviceSim::TNoLine{});
        ASSERT_TRUE(m_plant->Ok());
        ASSERT_FALSE(m_plant->WaitLine(QStringLiteral("connected")).isEmpty());
    }
    void TearDown() override {
        // The screen is closed first, so it gives back the shared connection before the test
        // database goes.
        CloseWBFlavour();
        m_plant.reset();
        m_client.reset();
        Shared().reset();
        DbTest::TearDown();
    }
    void write(const QString& table, int record, const QString& fields) {
        // The fields arrive as one text separated by "|", the way WriteDbfFields takes them.
        ASSERT_TRUE(WriteDbfFields(*m_client, table, record, fields)) << table.toStdString();
    }
    TStringListDbf read(const QString& table, int record) {
        TStringListDbf r;
        EXPECT_TRUE(m_client->ReadRecord(table, record, r));
        return r;
    }
    // The screen shown, active, and refreshed once from the plant.
    TfrmWBFlavour& open() {
        TfrmWBFlavour* s = ShowWBFlavour();
        EXPECT_TRUE(QTest::qWaitForWindowActive(s));
        // The bin step label is empty until the first refresh has run.
        EXPECT_TRUE(WaitFor([&] { return !s->lblGStep->text().isEmpty(); })) << "the first refresh";
        return *s;
    }
    static void type(QWidget* w, const QString& text) {
        QTest::keyClicks(w, text);
        // Return after the keys is how each field is left and checked.
        QTest::keyClick(w, Qt::Key_Return);
    }
    static QWidget* focus() { return QApplication::focusWidget(); }
    // Leaving a field may send the focus elsewhere first (the destination sends it to
    // Add): the focus put where the operator goes next.
    static void focusOn(QWidget* w) {
        // Up to three tries, since setting the focus may move it on at once; the test fails if the
        // focus is still elsewhere.
        for (int i = 0; i < 3 && focus() != w; ++i)
            w->setFocus();
        ASSERT_EQ(focus(), w);
    }
    // Product, recipe, lot and batches typed in, each field left with Enter.
    void enter(TfrmWBFlavour& s, const QString& product, const QString& recipe, const QString& batches) {
        // Return in each field moves the focus to the next one, so only the first field needs
        // focusing.
        focusOn(s.txtProductCode);
        type(s.txtProductCode, product);
        type(s.txtRecipeCode, recipe);
        type(s.txtLotNo, "lot-12345");
        type(s.txtBatches, batches);
    }
    // The destination chosen by keys from the top of the list, then Enter.
    static void destination(TfrmWBFlavour& s, int index) {
        ASSERT_EQ(focus(), s.cboDest);
        // Starts at index 0 whatever was preselected, so index counts Down presses from the top.
        s.cboDest->setCurrentIndex(0);
        QTest::keyClick(s.cboDest, Qt::Key_Up); // the first item, chosen by the operator
        for (int i = 0; i < index; ++i)
            QTest::keyClick(s.cboDest, Qt::Key_Down);
        QTest::keyClick(s.cboDest, Qt::Key_Return);
    }
    void login(TfrmWBFlavour& s, const QString& password) {
        ASSERT_EQ(focus(), s.txtOpInit);
        type(s.txtOpInit, password);
    }
    QStringList flavbatch() {
        // RecordsDelivered() is checked before the query; the last column reads 1 when dat_e was
        // set.
        EXPECT_TRUE(RecordsDelivered());
        return Server().Query(central(),
                              "select mach_no, prod_code, blend_no, blend_desc, gri_nd, lot_num, "
                              "flav_code, flav_desc, ing_code1, bat_ches, user_name, dat_e is not null "
                              "from flavbatch order by id");
    }
    void answer(std::initializer_list<int> values) {
        for (int v : values)
            dialogs.Expect<TSingleBinRequest>([v](TSingleBinRequest& r) {
                r.Result = v;
                return v != 0;
            });
    }

    DbfServerProcess m_server{QString(), SourceDir() + QStringLiteral("/plant/demo-plant.seed")};
    std::unique_ptr<TdbfServ> m_client;
    std::unique_ptr<DeviceSim> m_plant;
    QTemporaryDir m_dir;
    ScriptedDialogs dialogs;
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(WBFlavour, FourBatchesToASuperSackFromEntryToThePlantAndTheRecord) {
    // The station's connection, to compare against once the screen closes.
    TCbase* station = Cbase();
    TfrmWBFlavour& s = open();
    EXPECT_EQ(s.windowTitle(), "Flavour System Screen");
    EXPECT_EQ(s.lblBinName0->text(), "Whole Bean Bin #30");
    EXPECT_EQ(s.lblBinName1->text(), "Whole Bean Bin #31");
    EXPECT_EQ(Cbase(), s.Holder()) << "every statement goes to the central database while the screen exists";
    // Add and Cancel start disabled: nothing is entered and no batch is running.
    EXPECT_FALSE(s.btnAdd->isEnabled());
    EXPECT_FALSE(s.btnCancel->isEnabled());

    enter(s, "3512", "1234", "4");
    EXPECT_EQ(s.txtProductDesc->text(), "Hazelnut Cream Whole Bean");
    EXPECT_EQ(s.txtBlendNo->text(), "35012");
    EXPECT_EQ(s.lblGrind->text(), "1");
    EXPECT_EQ(s.txtFlavourDesc->text(), "Hazelnut Cream");
    EXPECT_TRUE(s.flvlstView->isVisible()) << "the recipe accepted";
    ASSERT_EQ(s.flvlstView->topLevelItemCount(), 2);
    EXPECT_EQ(s.flvlstView->topLevelItem(1)->text(0), "504");
    EXPECT_EQ(s.flvlstView->topLevelItem(1)->text(1), "Cream flavour");
    EXPECT_EQ(s.flvlstView->topLevelItem(1)->text(2), "0.75");
    // The typed lot "lot-12345" is kept upper-cased.
    EXPECT_EQ(s.Order().Lot, "LOT-12345");
    // The batch count is shown again with six decimals.
    EXPECT_EQ(s.txtBatches->text(), "4.000000");
    EXPECT_EQ(s.lblErrorMsg->text(), "Number of Batches Accepted.");
    EXPECT_EQ(s.cboDest->currentIndex(), 3) << "a whole-bean product preselects the whole-bean bins";
    EXPECT_TRUE(s.btnAdd->isEnabled());

    destination(s, 4);
    ASSERT_EQ(focus(), s.btnAdd);
    // Destination 4 is the super sack, so Add asks for the sack number, the order number and the
    // weight: sack 7, order 214500, weight 840.
    answer({7, 214500, 840});
    QTest::keyClick(s.btnAdd, Qt::Key_Return);
    dialogs.VerifyAllShown();
    const TStringListDbf sack = read("icass", 7);
    EXPECT_EQ(DbfInt(sack, "WEIGHT"), 840);
    EXPECT_EQ(DbfValue(sack, "ORDER_NO"), "214500");
    // The flavbatch row below carries the same machine 21.
    EXPECT_EQ(DbfInt(sack, "MACH_NO"), 21);
    EXPECT_EQ(DbfInt(sack, "SAP_CODE"), 773512) << "from the blend's formula";
    EXPECT_EQ(DbfInt(sack, "PROD_CODE"), 3512);
    EXPECT_EQ(DbfValue(sack, "BLEND_DESC"), "Breakfast Blend WB");
    EXPECT_EQ(s.lblBatchReq->text(), "4");
    EXPECT_EQ(s.lblDestination->text(), "Flavour WB Super Sack (PM21)");
    EXPECT_TRUE(s.Order().CountOk);

    // Password 1234 finds the operator on the central database.
    login(s, "1234");
    EXPECT_EQ(s.lblErrorMsg->text(), "Operator Password Accepted.");
    EXPECT_EQ(s.lblOpInit->text(), "Jane Doe") << "found by the hashed lookup on the central database";
    EXPECT_EQ(focus(), s.btnBatch);
    EXPECT_TRUE(s.txtProductCode->text().isEmpty()) << "the entries cleared, the order kept";
    EXPECT_FALSE(s.btnAdd->isEnabled());

    // Batch writes the batch record to grinder8 record 6 and queues a B for the plant.
    QTest::keyClick(s.btnBatch, Qt::Key_Return);
    const TStringListDbf batch = read("grinder8", 6);
    EXPECT_EQ(DbfInt(batch, "WEIGHT"), 840) << "4 × 210";
    EXPECT_EQ(DbfValue(batch, "BLEND_DESC"), "Hazelnut") << "the flavour's description, 8 characters";
    EXPECT_EQ(DbfInt(batch, "BLEND_NO"), 35012);
    EXPECT_EQ(DbfInt(batch, "GRIND_NO"), 1);
    EXPECT_EQ(DbfInt(batch, "FLV_CODE"), 1234);
    EXPECT_EQ(DbfInt(batch, "TOTE"), 4);
    // TOTE 4 and RBIN_NO 0 for destination 4.
    EXPECT_EQ(DbfInt(batch, "RBIN_NO"), 0);
    const QJsonObject taken = m_plant->WaitLine(QStringLiteral("command"));
    EXPECT_EQ(taken.value("command").toString(), "B");
    EXPECT_EQ(taken.value("data_1").toInt(), 30) << "blend 35012 is bin 30's roast";
    // 1234 / 10 = 123, the remainder dropped.
    EXPECT_EQ(taken.value("data_2").toInt(), 123) << "the flavour in tens";
    EXPECT_FALSE(s.btnBatch->isEnabled());
    // The row on the central schema: machine 21, the product's blend description, the flavour's
    // full description (the grinder record's was cut to 8 characters), and 1 for a set date.
    EXPECT_EQ(flavbatch(), QStringList{"21\t3512\t35012\tBreakfast Blend WB\t1\tLOT-12345\t1234\tHazelnut "
                                       "Cream\t501\t4\tJane Doe\t1"});
    EXPECT_EQ(Rows("select count(*) from flavbatch"), QStringList{"0"})
        << "nothing on the station's own server";

    // The plant batches: Cancel is the operator's while it runs, then the order is done.
    s.timerWBBinsTimer();
    EXPECT_EQ(s.lblGStep->text(), "1");
    EXPECT_TRUE(s.btnCancel->isEnabled());
    // The simulator finishes one batch per "finish", four in all.
    for (int b = 1; b <= 4; ++b)
        m_plant->Control(QStringLiteral("finish"));
    s.timerWBBinsTimer();
    // Bin 30 lost the batch's 840 of its 1680.
    EXPECT_EQ(DbfInt(read("roaster", 30), "WEIGHT"), 1680 - 840);
    EXPECT_TRUE(s.btnBatch->isEnabled());
    EXPECT_FALSE(s.btnCancel->isEnabled());
    // The end of batching ends the order: the request is 0 and the operator logged out.
    EXPECT_EQ(s.Order().Requested, 0) << "the order ends with its batching";
    EXPECT_EQ(s.lblOpInit->text(), "Operator Login");
    // The completed count appears on the refresh after that.
    s.timerWBBinsTimer();
    EXPECT_EQ(s.lblBatchCompleted->text(), "4") << "the plant's count of the batches done";
    prompts.VerifyAllShown();

    CloseWBFlavour();
    EXPECT_EQ(Cbase(), station) << "the station's own connection again";
}

TEST_F(WBFlavour, CancelStopsTheRunningBatch) {
    TfrmWBFlavour& s = open();
    // 3611 has blend 36011, whose thousands match bin 31's.
    enter(s, "3611", "11", "1");
    // Destination 3 asks no sack questions, so no dialogs are queued.
    destination(s, 3);
    s.btnAdd->click();
    login(s, "1234");
    s.btnBatch->click();
    EXPECT_EQ(m_plant->WaitLine(QStringLiteral("command")).value("data_1").toInt(), 31)
        << "blend 36011: bin 31";
    s.timerWBBinsTimer();
    ASSERT_TRUE(s.btnCancel->isEnabled());
    // No keeps the batch: nothing is sent and Cancel stays enabled.
    prompts.Expect("Cancel Batching?... Are you sure?", TMsgResult::No);
    s.btnCancel->click();
    EXPECT_TRUE(s.btnCancel->isEnabled()) << "not cancelled";
    prompts.Expect("Cancel Batching?... Are you sure?", TMsgResult::Yes);
    s.btnCancel->click();
    prompts.VerifyAllShown();
    // The second command line from the plant is the C that Yes sent.
    EXPECT_EQ(m_plant->WaitLine(QStringLiteral("command"), 2).value("command").toString(), "C");
    EXPECT_TRUE(s.btnBatch->isEnabled());
    EXPECT_FALSE(s.btnCancel->isEnabled());
    s.timerWBBinsTimer();
    // After the next refresh the step is 0 and Cancel stays disabled.
    EXPECT_EQ(s.lblGStep->text(), "0");
    EXPECT_FALSE(s.btnCancel->isEnabled());
}

// The operator types on while the screen waits for the plant (a product lookup reads
// the flavour records one by one) and presses Batch twice: the keys go through the
// next fields' checks in order, and one batch is sent.
TEST_F(WBFlavour, KeysAndClicksDuringAWaitAreTakenInOrderAndOnce) {
    TfrmWBFlavour& s = open();
    focusOn(s.txtProductCode);
    QTest::keyClicks(s.txtProductCode, "3512");
    // A zero-delay single shot runs while Return on the product code still waits for the lookup;
    // its keys go to whichever widget has the focus at that moment.
    QTimer::singleShot(0, [] {
        QTest::keyClicks(focus(), "1234");
        QTest::keyClick(focus(), Qt::Key_Return);
        QTest::keyClicks(focus(), "lot-777777");
    });
    QTest::keyClick(s.txtProductCode, Qt::Key_Return);
    EXPECT_TRUE(s.flvlstView->isVisible()) << "the recipe typed ahead was checked and accepted";
    EXPECT_EQ(s.txtRecipeCode->text(), "1234");
    EXPECT_EQ(focus(), s.txtLotNo);
    EXPECT_EQ(s.txtLotNo->text(), "lot-777777");
    QTest::keyClick(s.txtLotNo, Qt::Key_Return);
    EXPECT_EQ(s.Order().Lot, "LOT-777777");
    type(s.txtBatches, "1");
    destination(s, 3);
    s.btnAdd->click();
    login(s, "1234");
    // This queued click arrives while the first click's batch is still in progress; both together
    // may give only one B and one row.
    QTimer::singleShot(0, [&] { s.btnBatch->click(); });
    s.btnBatch->click();
    // Leaves time for a second command or row to show up, if one had been sent.
    QTest::qWait(300);
    EXPECT_EQ(m_plant->Lines(QStringLiteral("command")).size(), 1) << "one B";
    EXPECT_EQ(flavbatch().size(), 1) << "one row";
    prompts.VerifyAllShown();
}

TEST_F(WBFlavour, AWrongPasswordABusyPlantAndARefusedOrderRecordNothing) {
    TfrmWBFlavour& s = open();
    enter(s, "3512", "1234", "2");
    destination(s, 3);
    s.btnAdd->click();
    login(s, "9999");
    // A wrong password leaves the operator logged out and the focus in the field.
    EXPECT_EQ(s.lblErrorMsg->text(), "Please Re-Enter Valid Operator Password.");
    EXPECT_EQ(s.lblOpInit->text(), "Operator Login");
    EXPECT_EQ(focus(), s.txtOpInit);
    // Cleared before retyping, because type appends to the text already there.
    s.txtOpInit->clear();
    type(s.txtOpInit, "1234");
    ASSERT_TRUE(s.Order().OperatorOk);

    // The plant controller has not taken the last command yet.
    m_plant->Control(QStringLiteral("hold"));
    write("pkgcmd", 8, "PKG_CMD=C|DATA_1=0|DATA_2=0|DATA_3=0");
    prompts.Expect("Still processing the last command. Please Wait ...");
    s.btnBatch->click();
    prompts.VerifyAllShown();
    // On Busy the order is kept and nothing reaches flavbatch.
    EXPECT_TRUE(s.btnBatch->isEnabled()) << "the order stays for another try";
    EXPECT_TRUE(flavbatch().isEmpty());
    m_plant->Control(QStringLiteral("take"));
    // Trimmed, so a field read back padded with blanks still counts as empty.
    ASSERT_TRUE(WaitFor([&] { return DbfValue(read("pkgcmd", 8), "PKG_CMD").trimmed().isEmpty(); }));
    s.btnBatch->click();
    EXPECT_EQ(flavbatch().size(), 1) << "sent once the plant took the last command";

    // No destination, then no batches.
    s.timerWBBinsTimer();
    m_plant->Control(QStringLiteral("finish"));
    m_plant->Control(QStringLiteral("finish"));
    s.timerWBBinsTimer();
    s.btnClearEntries->click();
    enter(s, "3512", "1234", "1");
    // -1 leaves no destination selected.
    s.cboDest->setCurrentIndex(-1);
    prompts.Expect("Please Select Valid Destination.");
    s.btnAdd->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(focus(), s.cboDest);
    s.cboDest->setCurrentIndex(3);
    // Zero batches get past the destination check, but Add adds nothing.
    s.txtBatches->setText("0");
    s.btnAdd->click();
    EXPECT_EQ(s.lblErrorMsg->text(), "No Batch Added...");
    // Still only the row from the batch sent above.
    EXPECT_EQ(flavbatch().size(), 1);
}

TEST_F(WBFlavour, EntriesAreCheckedAsTheyAreLeft) {
    TfrmWBFlavour& s = open();
    focusOn(s.txtProductCode);
    // A three-digit code gets the entry message, unlike 9999 below, which is looked up and not
    // found.
    type(s.txtProductCode, "351");
    EXPECT_EQ(s.lblErrorMsg->text(), "Please Enter valid Product Code.");
    EXPECT_EQ(focus(), s.txtProductCode) << "the focus returns";
    s.txtProductCode->clear();
    type(s.txtProductCode, "9999");
    EXPECT_EQ(s.lblErrorMsg->text(), "Product Code Not Found.");
    focusOn(s.txtProductCode);
    s.txtProductCode->clear();
    prompts.Expect("The blend number [101] is not available in the bins.");
    // 0512 is the product whose blend 101 matches no bin, so it is refused with a prompt.
    type(s.txtProductCode, "0512");
    prompts.VerifyAllShown();
    EXPECT_EQ(focus(), s.txtProductCode);
    EXPECT_FALSE(s.btnAdd->isEnabled());

    s.txtProductCode->clear();
    type(s.txtProductCode, "3512");
    EXPECT_EQ(s.lblErrorMsg->text(), "Product Code Accepted.");
    // 1235 is not this product's flavour, so the recipe list stays hidden.
    type(s.txtRecipeCode, "1235");
    EXPECT_EQ(s.lblErrorMsg->text(), "Please Re-Enter Valid Flavour Code.");
    EXPECT_EQ(focus(), s.txtRecipeCode);
    EXPECT_FALSE(s.flvlstView->isVisible());
    s.txtRecipeCode->clear();
    type(s.txtRecipeCode, "1234");
    // "L-1" is refused and left in the field.
    type(s.txtLotNo, "L-1");
    EXPECT_EQ(s.lblErrorMsg->text(), "Please Re-Enter Lot Number.");
    EXPECT_EQ(focus(), s.txtLotNo);
    // The keys are added to the refused "L-1", so the lot becomes "L-12345", as checked after
    // Clear Entries.
    type(s.txtLotNo, "2345");
    // "two" is not a number.
    type(s.txtBatches, "two");
    EXPECT_EQ(s.lblErrorMsg->text(), "Please Re-Enter Number of Batches.");
    EXPECT_EQ(focus(), s.txtBatches);
    s.txtBatches->clear();
    type(s.txtBatches, "2");

    // A second product of another grind: refused, the order keeps the first one's.
    focusOn(s.txtProductCode);
    s.txtProductCode->clear();
    prompts.Expect("Product has different Grind than others in batch.");
    // 3520 differs from 3512 in grind, so the order and the grind label keep grind 1.
    type(s.txtProductCode, "3520");
    prompts.VerifyAllShown();
    EXPECT_EQ(s.Order().BatchGrind, 1);
    EXPECT_EQ(s.lblGrind->text(), "1");
    EXPECT_FALSE(s.btnAdd->isEnabled()) << "the refused product cannot be added";

    // Clear Entries: back to an empty order.
    s.btnClearEntries->click();
    // Clear Entries resets the grind and the tote label to -1.
    EXPECT_EQ(s.Order().BatchGrind, -1);
    EXPECT_EQ(s.Order().Lot, "L-12345") << "the lot is kept";
    EXPECT_EQ(s.lblTote->text(), "-1");
    EXPECT_EQ(focus(), s.txtProductCode);
}

TEST_F(WBFlavour, DestinationsAndTheirBatchLimits) {
    TfrmWBFlavour& s = open();
    // A ground product to the whole-bean bins.
    enter(s, "3520", "1234", "2");
    destination(s, 3);
    prompts.Expect("Please select a Ground Bin destination.");
    s.btnAdd->click();
    prompts.VerifyAllShown();
    // The refusal adds nothing: 0 batches requested.
    EXPECT_EQ(s.lblBatchReq->text(), "0");

    // Two batches to G14 are accepted, three are refused at Batch.
    for (const auto& [batches, ok] : {std::pair{"2", true}, std::pair{"3", false}}) {
        s.btnClearEntries->click();
        enter(s, "3520", "1234", batches);
        destination(s, 1);
        s.btnAdd->click();
        EXPECT_EQ(s.Order().CountOk, ok) << batches;
        login(s, "1234");
        if (!ok) prompts.Expect("Maximum Allowed Batches Exceeded. Batch Reset.");
        s.btnBatch->click();
        prompts.VerifyAllShown();
        if (ok) {
            EXPECT_EQ(DbfInt(read("grinder8", 6), "WEIGHT"), 420);
            // TOTE is 1 here, although two batches were requested.
            EXPECT_EQ(DbfInt(read("grinder8", 6), "TOTE"), 1);
            // The row's first column is the machine: 10 for destination 1.
            EXPECT_EQ(flavbatch().value(0).section('\t', 0, 0), "10") << "G14's machine";
            // Two finishes end the batching, so the next round can start a new one.
            m_plant->Control(QStringLiteral("finish"));
            m_plant->Control(QStringLiteral("finish"));
            s.timerWBBinsTimer();
            ASSERT_TRUE(s.btnBatch->isEnabled());
        } else {
            // A refused count resets the request to 0 and records nothing.
            EXPECT_EQ(s.lblBatchReq->text(), "0");
            EXPECT_EQ(flavbatch().size(), 1) << "nothing recorded for a refused batch";
        }
    }

    // The single-serve tote asks that it is in place.
    s.timerWBBinsTimer();
    s.btnClearEntries->click();
    enter(s, "3520", "1234", "1");
    destination(s, 2);
    // Choosing destination 2 moves the focus to the tote list.
    EXPECT_EQ(focus(), s.cboFlavTote);
    // Answering No ignores the batch, as the destination label then says.
    prompts.Expect("Confirm if Single Serve Flavour Ground Tote (96-100) is in place?", TMsgResult::No);
    s.btnAdd->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(s.lblDestination->text(), "Please place the Flavour WB Tote in position. Batch ignored...");
}

TEST_F(WBFlavour, TheRefreshFollowsThePlantAndAsksAboutEmptyBins) {
    // System 8's message with ref 3 is standing before the screen opens.
    write("pkgerrs", 1, "ERR_REF8=3|PKG_ERR8=Flavour pump fault");
    // No batch is running: step 0, total 0.
    write("pkgstat", 8, "SWIFLG=2|GSTEP=0|TOTWT=0");
    write("roaster", 30, "WEIGHT=500");
    // Bin 30 is given weight 500; opening the screen asks about it, and No leaves it as it is.
    prompts.Expect("Is bin 30 Empty?", TMsgResult::No);
    TfrmWBFlavour& s = open();
    EXPECT_EQ(s.lblErrorMsg->text(), "Flavour pump fault") << "a message standing at the start is shown";
    prompts.VerifyAllShown();
    // Asked again at each refresh until answered.
    prompts.Expect("Is bin 30 Empty?", TMsgResult::Yes);
    s.timerWBBinsTimer();
    prompts.VerifyAllShown();
    EXPECT_EQ(DbfInt(read("roaster", 30), "WEIGHT"), 0);
    EXPECT_TRUE(DbfValue(read("roaster", 30), "BLEND_NO").trimmed().isEmpty() ||
                DbfInt(read("roaster", 30), "BLEND_NO") == 0);
    // Nothing is left to ask, so no prompt is expected.
    s.timerWBBinsTimer(); // nothing more to ask
    EXPECT_EQ(s.lblBinWeight0->text().toInt(), 0);
}

// A plant whose whole-bean bins cannot be read: those two show as unknown, and the
// rest of the refresh still happens — the plant's message, the batching's state and
// the buttons.
TEST_F(WBFlavour, BinsThePlantDoesNotGiveAreUnknownAndTheRestIsRefreshed) {
    // A seed of the test's own, one "table | record | FIELD=value" per line. It holds system 8's
    // message and batch state and roaster record 2, but nothing for bins 30 and 31.
    QFile seed(m_dir.filePath("no-bins.seed"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("pkgerrs | 1 | ERR_REF8=4 | PKG_ERR8=Check the level switch of bin 30\n"
               "pkgstat | 8 | SWIFLG=0 | GSTEP=2 | TOTWT=1\n"
               "roaster | 2 | BLEND_DESC=Colombia | BLEND_NO=10415 | WEIGHT=560\n");
    seed.close();
    DbfServerProcess plant(QString(), seed.fileName());
    ASSERT_TRUE(plant.Start());
    // The ini now points the screen at this second server, so it must be written before open().
    TIniFile(Shared().IniFileName).WriteInteger("Site", "FlavourDbfPort", plant.Port());
    TfrmWBFlavour& s = open();
    for (QLabel* l : {s.lblBinBlendDesc0, s.lblBinBlendCode0, s.lblBinWeight0, s.lblBinBlendDesc1,
                      s.lblBinBlendCode1, s.lblBinWeight1})
        EXPECT_EQ(l->text(), "?") << l->objectName().toStdString();
    EXPECT_EQ(s.lblErrorMsg->text(), "Check the level switch of bin 30");
    // Step 2 and one batch done means a batch is running, so Batch is off and Cancel on.
    EXPECT_EQ(s.lblGStep->text(), "2");
    EXPECT_EQ(s.lblBatchCompleted->text(), "1");
    EXPECT_TRUE(s.btnCancel->isEnabled()) << "a batch runs: Cancel is the operator's";
    EXPECT_FALSE(s.btnBatch->isEnabled());
}

TEST_F(WBFlavour, F11HidesTheScreenAndShowingItAgainKeepsTheOrder) {
    TfrmWBFlavour& s = open();
    enter(s, "3512", "1234", "2");
    destination(s, 3);
    s.btnAdd->click();
    ASSERT_EQ(s.Order().Requested, 2);
    // F11 goes to whichever widget has the focus.
    QTest::keyClick(focus(), Qt::Key_F11);
    EXPECT_FALSE(s.isVisible());
    // The same object comes back from WBFlavourScreen and from showing the screen again.
    EXPECT_EQ(WBFlavourScreen(), &s) << "hidden, never destroyed";
    EXPECT_EQ(ShowWBFlavour(), &s);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.Order().Requested, 2);
    EXPECT_EQ(s.Order().BatchGrind, 1);
    EXPECT_EQ(s.Order().Destination, 3);
    EXPECT_EQ(s.lblBatchReq->text(), "2");
    // The order's fields survive hiding; the operator's approval does not.
    EXPECT_FALSE(s.Order().OperatorOk) << "the operator's password is asked again";
}

TEST_F(WBFlavour, WithoutTheCentralDatabaseTheStationKeepsItsOwn) {
    // Port 1 on the local host: the central database cannot be reached.
    ASSERT_TRUE(WritePrivateFile(Shared().FlavourDbFile, "[Log]\r\nHost=127.0.0.1\r\nPort=1\r\npass=x\r\n"));
    TCbase* station = Cbase();
    TfrmWBFlavour* s = ShowWBFlavour();
    // Without the central database the station's connection stays in place.
    EXPECT_EQ(Cbase(), station);
    EXPECT_TRUE(s->lblErrorMsg->text().startsWith("The flavour database (127.0.0.1, schema tarmel) cannot be "
                                                  "reached"))
        << s->lblErrorMsg->text().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    focusOn(s->txtProductCode);
    type(s->txtProductCode, "3512");
    // The lookup fails on the connection, so Add stays disabled and the label names the database.
    EXPECT_FALSE(s->btnAdd->isEnabled());
    EXPECT_TRUE(s->lblErrorMsg->text().startsWith("The flavour database")) << "said, not \"not found\"";
    // Back: the next lookup reaches it and switches the station over.
    ASSERT_TRUE(WriteConnectionFile(Shared().FlavourDbFile, Server().Settings(central())));
    // Waits for a refresh to fill bin 30's blend code before the lookup is retried.
    ASSERT_TRUE(WaitFor([&] { return s->lblBinBlendCode0->text() == "35001"; }));
    focusOn(s->txtProductCode);
    s->txtProductCode->clear();
    type(s->txtProductCode, "3512");
    EXPECT_EQ(s->lblErrorMsg->text(), "Product Code Accepted.");
    // The successful lookup switched the shared connection to the screen's.
    EXPECT_EQ(Cbase(), s->Holder());
    CloseWBFlavour();
    // Closing the screen gives the connection back.
    EXPECT_EQ(Cbase(), station);
}
