// The action list on the real database: which table a machine reads it from.
#include "Database.h"
#include "DbfServer.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uDisplay.h"
#include "base/uShared.h"
#include "bins/fBins.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "records/fFilm.h"
#include "weighing/fNetWgt.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/uAcDet.h"
#include "workflow/uAcLine.h"
#include "workflow/uAcSav.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QFile>
#include <QListWidget>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each test loads the list again through loaded() after setting a machine number, so the table it
// comes from is decided at load time, not when the fixture is built.
class Actions : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The plant rows go in as 01, 00, 02, yet the tests expect them back as 00, 01, 02, so the
        // load orders the list by its long names and not by the order of insertion.
        ASSERT_TRUE(RunSql("insert into actions (LONG_NAM, SHRT_NAM, ACT_TYPE, CALIBRATE) values "
                           "('01 Production', 'Prod', 'P', 0), ('00 Start of Shift', 'Start', 'S', 0), "
                           "('02 Change Over', 'CO', 'C', 1)"));
        // canacts gets two rows against the plant's three, so a load from the wrong table fails on
        // the count as well as on the names.
        ASSERT_TRUE(RunSql("insert into canacts (LONG_NAM, SHRT_NAM, ACT_TYPE, CALIBRATE) values "
                           "('01 Can Production', 'Prod', 'P', 0), ('00 Can Start', 'Start', 'S', 0)"));
    }
    // Reloads for whatever machine number Shared().Setup holds at the call and returns only the
    // long names, in the list's order. Each load replaces Workflow().ActionList rather than adding
    // to it, which the test after the next one relies on.
    static QStringList loaded() {
        LoadActions();
        QStringList names;
        for (const ActionEntry& e : Workflow().ActionList)
            names << e.LongName;
        return names;
    }
    StationFixture fx;
};
} // namespace

// Machines 14 and 18 read canacts. 0, 7, 10, 21 and 99 all read the plant's actions table, 99
// being a number no case names. The cases run one after another in one fixture, so each switch
// between the tables must leave no rows of the other behind.
TEST_F(Actions, CanMachinesReadCanactsTheOthersActions) {
    const QStringList plant{"00 Start of Shift", "01 Production", "02 Change Over"};
    const QStringList cans{"00 Can Start", "01 Can Production"};
    const struct {
        int machine;
        QStringList names;
    } cases[] = {{14, cans}, {18, cans}, {0, plant}, {7, plant}, {10, plant}, {21, plant}, {99, plant}};
    for (const auto& c : cases) {
        Shared().Setup.MachineNo = c.machine;
        EXPECT_EQ(loaded(), c.names) << "machine " << c.machine;
    }
}

// 10 first loads the three plant rows; 14 must then bring in the two can rows, so nothing is kept
// from the earlier load. Item 1's type 'P' is that of "01 Can Production", which shows that the
// type column comes from canacts too.
TEST_F(Actions, ALoadAfterTheNumberChangedReadsTheNewMachinesTable) {
    Shared().Setup.MachineNo = 10;
    ASSERT_EQ(loaded().size(), 3);
    Shared().Setup.MachineNo = 14;
    EXPECT_EQ(loaded(), (QStringList{"00 Can Start", "01 Can Production"}));
    EXPECT_EQ(Workflow().ActionList.at(1).ActionType, 'P');
}

// ---------------------------------------------------------------------------
// The records of actions and the action dialog.

