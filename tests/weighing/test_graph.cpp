// The trend chart's data from the sample store.
#include "Station.h"
#include "TestEnv.h"

#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/uGraph.h"
#include "weighing/uWeighState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Lets a failing comparison of bags print each one's x, weight, head and out-of-tolerance mark.
void PrintTo(const TChartBag& b, std::ostream* os) {
    *os << "{x " << b.X << ", " << b.Weight << " g, head " << b.Head << (b.OutOfTolerance ? ", out}" : "}");
}

namespace {
class Chart : public ::testing::Test {
protected:
    void SetUp() override {
        product.Apply(); // declared 340, chart 320..360
        ResetSamples();
    }
    // `count` valid samples of head h; slot i weighs base + i, its run average 340.
    void fill(int h, int count, double base = 330) {
        // Slot i sits at index i - 1: with the default base, slot 1 weighs 331 and slot 7 weighs
        // 337; its time is 08: and i modulo 60, so slot 60 reads 08:00.
        for (int i = 1; i <= count; ++i) {
            TGraphInfo& s = Weighing().SampleRing[size_t(h)][size_t(i - 1)];
            s.Weight = base + i;
            s.RunningAverage = 340;
            std::snprintf(s.TimeText, sizeof s.TimeText, "%02d:%02d", 8, i % 60);
        }
        Weighing().SampleCount[size_t(h)] = count;
    }
    // Head h's slots from 1 on: each weight, and whether it was out of tolerance.
    struct Slot {
        double weight;
        bool out = false;
    };
    void weighed(int h, const std::vector<Slot>& bags) {
        for (size_t i = 0; i < bags.size(); ++i) {
            TGraphInfo& s = Weighing().SampleRing[size_t(h)][i];
            s.Weight = bags[i].weight;
            s.RunningAverage = 340;
            s.OutOfTolerance = bags[i].out;
        }
        Weighing().SampleCount[size_t(h)] = int(bags.size());
        // RejectCount is kept equal to the flagged bags, e.g. 1 for {{300, true}, {341}}.
        Weighing().RejectCount[size_t(h)] =
            int(std::count_if(bags.begin(), bags.end(), [](const Slot& b) { return b.out; }));
    }
    static QVector<double> ys(const TChartSeriesData& s) {
        QVector<double> out;
        for (const QPointF& p : s.Points)
            out << p.y();
        return out;
    }
    // Declared before product, so the fixture's reset and settings file come first and are undone
    // last.
    StationFixture fx;
    RunningProduct product;
};
} // namespace

TEST_F(Chart, SeriesTitlesColoursAndAxis) {
    const TChartData c = SetupSeries();
    const char* titles[] = {"Actual [LH]", "Average [LH]", "Target", "Actual [RH]", "Average [RH]"};
    const QColor colours[] = {QColor(0, 0, 255), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 255, 0),
                              QColor(255, 0, 0)};
    // Series order used by every test below: 0 and 1 the left head's actual and average, 2 the
    // target, 3 and 4 the right head's.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c.Series[i].Title, titles[i]);
        EXPECT_EQ(c.Series[i].Colour, colours[i]);
    }
    EXPECT_DOUBLE_EQ(c.AxisMinimum, 320);
    EXPECT_DOUBLE_EQ(c.AxisMaximum, 360);
    EXPECT_DOUBLE_EQ(c.AxisIncrement, 0.01);
}

TEST_F(Chart, AHeadWithoutASetLiesFlatAtZero) {
    fill(0, 7); // two sets of 3 and one sample over
    const TChartData c = ComputeChart(3);
    // Sets are slots 1..3 (331, 332, 333, mean 332) and 4..6 (mean 335); slot 7 only labels the
    // second set.
    EXPECT_EQ(ys(c.Series[0]), (QVector<double>{332, 335}));
    EXPECT_EQ(c.Series[0].Labels, (QStringList{"08:04", "08:07"})) << "the time of the slot after each set";
    EXPECT_EQ(ys(c.Series[1]), (QVector<double>{340, 340}));
    EXPECT_EQ(ys(c.Series[2]), (QVector<double>{340, 340}));
    // Head 1 has no samples, yet its series still has the same two points, at 0, the last at x 2.
    EXPECT_EQ(ys(c.Series[3]), (QVector<double>{0, 0}));
    EXPECT_EQ(ys(c.Series[4]), (QVector<double>{0, 0}));
    EXPECT_EQ(c.Series[3].Points.last().x(), 2);
}

