/*
 * Builds the Bin 10 bin screen on top of TfrmBinScreen: a roaster grid and a side panel with the
 * PM label and the Toggle button sit in the base's top strip, above eight bin panels in two rows.
 * On each show it sets the titles and rebuilds the grid for roasters FirstRoaster to LastRoaster
 * before the base's own FormShow starts polling. Each poll ends in RefreshMore, which reads one
 * roaster record per grid row. Toggle rewrites Shared().Setup.MachineNo between 5 and 7, rebuilds
 * m_layout for it, recolours the screen and refreshes at once. The PM shown follows the side of
 * the selected bin, except on machine 10.
 */
#include "bins/fBin10.h"

#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/fBins.h"
#include "bins/fFlavSacks.h"
#include "data/uDbfServ.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Only the text colour role changes; the widget's other palette colours are kept.
void paint(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
} // namespace

TfrmBin10::TfrmBin10(QWidget* parent) : TfrmBinScreen(TBinScreen::Bin10, parent) {
    setObjectName(QStringLiteral("frmBin10"));
    setTitle(QStringLiteral("Bin Control..."));
    m_shapes = true;
    lblSysNum->setObjectName(QStringLiteral("lblSys"));
    lblErrorMsg->setText(QStringLiteral("Error Messages:"));
    // The base leaves lblPm null; only this screen creates it.
    lblPm = NamedLabel(this, "lblPm", 18);
    m_pmCaption = Caption(QStringLiteral("PM:"), 18);
    btnToggle = NamedButton(this, "btnToggle", QStringLiteral("&Toggle"));
    btnToggle->setFocusPolicy(Qt::NoFocus);
    connect(btnToggle, &QPushButton::clicked, this, &TfrmBin10::btnToggleClick);
    // m_top is the strip the base reserves above the bins, so the grid and side panel show above
    // both bin rows.
    sgBins = new QTableWidget(m_top);
    sgBins->setObjectName(QStringLiteral("sgBins"));
    sgBins->setFocusPolicy(Qt::NoFocus);
    sgBins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgBins->verticalHeader()->hide();
    sgBins->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(sgBins, 1);
    auto* side = new QVBoxLayout;
    auto* pm = new QHBoxLayout;
    pm->addWidget(m_pmCaption);
    pm->addWidget(lblPm);
    side->addLayout(pm);
    side->addWidget(btnToggle);
    side->addStretch();
    top->addLayout(side);
    // The left row above, the right row below.
    placeBins({{0, 1, 2, 3}, {4, 5, 6, 7}});
}

void TfrmBin10::setUpGrid() {
    const int first = m_layout.FirstRoaster, last = m_layout.LastRoaster;
    // A layout with FirstRoaster 0 has no roasters and gets an empty grid; with first 3 and last 5
    // there are 3 rows, numbered 3, 4 and 5 in column 0.
    const int rows = first > 0 ? last - first + 1 : 0;
    // clear() drops the header labels as well as the items, which is why the labels are set again
    // just after.
    sgBins->clear();
    sgBins->setColumnCount(5);
    sgBins->setRowCount(rows);
    sgBins->setHorizontalHeaderLabels({QStringLiteral("Bin #"), QStringLiteral("Blend Desc."),
                                       QStringLiteral("Blend No."), QStringLiteral("Weight"),
                                       QStringLiteral("Temper")});
    for (int r = 0; r < rows; ++r)
        sgBins->setItem(r, 0, new QTableWidgetItem(QString::number(first + r)));
    // Column 1, the blend description, is the one that stretches and may wrap; ShowAllRows then
    // makes the grid as high as its rows.
    FitColumns(sgBins, {1});
    ShowAllRows(sgBins);
}

int TfrmBin10::pmShown() const {
    const int machine = Shared().Setup.MachineNo;
    // Machine 10's two rows are both its own.
    return machine == 10 ? machine : machine + Layout().Bins.value(m_selected).Side;
}

void TfrmBin10::showPm() {
    lblPm->setText(QString::number(pmShown()));
}

void TfrmBin10::FormShow() {
    const int machine = Shared().Setup.MachineNo;
    lblSysNum->setText(QString::number(m_layout.System));
    // The texts are set before the base FormShow, which resets the selection to bin 0 and starts
    // the timer; showPm follows it so the PM shown matches bin 0.
    setTitle(QStringLiteral("System #%1 - PM #%2 - Bin Control").arg(m_layout.System).arg(machine));
    // Only system 3 offers the toggle to system 4.
    btnToggle->setVisible(m_layout.System == 3);
    setUpGrid();
    lblMachineNumber->setText(QStringLiteral("MACHINE NUMBER %1").arg(machine));
    lblInstructions->setText(
        machine == 10
            ? QStringLiteral("Tab-Bin   D-Dump   E-End   A-Close   V-Vibrate   W-Totes   S-Super Sack")
            : QStringLiteral("Tab-Bin   D-Dump   E-End   A-Close   V-Vibrate"));
    TfrmBinScreen::FormShow();
    showPm();
}

