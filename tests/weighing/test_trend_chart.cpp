// The chart widget draws the weighing's chart data, readable from two metres on each
// of the station's screens.
#include "Station.h"
#include "TestEnv.h"

#include "weighing/fTrendChart.h"
#include "weighing/uGraph.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"

#include <QCategoryAxis>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
const char* const kTitles[] = {"Actual [LH]", "Average [LH]", "Target", "Actual [RH]", "Average [RH]"};
// The plant's named colours: blue, aqua, lime, yellow, red.
const QColor kColours[] = {QColor(0x00, 0x00, 0xFF), QColor(0x00, 0xFF, 0xFF), QColor(0x00, 0xFF, 0x00),
                           QColor(0xFF, 0xFF, 0x00), QColor(0xFF, 0x00, 0x00)};

// The chart's size in the main window on each of the station's screens, as the
// window lays it out.
struct Screen {
    const char* name;
    QSize chart;
};
const Screen kScreens[] = {
    {"S1024x768", {1006, 489}}, {"S1280x1024", {1262, 745}}, {"S1920x1080", {1902, 801}}};
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

QString visible(QString text) {
    return text.remove(QChar(0x200B));
}

// Chart data as the weighing makes it: one set per time, the left head's actual
// series carrying the times, every series flat at its own weight.
TChartData Data(const QStringList& times) {
    TChartData c = SetupSeries();
    const double weights[] = {324, 332, 340, 348, 356};
    const qsizetype sets = std::max<qsizetype>(times.size(), 2);
    for (size_t s = 0; s < 5; ++s)
        for (qsizetype k = 0; k < sets; ++k) {
            c.Series[s].Points.append({double(k + 1), weights[s]});
            c.Series[s].Labels.append(s == 0 && k < times.size() ? times[k] : QString());
        }
    return c;
}

QStringList Minutes(int count, int from = 0) {
    QStringList times;
    for (int i = 0; i < count; ++i)
        times << QString::asprintf("%02d:%02d", 9 + (from + i) / 60, (from + i) % 60);
    return times;
}

class OnScreen : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        product.Apply(); // declared 340, chart 320..360
        chart = std::make_unique<TTrendChart>();
        chart->resize(GetParam().chart);
        chart->show();
        Settle();
    }
    void Show(const TChartData& data) {
        chart->Apply(data);
        Settle();
    }
    // The chart lays itself out on the event loop, and once more when the plot's
    // width changes the time labels.
    void Settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QRectF PlotArea() const { return chart->chart()->mapRectToScene(chart->chart()->plotArea()); }
    QRectF LegendArea() const { return chart->chart()->legend()->sceneBoundingRect(); }
    // The texts drawn on screen, with their places in the view.
    struct Text {
        QString text;
        QRectF rect;
    };
    std::vector<Text> Texts(const std::function<bool(const QRectF&)>& where) const {
        std::vector<Text> out;
        for (QGraphicsItem* item : chart->scene()->items()) {
            auto* t = dynamic_cast<QGraphicsTextItem*>(item);
            if (!t || !t->isVisible()) continue;
            const QString text = visible(t->toPlainText());
            if (text.isEmpty()) continue;
            const QRectF rect = chart->mapFromScene(t->sceneBoundingRect()).boundingRect();
            if (where(rect)) out.push_back({text, rect});
        }
        std::sort(out.begin(), out.end(),
                  [](const Text& a, const Text& b) { return a.rect.left() < b.rect.left(); });
        return out;
    }
    // The time labels: below the plot, above the legend.
    std::vector<Text> TimeTexts() const {
        const QRect plot = chart->mapFromScene(PlotArea()).boundingRect();
        const QRect legend = chart->mapFromScene(LegendArea()).boundingRect();
        return Texts([&](const QRectF& r) { return r.top() >= plot.bottom() && !r.intersects(legend); });
    }
    // The weights beside the plot.
    std::vector<Text> WeightTexts() const {
        const QRect plot = chart->mapFromScene(PlotArea()).boundingRect();
        return Texts([&](const QRectF& r) { return r.right() <= plot.left(); });
    }
    QRectF ViewRect() const { return QRectF(chart->rect()); }

    StationFixture fx;
    RunningProduct product;
    std::unique_ptr<TTrendChart> chart;
};

