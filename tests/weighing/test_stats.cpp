// Sample statistics and fill-adjust advice through ProcessSample, as the scale
// link calls it.
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "TestEnv.h"

#include "base/uColours.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/fFilAdj.h"
#include "weighing/fWarning.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(DeriveLimits, ByMachine) {
    // Each row gives a machine, a declared weight and a grind, with the limits and chart span
    // DeriveLimits must give. Machines 2, 5, 7, 12, 15 and 99 keep the product's own tolerance,
    // 340 ± 9 = 331..349, and differ only in span. Machines 10, 14, 18 and 21 take a percentage
    // band picked by declared weight and grind. For example, machine 10 at 340 g and grind 1 gets
    // 3.5 % of 340 = 11.9, so 328.1..351.9. The last row is a hair over 340 and falls to the 2.5 %
    // band.
    const struct {
        int machine;
        double declared;
        int grind;
        double min, max, spanAbove;
    } cases[] = {
        // tolerance 9, lo 5, hi 6
        {5, 340, 1, 331, 349, 24},
        {7, 340, 1, 331, 349, 24},
        {2, 340, 1, 331, 349, 6}, // spans as the product gives them
        {99, 340, 1, 331, 349, 6},
        {12, 340, 1, 331, 349, 12},
        {15, 340, 1, 331, 349, 12},
        {10, 340, 1, 340 - 11.9, 340 + 11.9, 24},   // 3.5 %
        {10, 454, 1, 454 - 13.62, 454 + 13.62, 24}, // 3.0 %
        {10, 500, 1, 487.5, 512.5, 24},             // 2.5 %
        {10, 300, 2, 300 - 6.9, 300 + 6.9, 24},     // 2.3 %
        {10, 284, 2, 284 - 6.816, 284 + 6.816, 24}, // 2.4 %
        {10, 283, 2, 283 - 7.075, 283 + 7.075, 24}, // 2.5 %
        {10, 500, 2, 487, 513, 24},                 // 2.6 %
        {14, 500, 2, 491, 509, 24},                 // 1.8 %
        {18, 500, 2, 492, 508, 24},                 // 1.6 %
        {21, 680, 2, 680 - 15.64, 680 + 15.64, 24}, // 2.3 %
        {21, 907, 2, 907 - 21.768, 907 + 21.768, 24},
        {21, 1000, 2, 982, 1018, 24},
        {21, 500, 2, 487.5, 512.5, 24},
        {10, 340.0001, 1, 340.0001 * 0.975, 340.0001 * 1.025, 24}, // exact equality only
    };
    // Every row is built on the same product fields, so any difference in the limits comes from
    // machine, declared weight and grind alone.
    for (const auto& c : cases) {
        TMspec product;
        product.DeclWt = c.declared;
        product.GriNd = c.grind;
        product.Tolerance = 9;
        product.LoLimit = 5;
        product.HiLimit = 6;
        product.Target = 2;
        product.SetSigmaLeft(c.machine, 1.5);
        // Fill adjust is stored for machine 1 only, and no row uses machine 1, so every row
        // expects FillAdjustLeft 0 below.
        product.SetFillAdjustLeft(1, 1.2);
        TWeighLimits l;
        DeriveLimits(l, product, c.machine);
        EXPECT_NEAR(l.Minimum, c.min, 1e-9) << "machine " << c.machine << " declared " << c.declared;
        EXPECT_NEAR(l.Maximum, c.max, 1e-9) << "machine " << c.machine << " declared " << c.declared;
        EXPECT_DOUBLE_EQ(l.ChartSpanAbove, c.spanAbove) << "machine " << c.machine;
        // ChartMaximum is the declared weight plus the span above it: for machine 5, 340 + 24 =
        // 364.
        EXPECT_DOUBLE_EQ(l.ChartMaximum, c.declared + c.spanAbove);
        EXPECT_DOUBLE_EQ(l.Target, 2);
        // The limits carry sigma only for machines up to 22, so machine 99 reads 0.
        EXPECT_DOUBLE_EQ(l.SigmaLeft, c.machine <= 22 ? 1.5 : 0) << c.machine;
        EXPECT_DOUBLE_EQ(l.FillAdjustLeft, c.machine == 1 ? 1.2 : 0) << "fill adjust only on machine 1";
    }
    // A default product holds no sigma: 0 for machine 0 on the left and for machine 23 on the
    // right.
    EXPECT_EQ(TMspec().SigmaLeft(0), 0);
    EXPECT_EQ(TMspec().SigmaRight(23), 0);
}

