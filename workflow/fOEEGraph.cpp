#include "workflow/fOEEGraph.h"

#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "workflow/fOEEProdGraph.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>

TfrmOEEGraphBase::TfrmOEEGraphBase(TOeeKind kind, const QString& operatorInitials, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    cboOperator = new QComboBox(this);
    cboOperator->setObjectName(QStringLiteral("cboOperator"));
    cboOperator->setEditable(false);
    QStringList operators = RecentOperators(Shared().Setup.MachineNo, Workflow().ActionList);
    if (!operatorInitials.isEmpty() && !operators.contains(operatorInitials))
        operators.prepend(operatorInitials);
    cboOperator->addItems(operators);
    if (!operatorInitials.isEmpty()) {
        cboOperator->setCurrentText(operatorInitials);
    } else {
        const QString now = Workflow().OperatorInitials;
        for (const QString& o : operators)
            if (o != now) {
                cboOperator->setCurrentText(o);
                break;
            }
    }

    Series = new QLineSeries;
    Series->setName(QStringLiteral("OEE"));
    Series->setColor(PlantColour::Red);
    // The points are squares: a scatter of the same points over the line.
    Points = new QScatterSeries;
    Points->setName(Series->name());
    Points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    Points->setMarkerSize(ScaledPx(10));
    Points->setColor(PlantColour::Red);
    Points->setBorderColor(PlantColour::Red);
    auto* c = new QChart;
    c->addSeries(Series);
    c->addSeries(Points);
    c->legend()->setAlignment(Qt::AlignBottom);
    auto* percent = new QValueAxis;
    percent->setTitleText(QStringLiteral("Percent"));
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d"));
    c->addAxis(percent, Qt::AlignLeft);
    Series->attachAxis(percent);
    Points->attachAxis(percent);
    auto* product = new QCategoryAxis;
    product->setTitleText(QStringLiteral("Product"));
    product->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    c->addAxis(product, Qt::AlignBottom);
    Series->attachAxis(product);
    Points->attachAxis(product);
    // One entry in the legend: the line's.
    for (QLegendMarker* m : c->legend()->markers(Points))
        m->setVisible(false);
    chart = new QChartView(c, this);
    chart->setObjectName(QStringLiteral("chart"));
    chart->setRenderHint(QPainter::Antialiasing);
    chart->setMinimumSize(ScaledPx(800), ScaledPx(500));

    lblMsg = NamedLabel(this, "lblMsg", 12);
    lblMsg->setWordWrap(true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Ok"), true);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(cboOperator, &QComboBox::currentTextChanged, this, [this] {
        if (m_shown) Refresh();
    });

    auto* top = new QHBoxLayout;
    auto* who = new QLabel(QStringLiteral("Operator:"));
    who->setBuddy(cboOperator);
    top->addWidget(who);
    top->addWidget(cboOperator);
    top->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(chart, 1);
    lay->addWidget(lblMsg);
    m_buttons = ButtonRow({cmdCancel});
    lay->addLayout(m_buttons);
}

void TfrmOEEGraphBase::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous() || m_shown) return;
    m_shown = true;
    Refresh();
    raise();
    activateWindow();
}

void TfrmOEEGraphBase::Refresh() {
    const int machine = Shared().Setup.MachineNo;
    bool stored = false;
    QString error;
    m_points.clear();
    if (!RefreshOee(m_kind, machine, cboOperator->currentText(), Workflow().ActionList, &stored, &error))
        lblMsg->setText(QStringLiteral("The efficiency could not be computed: %1").arg(error));
    else if (!stored)
        lblMsg->setText(QStringLiteral("No finished product run of %1 since the last login to show.")
                            .arg(cboOperator->currentText()));
    else
        lblMsg->clear();
    if (stored) m_points = ReadOeePoints(machine);
    draw();
}

void TfrmOEEGraphBase::draw() {
    Series->clear();
    Points->clear();
    auto* product = qobject_cast<QCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
    for (const QString& l : product->categoriesLabels())
        product->remove(l);
    for (const TOeePoint& p : m_points) {
        Series->append(p.X, p.Percent);
        Points->append(p.X, p.Percent);
        // Two points of one product (a single run drawn level) share a label; the axis
        // takes each label once.
        if (!product->categoriesLabels().contains(p.Label)) product->append(p.Label, p.X);
    }
    product->setRange(0, m_points.isEmpty() ? 1 : m_points.back().X + 1);
}

TfrmOEE::TfrmOEE(const QString& operatorInitials, QWidget* parent)
    : TfrmOEEGraphBase(TOeeKind::Operator, operatorInitials, parent) {
    setObjectName(QStringLiteral("frmOEE"));
    setWindowTitle(QStringLiteral("Operator Efficiency"));
    actProdGraph = new QAction(QStringLiteral("F2 - Shift Efficiency"), this);
    actProdGraph->setObjectName(QStringLiteral("actProdGraph"));
    actProdGraph->setShortcut(Qt::Key_F2);
    actProdGraph->setShortcutContext(Qt::WindowShortcut);
    addAction(actProdGraph);
    btnProdGraph = NamedButton(this, "btnProdGraph", actProdGraph->text());
    connect(btnProdGraph, &QPushButton::clicked, actProdGraph, &QAction::trigger);
    connect(actProdGraph, &QAction::triggered, this, [this] {
        ShowShiftEfficiency(cboOperator->currentText());
        accept();
    });
    m_buttons->insertWidget(m_buttons->count() - 1, btnProdGraph);
}

namespace {
bool runEfficiency(TEfficiencyRequest& request) {
    if (request.Kind == TOeeKind::Operator) {
        TfrmOEE dlg(request.OperatorInitials, DialogParent());
        return dlg.exec() == QDialog::Accepted;
    }
    TfrmOEEProdGraph dlg(request.OperatorInitials, DialogParent());
    return dlg.exec() == QDialog::Accepted;
}
} // namespace

void ShowOperatorEfficiency(const QString& operatorInitials) {
    TEfficiencyRequest request;
    request.Kind = TOeeKind::Operator;
    request.OperatorInitials = operatorInitials;
    RunDialog(request);
}

void ShowShiftEfficiency(const QString& operatorInitials) {
    TEfficiencyRequest request;
    request.Kind = TOeeKind::Shift;
    request.OperatorInitials = operatorInitials;
    RunDialog(request);
}

void RegisterEfficiencyDialogs() {
    RegisterDialog<TEfficiencyRequest>(runEfficiency);
}