namespace {
// The time of a record made now, as the records keep it, read before and after the
// record so that a minute turning in between does not fail the test.
struct TNowWindow {
    // Taken when the window is constructed, before the record is written; Holds reads the clock
    // again only at the check.
    int Before = TimeAsHhmm(QTime::currentTime());
    // Both ends are inclusive and compared as plain integers from TimeAsHhmm, so a record stamped
    // in either the first or the turned minute passes.
    bool Holds(int hhmm) const { return hhmm >= Before && hhmm <= TimeAsHhmm(QTime::currentTime()); }
};

// DemoPlantTest::SetUp has already loaded the demo plant's action list; the operator's initials
// and display name are set as a login would set them.
class ActionRecords : public DemoPlantTest {
protected:
    void SetUp() override {
        DemoPlantTest::SetUp();
        // The positions the tests below choose (4 "04 Change Over", 18 the end of shift) hold only
        // for this list of 19.
        ASSERT_EQ(Workflow().ActionList.size(), 19);
        Workflow().OperatorInitials = "jdx";
        StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
    }
    // A product running: the "Product" command enabled, the product in CurrentSpec.
    void runProduct(int code = 512) {
        Workflow().CurrentSpec.ProdCode = code;
        StationDisplay().SetProductRunning(true);
    }
    // Points the station's own DBF settings at the test server, for code that opens its own client
    // rather than taking one, such as ClearShiftLogFlag and the end of shift.
    void useDbf(const DbfServerProcess& dbf) {
        Shared().Setup.ServerName = "127.0.0.1";
        Shared().Setup.ServerPort = dbf.Port();
    }
    // Opens a new client for each read, so each check sees what the server holds at that moment.
    // "(no server)" and "(no record)" never equal an expected field value, so a failed read shows
    // up in the failure message.
    static QString dbfField(const DbfServerProcess& dbf, const QString& table, int record,
                            const QString& field) {
        TdbfServ client("127.0.0.1", dbf.Port());
        if (!client.WaitConnected(3000)) return "(no server)";
        TStringListDbf rec;
        if (!client.ReadRecord(table, record, rec)) return "(no record)";
        return DbfValue(rec, field);
    }
    // rec_num orders the rows as they were written, so the expected lists are in the order the
    // actions were recorded.
    QStringList actions() { return Rows("select act_ion from action order by rec_num"); }
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
};
} // namespace

// One full record goes through each writer, then the same writers run again with no operator. Of
// the second set only the gate log arrives.
TEST_F(ActionRecords, EachWriterFillsItsColumnsAndSkipsARecordWithoutItsOperator) {
    const TNowWindow window;
    TActionSave a;
    a.Machine = 5;
    a.Action = 4;
    a.OpInit = "JD";
    a.Cases = 12;
    a.Product = 512;
    // The apostrophes make sure the writer escapes quotes; des_cr must give the text back
    // unchanged.
    a.Description = "O'Brien's test";
    a.Fon = 77;
    a.DeclWt = 340;
    a.LeftWt = 341.25;
    a.RightWt = 339.5;
    a.BagWt = 12.5;
    a.Shift = 2;
    a.SaveAction();
    a.SaveNetWeight();
    // Opening (1) comes back in com_ment as "Open" with its ready time. Closing (0) comes back as
    // "Close" with the ready time left empty.
    a.SaveGateLog(3, 1, "14:30", 101);
    a.SaveGateLog(3, 0, "", 101);
    TActionDetail d;
    d.Machine = 5;
    d.Date = QDate(2026, 12, 13);
    d.Time = 1405;
    d.Operator = "Jane Doe";
    d.Action = 4;
    d.ActionDescription = "04 Change Over";
    d.Cases = 12;
    d.Product = 512;
    d.Description = "first";
    d.SaveActionDetail();
    // The second save ends with one action_det row holding action 5 and "second". act_desc keeps
    // "04 Change Over" because ActionDescription was not changed.
    d.Description = "second"; // the machine's one row is replaced
    d.Action = 5;
    d.SaveActionDetail();
    TActionLine l;
    l.Machine = 5;
    l.Date = QDate(2026, 12, 13);
    l.Time = 905;
    l.Answer = "Yes";
    l.OperatorName = "Jane Doe";
    l.Product = 512;
    l.Fon = 77;
    l.SaveLineClearance();
    l.Answer = "No";
    l.SaveToolCheck();
    l.SaveToolCheck(); // always a new row

    // Without initials or operator: no action, net weight, detail, clearance or tool row.
    TActionSave none;
    // Initials made only of spaces count as none, so the action and net weight writers skip this
    // record.
    none.OpInit = "  ";
    none.SaveAction();
    none.SaveNetWeight();
    none.SaveGateLog(4, 1, "x", 0); // the gate log is written all the same
    TActionDetail noDetail;
    // A machine number without an operator is still skipped, so the check rests on the operator
    // and not on the machine.
    noDetail.Machine = 6;
    noDetail.SaveActionDetail();
    TActionLine noLine;
    noLine.SaveLineClearance();
    noLine.SaveToolCheck();

    // Every read of the tables below waits on this, since the writers' records must have arrived
    // first.
    ASSERT_TRUE(RecordsDelivered());
    // dat_e = curdate() yields 1 for a record dated today, so the date needs no fixed value; the
    // time is checked against the window instead.
    const QStringList action = Rows("select machine, dat_e = curdate(), tim_e, act_ion, op_init, cas_es, "
                                    "pro_duct, des_cr, f_o_n from action");
    ASSERT_EQ(action.size(), 1);
    const QStringList f = action.first().split('\t');
    EXPECT_EQ(f.mid(0, 2), (QStringList{"5", "1"}));
    EXPECT_TRUE(window.Holds(f[2].toInt())) << "the event's hours and minutes: " << f[2].toStdString();
    EXPECT_EQ(f.mid(3), (QStringList{"4", "JD", "12", "512", "O'Brien's test", "77"}));
    // The weights come back with their fractions (341.25, 339.5). The timestamp only has to be
    // less than two minutes old.
    EXPECT_EQ(Rows("select mach_no, prod_uct, decl_wt, lt_wgt, rt_wgt, bag_wgt, shif_t, op_init, "
                   "timestampdiff(minute, dat_tim, now()) < 2, f_o_n from netwgt"),
              (QStringList{"5\t512\t340\t341.25\t339.5\t12.5\t2\tJD\t1\t77"}));
    // The third row comes from the empty TActionSave: machine -1, product 0, blend 0 and no
    // initials, written in spite of the missing operator.
    EXPECT_EQ(Rows("select mach_no, pro_duct, bin_no, blend_no, com_ment, rdy_at, op_init, dat_e is not null "
                   "from gatelogs order by id"),
              (QStringList{"5\t512\t3\t101\tOpen\t14:30\tJD\t1", "5\t512\t3\t101\tClose\t\tJD\t1",
                           "-1\t0\t4\t0\tOpen\tx\t\t1"}));
    EXPECT_EQ(Rows("select machine, dat_e, tim_e, operator, act_ion, act_desc, cas_es, pro_duct, des_cr from "
                   "action_det"),
              (QStringList{"5\t2026-12-13\t1405\tJane Doe\t5\t04 Change Over\t12\t512\tsecond"}));
    EXPECT_EQ(Rows("select dat_e, tim_e, op_name, line_clr, pro_duct, f_o_n, mach_no from lineclr"),
              (QStringList{"2026-12-13\t905\tJane Doe\tYes\t512\t77\t5"}));
    // Two identical rows, one for each SaveToolCheck call.
    EXPECT_EQ(Rows("select dat_e, tim_e, op_name, tool_chk, mach_no from toolchk"),
              (QStringList{"2026-12-13\t905\tJane Doe\tNo\t5", "2026-12-13\t905\tJane Doe\tNo\t5"}));
}

