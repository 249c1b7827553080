// The chart widget draws the weighing's chart data, readable from two metres on each
// of the station's screens, and every bag in it.
#include "Station.h"
#include "TestEnv.h"

#include "weighing/fTrendChart.h"
#include "weighing/uGraph.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {
// The five series' legend titles in the order of Series indices 0 to 4; kColours follows the same
// order.
const char* const kTitles[] = {"Actual [LH]", "Average [LH]", "Target", "Actual [RH]", "Average [RH]"};
// The plant's named colours: blue, aqua, lime, yellow, red.
const QColor kColours[] = {QColor(0x00, 0x00, 0xFF), QColor(0x00, 0xFF, 0xFF), QColor(0x00, 0xFF, 0x00),
                           QColor(0xFF, 0xFF, 0x00), QColor(0xFF, 0x00, 0x00)};
// kBlue and kYellow double as the left and right heads' bag colours.
const QColor kBlue = kColours[0], kYellow = kColours[3];

// The chart's size in the main window on each of the station's screens, as the
// window lays it out, the figures and the run's lines under it.
struct Screen {
    const char* name;
    QSize chart;
};
const Screen kScreens[] = {
    {"S1024x768", {1008, 274}}, {"S1280x1024", {1264, 381}}, {"S1920x1080", {1904, 403}}};
// gtest prints a parameter by its name in failure messages.
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

// Chart data as the weighing makes it: one set per time, the left head's actual
// series carrying the times, every series flat at its own weight.
TChartData Data(const QStringList& times) {
    TChartData c = SetupSeries();
    const double weights[] = {324, 332, 340, 348, 356};
    // At least two sets, so each line has two points even for one time or none.
    const qsizetype sets = std::max<qsizetype>(times.size(), 2);
    for (size_t s = 0; s < 5; ++s)
        for (qsizetype k = 0; k < sets; ++k) {
            c.Series[s].Points.append({double(k + 1), weights[s]});
            c.Series[s].Labels.append(s == 0 && k < times.size() ? times[k] : QString());
        }
    return c;
}

// Only the target line, at the declared weight, over `sets` sets: nothing else near
// the edges where the bags beyond the axis go.
TChartData TargetOnly(int sets) {
    TChartData c = SetupSeries();
    for (int k = 1; k <= sets; ++k) {
        c.Series[2].Points.append({double(k), 340});
        c.Series[2].Labels.append(QString());
    }
    return c;
}

// "HH:MM" from 09:00, one minute per entry, starting at minute `from`: Minutes(3, 61) gives 10:01,
// 10:02, 10:03.
QStringList Minutes(int count, int from = 0) {
    QStringList times;
    for (int i = 0; i < count; ++i)
        times << QString::asprintf("%02d:%02d", 9 + (from + i) / 60, (from + i) % 60);
    return times;
}

bool isRed(const QColor& c) {
    // Strongly red, with room for anti-aliased edges.
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}
bool isLike(const QColor& c, const QColor& like) {
    // Within 40 on each channel, so blended edge pixels still match.
    return std::abs(c.red() - like.red()) < 40 && std::abs(c.green() - like.green()) < 40 &&
           std::abs(c.blue() - like.blue()) < 40;
}
// Text: white, its thin strokes grey where they fall between pixels.
bool isBright(const QColor& c) {
    return c.lightness() > 110;
}

// Whether a pixel of `image` within `rect` passes `test`.
bool anyPixel(const QImage& image, const QRectF& rect, const std::function<bool(const QColor&)>& test) {
    // The rect is widened to whole pixels and clipped to the image, so a rectangle reaching past
    // the edge tests only the pixels inside it.
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixelColor(x, y))) return true;
    return false;
}
QRectF around(const QPointF& at, double radius) {
    // A square of side 2 × radius centred on the point.
    return {at.x() - radius, at.y() - radius, 2 * radius, 2 * radius};
}

