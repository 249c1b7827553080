#include "weighing/fTrendChart.h"

#include "base/uShared.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QSet>
#include <QValueAxis>

#include <cmath>

namespace {
// Category labels must be unique: a blank label carries as many zero-width spaces
// as its set number.
const QChar kInvisible(0x200B);
const QColor kText(Qt::white);
const QColor kAxisLine(200, 200, 200);
const QColor kGrid(80, 80, 80);
// Around a line too dark to stand out on black: a grey edge one pixel wide on
// each side keeps the plant's colour in the middle and shows where the line runs.
const QColor kOutline(150, 150, 150);
constexpr int kLineWidth = 4;
constexpr int kOutlineWidth = kLineWidth + 2;

double relativeLuminance(const QColor& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Under 3:1 against black a line of that colour is hard to follow from a distance.
bool tooDarkOnBlack(const QColor& c) {
    return (relativeLuminance(c) + 0.05) / 0.05 < 3.0;
}

// Digits are all as wide in the chart's font: one time is as wide as any other.
const QLatin1String kWidestTime("00:00");
} // namespace

TTrendChart::TTrendChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("Chart1"));
    auto* chart = new QChart;
    chart->setBackgroundBrush(Qt::black);
    chart->setPlotAreaBackgroundBrush(Qt::black);
    chart->setPlotAreaBackgroundVisible(true);
    m_left = new QValueAxis(chart);
    m_bottom = new QCategoryAxis(chart);
    QPen grid(kGrid);
    grid.setWidth(1);
    m_left->setGridLinePen(grid);
    m_left->setLinePen(QPen(kAxisLine, 2));
    m_left->setLabelFormat(QStringLiteral("%.2f"));
    m_left->setLabelsColor(kText);
    m_left->setTickCount(9);
    m_bottom->setLinePen(QPen(kAxisLine, 2));
    m_bottom->setLabelsColor(kText);
    m_bottom->setGridLineVisible(false);
    m_bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The labels are thinned out here to what fits; Qt's own cut would turn a time
    // into "...".
    m_bottom->setTruncateLabels(false);
    chart->addAxis(m_left, Qt::AlignLeft);
    chart->addAxis(m_bottom, Qt::AlignBottom);
    // The outlines first, so that every coloured line is drawn over them; they have no
    // place in the legend.
    for (QLineSeries*& s : m_outlines) {
        s = new QLineSeries(chart);
        s->setPen(QPen(kOutline, kOutlineWidth));
        chart->addSeries(s);
        s->attachAxis(m_left);
        s->attachAxis(m_bottom);
    }
    for (size_t i = 0; i < m_series.size(); ++i) {
        m_series[i] = new QLineSeries(chart);
        m_series[i]->setPointsVisible(false);
        m_series[i]->setPointLabelsVisible(false);
        chart->addSeries(m_series[i]);
        m_series[i]->attachAxis(m_left);
        m_series[i]->attachAxis(m_bottom);
    }
    for (QLineSeries*& s : m_levels) {
        s = new QLineSeries(chart);
        chart->addSeries(s);
        s->attachAxis(m_left);
        s->attachAxis(m_bottom);
    }
    // Below the plot, where it hides no line; the markers are made once, with the series.
    QLegend* legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignBottom);
    legend->setLabelColor(kText);
    legend->setMarkerShape(QLegend::MarkerShapeRectangle);
    legend->setShowToolTips(false);
    for (QLineSeries* s : m_outlines)
        for (QLegendMarker* m : legend->markers(s))
            m->setVisible(false);
    setChart(chart);
    setBackgroundBrush(Qt::black);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing);
    ScaleTexts();
    // The plot's width decides how many times fit along the bottom.
    connect(chart, &QChart::plotAreaChanged, this, [this] { LabelTimeAxis(); });
    // Drawn once the sample's work is done: a set completes in the same moment as its
    // bag's record is sent, and the record goes first. Several changes in one moment
    // draw once.
    connect(&StationDisplay(), &TStationDisplay::chartChanged, this, [this] {
        if (m_applyPending) return;
        m_applyPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_applyPending = false;
                Apply(StationDisplay().Chart());
            },
            Qt::QueuedConnection);
    });
    Apply(StationDisplay().Chart());
}

