// The run's net-content verdict and the heads' capability: the tolerable negative
// error at each band edge of the rules' table, the running figures against a direct
// computation, the verdict of runs built bag by bag, and a run through ProcessSample
// as the scale feeds it, across the sample store's wrap, into its summary row.
#include "Database.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "TestEnv.h"

#include "base/uColours.h"
#include "base/uIniFile.h"
#include "weighing/fBagWgt.h"
#include "weighing/fFilAdj.h"
#include "weighing/fWarning.h"
#include "weighing/uGraph.h"
#include "weighing/uNetContent.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"

#include <QRegularExpression>

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

TEST(NetContent, TheTolerableNegativeErrorAtEveryBandEdge) {
    // Worked by hand from the table: a percentage is rounded up to the next tenth.
    const struct {
        double qn, tne;
    } cases[] = {
        {4.9, 0},     {5, 0.5},       {49.9, 4.5},  {50, 4.5},        {50.1, 4.5},    {99.9, 4.5},
        {100, 4.5},   {100.1, 4.6},   {150, 6.8},   {199.9, 9.0},     {200, 9},       {200.1, 9},
        {299.9, 9},   {300, 9},       {300.1, 9.1}, {340, 10.2},      {454, 13.7},    {499.9, 15.0},
        {500, 15},    {500.1, 15},    {999.9, 15},  {1000, 15},       {1000.1, 15.1}, {2268, 34.1},
        {10000, 150}, {10000.1, 150}, {15000, 150}, {15000.1, 150.1}, {25000, 250},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TolerableNegativeError(c.qn), c.tne, 1e-9) << "Qn " << c.qn;
    TNetContent n;
    n.Start(340);
    EXPECT_NEAR(n.T1, 329.8, 1e-9);
    EXPECT_NEAR(n.T2, 319.6, 1e-9);
}

TEST(NetContent, RunningFiguresDoNotDriftOverALongRun) {
    // 100,000 bags around a kilogram with a spread of a few tenths: a sum of squares
    // loses the spread in the digits of the mean; the running update keeps it.
    std::mt19937_64 random(20261213);
    std::normal_distribution<double> weight(1000.37, 0.31);
    std::vector<double> bags(100000);
    TRunningStat s;
    for (double& b : bags) {
        b = weight(random);
        s.Add(b);
    }
    double mean = 0;
    for (double b : bags)
        mean += b;
    mean /= double(bags.size());
    double squares = 0;
    for (double b : bags)
        squares += (b - mean) * (b - mean);
    const double sd = std::sqrt(squares / double(bags.size() - 1));
    EXPECT_EQ(s.Count, 100000);
    EXPECT_NEAR(s.Mean, mean, 1e-9);
    EXPECT_NEAR(s.StdDev(), sd, 1e-9);
    EXPECT_EQ(TRunningStat().StdDev(), 0);
}

namespace {
// A run of Qn 340 (TNE 10.2, T1 329.8, T2 319.6) from bags given as (weight, how many).
TNetContent runOf(std::initializer_list<std::pair<double, int>> bags) {
    TNetContent n;
    n.Start(340);
    for (const auto& [w, count] : bags)
        for (int i = 0; i < count; ++i)
            n.Add(w);
    return n;
}
} // namespace

