#include "weighing/fTrendChart.h"

#include "base/uColours.h"
#include "base/uShared.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
const QColor kText(Qt::white);
const QColor kAxisLine(200, 200, 200);
const QColor kGrid(80, 80, 80);
// Around a line too dark to stand out on black: a grey edge one pixel wide on
// each side keeps the plant's colour in the middle and shows where the line runs.
const QColor kOutline(150, 150, 150);
const QColor kOutOfTolerance(255, 0, 0);
constexpr int kLineWidth = 4;
constexpr int kOutlineWidth = kLineWidth + 2;
constexpr double kPad = 4;         // around the whole chart
constexpr double kLabelGap = 6;    // between a weight and the plot
constexpr double kTimeGap = 5;     // between the plot and the times under it
constexpr double kLegendGap = 6;   // between the times and the legend
constexpr int kMostWeightGaps = 8; // nine weights along the left where they fit

// Under 3:1 against black a line of that colour is hard to follow from a distance.
bool tooDarkOnBlack(const QColor& c) {
    return ContrastRatio(c, PlantColour::Black) < 3.0;
}

QColor colourOf(const TChartSeriesData& s) {
    return s.Colour.isValid() ? s.Colour : kText;
}

// Digits are all as wide in the chart's font: one time is as wide as any other.
const QLatin1String kWidestTime("00:00");
const QLatin1String kWidestWeight("000.00");
} // namespace

TTrendChart::TTrendChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Chart1"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    if (data == m_data) return;
    // A bag alone (the sets' lines, levels and axis as they were) repaints only where
    // its mark and the marks that moved with it were and are: the rest of the chart, its
    // texts above all, is not drawn again for every bag.
    TChartData withOldBags = data;
    withOldBags.Bags = m_data.Bags;
    const bool bagsOnly = m_layout.has_value() && withOldBags == m_data;
    QList<TMark> before;
    QList<TText> edgeBefore;
    if (bagsOnly) {
        before = m_layout->Marks;
        edgeBefore = m_layout->EdgeTexts;
    }
    m_data = data;
    m_layout.reset();
    // Only this widget repaints: the data never changes its size, so the main
    // window is never laid out again for a bag.
    if (!bagsOnly) {
        update();
        return;
    }
    const TLayout& l = Layout();
    QRegion dirty;
    const auto changed = [&l, &dirty](const QList<TMark>& marks, const QList<TMark>& others) {
        for (const TMark& m : marks)
            if (!others.contains(m)) dirty += MarkRect(m, l.Dot);
    };
    changed(before, l.Marks);
    changed(l.Marks, before);
    for (const QList<TText>* texts : {&std::as_const(edgeBefore), &l.EdgeTexts})
        for (const TText& t : *texts)
            dirty += t.Rect.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!dirty.isEmpty()) update(dirty);
}

QRect TTrendChart::MarkRect(const TMark& m, double dot) {
    // The largest a mark is drawn: a ring of twice the dot, or the edge's triangle,
    // with its outline.
    const double r = 4 * dot + 2;
    return QRectF(m.At.x() - r, m.At.y() - r, 2 * r, 2 * r).toAlignedRect();
}

QSize TTrendChart::sizeHint() const {
    return {640, 300};
}

QSize TTrendChart::minimumSizeHint() const {
    return {240, 120};
}

QRectF TTrendChart::PlotArea() const {
    return Layout().Plot;
}

QPointF TTrendChart::ToScreen(double x, double y) const {
    return Layout().At(x, y);
}

QPointF TTrendChart::TLayout::At(double x, double y) const {
    return {Plot.left() + (x - 1) / (LastSet - 1) * Plot.width(),
            Plot.bottom() - (y - Minimum) / (Maximum - Minimum) * Plot.height()};
}

double TTrendChart::LastSet() const {
    return Layout().LastSet;
}

QFont TTrendChart::AxisFont() const {
    return Layout().Axis;
}

QFont TTrendChart::LegendFont() const {
    return Layout().Names;
}

QStringList TTrendChart::LegendTitles() const {
    QStringList titles;
    for (const TLegendEntry& e : Layout().Legend)
        titles << e.Title;
    return titles;
}

