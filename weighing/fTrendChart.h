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
    std::array<QLineSeries*, 5> m_outlines{}; // under the series too dark for black
    QValueAxis* m_left;
    QCategoryAxis* m_bottom;
    QStringList m_times; // the time of each set, as the data gives it
    double m_lastSet = 2;
    double m_textPoints = 0;
    bool m_applyPending = false;
};
