// The sample log and the average-weight record on the real database and DBF server.
#include "Database.h"
#include "DbfServer.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "TestEnv.h"

#include "base/uIniFile.h"
#include "data/uDbfServ.h"
#include "data/uRecWriter.h"
#include "weighing/fFilAdj.h"
#include "weighing/fWarning.h"
#include "weighing/uGraph.h"
#include "workflow/uWorkState.h"

#include <gtest/gtest.h>

namespace {
class WeighingDb : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        product.Apply();
    }
    StationFixture fx;
    RunningProduct product;
};
} // namespace

// Traces the insert text: machine 12, declared 340, actual 342.15 and head 0 fill the value list
// in that order. Date and time are left to the database through curdate() and an hour-minute
// format, and defective comes out as a literal 0.
TEST_F(WeighingDb, TheInsertTextOfASample) {
    TGraphSave row;
    row.MachineNo = 12;
    row.Declared = 340;
    row.Actual = 342.15;
    row.Head = 0;
    EXPECT_EQ(row.InsertText(),
              "insert into weight (machine, dat_e, tim_e, pack_size, act_wgt, fill_head, defective) "
              "Values (12, curdate(), date_format(now(),'%H%i'), 340, 342.15, 0, 0)");
}

// Each net weight plus the product's tare goes in as a gross reading, and the fill adjust request
// is answered yes whenever it comes. The query turns the date and time checks into 1 or 0, so
// "1\t1" means today's date and a time within 0 to 2359. Machine 5 and pack size 340 come from the
// running product.
TEST_F(WeighingDb, EverySampleInProductionIsARow) {
    ScriptedDialogs advice;
    advice.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
    for (double net : {341.25, 339.5, 340.0})
        ProcessSample(net + product.Tare);
    EXPECT_EQ(
        Rows("select machine, pack_size, act_wgt, fill_head, defective, dat_e = curdate(), "
             "tim_e between 0 and 2359 from weight order by id"),
        (QStringList{"5\t340\t341.25\t0\t0\t1\t1", "5\t340\t339.5\t0\t0\t1\t1", "5\t340\t340\t0\t0\t1\t1"}));
    EXPECT_TRUE(Workflow().SampleSaved);
}

// A bag is a record before it is anything on the screen: were the station to die while
// the screen changes, or while the operator reads the out-of-tolerance message, the bag
// is already in the durable queue.
TEST_F(WeighingDb, EveryBagIsQueuedBeforeTheScreenChanges) {
    // Net 341 is in tolerance and brings no message; 300 and 360 fall outside and each brings its
    // own operator message.
    const struct {
        double net;
        const char* message; // the operator's message it brings, if any
    } bags[] = {
        {341.0, nullptr},
        {300.0, "Sample is below Minimum tolerance."},
        {360.0, "Sample is above Maximum tolerance."},
    };
    ScriptedDialogs advice;
    advice.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
    ScriptedPrompter prompts;
    TRecordWriter* writer = RecordWriter();
    // Waiting plus delivered counts a bag's record even if the writer has already sent it on by
    // the time of the check.
    const auto recorded = [writer] { return writer->Waiting() + writer->Delivered(); };
    for (const auto& bag : bags) {
        SCOPED_TRACE(bag.net);
        const qint64 before = recorded();
        qint64 atFirstChange = -1;
        qint64 whileAsked = -1;
        // Only the first display signal of a bag sets the count; the later text, colour or chart
        // signals of the same bag leave it alone.
        const auto firstChange = [&] {
            if (atFirstChange < 0) atFirstChange = recorded();
        };
        // The connections hang on this per-bag context object, so they are dropped when it goes
        // out of scope and never fire for the next bag.
        QObject context;
        QObject::connect(&StationDisplay(), &TStationDisplay::textChanged, &context, firstChange);
        QObject::connect(&StationDisplay(), &TStationDisplay::coloursChanged, &context, firstChange);
        QObject::connect(&StationDisplay(), &TStationDisplay::chartChanged, &context, firstChange);
        prompts.DuringAsk = [&](const QString&) { whileAsked = recorded(); };
        if (bag.message) prompts.Expect(bag.message);
        ProcessSample(bag.net + product.Tare);
        // Exactly one more record than before, counted at the first display change.
        EXPECT_EQ(atFirstChange, before + 1) << "the bag's record, and only it, before the first change";
        if (bag.message) {
            EXPECT_EQ(whileAsked, before + 1) << "queued while the operator reads the message";
        }
    }
    prompts.VerifyAllShown();
    // 341.0 is read back as "341", so the three rows keep the order of the bags.
    EXPECT_EQ(Rows("select act_wgt from weight order by id"), (QStringList{"341", "300", "360"}));
}