QList<TTrendChart::TLegendEntry> TTrendChart::Legend() const {
    return Layout().Legend;
}

QList<TTrendChart::TText> TTrendChart::WeightTexts() const {
    return Layout().Weights;
}

QStringList TTrendChart::TimeAxis() const {
    return Layout().TimeAxis;
}

QList<TTrendChart::TText> TTrendChart::TimeTexts() const {
    return Layout().Times;
}

QList<TTrendChart::TText> TTrendChart::EdgeTexts() const {
    return Layout().EdgeTexts;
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
    m_layout.reset();
    QWidget::resizeEvent(event);
}

void TTrendChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) m_layout.reset();
    QWidget::changeEvent(event);
}

const TTrendChart::TLayout& TTrendChart::Layout() const {
    if (!m_layout) m_layout = MakeLayout();
    return *m_layout;
}

TTrendChart::TLayout TTrendChart::MakeLayout() const {
    TLayout l;
    const double points = TextPointSize(height(), logicalDpiY());
    l.Axis = font();
    l.Axis.setPointSizeF(points);
    // The names a little larger than the figures: their coloured squares grow with them.
    l.Names = font();
    l.Names.setPointSizeF(std::round(points * 1.2 * 2) / 2);
    const QFontMetricsF axis(l.Axis, this);
    const QFontMetricsF names(l.Names, this);

    // The legend first, from the bottom up: it takes as many rows as its names need,
    // and the plot what is left.
    struct TName {
        QString Title;
        QColor Colour;
    };
    QList<TName> entries;
    for (const TChartSeriesData& s : m_data.Series)
        if (!s.Title.isEmpty()) entries.append(TName{s.Title, colourOf(s)});
    for (qsizetype i = 0; i < std::min<qsizetype>(m_data.Lines.size(), TChartData::kMaxLines); ++i) {
        const TChartLine& line = m_data.Lines[i];
        entries.append(TName{LevelPlace(line, m_data.AxisMinimum, m_data.AxisMaximum).second, line.Colour});
    }
    const double square = std::round(names.height() * 0.6);
    const double toTitle = std::ceil(names.horizontalAdvance(QChar('0')) * 0.5);
    const double between = std::ceil(names.horizontalAdvance(QChar('0')) * 2);
    const double rowHeight = std::ceil(names.height() * 1.15);
    const double room = width() - 2 * kPad;
    QList<QList<qsizetype>> rows;
    QList<double> rowWidths;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const double w = square + toTitle + std::ceil(names.horizontalAdvance(entries[i].Title));
        if (rows.isEmpty() || rowWidths.last() + between + w > room) {
            rows.append(QList<qsizetype>{i});
            rowWidths.append(w);
        } else {
            rows.last().append(i);
            rowWidths.last() += between + w;
        }
    }
    const double legendTop = height() - kPad - rows.size() * rowHeight;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        double x = std::round((width() - rowWidths[r]) / 2);
        const double top = legendTop + r * rowHeight;
        for (qsizetype i : rows[r]) {
            const double titleWidth = std::ceil(names.horizontalAdvance(entries[i].Title));
            TLegendEntry e;
            e.Title = entries[i].Title;
            e.Colour = entries[i].Colour;
            e.Marker = QRectF(x, top + std::round((rowHeight - square) / 2), square, square);
            e.Text = QRectF(x + square + toTitle, top + (rowHeight - names.height()) / 2, titleWidth,
                            names.height());
            l.Legend.append(e);
            x += square + toTitle + titleWidth + between;
        }
    }

    // The plot between the weights on the left and the times below it. The top
    // weight is centred on the plot's top edge, the last time on its right edge.
    const double textHeight = std::ceil(axis.height());
    const double top = kPad + std::ceil(textHeight / 2);
    const double bottom = std::max(top + 1, legendTop - kLegendGap - textHeight - kTimeGap);
    l.HasAxis = m_data.AxisMaximum > m_data.AxisMinimum;
    if (l.HasAxis) {
        l.Minimum = m_data.AxisMinimum;
        l.Maximum = m_data.AxisMaximum;
    }
    int gaps = kMostWeightGaps;
    while (gaps > 1 && (bottom - top) / gaps < textHeight * 1.1)
        gaps /= 2;
    QStringList weights;
    double weightWidth = std::ceil(axis.horizontalAdvance(kWidestWeight));
    if (l.HasAxis)
        for (int i = 0; i <= gaps; ++i) {
            weights << QString::asprintf("%.2f", l.Minimum + i * (l.Maximum - l.Minimum) / gaps);
            weightWidth = std::max(weightWidth, std::ceil(axis.horizontalAdvance(weights.last())));
        }
    const double halfTime = std::ceil(axis.horizontalAdvance(kWidestTime) / 2);
    const double left = kPad + std::max(weightWidth + kLabelGap, halfTime);
    const double right = std::max(left + 1, width() - kPad - halfTime);
    l.Plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const double y = bottom - double(i) / gaps * (bottom - top);
        l.GridAt.append(y);
        const double w = std::ceil(axis.horizontalAdvance(weights[i]));
        l.Weights.append(TText{weights[i], QRectF(left - kLabelGap - w, y - textHeight / 2, w, textHeight)});
    }

    for (const TChartSeriesData& s : m_data.Series)
        if (!s.Points.isEmpty()) l.LastSet = std::max(l.LastSet, s.Points.last().x());
    for (const TChartBag& b : m_data.Bags)
        l.LastSet = std::max(l.LastSet, b.X);

    // The time of each set along the bottom, from the left head's points (the right
    // head's where the left has none), thinned to what fits the plot's width.
    const TChartSeriesData& leftHead = m_data.Series[0];
    const TChartSeriesData& rightHead = m_data.Series[3];
    QStringList times;
    for (qsizetype k = 0; k < std::max(leftHead.Points.size(), rightHead.Points.size()); ++k) {
        QString time = k < leftHead.Labels.size() ? leftHead.Labels[k] : QString();
        if (time.isEmpty() && k < rightHead.Labels.size()) time = rightHead.Labels[k];
        times.append(time);
    }
    // A time and a gap of one and a half digits before the next.
    const double labelWidth = axis.horizontalAdvance(kWidestTime) + 1.5 * axis.horizontalAdvance(QChar('0'));
    const double setsWide = std::max(1.0, l.LastSet - 1);
    l.TimeAxis = TimeLabels(times, labelWidth / std::max(1.0, l.Plot.width() / setsWide));
    for (qsizetype k = 0; k < l.TimeAxis.size(); ++k) {
        if (l.TimeAxis[k].isEmpty()) continue;
        const double w = std::ceil(axis.horizontalAdvance(l.TimeAxis[k]));
        const double x = l.At(double(k + 1), l.Minimum).x();
        l.Times.append(TText{l.TimeAxis[k], QRectF(x - w / 2, bottom + kTimeGap, w, textHeight)});
    }

    // Each bag where it weighs; one beyond the axis on the edge it is beyond, its
    // weight beside it, those of one set stacked inwards from the edge.
    l.Dot = std::max(3.0, std::round(textHeight / 5));
    const QColor heads[2] = {colourOf(m_data.Series[0]), colourOf(m_data.Series[3])};
    std::map<std::pair<double, int>, int> onEdge;
    for (const TChartBag& b : m_data.Bags) {
        const int edge = b.Weight < l.Minimum ? -1 : b.Weight > l.Maximum ? 1 : 0;
        TMark m;
        m.At = l.At(b.X, std::clamp(b.Weight, l.Minimum, l.Maximum));
        m.Colour = heads[b.Head == 1 ? 1 : 0];
        m.OutOfTolerance = b.OutOfTolerance;
        m.Edge = edge;
        l.Marks.append(m);
        if (edge == 0) continue;
        const QString text = QString::number(b.Weight, 'f', 1);
        const double w = std::ceil(axis.horizontalAdvance(text));
        const int nth = onEdge[{b.X, edge}]++;
        double x = m.At.x() + 2.5 * l.Dot + 3;
        if (x + w > l.Plot.right()) x = m.At.x() - 2.5 * l.Dot - 3 - w;
        const double y = edge < 0 ? bottom - 1 - (nth + 1) * textHeight : top + 1 + nth * textHeight;
        l.EdgeTexts.append(TText{text, QRectF(x, y, w, textHeight)});
    }
    return l;
}