INSTANTIATE_TEST_SUITE_P(Screens, OnScreen, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.name); });
} // namespace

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
    EXPECT_TRUE(chart.chart()->legend()->isVisible()) << "five lines need their names beside them";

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

// The run's Qn, T1 and T2 across the chart, dashed; a level beyond the axis on its
// edge, named so. Without a run (or on a machine without a verdict) none.
TEST(TrendChart, TheRunsLevelsAcrossTheChart) {
    const struct {
        double value, drawnAt;
        const char* title;
    } places[] = {{329.8, 329.8, "T1 329.8"},
                  {319.6, 320, "T1 319.6 (below)"},
                  {361.5, 360, "T1 361.5 (above)"},
                  {320, 320, "T1 320.0"}};
    for (const auto& p : places) {
        const auto [y, title] = TTrendChart::LevelPlace({"T1", Qt::white, p.value}, 320, 360);
        EXPECT_DOUBLE_EQ(y, p.drawnAt) << p.value;
        EXPECT_EQ(title, p.title);
    }

    StationFixture fx;
    RunningProduct product;
    product.Apply(); // declared 340, chart 320..360: T2 319.6 is below it
    TTrendChart chart;
    chart.resize(800, 500);
    chart.show();
    ResetChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Series(0)->count() == 2; }));
    EXPECT_EQ(chart.Level(0)->count(), 0) << "no run, no levels";
    StartRun();
    ResetChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Level(0)->count() == 2; }));
    EXPECT_EQ(chart.Level(0)->name(), "Qn 340.0");
    EXPECT_EQ(chart.Level(0)->at(0).y(), 340);
    EXPECT_EQ(chart.Level(1)->name(), "T1 329.8");
    EXPECT_EQ(chart.Level(2)->name(), "T2 319.6 (below)");
    EXPECT_EQ(chart.Level(2)->at(1).y(), 320);
    EXPECT_EQ(chart.Level(1)->pen().style(), Qt::DashLine);
    for (int i = 0; i < 3; ++i)
        for (QLegendMarker* m : chart.chart()->legend()->markers(chart.Level(i)))
            EXPECT_TRUE(m->isVisible()) << "named in the legend";
    EndRun();
    Shared().reset();
}

TEST_P(OnScreen, TheLegendNamesTheFiveSeriesInTheirColoursBelowThePlot) {
    Show(Data(Minutes(20)));
    QLegend* legend = chart->chart()->legend();
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->alignment(), Qt::AlignBottom);
    EXPECT_TRUE(legend->isAttachedToChart()) << "the plot makes room for it";
    QStringList names;
    std::vector<QColor> colours;
    for (QLegendMarker* m : legend->markers())
        if (m->isVisible()) {
            names << m->label();
            colours.push_back(m->brush().color());
        }
    EXPECT_EQ(names, (QStringList{kTitles[0], kTitles[1], kTitles[2], kTitles[3], kTitles[4]}));
    EXPECT_EQ(colours, std::vector<QColor>(std::begin(kColours), std::end(kColours)));
    EXPECT_GE(legend->font().pointSizeF(), 12);
    EXPECT_EQ(legend->labelColor(), QColor(Qt::white));

    EXPECT_FALSE(LegendArea().intersects(PlotArea())) << "the legend hides no line";
    EXPECT_TRUE(ViewRect().contains(chart->mapFromScene(LegendArea()).boundingRect()));
    const QRect legendRect = chart->mapFromScene(LegendArea()).boundingRect();
    QStringList drawn;
    for (const Text& t : Texts([&](const QRectF& r) { return legendRect.contains(r.toRect()); })) {
        drawn << t.text;
        EXPECT_TRUE(ViewRect().contains(t.rect)) << t.text.toStdString();
    }
    EXPECT_EQ(drawn, names) << "every title whole, none cut short";
}

