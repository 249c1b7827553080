#pragma once
// The efficiency windows: "Operator Efficiency" and, from it with F2, "Shift
// Efficiency". Each computes its figures from the action history when it opens and
// draws one point per product run: cases made as a percentage of cases expected.
// Supervisors open them from the "A&dmin" menu for any operator who worked here.
#include "base/uDialogs.h"
#include "workflow/uOee.h"

#include <QDialog>

class QAction;
class QChart;
class QChartView;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;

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

class TfrmOEEGraphBase : public QDialog {
    Q_OBJECT
public:
    TfrmOEEGraphBase(TOeeKind kind, const QString& operatorInitials, QWidget* parent);

    QComboBox* cboOperator;
    QChartView* chart;
    QLineSeries* Series;
    QScatterSeries* Points; // the same points, drawn as squares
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