// 12000 cases are stored as 9999 in both records. The first record, action 1, sets the mode and
// clears the run's head sums. The end of the run is recorded as 99, with product 0 because the
// product was stopped first.
TEST_F(ActionRecords, RecordActionWritesTheActionTheDetailAndTheRunsProgress) {
    runProduct();
    Workflow().CaseCount = 12000;
    Workflow().Fon = 4242;
    Workflow().ActionDescription = "calibrated";
    StationDisplay().SetText(TStationDisplay::Average, "341.27");
    StationDisplay().SetText(TStationDisplay::Samples, "17");
    Weighing().SampleCount = {4, 5};
    Weighing().RunningSum = {1360, 1700};
    Workflow().CurrentAction = 1;
    RecordAction();
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Mode), "Production");
    EXPECT_EQ(Workflow().CaseCount, 9999) << "12000 cases are recorded as 9999, and stay so";
    EXPECT_EQ(Weighing().SampleCount, (std::array<int, 2>{0, 0})) << "the run average starts again";
    EXPECT_EQ(Weighing().RunningSum, (std::array<double, 2>{0, 0}));

    // The end of the run: a pseudo-action leaves the mode field as it is.
    Workflow().CurrentAction = PseudoAction::EndOfRun;
    StationDisplay().SetProductRunning(false);
    RecordAction();
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Mode), "Production");

    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(
        Rows(
            "select machine, act_ion, op_init, cas_es, pro_duct, des_cr, f_o_n from action order by rec_num"),
        (QStringList{"5\t1\tJD\t9999\t512\tcalibrated\t4242", "5\t99\tJD\t9999\t0\tcalibrated\t4242"}));
    // The detail table holds one row per machine, so only the end of the run's 99 is left; its
    // act_desc is 99 as well.
    EXPECT_EQ(Rows("select machine, dat_e = curdate(), operator, act_ion, act_desc, cas_es, pro_duct from "
                   "action_det"),
              (QStringList{"5\t1\tJane Doe\t99\t99\t9999\t0"}));
    // The progress takes the display's Average and Samples, 341.27 and 17. It does not take the
    // head sums, which would give 1360/4 = 340 and 1700/5 = 340.
    EXPECT_EQ(Rows("select machine_no, avg_wgt, samp_cnt, qc_date is not null from qc_prod"),
              (QStringList{"5\t341.27\t17\t1"}));
}