TEST(FillAdvice, TurnsRoundUpOnlyAboveOneHalf) {
    // AdjustTurns divides the difference by the fill-adjust value and rounds, with an exact half
    // going down and anything under one still giving one turn. So 5.0/2.0 = 2.5 → 2, 5.2/2.0 = 2.6
    // → 3, 2.6/1.2 ≈ 2.17 → 2, and 0.1/5.0 = 0.02 → 1.
    const struct {
        double diff, fillAdjust;
        int turns;
    } cases[] = {{5.0, 2.0, 2}, {0.6, 2.0, 1}, {5.2, 2.0, 3}, {2.6, 1.2, 2}, {0.1, 5.0, 1}, {6.0, 2.0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(AdjustTurns(c.diff, c.fillAdjust), c.turns) << c.diff << "/" << c.fillAdjust;
    // AdjustStep turns a deviation in sigmas into a score step that doubles at each whole sigma:
    // under 1 gives 1, under 2 gives 2, under 3 gives 4, and 3 or more gives 8.
    const struct {
        double dev;
        int step;
    } steps[] = {{0, 1}, {0.99, 1}, {1, 2}, {1.99, 2}, {2, 4}, {2.99, 4}, {3, 8}, {40, 8}};
    for (const auto& s : steps)
        EXPECT_EQ(AdjustStep(s.dev), s.step) << s.dev;
    // Declared 340, set average 337.5, head 1, fill adjust 0. The average is 2.50 under, so the
    // advice is to raise the right side, and with no fill-adjust value there is no turn count.
    const TFillAdvice up = MakeFillAdvice(340, 337.5, 1, 0);
    EXPECT_EQ(up.Raise, "Raise");
    EXPECT_EQ(up.Side, "Right Side");
    EXPECT_EQ(up.Difference, "2.50");
    EXPECT_EQ(up.Toggle, "") << "no fill adjust value, no turns";
}

namespace {
// Each test runs against one station with a running product, which the tests below read as machine
// 5, declared 340, limits 331 and 349, and sigma 1.5.
class Stats : public ::testing::Test {
protected:
    // A set is three samples. Heads do not change by themselves unless a test turns AutoToggle on,
    // so by default every sample lands on head 0, the left.
    void SetUp() override {
        TIniFile(fx.Ini()).WriteInteger("Setup", "#OfAvgs", 3);
        Weighing().AutoToggle = false;
        product.Apply();
    }
    // ProcessSample takes the scale's gross reading, so the net weight is given back its tare.
    void weigh(double net) { ProcessSample(net + product.Tare); }
    // One complete set at the set size SetUp writes.
    void weighSet(double net) {
        for (int i = 0; i < 3; ++i)
            weigh(net);
    }
    QString shown(TStationDisplay::Field f) { return StationDisplay().Text(f); }

    StationFixture fx;
    RunningProduct product;
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs; // no form appears unless a test expects it
};
} // namespace

TEST_F(Stats, WorkedFillAdjustExample) {
    product.Machine = 1; // fill adjust values are held for machine 1
    product.Apply();
    QStringList advice;
    // The scripted form records the four advice lines and accepts. The set is heavy on head 0,
    // hence "Lower" on the "Left Side" and the device DOWN.
    dialogs.Expect<TFillAdjustRequest>([&](TFillAdjustRequest& r) {
        advice << r.Advice.Raise << r.Advice.Side << r.Advice.Difference << r.Advice.Toggle;
        EXPECT_TRUE(Weighing().Busy) << "the scale is not read while the advice is up";
        return true;
    });
    // Each set adds its AdjustStep to head 0's score, from the set's distance from 340 in sigmas
    // of 1.5. 342.0 → 1.33 → step 2. 343.5 → 2.33 → step 4, total 6. 341.0 → 0.67 → step 1, total
    // 7, still no advice. 342.6 → 1.73 → step 2, total 9, which brings the advice (difference
    // 342.6 − 340 = 2.60) and clears the score.
    weighSet(342.0);
    EXPECT_EQ(Weighing().AdjustScore[0], 2);
    weighSet(343.5);
    EXPECT_EQ(Weighing().AdjustScore[0], 6);
    weighSet(341.0);
    EXPECT_EQ(Weighing().AdjustScore[0], 7);
    EXPECT_TRUE(advice.isEmpty());
    weighSet(342.6);
    EXPECT_EQ(advice,
              (QStringList{"Lower", "Left Side", "2.60", "Toggle Adjusting device DOWN    2 Time(s)"}));
    EXPECT_EQ(Weighing().AdjustScore[0], 0);
    // Busy is cleared again once the advice form is accepted.
    EXPECT_FALSE(Weighing().Busy);
}

TEST_F(Stats, OverThenUnderRestartsTheScore) {
    weighSet(342.0); // +2
    weighSet(343.5); // +4 -> 6
    EXPECT_EQ(Weighing().AdjustScore[0], 6);
    weighSet(338.0); // under: Dev 1.33 -> step 2, from scratch
    // The change of sign drops the +6 rather than adding to it: the score restarts at the under
    // step, −2.
    EXPECT_EQ(Weighing().AdjustScore[0], -2);
    weighSet(340.0);
    EXPECT_EQ(Weighing().AdjustScore[0], 0) << "a set at exactly the declared weight clears the score";
}

TEST_F(Stats, ThreeSigmaGivesAdviceAtOnceWithoutFillAdjustOnOtherMachines) {
    // "unset" tells a callback that never ran apart from one that set an empty toggle.
    QString toggle = "unset";
    dialogs.Expect<TFillAdjustRequest>([&](TFillAdjustRequest& r) {
        toggle = r.Advice.Toggle;
        EXPECT_EQ(r.Advice.Raise, "Raise");
        return true;
    });
    // Deviation 5/1.5 = 3.33 sigma gives step 8, which brings advice on the first set with no
    // score built up before it.
    weighSet(335.0); // 5 g under, sigma 1.5: Dev 3.3
    EXPECT_EQ(toggle, "") << "machine 5 has no fill adjust value";
}

TEST_F(Stats, ToleranceLimitsAreInclusiveAndRejectsStayOutOfTheAverage) {
    // Both limits count as inside: 331 and 349 are accepted, and their average is (331 + 349)/2 =
    // 340.
    weigh(331.0); // minimum
    weigh(349.0); // maximum
    EXPECT_EQ(Weighing().RejectCount[0], 0);
    EXPECT_EQ(shown(TStationDisplay::Average), "340.00");
    bool busyDuring = false;
    // DuringAsk takes Busy while the message is up, to show the scale is held during the prompt
    // and released after it.
    prompts.DuringAsk = [&](const QString&) { busyDuring = Weighing().Busy; };
    prompts.Expect("Sample is below Minimum tolerance.");
    weigh(330.99);
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(Weighing().Busy);
    prompts.Expect("Sample is above Maximum tolerance.");
    weigh(349.01);
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Warning);
    // Rejected samples count in SampleCount (2 good + 2 rejected = 4) but not in RunningSum, which
    // stays 331 + 349 = 680, so the shown average stays 340.00.
    EXPECT_EQ(Weighing().SampleCount[0], 4);
    EXPECT_EQ(Weighing().RejectCount[0], 2);
    EXPECT_DOUBLE_EQ(Weighing().RunningSum[0], 680.0);
    EXPECT_EQ(shown(TStationDisplay::Average), "340.00");
    // The weight and off-target fields show the last reading even when it is rejected: 349.01 −
    // 340 = 9.01.
    EXPECT_EQ(shown(TStationDisplay::Wgt), "349.01");
    EXPECT_EQ(shown(TStationDisplay::OffTarget), "9.01");
    EXPECT_EQ(shown(TStationDisplay::ProdMin), "331.00");
}

TEST_F(Stats, AnOutOfToleranceBagSaysWhatItIsAndWhatToDo) {
    // The table of what the line under the message says, by side and head.
    const struct {
        double weight, limit;
        bool below;
        int head;
        const char* line;
    } lines[] = {
        {300, 331, true, 0,
         "Left head, 300.00 g (min 331.00 g): re-weigh this bag; if it is light again, raise the left "
         "head's fill."},
        {300, 331, true, 1,
         "Right head, 300.00 g (min 331.00 g): re-weigh this bag; if it is light again, raise the right "
         "head's fill."},
        {360.5, 349, false, 0,
         "Left head, 360.50 g (max 349.00 g): re-weigh this bag; if it is heavy again, lower the left "
         "head's fill."},
        {360.5, 349, false, 1,
         "Right head, 360.50 g (max 349.00 g): re-weigh this bag; if it is heavy again, lower the right "
         "head's fill."},
        {300, 331, true, -1,
         "300.00 g (min 331.00 g): re-weigh this bag; if it is light again, raise the fill."},
    };
    // ToleranceAdvice names head 0 Left and head 1 Right and leaves the head out for −1. It words
    // the action by side (light → raise, heavy → lower), and prints weight and limit with two
    // decimals.
    for (const auto& l : lines)
        EXPECT_EQ(ToleranceAdvice(l.weight, l.limit, l.below, l.head), l.line) << l.line;

    // Through the scale: the Part's words first, then the line; the cells red while it
    // is up, whatever the run average says.
    weigh(340.0);
    // Two good bags first put the run average on 340, so only the bag itself can turn the cells
    // red.
    weigh(340.0);
    TStationDisplay::Colours weightDuring, offDuring;
    prompts.DuringAsk = [&](const QString&) {
        weightDuring = StationDisplay().ColoursOf(TStationDisplay::Wgt);
        offDuring = StationDisplay().ColoursOf(TStationDisplay::OffTarget);
    };
    // The Part's message and the advice line are joined by CR LF into one prompt.
    prompts.Expect("Sample is below Minimum tolerance.\r\nLeft head, 300.00 g (min 331.00 g): re-weigh this "
                   "bag; if it is light again, raise the left head's fill.");
    weigh(300.0);
    EXPECT_EQ(weightDuring.Background, PlantColour::RedUnderText);
    EXPECT_EQ(offDuring.Background, PlantColour::RedUnderText);
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::OffTarget).Background, PlantColour::RedUnderText)
        << "after it too: the average is on target, this bag is not";
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::Average).Background, PlantColour::Green);
    // A good bag after a rejected one clears the weight cell's background and turns the off-target
    // cell green.
    weigh(341.0);
    EXPECT_FALSE(StationDisplay().ColoursOf(TStationDisplay::Wgt).Background.isValid())
        << "a good bag: plain";
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::OffTarget).Background, PlantColour::Green);
    prompts.VerifyAllShown();
}