// Each test runs once per screen size, with the chart alone at the size the main window gives it
// there.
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
    void Settle() {
        // Several rounds, because handling one batch of posted events can post another, such as a
        // deferred repaint after a resize or new data.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // grab renders the widget anew, whatever the screen currently shows.
    QImage Shot() const { return chart->grab().toImage(); }
    // The widget's own rectangle in its own coordinates, used to check that texts are not cut at
    // its edges.
    QRectF ViewRect() const { return QRectF(chart->rect()); }

    StationFixture fx;
    RunningProduct product;
    std::unique_ptr<TTrendChart> chart;
};

// Each instance is named after its screen, e.g. S1024x768.
INSTANTIATE_TEST_SUITE_P(Screens, OnScreen, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.name); });
} // namespace

TEST(TrendChart, DrawsWhatTheWeighingPutsInTheStationDisplay) {
    StationFixture fx;
    RunningProduct product;
    product.Apply();
    TTrendChart chart;
    chart.resize(800, 500);
    chart.show();
    ResetChart();
    // ResetChart starts each series with two points; the wait is for the chart to pick that data
    // up from the station display.
    ASSERT_TRUE(WaitFor([&] { return chart.Shown().Series[0].Points.size() == 2; }));
    EXPECT_EQ(chart.LegendTitles(), (QStringList{kTitles[0], kTitles[1], kTitles[2], kTitles[3], kTitles[4]}))
        << "five lines need their names beside them";
    // The axis is 320..360 for the declared 340, and with two sets x runs 1..2. So (1, 360) lies
    // on the top edge and (2, 320) is the bottom-right corner.
    EXPECT_DOUBLE_EQ(chart.Shown().AxisMinimum, 320);
    EXPECT_DOUBLE_EQ(chart.Shown().AxisMaximum, 360);
    EXPECT_EQ(chart.ToScreen(1, 360).y(), chart.PlotArea().top());
    EXPECT_EQ(chart.ToScreen(2, 320), chart.PlotArea().bottomRight());

    // Nine left-head samples, three to a set, make three sets, and each series gets one point per
    // set.
    for (int i = 1; i <= 9; ++i) {
        TGraphInfo& s = Weighing().SampleRing[0][size_t(i - 1)];
        s.Weight = 341;
        s.RunningAverage = 341;
        std::snprintf(s.TimeText, sizeof s.TimeText, "09:%02d", i);
    }
    Weighing().SampleCount[0] = 9;
    RedrawChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Shown().Series[0].Points.size() == 3; }));
    EXPECT_EQ(chart.Shown().Series[3].Points.size(), 3);
    EXPECT_EQ(chart.Shown().Series[0].Points.at(2), QPointF(3, 341));
    EXPECT_EQ(chart.Shown().Bags.size(), 9) << "every bag of the three sets";
    EXPECT_EQ(chart.TimeAxis().size(), 3);
    // The time axis holds one entry per set.
    EXPECT_EQ(chart.TimeAxis().at(0), "09:04");
    EXPECT_DOUBLE_EQ(chart.LastSet(), 3);
}