TEST(NetContent, TheVerdictOfARun) {
    using V = TNetVerdict;
    const struct {
        const char* what;
        TNetContent run;
        V verdict;
    } cases[] = {
        {"29 bags", runOf({{345, 29}}), V::TooFew},
        {"a bag below T2 among ten", runOf({{345, 9}, {319.5, 1}}), V::Fails},
        {"30 good bags", runOf({{344, 15}, {346, 15}}), V::Meets},
        {"mean below Qn", runOf({{339.5, 20}, {340.3, 20}}), V::Fails},
        // A mean of exactly Qn is not below it, whatever the running mean's rounding.
        {"mean exactly Qn", runOf({{339.9, 13}, {340.3, 13}, {339.8, 13}, {340.0, 1}}), V::AtRisk},
        {"3 of 100 below T1", runOf({{346, 97}, {329.7, 3}}), V::Fails},
        {"one bag below T2", runOf({{346, 99}, {319.5, 1}}), V::Fails},
        {"one bag at T2 is not below it", runOf({{346, 99}, {319.6, 1}}), V::Meets},
        {"a bag at T1 is not below it", runOf({{346, 39}, {329.8, 1}}), V::Meets},
        // 1 of 40 below T1 is 2.5 %: allowed, but past 2.0 %.
        {"2.5 % below T1", runOf({{346, 39}, {329.7, 1}}), V::AtRisk},
        {"2.2 % below T1", runOf({{346, 978}, {329.7, 22}}), V::AtRisk},
        {"2.0 % below T1", runOf({{346, 980}, {329.7, 20}}), V::Meets},
        // Mean 340.1, sd 1.1, n 40: the standard error is 0.17, two of them 0.35.
        {"mean within two standard errors", runOf({{339, 20}, {341.2, 20}}), V::AtRisk},
        {"mean two standard errors up", runOf({{339, 20}, {343, 20}}), V::Meets},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerdictText(c.run.Verdict()), VerdictText(c.verdict)) << c.what;
    TNetContent tiny;
    tiny.Start(4);
    tiny.Add(4);
    EXPECT_EQ(tiny.Verdict(), V::NotApplicable) << "the rules start at 5 g";
}

TEST(NetContent, EachHeadsCapabilityAgainstTheLimits) {
    // LSL 331, USL 349 (340 ± 9). 338, 340, 342: mean 340, sd 2: Cp = 18 / 12 = 1.5 and
    // Cpk = 9 / 6 = 1.5. 344, 346, 348: mean 346: Cpk = (349 − 346) / 6 = 0.5.
    TRun run;
    run.Start(QDateTime::currentDateTime(), 512, 5, "JD", 340, 331, 349, true);
    for (double w : {338.0, 340.0, 342.0})
        run.Add(0, w);
    for (double w : {344.0, 346.0, 348.0})
        run.Add(1, w);
    EXPECT_NEAR(run.Heads[0].Cp(331, 349), 1.5, 1e-12);
    EXPECT_NEAR(run.Heads[0].Cpk(331, 349), 1.5, 1e-12);
    EXPECT_NEAR(run.Heads[1].Cp(331, 349), 1.5, 1e-12);
    EXPECT_NEAR(run.Heads[1].Cpk(331, 349), 0.5, 1e-12);
    EXPECT_EQ(run.Net.Bags.Count, 6);
    // Three bags a head give no figure on the panel yet, and no flag: it would swing
    // with every bag.
    EXPECT_EQ(CapabilityText(run), "Left: n 3 of 10   |   Right: n 3 of 10");
    EXPECT_FALSE(run.Heads[1].Low(331, 349));
    // Twelve a head (the same three, four times): sd 1.7056, Cp 18 / 10.23 = 1.76,
    // Cpk 9 / 5.117 = 1.76 and 3 / 5.117 = 0.59.
    for (int i = 0; i < 3; ++i) {
        for (double w : {338.0, 340.0, 342.0})
            run.Add(0, w);
        for (double w : {344.0, 346.0, 348.0})
            run.Add(1, w);
    }
    EXPECT_EQ(CapabilityText(run),
              "Left: n 12  mean 340.00  sd 1.71  Cp 1.76  Cpk 1.76   |   Right: n 12  mean "
              "346.00  sd 1.71  Cp 1.76  Cpk 0.59  LOW");
    EXPECT_TRUE(run.Heads[1].Low(331, 349));
    THeadCapability flat;
    flat.Bags.Add(340);
    flat.Bags.Add(340);
    EXPECT_EQ(flat.Cpk(331, 349), 0) << "no spread, no figure";
    EXPECT_FALSE(flat.Low(331, 349)) << "and no flag";
}

namespace {
class RunThroughTheScale : public ::testing::Test {
protected:
    void SetUp() override {
        TIniFile(fx.Ini()).WriteInteger("Setup", "#OfAvgs", 3);
        Weighing().AutoToggle = true;
        product.Apply();
        prompts.AllowAny();
        dialogs.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
        dialogs.AllowAny<TProductionWarningRequest>([](TProductionWarningRequest&) { return true; });
    }
    void TearDown() override { Shared().reset(); }
    void weigh(double net) { ProcessSample(net + product.Tare); }
    QString shown(TStationDisplay::Field f) { return StationDisplay().Text(f); }