TEST_F(Stats, RunAverageColours) {
    // Below 340 the average is red, 340 to 342 green and 342.5 olive; the declared-weight cell
    // takes the same colours.
    const struct {
        double net;
        QColor background;
    } cases[] = {{339.0, QColor("#C00000")},
                 {340.0, QColor("#008000")},
                 {342.0, QColor("#008000")},
                 {342.5, QColor("#6B6B00")}}; // red, the plant's (dark) green, olive: as dark as
                                              // yellow text needs them
    for (const auto& c : cases) {
        // ResetSamples before each case makes the run average equal that one bag's net weight.
        ResetSamples();
        weigh(c.net);
        const auto colours = StationDisplay().ColoursOf(TStationDisplay::Average);
        EXPECT_EQ(colours.Background, c.background) << c.net;
        EXPECT_EQ(colours.Foreground, QColor(Qt::yellow));
        EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::Decl), colours);
    }
}

TEST_F(Stats, HeadCounterAndAutomaticToggling) {
    Weighing().AutoToggle = true;
    weigh(340);
    // The head field counts down the bags left in the set: one of three weighed leaves 2.
    EXPECT_EQ(shown(TStationDisplay::Head), "LEFT 2");
    weigh(340);
    weigh(340);
    // The third bag completes the set, so the right head is next with all 3 to go, and its field
    // turns yellow.
    EXPECT_EQ(Weighing().CurrentHead, 1) << "a set is complete: the other head";
    EXPECT_EQ(shown(TStationDisplay::Head), "RIGHT 3");
    EXPECT_EQ(StationDisplay().ColoursOf(TStationDisplay::Head).Background, QColor(Qt::yellow));
    weigh(340);
    EXPECT_EQ(shown(TStationDisplay::Head), "RIGHT 2");
    // The right head's first bag is counted on index 1.
    EXPECT_EQ(Weighing().SampleCount[1], 1);
}