// Machine 7 records its actions under 7 but its QC summary in machine 5's row. Of four end-of-run
// attempts, only the one with a saved sample, a non-zero average and the EndOfRun action writes
// qc_done.
TEST_F(ActionRecords, TheEndOfARunWithSamplesLeavesItsSummary) {
    // The QC record as the bag tare left it, machine 7 packing into machine 5's row.
    ASSERT_TRUE(RunSql("insert into qc_prod (machine_no, product, decl_wt, tare_wgt, `release`) values "
                       "(5, '512', 340, 12.4, 1)"));
    // The QC row is inserted for machine 5 while the station runs as 7, so any summary must be
    // found through machine 5's row.
    Shared().Setup.MachineNo = 7;
    StationDisplay().SetText(TStationDisplay::Average, "342.10");
    StationDisplay().SetText(TStationDisplay::Samples, "30");
    const struct {
        bool sampleSaved;
        const char* average;
        int action;
        bool summary;
    } cases[] = {
        {true, "342.10", PseudoAction::EndOfRun, true},
        {false, "342.10", PseudoAction::EndOfRun, false}, // no sample was logged
        {true, "0.00", PseudoAction::EndOfRun, false},    // no average
        {true, "342.10", 2, false},                       // not the end of a run
    };
    for (const auto& c : cases) {
        Workflow().SampleSaved = c.sampleSaved;
        StationDisplay().SetText(TStationDisplay::Average, c.average);
        Workflow().CurrentAction = c.action;
        RecordAction();
    }
    ASSERT_TRUE(RecordsDelivered());
    // avg_wgt 342.1 comes from the display text "342.10". decl_wt and tare_wgt come from the
    // qc_prod row inserted above, and the machine is 5, not 7.
    EXPECT_EQ(
        Rows("select machine, prod_code, op_init, avg_wgt, decl_wt, tare_wgt, done_date is not null from "
             "qc_done"),
        (QStringList{"5\t512\tJD\t342.1\t340\t12.4\t1"}));
    // samp_cnt becomes 30 from the display's Samples; product and `release` keep what the insert
    // gave them.
    EXPECT_EQ(Rows("select machine_no, product, `release`, samp_cnt from qc_prod"),
              (QStringList{"5\t512\t1\t30"}))
        << "the progress leaves the rest of the QC record alone";
    // Every action row, including the three that wrote no summary, carries the station's own
    // number 7.
    EXPECT_EQ(Rows("select distinct machine from action"), (QStringList{"7"}));
}

// With no actions, FindActionByType finds nothing and gives 0. RecordAction then writes neither an
// action nor a detail row, and ChooseAction on position 0 still closes.
TEST_F(ActionRecords, AnEmptyActionListRecordsNothing) {
    Workflow().ActionList.clear();
    Workflow().CurrentAction = FindActionByType('S');
    EXPECT_EQ(Workflow().CurrentAction, 0);
    RecordAction();
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_TRUE(actions().isEmpty());
    EXPECT_TRUE(Rows("select * from action_det").isEmpty());
    EXPECT_TRUE(ChooseAction(0, nullptr)) << "an empty dialog closes";
}

// The client is passed straight in, so the station's own server settings play no part. For machine
// 18, DT_101 and DT_102 take the index given, and DT_103 depends on the declared weight: "0" for
// 1300.0, "2" for 1300.5. Machine 5 leaves the second case's 99 and 2 in place.
TEST_F(ActionRecords, Machine18TellsThePlantItsActionAndTheBagSize) {
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    TdbfServ client("127.0.0.1", dbf.Port());
    const struct {
        int machine;
        double declared;
        int index;
        const char* dt101;
        const char* dt103;
    } cases[] = {
        {18, 1300.0, 4, "4", "0"},
        {18, 1300.5, 99, "99", "2"},
        {5, 1500.0, 7, "99", "2"}, // other machines leave the record alone
    };
    for (const auto& c : cases) {
        Shared().Setup.MachineNo = c.machine;
        Workflow().DeclaredWeight = c.declared;
        WriteDowntimeFields(&client, c.index);
        EXPECT_EQ(dbfField(dbf, "pkgst15", 1, "DT_101"), c.dt101) << c.machine << " " << c.declared;
        EXPECT_EQ(dbfField(dbf, "pkgst15", 1, "DT_102"), c.dt101);
        EXPECT_EQ(dbfField(dbf, "pkgst15", 1, "DT_103"), c.dt103);
    }
}

