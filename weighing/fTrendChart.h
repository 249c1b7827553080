#pragma once
// The main window's trend chart: draws whatever the weighing last put in the
// station display's chart data.
#include "base/uDisplay.h"

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <optional>

class TTrendChart : public QWidget {
    Q_OBJECT
public:
    // A text as it is drawn, in the chart's own pixels.
    struct TText {
        QString Text;
        QRectF Rect;
    };
    // One name of the legend with its coloured square.
    struct TLegendEntry {
        QString Title;
        QColor Colour;
        QRectF Marker;
        QRectF Text;
    };

    explicit TTrendChart(QWidget* parent = nullptr);
    void Apply(const TChartData& data);

    const TChartData& Shown() const { return m_data; }
    // The plot inside the axes, and where a point of the data lands on it.
    QRectF PlotArea() const;
    QPointF ToScreen(double x, double y) const;
    // The sets run from 1 to this along the bottom.
    double LastSet() const;
    QFont AxisFont() const;
    QFont LegendFont() const;
    QStringList LegendTitles() const;
    QList<TLegendEntry> Legend() const;
    // The weights beside the plot.
    QList<TText> WeightTexts() const;
    // The time label of each set, blank where none is shown; and those shown.
    QStringList TimeAxis() const;
    QList<TText> TimeTexts() const;
    // The weights written beside the bags beyond the axis.
    QList<TText> EdgeTexts() const;

    // Where a level is drawn and under what title: on the edge it is beyond, saying so.
    static QPair<double, QString> LevelPlace(const TChartLine& line, double axisMinimum, double axisMaximum);
    // The point size of the axis and legend texts for a chart `height` pixels high
    // on a screen of `dpi` logical dots per inch.
    static double TextPointSize(int height, double dpi);
    // The time labels along the bottom, one per set, blank where no time is shown:
    // a time shows once, at the first set of its minute, and no nearer to the time
    // shown before it than `minimumSpacing` sets.
    static QStringList TimeLabels(const QStringList& times, double minimumSpacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A bag as drawn: inside the plot, or on the edge it is beyond (-1 below, 1 above).
    struct TMark {
        QPointF At;
        QColor Colour;
        bool OutOfTolerance = false;
        int Edge = 0;
        bool operator==(const TMark&) const = default;
    };
    // All a mark may cover when drawn.
    static QRect MarkRect(const TMark& m, double dot);
    struct TLayout {
        QFont Axis;
        QFont Names;
        QRectF Plot;
        bool HasAxis = false;
        double Minimum = 0;
        double Maximum = 1;
        double LastSet = 2;
        QList<double> GridAt; // the pixel row of each weight's line
        QList<TText> Weights;
        QStringList TimeAxis;
        QList<TText> Times;
        QList<TLegendEntry> Legend;
        QList<TMark> Marks;
        QList<TText> EdgeTexts;
        double Dot = 3; // a bag's radius
        QPointF At(double x, double y) const;
    };
    const TLayout& Layout() const;
    TLayout MakeLayout() const;

    TChartData m_data;
    mutable std::optional<TLayout> m_layout;
    bool m_applyPending = false;
};