// Several changes in one moment draw once, and a change repaints the chart alone:
// the main window around it is never laid out again for a bag.
TEST(TrendChart, ChangesInOneMomentDrawOnceAndNeverRelayoutTheWindow) {
    StationFixture fx;
    RunningProduct product;
    product.Apply();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chart = new TTrendChart(&window);
    layout->addWidget(chart, 1);
    window.resize(1024, 500);
    window.show();
    ResetChart();
    ASSERT_TRUE(WaitFor([&] { return chart->Shown().Series[0].Points.size() == 2; }));
    // The condition is never true, so this just lets 100 ms of events pass and start-up paints
    // finish before counting begins.
    WaitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(chart->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(chart->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    const QSize hint = chart->sizeHint();

    // Counter counts events of one type and lets each one through.
    struct Counter : QObject {
        QEvent::Type type;
        int count = 0;
        explicit Counter(QEvent::Type t) : type(t) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == type) ++count;
            return false;
        }
    } paints(QEvent::Paint), layouts(QEvent::LayoutRequest);
    chart->installEventFilter(&paints);
    window.installEventFilter(&layouts);
    TChartData data = Data(Minutes(20));
    data.Lines = {
        {"Qn", Qt::white, 340}, {"T1", QColor(0xFF, 0x8C, 0x00), 329.8}, {"T2", Qt::magenta, 319.6}};
    // Three changes in a row before any event is handled; they reach the screen as a single paint.
    for (int k = 1; k <= 3; ++k) {
        data.Bags.append({20, 300.0 + k, 0, true});
        StationDisplay().SetChart(data);
    }
    ASSERT_TRUE(WaitFor([&] { return chart->Shown() == data; }));
    WaitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(layouts.count, 0) << "the window's layout is left alone";
    EXPECT_EQ(chart->sizeHint(), hint);

    // The twenty newest sets move along by one as each completes.
    const QFont font = chart->AxisFont();
    // Thirty more data sets move the time window along. The last, Minutes(20, 30), runs
    // 09:30..09:49, and the axis shows all twenty times at an unchanged font.
    for (int k = 1; k <= 30; ++k)
        chart->Apply(Data(Minutes(20, k)));
    EXPECT_EQ(chart->TimeAxis().size(), 20);
    EXPECT_EQ(chart->TimeAxis().first(), "09:30");
    EXPECT_EQ(chart->AxisFont(), font);
    EXPECT_EQ(chart->sizeHint(), hint);
    EXPECT_EQ(layouts.count, 0);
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
        // LevelPlace clamps a level to the axis and names the edge in its title, with one decimal.
        // 319.6 is drawn at 320 "(below)" and 361.5 at 360 "(above)", while exactly 320 lies on
        // the axis and gets no suffix.
        const auto [y, title] = TTrendChart::LevelPlace({"T1", Qt::white, p.value}, 320, 360);
        EXPECT_DOUBLE_EQ(y, p.drawnAt) << p.value;
        EXPECT_EQ(title, p.title);
    }

    StationFixture fx;
    RunningProduct product;
    product.Apply(); // declared 340, chart 320..360: T2 319.6 is below it
    TTrendChart chart;
    chart.resize(kScreens[0].chart);
    chart.show();
    ResetChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Shown().Series[0].Points.size() == 2; }));
    // Without a run there are only the five series' titles.
    EXPECT_EQ(chart.LegendTitles().size(), 5) << "no run, no levels";
    // StartRun brings the run's three levels, and ResetChart pushes them to the chart.
    StartRun();
    ResetChart();
    ASSERT_TRUE(WaitFor([&] { return chart.Shown().Lines.size() == 3; }));
    EXPECT_EQ(chart.LegendTitles().mid(5), (QStringList{"Qn 340.0", "T1 329.8", "T2 319.6 (below)"}));
    const QImage image = chart.grab().toImage();
    const QRectF plot = chart.PlotArea();
    // Dashed across the plot: along its row the level's colour comes and goes.
    const auto share = [&](double y, const QColor& colour) {
        // For each plot column (bar 2 px at each side), checks whether the colour appears on the
        // row or one pixel above or below, and returns the share of such columns. A solid line
        // gives about 1; dashes fall well under it.
        int hits = 0, all = 0;
        for (int x = int(plot.left()) + 2; x < int(plot.right()) - 2; ++x, ++all) {
            bool hit = false;
            for (int dy = -1; dy <= 1; ++dy)
                hit = hit || isLike(image.pixelColor(x, int(std::round(y)) + dy), colour);
            hits += hit;
        }
        return double(hits) / all;
    };
    const double t1 = share(chart.ToScreen(1, 329.8).y(), QColor(0xFF, 0x8C, 0x00));
    EXPECT_GT(t1, 0.4) << "T1 at its weight";
    EXPECT_LT(t1, 0.9) << "dashed";
    // T2 at 319.6 is below 320, so it runs along the plot's bottom edge.
    EXPECT_GT(share(plot.bottom(), QColor(0xFF, 0x00, 0xFF)), 0.4) << "T2 on the bottom edge";
    // Each level's legend marker shows the level's colour.
    for (const TTrendChart::TLegendEntry& e : chart.Legend().mid(5))
        EXPECT_TRUE(isLike(image.pixelColor(e.Marker.center().toPoint()), e.Colour)) << e.Title.toStdString();
    EndRun();
    // EndRun takes the levels away again.
    ASSERT_TRUE(WaitFor([&] { return chart.Shown().Lines.isEmpty(); }));
    EXPECT_EQ(chart.LegendTitles().size(), 5) << "gone with the run";
    Shared().reset();
}