// Machine 7 is written as 5, and gross 352 is stored as 340. After the declared text is cleared,
// gross 352.5 is stored as 340.5 with pack size 0.
TEST_F(WeighingDb, Machine7WritesAsMachine5AndAnEmptyDeclaredTextAsZero) {
    product.Machine = 7;
    product.Apply();
    ProcessSample(352.0);
    StationDisplay().SetText(TStationDisplay::Decl, QString());
    ProcessSample(352.5);
    EXPECT_EQ(Rows("select machine, pack_size, act_wgt from weight order by id"),
              (QStringList{"5\t340\t340", "5\t0\t340.5"}));
}

// Action type 'D' takes the product out of production; the production warning is answered yes, and
// still no weight row appears.
TEST_F(WeighingDb, NoRowOutsideProduction) {
    product.ActionType = 'D';
    product.Apply();
    ScriptedDialogs warning;
    warning.AllowAny<TProductionWarningRequest>([](TProductionWarningRequest&) { return true; });
    ProcessSample(352.0);
    EXPECT_EQ(Rows("select count(*) from weight"), QStringList{"0"});
}

// A real DBF server is started and the setup points at it. The first Save inserts a row for
// machine 7, with 341.256 stored as 341.26. The second Save updates that same row, and a separate
// client reads DBF record 7 back with the last values.
TEST_F(WeighingDb, AverageWeightRecordGoesToMySqlAndTheDbfServer) {
    DbfServerProcess dbf;
    ASSERT_TRUE(dbf.Start());
    Shared().Setup.ServerName = "127.0.0.1";
    Shared().Setup.ServerPort = dbf.Port();
    TAvgWgt avg;
    avg.MachineNo = 7;
    avg.ProductCode = 512;
    avg.Average = 341.256;
    avg.Declared = 340;
    avg.Save();
    EXPECT_EQ(Rows("select mach_no, average, prod_code, decl_wt from avgwgt"),
              QStringList{"7\t341.26\t512\t340"})
        << "a machine without a row gets one";
    avg.Average = 339.5;
    avg.Save();
    EXPECT_EQ(Rows("select mach_no, average from avgwgt"), QStringList{"7\t339.5"}) << "then it is updated";
    TdbfServ client("127.0.0.1", dbf.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    TStringListDbf rec;
    ASSERT_TRUE(client.ReadRecord("avgwgt", 7, rec)) << "record = machine number, 7 stays 7";
    EXPECT_DOUBLE_EQ(DbfFloat(rec, "AVERAGE"), 339.5);
    EXPECT_EQ(DbfInt(rec, "PROD_CODE"), 512);
    EXPECT_DOUBLE_EQ(DbfFloat(rec, "DECL_WT"), 340);
}

// Port 1 has no listener, yet Save still writes MySQL. A default TAvgWgt has machine 0 and adds no
// row, so the count stays 1.
TEST_F(WeighingDb, AverageWeightWithoutADbfServerStillReachesMySql) {
    Shared().Setup.ServerName = "127.0.0.1";
    Shared().Setup.ServerPort = 1; // nothing listens there
    TAvgWgt avg;
    avg.MachineNo = 5;
    avg.ProductCode = 620;
    avg.Average = 283.4;
    avg.Declared = 283;
    avg.Save();
    EXPECT_EQ(Rows("select mach_no, average from avgwgt"), QStringList{"5\t283.4"});
    TAvgWgt none;
    none.Save(); // machine 0: nothing at all
    EXPECT_EQ(Rows("select count(*) from avgwgt"), QStringList{"1"});
}
