/*
 * Draws the efficiency graph and hosts it in the two efficiency dialogs. TfrmOEEGraphBase builds
 * an operator chooser, the chart, a message label and an Ok button. On its first non-spontaneous
 * show, and on each later change of operator, Refresh asks RefreshOee to compute the figures,
 * reads the stored points with ReadOeePoints and hands them to TEfficiencyChart, which repaints.
 * The chart maps each point's X and percent into a plot area inset for the figures, the product
 * labels and the legend. TfrmOEE adds an F2 action that opens the shift dialog and then closes
 * itself, and a registered handler picks the dialog class from the request's kind.
 */
#include "workflow/fOEEGraph.h"

#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "workflow/fOEEProdGraph.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kPercentStep = 20; // a grid line and a figure every 20 %
const QColor kGrid(220, 220, 220);
} // namespace

TEfficiencyChart::TEfficiencyChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, PlantColour::White);
    p.setColor(QPalette::WindowText, PlantColour::Black);
    setPalette(p);
    setMinimumSize(ScaledPx(800), ScaledPx(500));
}

void TEfficiencyChart::SetPoints(const QVector<TOeePoint>& points) {
    m_points = points;
    update();
}

QList<QPointF> TEfficiencyChart::Points() const {
    QList<QPointF> out;
    for (const TOeePoint& p : m_points)
        out << QPointF(p.X, p.Percent);
    return out;
}

QRectF TEfficiencyChart::plotArea() const {
    const QFontMetricsF fm(font());
    const double line = fm.height();
    // Left: the axis title turned on its side and the widest figure; under: the
    // products, the axis title and the legend, a line each.
    const double left = line + fm.horizontalAdvance(QStringLiteral("100")) + 2 * line / 2;
    // Four lines under the plot: the product labels start a quarter line down, the axis title 1.25
    // lines down and the legend 2.75 lines down. Example: font height 16 and "100" 21 px wide give
    // left = 16 + 21 + 16 = 53 and bottom = 64.
    const double bottom = 3 * line + line;
    // One line of margin at the top and right. For an 800 x 500 widget and the example above this
    // gives a plot of 731 x 420 starting at (53, 16). The 1.0 floor keeps the plot from going
    // empty or negative in a tiny widget.
    return QRectF(left, line, std::max(1.0, width() - left - line), std::max(1.0, height() - line - bottom));
}

QPointF TEfficiencyChart::ToScreen(double x, double percent) const {
    const QRectF a = plotArea();
    // The x axis runs from 0 to one past the last point's X, so the last point never sits on the
    // right edge. Example: X values 0, 1, 2 give lastX 3, and X 2 lands two thirds of the way
    // across. With no points, lastX is 1.
    const double lastX = m_points.isEmpty() ? 1 : m_points.back().X + 1;
    // Percents are clamped, so a run above 100 is drawn on the top grid line and one below 0 on
    // the axis.
    return {a.left() + a.width() * x / lastX,
            a.bottom() - a.height() * std::clamp(percent, 0.0, 100.0) / 100.0};
}

void TEfficiencyChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF a = plotArea();
    const QFontMetricsF fm(font());
    const double line = fm.height();
    const QColor ink = palette().color(QPalette::WindowText);

    // Percent: grid, figures, and the axis title on its side.
    for (int v = 0; v <= 100; v += kPercentStep) {
        const double y = ToScreen(0, v).y();
        // The 0 % line is drawn in ink and doubles as the x axis; the other lines are light grey.
        p.setPen(QPen(v == 0 ? ink : kGrid, 1));
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
        p.setPen(ink);
        const QString figure = QString::number(v);
        // Each figure is right-aligned, ending half a line left of the plot and centred on its
        // grid line.
        p.drawText(QRectF(a.left() - line / 2 - fm.horizontalAdvance(figure), y - line / 2,
                          fm.horizontalAdvance(figure), line),
                   Qt::AlignRight | Qt::AlignVCenter, figure);
    }
    p.setPen(ink);
    p.drawLine(a.bottomLeft(), a.topLeft());
    // The painter is turned -90 degrees about the middle of the left margin, so the title reads
    // bottom to top. save/restore keep that turn away from everything drawn afterwards.
    p.save();
    p.translate(line / 2, a.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-a.height() / 2, -line / 2, a.height(), line), Qt::AlignCenter,
               QStringLiteral("Percent"));
    p.restore();

    // Products under their points, each label once (two points of one product share it).
    QStringList labelled;
    for (const TOeePoint& pt : m_points) {
        // A label is placed at the first point that carries it; later points with the same label
        // get no tick or text.
        if (labelled.contains(pt.Label)) continue;
        labelled << pt.Label;
        const double x = ToScreen(pt.X, 0).x();
        const double w = fm.horizontalAdvance(pt.Label);
        p.drawLine(QPointF(x, a.bottom()), QPointF(x, a.bottom() + line / 4));
        p.drawText(QRectF(x - w / 2, a.bottom() + line / 4, w, line), Qt::AlignCenter, pt.Label);
    }
    p.drawText(QRectF(a.left(), a.bottom() + 1.25 * line, a.width(), line), Qt::AlignCenter,
               QStringLiteral("Product"));

    // The runs: a red line, a square on each.
    const double square = ScaledPx(10);
    // Points are joined in the order of m_points, not sorted by X.
    QPolygonF polyline;
    for (const TOeePoint& pt : m_points)
        polyline << ToScreen(pt.X, pt.Percent);
    p.setPen(QPen(PlantColour::Red, 2));
    p.drawPolyline(polyline);
    // The squares are filled without an outline. The red brush stays set, so the legend square
    // below is red too.
    p.setPen(Qt::NoPen);
    p.setBrush(PlantColour::Red);
    for (const QPointF& at : std::as_const(polyline))
        p.drawRect(QRectF(at.x() - square / 2, at.y() - square / 2, square, square));

    // The legend: the line's name beside its square.
    const double textWidth = fm.horizontalAdvance(Name());
    const double legendWidth = square + line / 2 + textWidth;
    // The legend, square plus gap plus name, is centred under the plot.
    const QPointF at(a.center().x() - legendWidth / 2, a.bottom() + 2.75 * line);
    p.drawRect(QRectF(at.x(), at.y() + (line - square) / 2, square, square));
    p.setPen(ink);
    p.drawText(QRectF(at.x() + square + line / 2, at.y(), textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
               Name());
}