TEST_P(OnScreen, TheLegendNamesEverythingDrawnInItsColourWholeBelowThePlot) {
    // Checked both without levels (five entries) and with them (eight).
    for (bool levels : {false, true}) {
        SCOPED_TRACE(levels ? "with the run's levels" : "the five series");
        TChartData data = Data(Minutes(20));
        if (levels)
            data.Lines = {{"Qn", Qt::white, 340},
                          {"T1", QColor(0xFF, 0x8C, 0x00), 329.8},
                          {"T2", QColor(0xFF, 0x00, 0xFF), 319.6}};
        Show(data);
        QStringList titles{kTitles[0], kTitles[1], kTitles[2], kTitles[3], kTitles[4]};
        std::vector<QColor> colours(std::begin(kColours), std::end(kColours));
        if (levels) {
            titles << "Qn 340.0"
                   << "T1 329.8"
                   << "T2 319.6 (below)";
            colours.insert(colours.end(), {Qt::white, QColor(0xFF, 0x8C, 0x00), QColor(0xFF, 0x00, 0xFF)});
        }
        EXPECT_EQ(chart->LegendTitles(), titles);
        // The legend is at least 12 pt and never smaller than the axis texts.
        EXPECT_GE(chart->LegendFont().pointSizeF(), 12);
        EXPECT_GE(chart->LegendFont().pointSizeF(), chart->AxisFont().pointSizeF());

        const QImage image = Shot();
        const QRectF plot = chart->PlotArea();
        const QList<TTrendChart::TLegendEntry> legend = chart->Legend();
        ASSERT_EQ(legend.size(), titles.size());
        const QFontMetricsF metrics(chart->LegendFont(), chart.get());
        for (qsizetype i = 0; i < legend.size(); ++i) {
            const TTrendChart::TLegendEntry& e = legend[i];
            SCOPED_TRACE(e.Title.toStdString());
            EXPECT_EQ(image.pixelColor(e.Marker.center().toPoint()), colours[size_t(i)]);
            // Marker and text must both lie below the plot's bottom edge.
            EXPECT_GT(e.Marker.top(), plot.bottom()) << "the legend hides no line";
            EXPECT_GT(e.Text.top(), plot.bottom());
            for (const TTrendChart::TText& t : chart->TimeTexts())
                EXPECT_FALSE(t.Rect.intersects(e.Text)) << "clear of the times";
            EXPECT_TRUE(ViewRect().contains(e.Marker));
            EXPECT_TRUE(ViewRect().contains(e.Text)) << "not cut at the chart's edge";
            EXPECT_GE(e.Text.width(), metrics.horizontalAdvance(e.Title)) << "room for the whole title";
            // Drawn to its last letter: white in the last sixth of its place.
            const QRectF end(e.Text.right() - e.Text.width() / 6, e.Text.top(), e.Text.width() / 6,
                             e.Text.height());
            EXPECT_TRUE(anyPixel(image, end, isBright));
            // No two entries, marker and text together, overlap.
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(legend[j].Text.united(legend[j].Marker).intersects(e.Text.united(e.Marker)))
                    << "overlaps " << legend[j].Title.toStdString();
        }
    }
}