TEST_F(Stats, EverySampleIsASetWhenTheSetSizeIsOne) {
    // With a set size of 1, each bag is a set. So each bag redraws the chart, and auto toggling
    // alternates left, right, left, giving counts of 2 and 1.
    TIniFile(fx.Ini()).WriteInteger("Setup", "#OfAvgs", 0); // read as 1
    Weighing().AutoToggle = true;
    int charts = 0;
    QObject::connect(&StationDisplay(), &TStationDisplay::chartChanged, [&] { ++charts; });
    weigh(341.0);
    weigh(341.0);
    weigh(341.0);
    EXPECT_EQ(charts, 3);
    EXPECT_EQ(Weighing().SampleCount[0], 2);
    EXPECT_EQ(Weighing().SampleCount[1], 1);
    // 341 is 0.67 sigma, step 1 for each left set: 1 + 1 = 2.
    EXPECT_EQ(Weighing().AdjustScore[0], 2) << "the fill-adjust check ran on each of the left samples";
    // Dropping the connection keeps the lambda from outliving the counter it captures.
    QObject::disconnect(&StationDisplay(), &TStationDisplay::chartChanged, nullptr, nullptr);
}

TEST_F(Stats, ProductionSamplesCountOnlyWhileTheProductionEntryWasChosen) {
    weigh(340);
    EXPECT_EQ(shown(TStationDisplay::Samples), "1");
    // The first bag is counted before index 4 is chosen. The second bag leaves ProductionSamples
    // at 1, so that choice stops the count.
    Workflow().ChosenActionIndex = 4;
    weigh(340);
    EXPECT_EQ(Weighing().ProductionSamples, 1);
}