// Four flags are set to "T", then five machines clear theirs. LOG_14, LOG_407 and LOG_603 end as
// "F", while LOG_WB, which none of the calls clears, stays "T".
TEST_F(ActionRecords, TheShiftLogFlagIsClearedOnTheMachinesThatHaveOne) {
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    useDbf(dbf);
    TdbfServ client("127.0.0.1", dbf.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    TStringListDbf set;
    for (const char* f : {"LOG_14", "LOG_407", "LOG_603", "LOG_WB"})
        DbfAdd(set, f, "T");
    ASSERT_TRUE(client.WriteRecord("pkgst14", 1, set));
    for (int machine : {21, 14, 18, 5, 10})
        ClearShiftLogFlag(machine);
    EXPECT_EQ(dbfField(dbf, "pkgst14", 1, "LOG_14"), "F");
    EXPECT_EQ(dbfField(dbf, "pkgst14", 1, "LOG_407"), "F");
    EXPECT_EQ(dbfField(dbf, "pkgst14", 1, "LOG_603"), "F");
    EXPECT_EQ(dbfField(dbf, "pkgst14", 1, "LOG_WB"), "T") << "no other field is touched";

    // No server: the wait ends, the flag stays, the message line says so.
    dbf.Stop();
    ClearShiftLogFlag(14);
    // The message names LOG_407 for machine 14, so that is machine 14's flag.
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Message),
              "Shift log flag LOG_407 not cleared: the DBF server did not answer");
}

// Each choice goes through ChooseAction with no parent, and the action table then shows which
// choices were recorded.
TEST_F(ActionRecords, TheDialogsBranchesByTheChosenActionsType) {
    // Positions in the demo plant: 0 S, 1 P, 2 D, 3 blank, 4 C, 5 R, 18 E.
    const auto chosen = [&](int position) { return ChooseAction(position, nullptr); };

    // Nothing chosen: the dialog closes, nothing is recorded.
    EXPECT_TRUE(chosen(-1));
    // Production with no product running: ignored.
    dialogs.Expect<TNetWeightRequest>([](TNetWeightRequest&) { return true; });
    EXPECT_TRUE(chosen(1));
    // Position 1 is remembered as the chosen index even though nothing is recorded and
    // CurrentAction is not moved.
    EXPECT_EQ(Workflow().ChosenActionIndex, 1);
    // Another type: recorded whether a product runs or not.
    EXPECT_TRUE(chosen(2));
    EXPECT_EQ(Workflow().CurrentAction, 2);
    // A packaging change with no product: nothing to change, nothing recorded.
    EXPECT_TRUE(chosen(5));
    // CurrentAction still holds 2 from the choice before, so the packaging change without a
    // product recorded nothing.
    EXPECT_EQ(Workflow().CurrentAction, 2);
    runProduct();
    dialogs.Expect<TPackagingMaterialsRequest>([](TPackagingMaterialsRequest&) { return true; });
    // With a product running, the packaging materials dialog is shown and action 5 is recorded.
    EXPECT_TRUE(chosen(5));
    // Production with a product: the net weight dialog until it was done once.
    dialogs.Expect<TNetWeightRequest>([](TNetWeightRequest&) {
        Workflow().NetWeightDone = true;
        return true;
    });
    EXPECT_TRUE(chosen(1));
    EXPECT_TRUE(chosen(1));
    // Leaving production clears the run's head statistics.
    Weighing().SampleCount = {3, 2};
    // Position 3, whose type is blank, is recorded as 3, sets the mode to "Standby" and clears the
    // head counts.
    EXPECT_TRUE(chosen(3));
    EXPECT_EQ(Weighing().SampleCount, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Mode), "Standby");
    dialogs.VerifyAllShown();
    ASSERT_TRUE(RecordsDelivered());
    // 2 comes from the other type, 5 from the packaging change with a product, the two 1s from
    // production with a product, and 3 from the blank type. The ignored choices leave no row.
    EXPECT_EQ(actions(), (QStringList{"2", "5", "1", "1", "3"}));
}