    StationFixture fx;
    RunningProduct product;
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
};
} // namespace

TEST_F(RunThroughTheScale, EveryProductionBagCountsAcrossTheStoreWrap) {
    StartRun();
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: TOO FEW BAGS (0 of 30)");
    // 1,200 bags, both heads, the store reset at 498 a head on the way; every 100th
    // below the tolerance minimum (331) and below T1, none below T2.
    for (int i = 0; i < 1200; ++i)
        weigh(i % 100 == 99 ? 325.0 : 343.0 + (i % 3));
    const TRun& run = Weighing().Run;
    EXPECT_EQ(run.Net.Bags.Count, 1200) << "out-of-tolerance bags count too";
    EXPECT_EQ(run.Net.BelowT1, 12);
    EXPECT_EQ(run.Heads[0].Bags.Count + run.Heads[1].Bags.Count, 1200);
    EXPECT_LT(Weighing().SampleCount[0], 498) << "the store wrapped meanwhile";
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: MEETS");
    // The figures follow within a quarter of a second.
    EXPECT_TRUE(WaitFor([&] { return shown(TStationDisplay::NetFigures).contains("bags 1200"); }));
    EXPECT_TRUE(shown(TStationDisplay::NetFigures).contains("below T1 1.0 % | below T2 0 | bags 1200"))
        << shown(TStationDisplay::NetFigures).toStdString();
    // The spread of 343..345 and a bag in a hundred at 325 put both heads under Cpk 1.
    EXPECT_TRUE(shown(TStationDisplay::Capability)
                    .contains(QRegularExpression("^Left: n \\d+  mean 343\\.\\d\\d  sd \\d\\.\\d\\d  Cp "
                                                 "\\d\\.\\d\\d  Cpk 0\\.\\d\\d  LOW   \\|   Right: ")))
        << shown(TStationDisplay::Capability).toStdString();
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::Capability).Foreground, PlantColour::Yellow);
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::NetVerdict).Background, PlantColour::Green);

    // A bag below T2 fails the run, and the panel says why in words.
    weigh(318);
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: FAILS: a bag below T2");
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::NetVerdict).Background, PlantColour::RedUnderText);

    // Outside production nothing counts.
    product.ActionType = ' ';
    product.Apply();
    weigh(343);
    EXPECT_EQ(run.Net.Bags.Count, 1201);
}

// After a logout the run's verdict and figures stay, marked as the last run's, until
// the next run starts: a supervisor walking up later reads how the shift went.
TEST_F(RunThroughTheScale, TheLastRunStaysOnThePanelUntilTheNextStarts) {
    StartRun();
    for (int i = 0; i < 40; ++i)
        weigh(343.0 + (i % 3));
    ASSERT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: MEETS");
    const QString figures = shown(TStationDisplay::NetFigures);
    const QString capability = shown(TStationDisplay::Capability);
    EndRun();
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the last run: MEETS");
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::NetVerdict).Background, PlantColour::Green);
    EXPECT_EQ(shown(TStationDisplay::NetFigures), "Last run: " + figures);
    EXPECT_EQ(shown(TStationDisplay::Capability), "Last run: " + capability);
    EndRun(); // a second logout changes nothing
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the last run: MEETS");
    StartRun();
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: TOO FEW BAGS (0 of 30)");
    EXPECT_FALSE(shown(TStationDisplay::NetFigures).startsWith("Last run"));
    // A run without a bag leaves nothing to keep.
    EndRun();
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content: no run");
}