TEST_F(Stats, MachinesWithoutTareWeighTheReadingAsItIs) {
    // Machine 14 with declared 500 gets the 1.8 % band, 491..509, and weighs the raw reading with
    // no tare added.
    product.Machine = 14;
    product.Declared = 500;
    product.Apply();
    ProcessSample(505.0);
    EXPECT_EQ(shown(TStationDisplay::Wgt), "505.00");
    EXPECT_EQ(Weighing().RejectCount[0], 0) << "within 1.8 %";
    prompts.Expect("Sample is above Maximum tolerance.");
    // 509.5 is above 509.
    ProcessSample(509.5);
}

TEST_F(Stats, BothHeadsResetAt498SamplesInProduction) {
    // A tolerance of 1000 keeps every bag inside the limits, and any fill-adjust advice is
    // accepted, so only the counts matter.
    product.Tolerance = 1000;
    product.Apply();
    dialogs.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
    // The right head starts at 496 bags with a matching running sum. The left starts at 100, to
    // show it is reset too.
    Weighing().SampleCount[0] = 100;
    Weighing().SampleCount[1] = 496;
    Weighing().RunningSum[1] = 496 * 340.0;
    Weighing().CurrentHead = 1;
    weigh(340);
    EXPECT_EQ(Weighing().SampleCount[1], 497);
    weigh(340);
    // The 498th right bag resets both heads' counts and the right head's sum at once.
    EXPECT_EQ(Weighing().SampleCount[1], 0);
    EXPECT_EQ(Weighing().SampleCount[0], 0);
    EXPECT_EQ(Weighing().RunningSum[1], 0);
    EXPECT_EQ(Weighing().CurrentHead, 1) << "the head stays";
}

