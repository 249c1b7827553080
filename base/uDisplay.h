#pragma once
// What the station shows on its main window, held apart from the window so that
// logic writes and reads it without a widget. The main window binds to the signals.
// Texts stay texts: some figures are read back as numbers from what is displayed.
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// The trend chart as the weighing draws it: five series of (x, y) points, the
// actual series with a time text for each point, and the left axis.
struct TChartSeriesData {
    QString Title;
    QColor Colour;
    QVector<QPointF> Points;
    QStringList Labels; // one per point; empty texts for unlabelled points
    bool operator==(const TChartSeriesData&) const = default;
};

struct TChartData {
    std::array<TChartSeriesData, 5> Series;
    double AxisMinimum = 0;
    double AxisMaximum = 0;
    double AxisIncrement = 0.01;
    bool operator==(const TChartData&) const = default;
};

class TStationDisplay : public QObject {
    Q_OBJECT
public:
    enum Field {
        ProductCode,        // txtProductCode
        ProductDescription, // txtProductDescription
        PackSize,           // txtPackSize
        BlendNo,            // lblBlendNo
        Scanner,            // txtScanner
        Mode,               // txtMode
        Operator,           // txtOperator
        PStatus0,           // txtPStatus0
        PStatus1,           // txtPStatus1
        ToggleMode,         // txtToggleMode
        Head,               // txtHead
        Action,             // lblAction
        StopWatch,          // stxStopWatch
        Average,            // stxAverage
        Decl,               // stxDecl
        OffTarget,          // stxOffTarget
        Wgt,                // stxWgt
        ProdMin,            // stxProdMin
        Samples,            // lblSamples
        Message,            // lblMachineEmpty
        FieldCount
    };
    Q_ENUM(Field)

    struct Colours {
        QColor Foreground;
        QColor Background;
        bool operator==(const Colours&) const = default;
    };

    explicit TStationDisplay(QObject* parent = nullptr);

    QString Text(Field f) const { return m_text[size_t(f)]; }
    void SetText(Field f, const QString& text);

    // Colours set by the weighing; invalid colours mean the window's own.
    Colours ColoursOf(Field f) const { return m_colours[size_t(f)]; }
    void SetColours(Field f, const Colours& c);

    // A product is running while the main window's "Product" command is enabled.
    bool ProductRunning() const { return m_productRunning; }
    void SetProductRunning(bool on);

    // The "QA" mark while the QC release holds.
    bool QaVisible() const { return m_qaVisible; }
    void SetQaVisible(bool on);

    const TChartData& Chart() const { return m_chart; }
    void SetChart(const TChartData& chart);

    // Back to the state of a new station (tests).
    void Reset();

signals:
    void textChanged(TStationDisplay::Field field, const QString& text);
    void coloursChanged(TStationDisplay::Field field);
    void productRunningChanged(bool on);
    void qaVisibleChanged(bool on);
    void chartChanged();

private:
    std::array<QString, FieldCount> m_text;
    std::array<Colours, FieldCount> m_colours;
    bool m_productRunning = false;
    bool m_qaVisible = false;
    TChartData m_chart;
};