TEST_P(OnScreen, AxisTextsAreLargeWhiteAndWeightsHaveTwoDecimals) {
    Show(Data(Minutes(8)));
    const int height = GetParam().chart.height();
    const double dpi = chart->logicalDpiY();
    for (const QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(chart->LeftAxis()), static_cast<QAbstractAxis*>(chart->BottomAxis())}) {
        const double points = axis->labelsFont().pointSizeF();
        EXPECT_GE(points, 12);
        const double pixels = points * dpi / 72;
        EXPECT_GE(pixels, 0.025 * height);
        if (points > 12) {
            EXPECT_LE(pixels, 0.031 * height) << "about 3 % of the chart's height";
        }
        EXPECT_EQ(axis->labelsColor(), QColor(Qt::white));
    }
    EXPECT_GE(chart->chart()->legend()->font().pointSizeF(), chart->LeftAxis()->labelsFont().pointSizeF());
    const QColor grid = chart->LeftAxis()->gridLinePen().color();
    EXPECT_TRUE(grid.lightness() > 40 && grid.lightness() < 128)
        << "a light grid that leaves the lines first";

    const std::vector<Text> weights = WeightTexts();
    ASSERT_GE(weights.size(), 5u);
    const QRegularExpression twoDecimals(QStringLiteral("^3[2-6]\\d\\.\\d\\d$"));
    for (const Text& w : weights) {
        EXPECT_TRUE(twoDecimals.match(w.text).hasMatch()) << w.text.toStdString();
        EXPECT_TRUE(ViewRect().contains(w.rect)) << w.text.toStdString();
    }
}

TEST(TrendChart, TextsGrowWithTheChartsHeight) {
    StationFixture fx;
    std::vector<double> sizes;
    for (const Screen& s : kScreens) {
        TTrendChart chart;
        chart.resize(s.chart);
        chart.show();
        QCoreApplication::processEvents();
        sizes.push_back(chart.BottomAxis()->labelsFont().pointSizeF());
    }
    EXPECT_GE(sizes[0], 12);
    EXPECT_LE(sizes[0], sizes[1]);
    EXPECT_LE(sizes[1], sizes[2]);
    EXPECT_GT(sizes[2], sizes[0]);

    const struct {
        int height;
        double points;
    } cases[] = {{300, 12}, {489, 12}, {745, 17}, {801, 18}, {1000, 22.5}};
    for (const auto& c : cases)
        EXPECT_EQ(TTrendChart::TextPointSize(c.height, 96), c.points) << c.height;
}