TfrmOEEGraphBase::TfrmOEEGraphBase(TOeeKind kind, const QString& operatorInitials, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    cboOperator = new QComboBox(this);
    cboOperator->setObjectName(QStringLiteral("cboOperator"));
    cboOperator->setEditable(false);
    // The list holds recent operators of this machine, taken from the action history.
    QStringList operators = RecentOperators(Shared().Setup.MachineNo, Workflow().ActionList);
    // A given operator missing from that list is put first, so the combo can select them.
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

    chart = new TEfficiencyChart(this);

    lblMsg = NamedLabel(this, "lblMsg", 12);
    lblMsg->setWordWrap(true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Ok"), true);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::accept);
    // addItems and setCurrentText above already emit this signal. m_shown keeps those calls, and
    // any before the first show, from computing figures.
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
    // Kept so subclasses can add their own buttons to the row.
    m_buttons = ButtonRow({cmdCancel});
    lay->addLayout(m_buttons);
}

void TfrmOEEGraphBase::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show, such as a restore from minimised, and any later show keep the figures
    // already drawn.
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
    // Points are cleared first, so a failure or an empty result leaves the chart empty rather than
    // stale.
    m_points.clear();
    if (!RefreshOee(m_kind, machine, cboOperator->currentText(), Workflow().ActionList, &stored, &error))
        lblMsg->setText(QStringLiteral("The efficiency could not be computed: %1").arg(error));
    else if (!stored)
        lblMsg->setText(QStringLiteral("No finished product run of %1 since the last login to show.")
                            .arg(cboOperator->currentText()));
    else
        lblMsg->clear();
    // Points are read back only when RefreshOee reports that it stored some.
    if (stored) m_points = ReadOeePoints(machine);
    draw();
}

void TfrmOEEGraphBase::draw() {
    chart->SetPoints(m_points);
}

TfrmOEE::TfrmOEE(const QString& operatorInitials, QWidget* parent)
    : TfrmOEEGraphBase(TOeeKind::Operator, operatorInitials, parent) {
    setObjectName(QStringLiteral("frmOEE"));
    setWindowTitle(QStringLiteral("Operator Efficiency"));
    actProdGraph = new QAction(QStringLiteral("F2 - Shift Efficiency"), this);
    actProdGraph->setObjectName(QStringLiteral("actProdGraph"));
    // F2 works anywhere in this window. The button and the key both trigger the same action.
    actProdGraph->setShortcut(Qt::Key_F2);
    actProdGraph->setShortcutContext(Qt::WindowShortcut);
    addAction(actProdGraph);
    btnProdGraph = NamedButton(this, "btnProdGraph", actProdGraph->text());
    connect(btnProdGraph, &QPushButton::clicked, actProdGraph, &QAction::trigger);
    connect(actProdGraph, &QAction::triggered, this, [this] {
        // The shift dialog opens for the same operator; once ShowShiftEfficiency returns, this
        // dialog closes as accepted.
        ShowShiftEfficiency(cboOperator->currentText());
        accept();
    });
    // The button goes before the row's last item.
    m_buttons->insertWidget(m_buttons->count() - 1, btnProdGraph);
}

namespace {
bool runEfficiency(TEfficiencyRequest& request) {
    // Operator requests get TfrmOEE, and every other kind gets TfrmOEEProdGraph. The result is
    // whether the dialog was accepted.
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
    // RunDialog hands the request to the handler registered for TEfficiencyRequest.
    RunDialog(request);
}

void ShowShiftEfficiency(const QString& operatorInitials) {
    TEfficiencyRequest request;
    request.Kind = TOeeKind::Shift;
    request.OperatorInitials = operatorInitials;
    RunDialog(request);
}

void RegisterEfficiencyDialogs() {
    // Binds runEfficiency to TEfficiencyRequest, which both Show functions rely on.
    RegisterDialog<TEfficiencyRequest>(runEfficiency);
}