TEST_F(Stats, OutsideProductionTheStoreStopsGrowingAt500) {
    // Action type 'D' is not production, so each head's first valid bag raises the production
    // warning, which is accepted here.
    product.ActionType = 'D';
    product.Apply();
    dialogs.AllowAny<TProductionWarningRequest>([](TProductionWarningRequest&) { return true; });
    for (int i = 0; i < 503; ++i)
        weigh(340);
    // After 503 bags the count stops at 500, while the sum keeps all 503 (503 × 340 = 171020).
    EXPECT_EQ(Weighing().SampleCount[0], 500);
    EXPECT_DOUBLE_EQ(Weighing().RunningSum[0], 503 * 340.0);
    EXPECT_EQ(Weighing().SampleRing[0][499].Seq, 502) << "the newest sample overwrites slot 500";
}

TEST_F(Stats, ProductionWarningOnTheFirstValidSampleOfEachHeadOnly) {
    product.ActionType = 'D';
    product.Apply();
    Weighing().AutoToggle = true;
    int warnings = 0;
    dialogs.AllowAny<TProductionWarningRequest>([&](TProductionWarningRequest&) {
        ++warnings;
        EXPECT_TRUE(Weighing().Busy);
        return true;
    });
    prompts.Expect("Sample is below Minimum tolerance.");
    weigh(300); // rejected: not a valid sample
    EXPECT_EQ(warnings, 0);
    // The left head's first valid bag gives the first warning.
    weigh(340);
    EXPECT_EQ(warnings, 1);
    weigh(340);
    weigh(340); // the left head's set is complete: the right head is next
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Weighing().CurrentHead, 1);
    // The right head's first valid bag gives the second.
    weigh(340);
    EXPECT_EQ(warnings, 2) << "the right head's first valid sample";
    EXPECT_EQ(Weighing().AdjustScore[0], 0) << "no fill-adjust scoring outside production";
}

TEST_F(Stats, ARejectedFirstSampleCompletesNoSet) {
    Weighing().AutoToggle = true;
    // Redraws of the sets' lines: each bag redraws the bags alone.
    int charts = 0;
    // Only changes to Series, the sets' lines, are counted. Redraws that change only the bags are
    // not.
    auto lines = StationDisplay().Chart().Series;
    QObject::connect(&StationDisplay(), &TStationDisplay::chartChanged, [&] {
        if (StationDisplay().Chart().Series != lines) ++charts;
        lines = StationDisplay().Chart().Series;
    });
    prompts.Expect("Sample is below Minimum tolerance.");
    weigh(300); // far below: a set of it would call for advice at once
    QObject::disconnect(&StationDisplay(), &TStationDisplay::chartChanged, nullptr, nullptr);
    EXPECT_EQ(Weighing().CurrentHead, 0) << "the head stays";
    EXPECT_EQ(charts, 0);
    // The rejected bag is still drawn: set 1, 300 g, head 0, out of tolerance.
    EXPECT_EQ(StationDisplay().Chart().Bags, (QVector<TChartBag>{{1, 300, 0, true}})) << "but it is drawn";
    EXPECT_EQ(Weighing().AdjustScore[0], 0) << "no fill-adjust check on a rejected bag";
    EXPECT_TRUE(dialogs.Seen().isEmpty());
}