// Choosing position 18, the end of shift, records 99 first whenever a product runs. On machine 5
// the case entry dialog comes with 5 production samples, running or not, and not with 4. PM21 and
// PM22 instead get the prompt and their filler's bin screen.
TEST_F(ActionRecords, TheEndOfShiftEndsTheRunFirst) {
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    useDbf(dbf);
    const struct {
        int machine;
        bool running;
        int samples;
        bool caseEntry;
        const char* message;
        TBinScreen screen;
        QStringList recorded;
    } cases[] = {
        {5, true, 5, true, nullptr, TBinScreen::None, {"99", "18"}},
        {5, false, 5, true, nullptr, TBinScreen::None, {"18"}},
        {5, true, 4, false, nullptr, TBinScreen::None, {"99", "18"}},
        {21,
         true,
         0,
         false,
         "Please make sure to END Filling or Dumping on PM21 before logging out!",
         TBinScreen::Pm21Filler,
         {"99", "18"}},
        {22,
         false,
         0,
         false,
         "Please make sure to END Filling or Dumping on PM22 before logging out!",
         TBinScreen::Pm22Filler,
         {"18"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        // The table is emptied on each pass so that each case's expected list holds only its own
        // records.
        ASSERT_TRUE(RunSql("delete from action"));
        Shared().Setup.MachineNo = c.machine;
        // The list is reloaded for this case's machine number, since the loaded table depends on
        // it.
        LoadActions();
        // Cleared first because the case before may have left a product running.
        StationDisplay().SetProductRunning(false);
        if (c.running) runProduct();
        Workflow().CurrentAction = 1;
        Workflow().PendingProductCode = 620;
        Workflow().CaseCount = 40;
        Workflow().CaseCountEntered = false;
        // Set to true so that the check further down can see the end of shift clear it.
        Workflow().LineClearanceDone = true;
        Weighing().ProductionSamples = c.samples;
        if (c.caseEntry) dialogs.Expect<TCaseEntryRequest>([](TCaseEntryRequest&) { return true; });
        if (c.message) prompts.Expect(c.message);
        if (c.screen != TBinScreen::None)
            dialogs.Expect<TBinScreenRequest>([&](TBinScreenRequest& r) {
                EXPECT_EQ(r.Screen, c.screen);
                return true;
            });
        EXPECT_TRUE(ChooseAction(18, nullptr));
        dialogs.VerifyAllShown();
        prompts.VerifyAllShown();
        EXPECT_EQ(Workflow().CurrentAction, 18);
        EXPECT_FALSE(Workflow().LineClearanceDone);
        // Only a running product has a run to clear: pending code, case count, samples and the two
        // commands.
        if (c.running) {
            EXPECT_EQ(Workflow().PendingProductCode, 0);
            EXPECT_EQ(Workflow().CaseCount, 0);
            EXPECT_EQ(Weighing().ProductionSamples, 0);
            EXPECT_FALSE(StationDisplay().Command(TCommand::CaseEntry).Enabled);
            EXPECT_FALSE(StationDisplay().Command(TCommand::BagWeight).Enabled);
        }
        ASSERT_TRUE(RecordsDelivered());
        EXPECT_EQ(actions(), c.recorded);
    }
    // PM21's end of shift reached the server set by useDbf and cleared LOG_14.
    EXPECT_EQ(dbfField(dbf, "pkgst14", 1, "LOG_14"), "F") << "PM21's shift log flag";
}

// Enter with nothing chosen accepts and records nothing. setResult(0) resets the result before the
// dialog is shown again, so the next check reads a new result. Three down arrows pass rows 0, 1
// and 2 and choose action 2. Escape after an arrow rejects and records nothing more.
TEST_F(ActionRecords, TheActionDialogIsWorkedByKeys) {
    runProduct();
    TfrmAction dlg;
    dlg.show();
    ASSERT_EQ(dlg.lbxAction->count(), 19);
    EXPECT_EQ(dlg.lbxAction->item(4)->text(), "04 Change Over");
    // Enter with nothing chosen closes without a record.
    QTest::keyClick(dlg.lbxAction, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    dlg.setResult(0);
    dlg.show();
    for (int i = 0; i < 3; ++i) // the first arrow chooses the first action
        QTest::keyClick(dlg.lbxAction, Qt::Key_Down);
    QTest::keyClick(dlg.lbxAction, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Workflow().CurrentAction, 2);
    dlg.show();
    QTest::keyClick(dlg.lbxAction, Qt::Key_Down);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(actions(), (QStringList{"2"}));
}