void TTrendChart::Apply(const TChartData& data) {
    double lastSet = 2;
    for (size_t i = 0; i < m_series.size(); ++i) {
        const TChartSeriesData& d = data.Series[i];
        QLineSeries* s = m_series[i];
        s->setName(d.Title);
        const QColor colour = d.Colour.isValid() ? d.Colour : kText;
        const QPen pen(colour, kLineWidth);
        if (s->pen() != pen) s->setPen(pen);
        s->replace(d.Points);
        QLineSeries* outline = m_outlines[i];
        // An outline without points draws nothing; hiding the series would bring its
        // legend marker back whenever it is shown again.
        const bool outlined = tooDarkOnBlack(colour);
        if (outlined || outline->count() > 0) outline->replace(outlined ? d.Points : QList<QPointF>());
        const QPen edge = outlined ? QPen(kOutline, 1) : QPen(Qt::NoPen);
        for (QLegendMarker* m : chart()->legend()->markers(s))
            if (m->pen() != edge) m->setPen(edge);
        if (!d.Points.isEmpty()) lastSet = std::max(lastSet, d.Points.last().x());
    }
    if (data.AxisMaximum > data.AxisMinimum) m_left->setRange(data.AxisMinimum, data.AxisMaximum);
    for (size_t i = 0; i < m_levels.size(); ++i) {
        QLineSeries* s = m_levels[i];
        const bool shown = qsizetype(i) < data.Lines.size();
        if (shown) {
            const TChartLine& line = data.Lines[qsizetype(i)];
            const auto [y, title] = LevelPlace(line, data.AxisMinimum, data.AxisMaximum);
            s->setName(title);
            QPen pen(line.Colour, 2, Qt::DashLine);
            if (s->pen() != pen) s->setPen(pen);
            s->replace(QList<QPointF>{{1, y}, {lastSet, y}});
        } else if (s->count() > 0) {
            s->clear();
        }
        for (QLegendMarker* m : chart()->legend()->markers(s))
            m->setVisible(shown);
    }
    // The time of each set along the bottom, from the left head's points (the right
    // head's where the left has none).
    const TChartSeriesData& left = data.Series[0];
    const TChartSeriesData& right = data.Series[3];
    m_times.clear();
    for (qsizetype k = 0; k < std::max(left.Points.size(), right.Points.size()); ++k) {
        QString time = k < left.Labels.size() ? left.Labels[k] : QString();
        if (time.isEmpty() && k < right.Labels.size()) time = right.Labels[k];
        m_times.append(time);
    }
    m_lastSet = lastSet;
    LabelTimeAxis();
}

QPair<double, QString> TTrendChart::LevelPlace(const TChartLine& line, double axisMinimum,
                                               double axisMaximum) {
    const QString value = QString::number(line.Value, 'f', 1);
    if (axisMaximum > axisMinimum && line.Value < axisMinimum)
        return {axisMinimum, QStringLiteral("%1 %2 (below)").arg(line.Title, value)};
    if (axisMaximum > axisMinimum && line.Value > axisMaximum)
        return {axisMaximum, QStringLiteral("%1 %2 (above)").arg(line.Title, value)};
    return {line.Value, QStringLiteral("%1 %2").arg(line.Title, value)};
}

double TTrendChart::TextPointSize(int height, double dpi) {
    // About 3 % of the chart's height, in half points, and never under 12 pt: the
    // chart is read from two metres on screens from 768 to 1080 lines.
    const double points = 0.03 * height * 72.0 / (dpi > 0 ? dpi : 96.0);
    return std::max(12.0, std::round(points * 2) / 2);
}

QStringList TTrendChart::TimeLabels(const QStringList& times, double minimumSpacing) {
    QStringList labels;
    QSet<QString> shown;
    QString previous;
    double lastShownAt = -1e9;
    for (qsizetype k = 0; k < times.size(); ++k) {
        const QString& time = times[k];
        const bool firstOfMinute = !time.isEmpty() && time != previous;
        if (!time.isEmpty()) previous = time;
        if (firstOfMinute && !shown.contains(time) && k - lastShownAt >= minimumSpacing) {
            labels.append(time);
            shown.insert(time);
            lastShownAt = double(k);
        } else {
            labels.append(QString());
        }
    }
    return labels;
}

void TTrendChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    ScaleTexts();
}

void TTrendChart::ScaleTexts() {
    const double points = TextPointSize(height(), logicalDpiY());
    if (points == m_textPoints) return;
    m_textPoints = points;
    QFont f = font();
    f.setPointSizeF(points);
    m_left->setLabelsFont(f);
    m_bottom->setLabelsFont(f);
    // The names a little larger than the figures: their coloured squares grow with them.
    QFont names = f;
    names.setPointSizeF(std::round(points * 1.2 * 2) / 2);
    chart()->legend()->setFont(names);
    // The last time is centred on the plot's right edge: half of it lies beyond.
    const QFontMetricsF metrics(f);
    const int half = int(std::ceil(metrics.horizontalAdvance(kWidestTime) / 2)) + 4;
    chart()->setMargins(QMargins(4, 4, half, 4));
    LabelTimeAxis();
}

void TTrendChart::LabelTimeAxis() {
    const QFontMetricsF metrics(m_bottom->labelsFont());
    // A time and a gap of one and a half digits before the next.
    const double labelWidth =
        metrics.horizontalAdvance(kWidestTime) + 1.5 * metrics.horizontalAdvance(QChar('0'));
    double plotWidth = chart()->plotArea().width();
    if (plotWidth <= 0) plotWidth = width() * 0.85; // before the first layout
    const double setsWide = std::max(1.0, m_lastSet - 1);
    const double spacing = labelWidth / std::max(1.0, plotWidth / setsWide);
    QStringList labels = TimeLabels(m_times, spacing);
    for (qsizetype k = 0; k < labels.size(); ++k)
        if (labels[k].isEmpty()) labels[k] = QString(int(k) + 1, kInvisible);
    if (labels != m_bottom->categoriesLabels()) {
        for (const QString& label : m_bottom->categoriesLabels())
            m_bottom->remove(label);
        for (qsizetype k = 0; k < labels.size(); ++k)
            m_bottom->append(labels[k], double(k + 1));
    }
    if (m_bottom->min() != 1 || m_bottom->max() != m_lastSet) m_bottom->setRange(1, m_lastSet);
    // Without a set Qt leaves the axis line unplaced, a dot in the chart's corner.
    if (m_bottom->isLineVisible() == labels.isEmpty()) m_bottom->setLineVisible(!labels.isEmpty());
}
