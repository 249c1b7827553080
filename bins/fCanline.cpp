/*
 * Builds the canline view: a five-row grid of roaster records 10 to 14 above the six grinder bins
 * of system 7, with the PM number beside it. The grid is refreshed through RefreshMore during the
 * shared refresh. OwnKey claims every letter, so the standard commands never run here.
 */
#include "bins/fCanline.h"

#include "base/uForms.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

TfrmCanline::TfrmCanline(QWidget* parent) : TfrmBinScreen(TBinScreen::Canline, parent) {
    setObjectName(QStringLiteral("frmCanline"));
    setTitle(QStringLiteral("Canline 401/603 Bins"));
    cmdExit->setObjectName(QStringLiteral("btnExit"));
    lblSysNum->setObjectName(QStringLiteral("lblSys"));
    lblErrorMsg->setText(QStringLiteral("Error Messages:"));
    lblInstructions->setText(QStringLiteral("Tab-Bin   D-Dump   E-End   A-Close   V-Vibrate"));
    lblPm = NamedLabel(this, "lblPm", 18);
    // With shapes, the selected bin's shape turns lime instead of only its labels turning red.
    m_shapes = true;
    // The grid takes no focus and no edits, so cmdExit keeps the focus and with it every key.
    sgBins = new QTableWidget(5, 5, m_top);
    sgBins->setObjectName(QStringLiteral("sgBins"));
    sgBins->setFocusPolicy(Qt::NoFocus);
    sgBins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgBins->verticalHeader()->hide();
    sgBins->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(sgBins, 1);
    top->addWidget(Caption(QStringLiteral("PM:"), 18), 0, Qt::AlignTop);
    top->addWidget(lblPm, 0, Qt::AlignTop);
    // Bins 4 to 6 above, 1 to 3 below.
    placeBins({{3, 4, 5}, {0, 1, 2}});
}

void TfrmCanline::FormShow() {
    const int machine = Shared().Setup.MachineNo;
    // The system number is fixed at 7 here rather than taken from the layout.
    setTitle(QStringLiteral("System #%1 - PM #%2 - Bin Control").arg(7).arg(machine));
    sgBins->setHorizontalHeaderLabels({QStringLiteral("Bin No."), QStringLiteral("Blend Desc."),
                                       QStringLiteral("Blend No."), QStringLiteral("Weight"),
                                       QStringLiteral("Status")});
    // Column 0 holds the record numbers 10 to 14, which RefreshMore writes again on each pass.
    for (int r = 0; r < 5; ++r)
        sgBins->setItem(r, 0, new QTableWidgetItem(QString::number(10 + r)));
    FitColumns(sgBins, {1});
    ShowAllRows(sgBins);
    lblPm->setText(QString::number(machine));
    // Machine 14 is canline 401, and any other machine shows 603; for example, machine 18 gives
    // "CANLINE 603".
    lblMachineNumber->setText(QStringLiteral("CANLINE %1").arg(machine == 14 ? 401 : 603));
    TfrmBinScreen::FormShow();
}

// Claiming every letter as its own keeps it from the base's dump, close, end and vibrate commands.
bool TfrmCanline::OwnKey(QChar) {
    // A view: its letters do nothing.
    return true;
}

void TfrmCanline::RefreshMore(const TStringListDbf&) {
    QPointer<TfrmCanline> self(this);
    for (int k = 10; k <= 14; ++k) {
        TStringListDbf r;
        Server()->ReadRecord(QStringLiteral("roaster"), k, r);
        // The screen can be gone once a read returns; it then stops before touching any widget.
        if (!self) return;
        const int temper = DbfInt(r, QStringLiteral("TEMPER"));
        // A nonzero TEMPER shows as its value split by 60; for example, 125 gives "2:05". A zero
        // TEMPER shows RDY_AT instead.
        const QStringList cells{QString::number(k), DbfValue(r, QStringLiteral("BLEND_DESC")),
                                DbfValue(r, QStringLiteral("BLEND_NO")),
                                DbfValue(r, QStringLiteral("WEIGHT")),
                                temper != 0 ? QString::asprintf("%d:%.2d", temper / 60, temper % 60)
                                            : DbfValue(r, QStringLiteral("RDY_AT"))};
        // Record k goes to grid row k - 10, so record 10 fills row 0.
        SetCells(sgBins, k - 10, cells);
    }
    FitColumns(sgBins, {1});
}