TEST_F(RunThroughTheScale, MachinesWithoutSingleNetBagsGetNoVerdict) {
    for (int machine : {14, 18}) {
        product.Machine = machine;
        product.Apply();
        StartRun();
        for (int i = 0; i < 40; ++i)
            weigh(345);
        EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: NOT A NET-CONTENT CHECK")
            << machine;
        EXPECT_EQ(Weighing().Run.Net.Bags.Count, 0) << "nothing computed from gross weights";
    }
    product.Machine = 5;
    product.Apply();
    Weighing().ScaleSettings.CheckWeigher = true;
    StartRun();
    EXPECT_EQ(shown(TStationDisplay::NetVerdict), "Net content of the run: NOT A NET-CONTENT CHECK")
        << "the check weigher";
}

namespace {
class RunSummary : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        TIniFile(fx.Ini()).WriteInteger("Setup", "#OfAvgs", 3);
        Weighing().AutoToggle = true;
        product.Apply();
        Workflow().OperatorInitials = "JD";
        prompts.AllowAny();
        // Sets of 344 against 340: the filler is told to lower.
        dialogs.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
    }
    void TearDown() override {
        Shared().reset();
        DbTest::TearDown();
    }
    StationFixture fx;
    RunningProduct product;
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
};
} // namespace

// The change-over's tare ends the run before and starts one; a re-tare (F12) goes on
// with it.
TEST_F(RunSummary, AChangeOverStartsARunAndARetareContinuesIt) {
    Workflow().CurrentSpec.PackWt = 352;
    dialogs.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
    ASSERT_TRUE(AcceptBagTare("12", true));
    for (int i = 0; i < 6; ++i)
        ProcessSample(353);
    ASSERT_TRUE(AcceptBagTare("12.2", false));
    EXPECT_TRUE(Weighing().Run.Active);
    EXPECT_EQ(Weighing().Run.Weighed, 6) << "the re-tare goes on with the run";
    EXPECT_EQ(Rows("select count(*) from vorn_run_summary"), QStringList{"0"});
    ProcessSample(353.2);
    ASSERT_TRUE(AcceptBagTare("12", true));
    EXPECT_EQ(Weighing().Run.Weighed, 0) << "a new run";
    EXPECT_EQ(Rows("select bags, verdict from vorn_run_summary"), QStringList{"7\ttoo few bags"});
    ResetChart(); // as the station does once back at its window after the tare
    EXPECT_FALSE(StationDisplay().Chart().Lines.isEmpty()) << "the levels of the new run";
    EndRun();
    EXPECT_TRUE(StationDisplay().Chart().Lines.isEmpty()) << "gone with the run";
}

// A machine without a verdict still records its run's bags.
TEST_F(RunSummary, AMachineWithoutAVerdictRecordsItsBags) {
    product.Machine = 14;
    product.Apply();
    StartRun();
    for (int i = 0; i < 3; ++i)
        ProcessSample(345);
    EndRun();
    EXPECT_EQ(Rows("select mach_no, bags, verdict, l_bags + r_bags from vorn_run_summary"),
              QStringList{"14\t3\tnot a net-content check\t0"});
}

TEST_F(RunSummary, TheRunsRowWhenItEnds) {
    const QDateTime start(QDate(2026, 12, 13), QTime(6, 0));
    StartRun(start);
    // 30 bags, ten of each of 342, 344 and 346 (head by head, three at a time).
    for (int i = 0; i < 30; ++i)
        ProcessSample(342.0 + 2 * (i % 3) + product.Tare);
    EndRun(start.addSecs(3600));
    EXPECT_FALSE(Weighing().Run.Active);
    EXPECT_EQ(
        Rows("select mach_no, prod_code, op_init, started, ended, round(qn, 4), round(tne, 4), round(t1, 4), "
             "round(t2, 4), bags, round(mean, 4), below_t1, below_t2, verdict, round(lsl, 4), round(usl, 4), "
             "l_bags + r_bags from vorn_run_summary"),
        QStringList{"5\t512\tJD\t2026-12-13 06:00:00\t2026-12-13 07:00:00\t340.0000\t10.2000\t329.8000\t"
                    "319.6000\t30\t344.0000\t0\t0\tmeets\t331.0000\t349.0000\t30"});
    // An ended run writes nothing more; a run without bags writes nothing.
    EndRun();
    StartRun();
    EndRun();
    EXPECT_EQ(Rows("select count(*) from vorn_run_summary"), QStringList{"1"});
}