// The pkgstat record is not used here. Each ReadRecord may let the dialog be deleted before it
// returns, hence the QPointer check after every read. The k > 0 test gives no rows when
// FirstRoaster is 0, matching setUpGrid, and row k - FirstRoaster is the row setUpGrid numbered k.
void TfrmBin10::RefreshMore(const TStringListDbf&) {
    QPointer<TfrmBin10> self(this);
    for (int k = m_layout.FirstRoaster; k > 0 && k <= m_layout.LastRoaster; ++k) {
        TStringListDbf r;
        Server()->ReadRecord(QStringLiteral("roaster"), k, r);
        if (!self) return;
        const int row = k - m_layout.FirstRoaster;
        const QStringList cells{QString::number(k), DbfValue(r, QStringLiteral("BLEND_DESC")),
                                DbfValue(r, QStringLiteral("BLEND_NO")),
                                DbfValue(r, QStringLiteral("WEIGHT")),
                                TemperText(DbfInt(r, QStringLiteral("TEMPER")))};
        SetCells(sgBins, row, cells);
    }
    // Column widths depend on the new texts, so the grid is fitted again after they are set.
    FitColumns(sgBins, {1});
}

int TfrmBin10::GateLogMachine() const {
    // Gate logs carry the PM shown for the selected bin rather than the station's machine number.
    return pmShown();
}

// Returning true tells KeyCommand the key is handled. W opens the whole-bean totes screen on any
// machine; S opens the flavour sacks only on machine 10 but is consumed elsewhere too, so the base
// never acts on it.
bool TfrmBin10::OwnKey(QChar key) {
    if (key == u'W') {
        TBinScreenRequest totes;
        totes.Screen = TBinScreen::WholeBeanTotes;
        RunDialog(totes);
        return true;
    }
    if (key == u'S') {
        if (Shared().Setup.MachineNo == 10) {
            TFlavSacksRequest sacks;
            RunDialog(sacks);
        }
        return true;
    }
    if (key == u'V') return true; // the vibrate command is system 8's
    return false;
}

void TfrmBin10::btnToggleClick() {
    // When Defer returns true the click is left to the lambda it was given, which calls this
    // method again.
    if (Defer([this] { btnToggleClick(); })) return;
    TTalk talk(this);
    // A layout of system 4 goes back to machine 5 on system 3; any other goes to machine 7.
    const bool toSystem3 = m_layout.System == 4;
    // The station works as the other machine from now on, this screen closed or not.
    Shared().Setup.MachineNo = toSystem3 ? 5 : 7;
    m_layout = BinLayout(TBinScreen::Bin10, Shared().Setup.MachineNo);
    const QColor text = toSystem3 ? PlantColour::Black : PlantColour::Red;
    for (QWidget* w :
         {static_cast<QWidget*>(lblMachineNumber), static_cast<QWidget*>(m_sysCaption),
          static_cast<QWidget*>(m_pmCaption), static_cast<QWidget*>(lblSysNum), static_cast<QWidget*>(lblPm)})
        paint(w, text);
    QPalette p = palette();
    // System 3 gets the application's button colour as background, the machine 7 side a light
    // blue, so the two are told apart at a glance.
    p.setColor(QPalette::Window,
               toSystem3 ? QApplication::palette().color(QPalette::Button) : QColor(0xA6, 0xCA, 0xF0));
    setPalette(p);
    setTitle(QStringLiteral("System #%1 - PM #%2 - Bin Control")
                 .arg(m_layout.System)
                 .arg(Shared().Setup.MachineNo));
    lblMachineNumber->setText(QStringLiteral("MACHINE NUMBER %1").arg(Shared().Setup.MachineNo));
    lblSysNum->setText(QString::number(m_layout.System));
    setUpGrid();
    showPm();
    // The bins are read now instead of waiting for the next timer tick, which could be up to
    // kLongMs away.
    RefreshBins();
}

void TfrmBin10::TabMoved() {
    // On machine 10 the PM does not depend on the selection, so only other machines update it
    // after Tab.
    if (Shared().Setup.MachineNo != 10) showPm();
}