TEST_P(OnScreen, AxisTextsAreLargeWhiteAndWeightsHaveTwoDecimals) {
    Show(Data(Minutes(8)));
    const int height = GetParam().chart.height();
    const double dpi = chart->logicalDpiY();
    const double points = chart->AxisFont().pointSizeF();
    EXPECT_GE(points, 12);
    // Points to pixels: 12 pt at 96 dpi is 16 px. On the 274 px chart that is 5.8 %, above the 3.1
    // % bound (8.5 px), so the bound applies only once the size has grown past the 12 pt floor.
    const double pixels = points * dpi / 72;
    EXPECT_GE(pixels, 0.025 * height);
    if (points > 12) {
        EXPECT_LE(pixels, 0.031 * height) << "about 3 % of the chart's height";
    }

    const QImage image = Shot();
    const QRectF plot = chart->PlotArea();
    const QList<TTrendChart::TText> weights = chart->WeightTexts();
    ASSERT_GE(weights.size(), 5);
    // 320.00 to 369.99, with exactly two decimals.
    const QRegularExpression twoDecimals(QStringLiteral("^3[2-6]\\d\\.\\d\\d$"));
    for (const TTrendChart::TText& w : weights) {
        SCOPED_TRACE(w.Text.toStdString());
        EXPECT_TRUE(twoDecimals.match(w.Text).hasMatch());
        EXPECT_TRUE(ViewRect().contains(w.Rect));
        EXPECT_LE(w.Rect.right(), plot.left());
        EXPECT_TRUE(anyPixel(image, w.Rect, isBright)) << "white on black";
    }
    // The weight labels run from 320.00 at the bottom to 360.00 at the top.
    EXPECT_EQ(weights.first().Text, "320.00");
    EXPECT_EQ(weights.last().Text, "360.00");
    // A light grid that leaves the lines first, across the plot at each weight.
    const QList<TTrendChart::TText> inner = weights.mid(1, weights.size() - 2);
    for (const TTrendChart::TText& w : inner) {
        if (w.Text == "340.00") continue; // under the target line
        // An 80 × 3 px strip at the plot's centre column on the label's row. A grey pixel there
        // (equal channels, lightness 40..127) is the grid line.
        const QRectF row(plot.center().x() - 40, w.Rect.center().y() - 1.5, 80, 3);
        EXPECT_TRUE(anyPixel(image, row, [](const QColor& c) {
            return c.red() == c.green() && c.green() == c.blue() && c.lightness() > 40 && c.lightness() < 128;
        })) << w.Text.toStdString();
    }
}

TEST(TrendChart, TextsGrowWithTheChartsHeight) {
    StationFixture fx;
    std::vector<double> sizes;
    // Each screen's chart, smallest first, must get a point size no smaller than the one before
    // it.
    for (const Screen& s : kScreens) {
        TTrendChart chart;
        chart.resize(s.chart);
        chart.show();
        QCoreApplication::processEvents();
        sizes.push_back(chart.AxisFont().pointSizeF());
    }
    EXPECT_GE(sizes[0], 12);
    EXPECT_LE(sizes[0], sizes[1]);
    EXPECT_LE(sizes[1], sizes[2]);
    // A taller chart than the window gives it today.
    TTrendChart tall;
    tall.resize(1900, 1000);
    // A height outside kScreens follows the same TextPointSize.
    EXPECT_EQ(tall.AxisFont().pointSizeF(), TTrendChart::TextPointSize(1000, tall.logicalDpiY()));
    EXPECT_GT(tall.AxisFont().pointSizeF(), sizes[0]);

    const struct {
        int height;
        double points;
    } cases[] = {{300, 12}, {489, 12}, {745, 17}, {801, 18}, {1000, 22.5}};
    for (const auto& c : cases)
        EXPECT_EQ(TTrendChart::TextPointSize(c.height, 96), c.points) << c.height;
}

TEST(TrendChart, ATimeShowsOnceAtTheFirstSetOfItsMinuteAndNotCloserThanTheSpacing) {
    // TimeLabels keeps a time only at the first set of its minute, and only at least `spacing`
    // sets after the last label kept; a minute already shown stays blank if it comes back. For
    // 09:01, 09:01, 09:02, 09:03, 09:04 at spacing 2: 09:01 at 0, 09:02 at 2, 09:03 at 3 is too
    // close, 09:04 at 4.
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
        // Every set ends in 23:26, so whatever the count there is one label, at the first set.
        Show(Data(QStringList(sets, QStringLiteral("23:26"))));
        QStringList drawn;
        for (const TTrendChart::TText& t : chart->TimeTexts())
            drawn << t.Text;
        EXPECT_EQ(drawn, QStringList{"23:26"}) << sets << " sets";
        ASSERT_EQ(chart->TimeAxis().size(), sets);
        EXPECT_EQ(chart->TimeAxis().at(0), "23:26") << "at the first set";
    }
}