// A bag outside the tolerance never completes a set, whatever the count of good bags
// before it, and no set is scored with it inside.
TEST_F(Stats, NoRejectedBagCompletesOrJoinsASet) {
    Weighing().AutoToggle = true;
    // Four full sets alternate left and right, leaving the left head with six good bags and the
    // next turn its own.
    weighSet(340.0); // left
    weighSet(340.0); // right
    weighSet(340.0); // left: two good sets on it
    ASSERT_EQ(Weighing().CurrentHead, 1);
    weighSet(340.0);
    ASSERT_EQ(Weighing().CurrentHead, 0);
    // Redraws of the sets' lines: each bag redraws the bags alone.
    int charts = 0;
    auto lines = StationDisplay().Chart().Series;
    QObject::connect(&StationDisplay(), &TStationDisplay::chartChanged, [&] {
        if (StationDisplay().Chart().Series != lines) ++charts;
        lines = StationDisplay().Chart().Series;
    });
    prompts.Expect("Sample is below Minimum tolerance.");
    weigh(300); // valid count 6 = 2 x 3, but this bag is not one of a set
    EXPECT_EQ(Weighing().CurrentHead, 0) << "the head stays";
    EXPECT_EQ(charts, 0) << "no redraw";
    // The bag is the seventh on the chart, index 6, drawn against the left's third set.
    EXPECT_EQ(StationDisplay().Chart().Bags.at(6), (TChartBag{3, 300, 0, true}))
        << "but drawn, the left's 7th";
    EXPECT_EQ(Weighing().AdjustScore[0], 0) << "no fill-adjust check";
    // Three good 342.6 bags around a rejected 380 complete the set. That gives one change to the
    // series and a step of 2 (2.6/1.5 = 1.73 sigma), short of advice, and the head toggles.
    weigh(342.6);
    prompts.Expect("Sample is above Maximum tolerance.");
    weigh(380);
    weigh(342.6);
    weigh(342.6); // a set of three good bags, with a rejected one among them in the slots
    QObject::disconnect(&StationDisplay(), &TStationDisplay::chartChanged, nullptr, nullptr);
    EXPECT_EQ(charts, 1);
    EXPECT_EQ(Weighing().AdjustScore[0], 2) << "scored on 342.6 (1.73 sigma), not on the 380 g bag";
    EXPECT_TRUE(dialogs.Seen().isEmpty()) << "no advice";
    EXPECT_EQ(Weighing().CurrentHead, 1);
}

TEST_F(Stats, CheckWeigherAveragesReadingsIntoOneSample) {
    // Scale type 7 with its defaults and NoAvgs 3 turns three readings into one sample: (339 + 340
    // + 344)/3 = 341. AverageCount returns to 0 once the sample is made.
    Weighing().ScaleSettings.ScaleType = 7;
    Weighing().ScaleSettings.TakeTypeDefs();
    Weighing().ScaleSettings.NoAvgs = 3;
    weigh(339);
    weigh(340);
    EXPECT_EQ(Weighing().SampleCount[0], 0);
    EXPECT_EQ(shown(TStationDisplay::Wgt), "340.00") << "each reading is shown";
    weigh(344);
    EXPECT_EQ(Weighing().SampleCount[0], 1);
    EXPECT_DOUBLE_EQ(Weighing().SampleRing[0][0].Weight, 341.0);
    EXPECT_EQ(Weighing().AverageCount, 0);
    // With the manual check, a reading out of tolerance is not averaged at all.
    Weighing().ScaleSettings.ManualCheck = true;
    weigh(400);
    EXPECT_EQ(Weighing().AverageCount, 0);
    EXPECT_EQ(Weighing().RejectCount[0], 0) << "no tolerance message for the check weigher";
}

TEST(FillAdjustDialog, ShowsTheAdviceAndStaysUntilOkIsPressed) {
    TfrmFillAdj dlg;
    // Declared 340, average 342.6 on head 0, fill adjust 1.2: lower the left side by 2.60, and
    // 2.6/1.2 ≈ 2.17 rounds to 2 turns.
    dlg.Fill(MakeFillAdvice(340, 342.6, 0, 1.2));
    EXPECT_EQ(dlg.windowTitle(), "Filler Error ...");
    EXPECT_EQ(dlg.lblRaise->text(), "Lower");
    EXPECT_EQ(dlg.lblRightSide->text(), "Left Side");
    EXPECT_EQ(dlg.lblDifference->text(), "2.60");
    EXPECT_EQ(dlg.lblToggleAdjustmentDevice->text(), "Toggle Adjusting device DOWN    2 Time(s)");
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Esc and close() are both refused; only the OK button, pressed here with Space, accepts the
    // form.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Esc does not close the advice";
    EXPECT_FALSE(dlg.close()) << "nor does closing the window";
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(dlg.cmdOK, Qt::Key_Space);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(ProductionWarningDialog, SaysSoAndClosesWithOkay) {
    TfrmWarning dlg;
    EXPECT_EQ(dlg.windowTitle(), "Production Mode Warning");
    EXPECT_EQ(dlg.findChild<QLabel*>("lblWarning")->text(), "Please Switch to Production Mode...");
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Okay pressed with Space accepts and hides the form.
    QTest::keyClick(dlg.btnOkay, Qt::Key_Space);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}
