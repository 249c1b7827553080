#pragma once
// The main window's trend chart: draws whatever the weighing last put in the
// station display's chart data.
#include "base/uDisplay.h"

#include <QChartView>

class QLineSeries;
class QValueAxis;
class QCategoryAxis;

class TTrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TTrendChart(QWidget* parent = nullptr);
    void Apply(const TChartData& data);

    QLineSeries* Series(int position) const { return m_series[size_t(position)]; }
    // The level lines (Qn, T1, T2), empty when not drawn.
    QLineSeries* Level(int index) const { return m_levels[size_t(index)]; }
    // Where a level is drawn and under what title: on the edge it is beyond, saying so.
    static QPair<double, QString> LevelPlace(const TChartLine& line, double axisMinimum, double axisMaximum);
    QValueAxis* LeftAxis() const { return m_left; }
    QCategoryAxis* BottomAxis() const { return m_bottom; }

    // The point size of the axis and legend texts for a chart `height` pixels high
    // on a screen of `dpi` logical dots per inch.
    static double TextPointSize(int height, double dpi);
    // The time labels along the bottom, one per set, blank where no time is shown:
    // a time shows once, at the first set of its minute, and no nearer to the time
    // shown before it than `minimumSpacing` sets.
    static QStringList TimeLabels(const QStringList& times, double minimumSpacing);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ScaleTexts();
    void LabelTimeAxis();

    std::array<QLineSeries*, 5> m_series{};
    std::array<QLineSeries*, 5> m_outlines{};                   // under the series too dark for black
    std::array<QLineSeries*, TChartData::kMaxLines> m_levels{}; // dashed, across the chart
    QValueAxis* m_left;
    QCategoryAxis* m_bottom;
    QStringList m_times; // the time of each set, as the data gives it
    double m_lastSet = 2;
    double m_textPoints = 0;
    bool m_applyPending = false;
};