TEST_P(OnScreen, TimesAlongTheBottomAreWholeApartAndInsideTheView) {
    // Few sets, a new minute only at the very last set, many sets, and late times with two-digit
    // hours.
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
        const QImage image = Shot();
        const QList<TTrendChart::TText> texts = chart->TimeTexts();
        ASSERT_FALSE(texts.empty());
        QStringList drawn;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const TTrendChart::TText& t = texts[i];
            drawn << t.Text;
            // Each drawn label must be a whole time from the data.
            EXPECT_TRUE(c.times.contains(t.Text)) << t.Text.toStdString() << " whole";
            EXPECT_TRUE(ViewRect().contains(t.Rect)) << t.Text.toStdString() << " not cut";
            EXPECT_GE(t.Rect.top(), chart->PlotArea().bottom()) << "under the plot";
            EXPECT_TRUE(anyPixel(image, t.Rect, isBright)) << t.Text.toStdString() << " drawn";
            if (i > 0) {
                EXPECT_LT(texts[i - 1].Rect.right(), t.Rect.left()) << "no two labels touch";
            }
        }
        // removeDuplicates returning 0 means no time is drawn twice.
        EXPECT_EQ(QStringList(drawn).removeDuplicates(), 0);
        EXPECT_EQ(drawn.first(), c.times.first());
        QStringList distinct = c.times;
        distinct.removeDuplicates();
        // At least three labels, or every distinct time when there are fewer.
        EXPECT_GE(drawn.size(), std::min<qsizetype>(3, distinct.size())) << "thinned, not emptied";
    }
    // The last set's time is centred on the plot's right edge: it must still show whole.
    Show(Data(Minutes(2)));
    const QList<TTrendChart::TText> texts = chart->TimeTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_NEAR(texts.back().Rect.center().x(), chart->PlotArea().right(), 1);
    EXPECT_LE(texts.back().Rect.right(), ViewRect().right());
}

TEST_P(OnScreen, WithoutDataNothingButTheEmptyPlotIsDrawn) {
    Show(TChartData{}); // a station before its first product
    const QImage image = Shot();
    const QRectF plot = chart->PlotArea();
    // With no data there are no weight labels and no legend entries.
    EXPECT_TRUE(chart->WeightTexts().isEmpty());
    EXPECT_TRUE(chart->LegendTitles().isEmpty());
    // Above the plot and left of it: black.
    for (int y = 0; y < int(plot.top()) - 2; ++y)
        for (int x = 0; x < int(plot.left()) - 2; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

TEST_P(OnScreen, TheLinesAreDrawnInThePlantsColours) {
    Show(Data(Minutes(6)));
    const QImage image = Shot();
    const double height = chart->PlotArea().height();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kTitles[i]);
        // Set 3's point; half a set further on lies the middle of the flat stretch to set 4, away
        // from any join.
        const QPointF point = chart->Shown().Series[size_t(i)].Points.at(2);
        // The middle of a flat stretch of the line, in the view's pixels.
        const QPointF middle = chart->ToScreen(point.x() + 0.5, point.y());
        EXPECT_EQ(image.pixelColor(middle.toPoint()), kColours[i]) << middle.x() << "," << middle.y();
        // Four pixels wide; no mark at the point.
        const QPointF at = chart->ToScreen(point.x(), point.y());
        EXPECT_FALSE(isLike(image.pixelColor(QPointF(at.x(), at.y() - 4).toPoint()), kColours[i]));
        EXPECT_FALSE(isLike(image.pixelColor(QPointF(at.x(), at.y() + 4).toPoint()), kColours[i]));
        ASSERT_GT(height / 40 * 8, 20) << "the lines lie apart";
    }
    // Blue is too dark to follow on black: a grey edge runs along it, and along no other.
    const auto edged = [&](int i) {
        // Looks in a 4 × 10 box on the line at set 2.5 for red above 40. Blue and aqua have no
        // red, so only a grey edge can give it.
        const QPointF at = chart->ToScreen(2.5, chart->Shown().Series[size_t(i)].Points.at(1).y());
        return anyPixel(image, QRectF(at.x() - 2, at.y() - 5, 4, 10),
                        [](const QColor& c) { return c.red() > 40; });
    };
    EXPECT_TRUE(edged(0));
    EXPECT_FALSE(edged(1)) << "aqua stands out as it is";
}