TEST_F(Chart, TheShorterHeadGoesOnFlatAtItsLastSet) {
    fill(0, 12);
    // Right head: 341..346, sets at 342 and 345, two fewer than the left's four.
    fill(1, 6, 340);
    const TChartData c = ComputeChart(3);
    EXPECT_EQ(c.Series[2].Points.size(), 4);
    EXPECT_EQ(ys(c.Series[3]), (QVector<double>{342, 345, 345, 345}));
    EXPECT_EQ(c.Series[3].Labels.mid(0, 2), (QStringList{"08:04", ""})) << "slot 7 was never written";
    EXPECT_EQ(c.Series[3].Labels.at(3).size(), 5) << "the continuation carries the current time";
}

TEST_F(Chart, OnlyTheTwentyNewestSetsAreDrawn) {
    fill(0, 65);
    const TChartData c = ComputeChart(3);
    ASSERT_EQ(c.Series[0].Points.size(), 20);
    // Per these expectations, 65 slots leave the last set at slots 62..64 (mean 393, clamped to
    // 360) and the first of the twenty at slots 5..7 (mean 336), labelled by slot 8.
    EXPECT_DOUBLE_EQ(c.Series[0].Points.first().y(), 330 + 6) << "slots 5, 6, 7";
    EXPECT_DOUBLE_EQ(c.Series[0].Points.last().y(), ClampToChart(330 + 63));
    EXPECT_EQ(c.Series[0].Labels.first(), "08:08");
    EXPECT_EQ(c.Series[0].Labels.last(), "08:05") << "the sets end at slot 64; slot 65 labels the last";
}

TEST_F(Chart, ActualWeightsAreClampedToTheAxisAveragesAreNot) {
    EXPECT_DOUBLE_EQ(ClampToChart(1000), 360);
    EXPECT_DOUBLE_EQ(ClampToChart(360), 360);
    EXPECT_DOUBLE_EQ(ClampToChart(10), 320);
    EXPECT_DOUBLE_EQ(ClampToChart(341.5), 341.5);
    fill(0, 3, 997); // 998, 999, 1000
    // Only slot 1's average is raised, so the set's average is (1000 + 340 + 340) / 3 = 560, far
    // above the axis, while the actual mean 999 is clamped to 360.
    Weighing().SampleRing[0][0].RunningAverage = 1000;
    const TChartData c = ComputeChart(3);
    EXPECT_DOUBLE_EQ(c.Series[0].Points[0].y(), 360);
    EXPECT_DOUBLE_EQ(c.Series[1].Points[0].y(), (1000 + 340 + 340) / 3.0);
}

TEST_F(Chart, ResetStartsFromTheDeclaredWeightAndEmptiesTheCounters) {
    fill(0, 9);
    Weighing().AdjustScore[0] = 6;
    Weighing().SampleSeq = 44;
    Weighing().CurrentHead = 1;
    ResetChart();
    const TChartData& c = StationDisplay().Chart();
    // Each of the five series, the target included, restarts with two points at the declared 340.
    for (const TChartSeriesData& s : c.Series)
        EXPECT_EQ(ys(s), (QVector<double>{340, 340})) << s.Title.toStdString();
    EXPECT_EQ(Weighing().SampleCount[0], 0);
    EXPECT_EQ(Weighing().AdjustScore[0], 0);
    EXPECT_EQ(Weighing().SampleSeq, 0);
    EXPECT_EQ(Weighing().CurrentHead, 1) << "the head is not the chart's";
    EXPECT_TRUE(c.Bags.isEmpty());
}

