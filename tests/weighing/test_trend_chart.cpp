// The chart widget draws the weighing's chart data.
#include "Station.h"
#include "TestEnv.h"

#include "weighing/fTrendChart.h"
#include "weighing/uGraph.h"
#include "weighing/uWeighState.h"

#include <QCategoryAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

TEST(TrendChart, DrawsTheFiveSeriesWithTheirColoursAndTheAxis) {
    StationFixture fx;
    RunningProduct product;
    product.Apply();
    TTrendChart chart;
    chart.resize(800, 500);
    chart.show();
    ResetChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Series(0)->count() == 2; }));
    const char* titles[] = {"Actual [LH]", "Average [LH]", "Target", "Actual [RH]", "Average [RH]"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(chart.Series(i)->name(), titles[i]);
        EXPECT_EQ(chart.Series(i)->pen().width(), 4);
        EXPECT_EQ(chart.Series(i)->count(), 2);
        EXPECT_FALSE(chart.Series(i)->pointsVisible());
    }
    EXPECT_EQ(chart.Series(2)->pen().color(), QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(chart.LeftAxis()->min(), 320);
    EXPECT_DOUBLE_EQ(chart.LeftAxis()->max(), 360);
    EXPECT_FALSE(chart.chart()->legend()->isVisible());

    for (int i = 1; i <= 9; ++i) {
        TGraphInfo& s = Weighing().SampleRing[0][size_t(i - 1)];
        s.Weight = 341;
        s.RunningAverage = 341;
        std::snprintf(s.TimeText, sizeof s.TimeText, "09:%02d", i);
    }
    Weighing().SampleCount[0] = 9;
    RedrawChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Series(0)->count() == 3; }));
    EXPECT_EQ(chart.Series(3)->count(), 3);
    EXPECT_EQ(chart.Series(0)->at(2), QPointF(3, 341));
    EXPECT_EQ(chart.BottomAxis()->count(), 3);
    EXPECT_EQ(chart.BottomAxis()->categoriesLabels().at(0), "09:04");
    EXPECT_FALSE(chart.grab().isNull());
}