// Every bag: a small dot in its head's colour where it weighs; out of tolerance a
// larger red-ringed mark; beyond the axis a mark on the edge it is beyond, pointing
// out of the chart, its weight beside it.
TEST_P(OnScreen, EveryBagIsDrawnWhereverItWeighs) {
    // A bag is its set X, weight, head and out-of-tolerance flag. Weights outside 320..360 go on
    // an edge whatever their tolerance: 318 is within tolerance yet below the axis.
    const struct {
        const char* name;
        TChartBag bag;
        int edge; // -1 below, 1 above
        const char* written;
    } cases[] = {
        {"left head, inside", {2, 341.5, 0, false}, 0, nullptr},
        {"right head, inside", {3, 336, 1, false}, 0, nullptr},
        {"out of tolerance inside the axis", {2, 351, 0, true}, 0, nullptr},
        {"far below", {2, 300, 0, true}, -1, "300.0"},
        {"above", {3, 372.5, 1, true}, 1, "372.5"},
        {"just below, within tolerance", {2, 318, 1, false}, -1, "318.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChartData data = TargetOnly(4);
        data.Bags = {c.bag};
        Show(data);
        const QImage image = Shot();
        const QRectF plot = chart->PlotArea();
        const QColor head = c.bag.Head == 0 ? kBlue : kYellow;
        // A bag on an edge is placed at its set's x on the bottom or top border.
        const double edgeY = c.edge < 0 ? plot.bottom() : c.edge > 0 ? plot.top() : 0;
        const QPointF at = c.edge == 0 ? chart->ToScreen(c.bag.X, c.bag.Weight)
                                       : QPointF(chart->ToScreen(c.bag.X, 340).x(), edgeY);
        // The mark's radius is the axis font's point size, at least 8.
        const double mark = std::max(8.0, chart->AxisFont().pointSizeF());
        EXPECT_EQ(anyPixel(image, around(at, mark), isRed), c.bag.OutOfTolerance)
            << "a red ring, and only then";
        if (c.edge == 0) {
            EXPECT_EQ(image.pixelColor(at.toPoint()), head) << "in its head's colour";
            EXPECT_TRUE(chart->EdgeTexts().isEmpty());
            continue;
        }
        // Inside the plot, its point on the edge: the head's colour just inwards of it.
        const QPointF inwards(at.x(), at.y() + c.edge * mark / 2);
        EXPECT_TRUE(anyPixel(image, around(inwards, 2), [&](const QColor& p) { return isLike(p, head); }));
        const QList<TTrendChart::TText> texts = chart->EdgeTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].Text, c.written);
        EXPECT_TRUE(plot.contains(texts[0].Rect)) << "written inside the plot";
        // The text must be centred within 1.5 text heights of the edge and start within 3 marks of
        // the bag's mark.
        EXPECT_LT(std::abs(texts[0].Rect.center().y() - edgeY), texts[0].Rect.height() * 1.5)
            << "by the edge";
        EXPECT_LT(std::abs(texts[0].Rect.left() - at.x()), mark * 3) << "beside its mark";
        EXPECT_TRUE(anyPixel(image, texts[0].Rect, isBright));
    }
}