// Every bag is on the chart, as weighed, at the set it was weighed for: a bag out of
// tolerance with the set that was filling, the bags after the last set at the next x.
TEST_F(Chart, EachBagAtTheSetItWasWeighedFor) {
    // Each case: the left and right heads' slots from 1 on, and the bags expected as {x, weight,
    // head, out}.
    const struct {
        const char* name;
        std::vector<Slot> left, right;
        QVector<TChartBag> bags;
    } cases[] = {
        {"a set and one in progress",
         {{341}, {342}, {343}, {344}},
         {},
         {{1, 341, 0, false}, {1, 342, 0, false}, {1, 343, 0, false}, {2, 344, 0, false}}},
        {"below the axis, its own weight",
         {{300, true}, {341}, {342}, {343}},
         {},
         {{1, 300, 0, true}, {1, 341, 0, false}, {1, 342, 0, false}, {1, 343, 0, false}}},
        {"above the axis, within a set",
         {{341}, {372.5, true}, {342}, {343}},
         {},
         {{1, 341, 0, false}, {1, 372.5, 0, true}, {1, 342, 0, false}, {1, 343, 0, false}}},
        {"out of tolerance inside the axis, after a set",
         {{341}, {342}, {343}, {350, true}},
         {},
         {{1, 341, 0, false}, {1, 342, 0, false}, {1, 343, 0, false}, {2, 350, 0, true}}},
        {"nothing but bad bags", {{300, true}, {301, true}}, {}, {{1, 300, 0, true}, {1, 301, 0, true}}},
        {"the right head's set in progress, under the left's sets",
         {{341}, {342}, {343}, {344}, {345}, {346}},
         {{338}},
         {{1, 341, 0, false},
          {1, 342, 0, false},
          {1, 343, 0, false},
          {2, 344, 0, false},
          {2, 345, 0, false},
          {2, 346, 0, false},
          {1, 338, 1, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // weighed writes only as many slots as it is given, so the store is emptied first to keep
        // an earlier case's slots and counts out.
        ResetSamples();
        weighed(0, c.left);
        weighed(1, c.right);
        const TChartData chart = ComputeChart(3);
        // Read with the cases, a flagged bag fills no set: in the second case four slots with one
        // flagged make a single set at x 1.
        EXPECT_EQ(chart.Bags, c.bags);
    }
    // The set's line is drawn clamped, its bag as it weighs.
    weighed(0, {{300}, {341}, {342}});
    // The bag of 300 is not flagged here, so it counts in the set: clamped to 320 it gives (320 +
    // 341 + 342) / 3 = 334.33.
    EXPECT_DOUBLE_EQ(ComputeChart(3).Series[0].Points[0].y(), (320 + 341 + 342) / 3.0);
    EXPECT_DOUBLE_EQ(ComputeChart(3).Bags[0].Weight, 300);
}

TEST_F(Chart, OnceTheTwentySetsMoveOnTheBagsMoveWithThem) {
    fill(0, 65); // slot i weighs 330 + i
    const TChartData c = ComputeChart(3);
    // Slots 5..65: twenty sets of three, plus slot 65 after them.
    ASSERT_EQ(c.Bags.size(), 61) << "from slot 5 on, as the sets drawn";
    EXPECT_EQ(c.Bags.first(), (TChartBag{1, 335, 0, false}));
    for (int x = 1; x <= 20; ++x)
        EXPECT_EQ(std::count_if(c.Bags.begin(), c.Bags.end(), [&](const TChartBag& b) { return b.X == x; }),
                  3)
            << x;
    // Slot 65 weighs 330 + 65 = 395 and stands at x 21, one past the twenty sets.
    EXPECT_EQ(c.Bags.last(), (TChartBag{21, 395, 0, false}))
        << "after the sets drawn: with the set in progress";
}

// Between two sets only the bags change: the sets' lines stay as their set drew them,
// and the bags stay under them.
TEST_F(Chart, EachBagRedrawsTheBagsAlone) {
    // With 63 slots the twenty sets drawn run from slot 3 to slot 62.
    fill(0, 63);
    RedrawChart(); // the 21st set is complete: the sets from slot 3 on
    const TChartData drawn = StationDisplay().Chart();
    ASSERT_EQ(drawn.Bags.first(), (TChartBag{1, 333, 0, false}));
    int changes = 0;
    // Counts chartChanged emissions; the lambda holds changes by reference, hence the disconnect
    // below before the test returns.
    QObject::connect(&StationDisplay(), &TStationDisplay::chartChanged, [&] { ++changes; });
    RedrawBags(ReadNumberOfAvgs()); // the set size RedrawChart reads
    EXPECT_EQ(changes, 0) << "nothing new";

    fill(0, 65);
    // Index 65 is slot 66, a flagged bag of 300 after slot 65.
    Weighing().SampleRing[0][65].Weight = 300;
    Weighing().SampleRing[0][65].OutOfTolerance = true;
    Weighing().SampleCount[0] = 66;
    Weighing().RejectCount[0] = 1;
    RedrawBags(ReadNumberOfAvgs()); // the set size RedrawChart reads
    QObject::disconnect(&StationDisplay(), &TStationDisplay::chartChanged, nullptr, nullptr);
    EXPECT_EQ(changes, 1);
    const TChartData& now = StationDisplay().Chart();
    // Unchanged series and level lines show RedrawBags replaced the bags alone.
    EXPECT_EQ(now.Series, drawn.Series);
    EXPECT_EQ(now.Lines, drawn.Lines);
    EXPECT_EQ(now.Bags.first(), drawn.Bags.first()) << "the window does not slide between sets";
    // Slots 63..66 all fall at x 21, past the window's last set, which still ends at slot 62.
    EXPECT_EQ(now.Bags.mid(now.Bags.size() - 4),
              (QVector<TChartBag>{
                  {21, 393, 0, false}, {21, 394, 0, false}, {21, 395, 0, false}, {21, 300, 0, true}}));
}
