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

private:
    std::array<QLineSeries*, 5> m_series{};
    QValueAxis* m_left;
    QCategoryAxis* m_bottom;
    bool m_applyPending = false;
};