TEST_P(OnScreen, BagsOfOneSetBeyondTheAxisAreAllWrittenApart) {
    TChartData data = TargetOnly(20);
    // Three bags of set 20 are below 320 and one is inside the axis. Only the three get edge
    // texts, in bag order and with none overlapping. Set 20 is the last set, on the plot's right
    // edge, so they must fit inside going left.
    data.Bags = {{20, 300, 0, true}, {20, 305.5, 0, true}, {20, 318, 0, true}, {20, 340, 0, false}};
    Show(data);
    const QList<TTrendChart::TText> texts = chart->EdgeTexts();
    ASSERT_EQ(texts.size(), 3);
    QStringList written;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        written << texts[i].Text;
        EXPECT_TRUE(chart->PlotArea().contains(texts[i].Rect)) << "the last set's beside it, to the left";
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_FALSE(texts[i].Rect.intersects(texts[j].Rect));
    }
    EXPECT_EQ(written, (QStringList{"300.0", "305.5", "318.0"}));
}

// A bag beyond the axis is drawn by the set in progress, past the sets drawn: the
// bottom axis reaches it.
TEST(TrendChart, TheSetInProgressWidensTheBottomAxis) {
    StationFixture fx;
    RunningProduct product;
    product.Apply();
    TTrendChart chart;
    chart.resize(kScreens[0].chart);
    chart.show();
    TChartData data = Data(Minutes(20));
    chart.Apply(data);
    EXPECT_DOUBLE_EQ(chart.LastSet(), 20);
    // A bag of set 21, before set 21 has any point, moves LastSet to 21, so (21, 320) becomes the
    // bottom-right corner.
    data.Bags = {{21, 300, 1, true}};
    chart.Apply(data);
    EXPECT_DOUBLE_EQ(chart.LastSet(), 21);
    EXPECT_EQ(chart.ToScreen(21, 320), chart.PlotArea().bottomRight());
    EXPECT_EQ(chart.TimeAxis().size(), 20) << "no time yet for the set in progress";
}

// A bag alone repaints little of the chart (its texts above all are not drawn again for
// every bag), and what the screen then shows is what a whole drawing shows.
TEST_P(OnScreen, ABagAloneRepaintsAroundItsMarkAndTheScreenMatchesAWholeDrawing) {
    TChartData data = TargetOnly(4);
    data.Lines = {{"Qn", Qt::white, 340}, {"T1", QColor(0xFF, 0x8C, 0x00), 329.8}};
    data.Bags = {{1, 341, 0, false}, {2, 339, 1, false}};
    Show(data);
    // Adds up every region repainted since it was last cleared.
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } painted;
    chart->installEventFilter(&painted);
    // A QRegion's rectangles do not overlap, so summing their areas gives the region's area.
    const auto area = [](const QRegion& r) {
        qint64 a = 0;
        for (const QRect& rect : r)
            a += qint64(rect.width()) * rect.height();
        return a;
    };
    const qint64 whole = qint64(chart->width()) * chart->height();
    const struct {
        const char* what;
        std::function<void(TChartData&)> change;
    } steps[] = {
        {"a bag inside",
         [](TChartData& d) {
             d.Bags.append({3, 342.5, 0, false});
         }},
        {"a bag far below, written on the edge",
         [](TChartData& d) {
             d.Bags.append({3, 300, 1, true});
         }},
        {"a bag out of tolerance inside",
         [](TChartData& d) {
             d.Bags.append({4, 351, 0, true});
         }},
        {"the one on the edge gone", [](TChartData& d) { d.Bags.removeAt(3); }},
        {"all gone", [](TChartData& d) { d.Bags.clear(); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        painted.region = QRegion();
        s.change(data);
        Show(data);
        EXPECT_FALSE(painted.region.isEmpty()) << "it is drawn";
        // Each change must repaint under a quarter of the chart.
        EXPECT_LT(area(painted.region), whole / 4) << "around the marks alone";
        // grabWindow reads what the screen shows after the partial repaints, while Shot draws the
        // whole chart anew. Equal images mean the partial repaints left nothing stale behind.
        const QImage screen =
            chart->screen()->grabWindow(chart->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = Shot().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(screen.size(), drawn.size());
        EXPECT_TRUE(screen == drawn) << "the screen as a whole drawing of the same data";
    }
    chart->removeEventFilter(&painted);
}