void TTrendChart::paintEvent(QPaintEvent* e) {
    const TLayout& l = Layout();
    const QRectF& plot = l.Plot;
    const QRect dirty = e->rect();
    QPainter p(this);
    p.setClipRegion(e->region());
    p.fillRect(dirty, Qt::black);

    p.setPen(QPen(kGrid, 1));
    for (double y : l.GridAt)
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.setPen(QPen(kAxisLine, 2));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    p.setRenderHint(QPainter::Antialiasing);
    // Lines beyond the axis are cut at its edge, but one on the edge is drawn whole.
    p.save();
    p.setClipRect(plot.adjusted(-kLineWidth, -kLineWidth, kLineWidth, kLineWidth));
    const auto polyline = [&](const QList<QPointF>& points) {
        QPolygonF line;
        for (const QPointF& pt : points)
            line << l.At(pt.x(), pt.y());
        return line;
    };
    // The outlines first, so that every coloured line is drawn over them.
    for (const TChartSeriesData& s : m_data.Series)
        if (tooDarkOnBlack(colourOf(s)) && s.Points.size() > 1) {
            p.setPen(QPen(kOutline, kOutlineWidth));
            p.drawPolyline(polyline(s.Points));
        }
    for (const TChartSeriesData& s : m_data.Series)
        if (s.Points.size() > 1) {
            p.setPen(QPen(colourOf(s), kLineWidth));
            p.drawPolyline(polyline(s.Points));
        }
    for (qsizetype i = 0; i < std::min<qsizetype>(m_data.Lines.size(), TChartData::kMaxLines); ++i) {
        const TChartLine& line = m_data.Lines[i];
        const double y = LevelPlace(line, m_data.AxisMinimum, m_data.AxisMaximum).first;
        p.setPen(QPen(line.Colour, 2, Qt::DashLine));
        p.drawLine(l.At(1, y), l.At(l.LastSet, y));
    }
    p.restore();

    // The bags over the lines: a bag is what the operator looks for.
    for (const TMark& m : l.Marks) {
        p.setBrush(m.Colour);
        if (m.OutOfTolerance)
            p.setPen(QPen(kOutOfTolerance, 2));
        else if (m.Edge != 0 || tooDarkOnBlack(m.Colour))
            p.setPen(QPen(kOutline, 1));
        else
            p.setPen(Qt::NoPen);
        if (m.Edge == 0) {
            const double r = m.OutOfTolerance ? 2 * l.Dot : l.Dot;
            p.drawEllipse(m.At, r, r);
        } else {
            // Its point on the edge, pointing out of the chart.
            const double inwards = m.Edge * 4 * l.Dot;
            p.drawPolygon(
                QPolygonF{m.At, m.At + QPointF(-2.5 * l.Dot, inwards), m.At + QPointF(2.5 * l.Dot, inwards)});
        }
    }
    p.setBrush(Qt::NoBrush);

    p.setPen(kText);
    p.setFont(l.Axis);
    const int oneLine = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // Texts are the dearest to draw: only those where the chart is drawn again.
    const auto inDirty = [&dirty](const QRectF& r) { return r.toAlignedRect().intersects(dirty); };
    for (const QList<TText>* texts : {&l.Weights, &l.Times, &l.EdgeTexts})
        for (const TText& t : *texts)
            if (inDirty(t.Rect)) p.drawText(t.Rect, oneLine, t.Text);
    p.setFont(l.Names);
    for (const TLegendEntry& entry : l.Legend) {
        if (!inDirty(entry.Marker.united(entry.Text))) continue;
        p.setPen(tooDarkOnBlack(entry.Colour) ? QPen(kOutline, 1) : QPen(Qt::NoPen));
        p.setBrush(entry.Colour);
        p.drawRect(entry.Marker);
        p.setPen(kText);
        p.drawText(entry.Text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   entry.Title);
    }
}