TEST(TrendChart, ATimeShowsOnceAtTheFirstSetOfItsMinuteAndNotCloserThanTheSpacing) {
    const struct {
        QStringList times;
        double spacing;
        QStringList labels;
    } cases[] = {
        {{"23:26", "23:26", "23:26", "23:26", "23:26"}, 1, {"23:26", "", "", "", ""}},
        {{"09:01", "09:01", "09:01", "09:02", "09:02", "09:03"}, 1, {"09:01", "", "", "09:02", "", "09:03"}},
        {{"09:01", "09:02", "09:03", "09:04", "09:05"}, 2, {"09:01", "", "09:03", "", "09:05"}},
        {{"09:01", "09:02", "09:03", "09:04", "09:05"}, 1.5, {"09:01", "", "09:03", "", "09:05"}},
        {{"09:01", "09:01", "09:02", "09:03", "09:04"}, 2, {"09:01", "", "09:02", "", "09:04"}},
        {{"", "", "09:01", "", "09:01"}, 1, {"", "", "09:01", "", ""}},
        {{"09:01", "09:02", "09:01"}, 1, {"09:01", "09:02", ""}},
        {{}, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTrendChart::TimeLabels(c.times, c.spacing), c.labels) << c.times.join(' ').toStdString();
}

TEST_P(OnScreen, SetsEndingInOneMinuteShowTheirTimeOnce) {
    for (int sets : {5, 20}) {
        Show(Data(QStringList(sets, QStringLiteral("23:26"))));
        QStringList drawn;
        for (const Text& t : TimeTexts())
            drawn << t.text;
        EXPECT_EQ(drawn, QStringList{"23:26"}) << sets << " sets";
        ASSERT_EQ(chart->BottomAxis()->count(), sets);
        EXPECT_EQ(visible(chart->BottomAxis()->categoriesLabels().at(0)), "23:26") << "at the first set";
        EXPECT_EQ(chart->BottomAxis()->categoriesLabels().removeDuplicates(), 0) << "Qt needs unique labels";
    }
}

TEST_P(OnScreen, TimesAlongTheBottomAreWholeApartAndInsideTheView) {
    const struct {
        const char* name;
        QStringList times;
    } cases[] = {
        {"two sets", Minutes(2)},
        {"a new minute at the last set",
         QStringList{"23:25", "23:26", "23:26", "23:26", "23:26", "23:26", "23:27"}},
        {"twenty minutes", Minutes(20)},
        {"twenty late minutes", Minutes(20, 14 * 60 + 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(Data(c.times));
        const std::vector<Text> texts = TimeTexts();
        ASSERT_FALSE(texts.empty());
        QStringList drawn;
        for (size_t i = 0; i < texts.size(); ++i) {
            drawn << texts[i].text;
            EXPECT_TRUE(c.times.contains(texts[i].text)) << texts[i].text.toStdString() << " whole";
            EXPECT_TRUE(ViewRect().contains(texts[i].rect)) << texts[i].text.toStdString() << " not cut";
            if (i > 0) {
                EXPECT_LT(texts[i - 1].rect.right(), texts[i].rect.left()) << "no two labels touch";
            }
        }
        EXPECT_EQ(QStringList(drawn).removeDuplicates(), 0);
        EXPECT_EQ(drawn.first(), c.times.first());
        QStringList distinct = c.times;
        distinct.removeDuplicates();
        EXPECT_GE(drawn.size(), std::min<qsizetype>(3, distinct.size())) << "thinned, not emptied";
    }
    // The last set's time is centred on the plot's right edge: it must still show whole.
    Show(Data(Minutes(2)));
    const std::vector<Text> texts = TimeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(texts.back().rect.center().x(), chart->mapFromScene(PlotArea()).boundingRect().right(), 3);
    EXPECT_LE(texts.back().rect.right(), ViewRect().right());
}

TEST_P(OnScreen, WithoutDataNothingButTheEmptyPlotIsDrawn) {
    Show(TChartData{}); // a station before its first product
    const QImage image = chart->grab().toImage();
    const QRect plot = chart->mapFromScene(PlotArea()).boundingRect();
    // Above the plot and left of the weights: black.
    for (int y = 0; y < plot.top() - 20; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

TEST_P(OnScreen, TheLinesAreDrawnInThePlantsColours) {
    Show(Data(Minutes(6)));
    const QImage image = chart->grab().toImage();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kTitles[i]);
        EXPECT_EQ(chart->Series(i)->pen().color(), kColours[i]);
        EXPECT_EQ(chart->Series(i)->pen().width(), 4);
        // The middle of a flat stretch of the line, in the view's pixels.
        const QPointF onLine =
            chart->chart()->mapToPosition(chart->Series(i)->at(2) + QPointF(0.5, 0), chart->Series(i));
        const QPoint pixel = chart->mapFromScene(chart->chart()->mapToScene(onLine));
        EXPECT_EQ(image.pixelColor(pixel), kColours[i]) << pixel.x() << "," << pixel.y();
    }
}

TEST_P(OnScreen, RedrawingReusesTheAxesTheSeriesAndTheLegend) {
    Show(Data(Minutes(20)));
    const QList<QAbstractAxis*> axes = chart->chart()->axes();
    const QList<QAbstractSeries*> series = chart->chart()->series();
    const QList<QLegendMarker*> markers = chart->chart()->legend()->markers();
    const QFont font = chart->BottomAxis()->labelsFont();
    // A set completes every few seconds: the twenty newest move along by one.
    for (int k = 1; k <= 30; ++k) {
        chart->Apply(Data(Minutes(20, k)));
        ASSERT_EQ(chart->BottomAxis()->count(), 20);
    }
    Settle();
    EXPECT_EQ(chart->chart()->axes(), axes);
    EXPECT_EQ(chart->chart()->series(), series);
    EXPECT_EQ(chart->chart()->legend()->markers(), markers);
    EXPECT_EQ(chart->BottomAxis()->labelsFont(), font);
    EXPECT_EQ(visible(chart->BottomAxis()->categoriesLabels().first()), "09:30");
    EXPECT_EQ(chart->Series(0)->count(), 20);

    QSignalSpy categories(chart->BottomAxis(), &QCategoryAxis::categoriesChanged);
    QSignalSpy range(chart->LeftAxis(), &QValueAxis::rangeChanged);
    chart->Apply(Data(Minutes(20, 30)));
    Settle();
    EXPECT_EQ(categories.count(), 0) << "the same times, the same labels";
    EXPECT_EQ(range.count(), 0);
}
