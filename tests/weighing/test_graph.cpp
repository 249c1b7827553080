// The trend chart's data from the sample store.
#include "Station.h"
#include "TestEnv.h"

#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/uGraph.h"
#include "weighing/uWeighState.h"

#include <gtest/gtest.h>

namespace {
class Chart : public ::testing::Test {
protected:
    void SetUp() override {
        product.Apply(); // declared 340, chart 320..360
        ResetSamples();
    }
    // `count` valid samples of head h; slot i weighs base + i, its run average 340.
    void fill(int h, int count, double base = 330) {
        for (int i = 1; i <= count; ++i) {
            TGraphInfo& s = Weighing().SampleRing[size_t(h)][size_t(i - 1)];
            s.Weight = base + i;
            s.RunningAverage = 340;
            std::snprintf(s.TimeText, sizeof s.TimeText, "%02d:%02d", 8, i % 60);
        }
        Weighing().SampleCount[size_t(h)] = count;
    }
    static QVector<double> ys(const TChartSeriesData& s) {
        QVector<double> out;
        for (const QPointF& p : s.Points)
            out << p.y();
        return out;
    }
    StationFixture fx;
    RunningProduct product;
};
} // namespace

TEST_F(Chart, SeriesTitlesColoursAndAxis) {
    const TChartData c = SetupSeries();
    const char* titles[] = {"Actual [LH]", "Average [LH]", "Target", "Actual [RH]", "Average [RH]"};
    const QColor colours[] = {QColor(0, 0, 255), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 255, 0),
                              QColor(255, 0, 0)};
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
    EXPECT_EQ(ys(c.Series[0]), (QVector<double>{332, 335}));
    EXPECT_EQ(c.Series[0].Labels, (QStringList{"08:04", "08:07"})) << "the time of the slot after each set";
    EXPECT_EQ(ys(c.Series[1]), (QVector<double>{340, 340}));
    EXPECT_EQ(ys(c.Series[2]), (QVector<double>{340, 340}));
    EXPECT_EQ(ys(c.Series[3]), (QVector<double>{0, 0}));
    EXPECT_EQ(ys(c.Series[4]), (QVector<double>{0, 0}));
    EXPECT_EQ(c.Series[3].Points.last().x(), 2);
}

TEST_F(Chart, TheShorterHeadGoesOnFlatAtItsLastSet) {
    fill(0, 12);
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
    for (const TChartSeriesData& s : c.Series)
        EXPECT_EQ(ys(s), (QVector<double>{340, 340})) << s.Title.toStdString();
    EXPECT_EQ(Weighing().SampleCount[0], 0);
    EXPECT_EQ(Weighing().AdjustScore[0], 0);
    EXPECT_EQ(Weighing().SampleSeq, 0);
    EXPECT_EQ(Weighing().CurrentHead, 1) << "the head is not the chart's";
}
