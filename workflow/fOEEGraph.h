#pragma once
// The efficiency windows: "Operator Efficiency" and, from it with F2, "Shift
// Efficiency". Each computes its figures from the action history when it opens and
// draws one point per product run: cases made as a percentage of cases expected.
// Supervisors open them from the "A&dmin" menu for any operator who worked here.
#include "base/uDialogs.h"
#include "workflow/uOee.h"

#include <QDialog>

#include <QWidget>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

struct TEfficiencyRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Efficiency")
    TOeeKind Kind = TOeeKind::Operator;
    // Whose runs; empty: the latest operator who logged in here, other than the one
    // logged in now (a supervisor looking at the shift before).
    QString OperatorInitials;
};
void RegisterEfficiencyDialogs();

// The windows, modal, for the operator (empty: the latest who logged in here).
void ShowOperatorEfficiency(const QString& operatorInitials);
void ShowShiftEfficiency(const QString& operatorInitials);

// The efficiency graph: percent (0 to 100) up, one point per product run along, each
// labelled with its product under it, joined by a red line and marked by a square; one
// entry in the legend, the line's name. Drawn by us: the station loads no chart library.
class TEfficiencyChart : public QWidget {
    Q_OBJECT
public:
    explicit TEfficiencyChart(QWidget* parent = nullptr);
    void SetPoints(const QVector<TOeePoint>& points);
    // The points as drawn: (run, percent).
    QList<QPointF> Points() const;
    QString Name() const { return QStringLiteral("OEE"); }
    // Where a point lands, in the widget's pixels.
    QPointF ToScreen(double x, double percent) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRectF plotArea() const;
    QVector<TOeePoint> m_points;
};

class TfrmOEEGraphBase : public QDialog {
    Q_OBJECT
public:
    TfrmOEEGraphBase(TOeeKind kind, const QString& operatorInitials, QWidget* parent);

    QComboBox* cboOperator;
    TEfficiencyChart* chart;
    QLabel* lblMsg;
    QPushButton* cmdCancel;

    // Computes the figures again for the chosen operator and draws them.
    void Refresh();
    const QVector<TOeePoint>& OeePoints() const { return m_points; }

protected:
    void showEvent(QShowEvent* e) override;
    QHBoxLayout* m_buttons;

private:
    void draw();

    TOeeKind m_kind;
    QVector<TOeePoint> m_points;
    bool m_shown = false;
};

// "Operator Efficiency": from each change-over to the end of the run, pauses left out.
class TfrmOEE : public TfrmOEEGraphBase {
    Q_OBJECT
public:
    explicit TfrmOEE(const QString& operatorInitials, QWidget* parent = nullptr);

    QAction* actProdGraph;
    QPushButton* btnProdGraph;
};
