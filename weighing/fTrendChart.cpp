#include "weighing/fTrendChart.h"

#include "base/uShared.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QTimer>
#include <QValueAxis>

TTrendChart::TTrendChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("Chart1"));
    auto* chart = new QChart;
    chart->setBackgroundBrush(Qt::black);
    chart->setPlotAreaBackgroundBrush(Qt::black);
    chart->setPlotAreaBackgroundVisible(true);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_left = new QValueAxis(chart);
    m_bottom = new QCategoryAxis(chart);
    QPen grid(QColor(90, 90, 90));
    grid.setWidth(2);
    m_left->setGridLinePen(grid);
    m_left->setLabelFormat(QStringLiteral("%.2f"));
    m_left->setLabelsColor(Qt::white);
    m_left->setTickCount(9);
    m_bottom->setLabelsColor(Qt::white);
    m_bottom->setGridLineVisible(false);
    m_bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->addAxis(m_left, Qt::AlignLeft);
    chart->addAxis(m_bottom, Qt::AlignBottom);
    for (size_t i = 0; i < m_series.size(); ++i) {
        m_series[i] = new QLineSeries(chart);
        m_series[i]->setPointsVisible(false);
        m_series[i]->setPointLabelsVisible(false);
        chart->addSeries(m_series[i]);
        m_series[i]->attachAxis(m_left);
        m_series[i]->attachAxis(m_bottom);
    }
    setChart(chart);
    setBackgroundBrush(Qt::black);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing);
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
    double maxX = 2;
    for (size_t i = 0; i < m_series.size(); ++i) {
        const TChartSeriesData& d = data.Series[i];
        QLineSeries* s = m_series[i];
        s->setName(d.Title);
        QPen pen(d.Colour.isValid() ? d.Colour : QColor(Qt::white));
        pen.setWidth(4);
        s->setPen(pen);
        s->replace(d.Points);
        if (!d.Points.isEmpty()) maxX = std::max(maxX, d.Points.last().x());
    }
    if (data.AxisMaximum > data.AxisMinimum) m_left->setRange(data.AxisMinimum, data.AxisMaximum);
    // The time of each set along the bottom, from the left head's points (the right
    // head's where the left has none).
    for (const QString& label : m_bottom->categoriesLabels())
        m_bottom->remove(label);
    const TChartSeriesData& left = data.Series[0];
    const TChartSeriesData& right = data.Series[3];
    for (qsizetype k = 0; k < std::max(left.Points.size(), right.Points.size()); ++k) {
        QString label = k < left.Labels.size() ? left.Labels[k] : QString();
        if (label.isEmpty() && k < right.Labels.size()) label = right.Labels[k];
        if (label.isEmpty() || m_bottom->categoriesLabels().contains(label))
            label += QString(int(k) + 1, QChar(0x200B)); // category labels must be unique
        m_bottom->append(label, double(k + 1));
    }
    m_bottom->setRange(1, maxX);
}
