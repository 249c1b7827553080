/*
 * Builds the Velteco bin control on the shared bin-screen base. The constructor sets the titles
 * and command texts, with the gate log and product check off. It then lays a grid of seven roaster
 * columns, each with four value labels, above the bins that placeBins arranges. On show it writes
 * the machine number and then hands on to the base. On each refresh, RefreshMore reads roaster
 * records 1..7 from the server and fills the matching column.
 */
#include "bins/fVelteco.h"

#include "base/uForms.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

TfrmVelteco::TfrmVelteco(QWidget* parent) : TfrmBinScreen(TBinScreen::Velteco, parent) {
    setObjectName(QStringLiteral("frmVelteco"));
    setTitle(QStringLiteral("Velteco #2 Bin Control"));
    cmdExit->setObjectName(QStringLiteral("btnExit"));
    m_sysCaption->setText(QStringLiteral("SysNum:"));
    lblErrorMsg->setText(QStringLiteral("Error Messages:"));
    lblInstructions->setText(QStringLiteral("Tab: Bin  D: Dump  E: End  A: Close"));
    m_shapes = true;
    m_commands.GateLog = false;
    m_commands.ProductCheck = false;
    m_commands.CloseQuestion = QStringLiteral("Manually Close this Dump Gate?");
    m_commands.EndQuestion = QStringLiteral("End/Close Dump Gate and Empty Bin?");

    auto* grid = new QGridLayout(m_top);
    const char* rows[] = {"Bin No.", "Blend Desc.", "Blend No.", "Weight", "Temper"};
    const char* stems[] = {"txtBlendDesc", "txtBlendNo", "txtWeight", "txtTemper"};
    // Row 0 holds the header of roaster numbers, so the five captions cover that row and the four
    // field rows 1..4.
    for (int r = 0; r < 5; ++r)
        grid->addWidget(Caption(QLatin1String(rows[r]), 12), r, 0);
    // Column k holds roaster k. RoasterLabels is indexed k-1, and each label is named with its
    // stem plus k, so roaster 3's weight is txtWeight3.
    for (int k = 1; k <= 7; ++k) {
        grid->addWidget(Caption(QString::number(k), 12), 0, k);
        for (int f = 0; f < 4; ++f) {
            QLabel* l = NamedLabel(m_top, "", 12);
            l->setObjectName(QLatin1String(stems[f]) + QString::number(k));
            // Seven roasters side by side: a long blend name takes a second line.
            if (f == 0) WrapOnLines(l, 2);
            RoasterLabels[k - 1][f] = l;
            grid->addWidget(l, f + 1, k);
        }
    }
    // Two groups of four bin indices, 0..3 and 4..7, handed to the base's placement.
    placeBins({{0, 1, 2, 3}, {4, 5, 6, 7}});
    // The keys go to Exit alone.
    for (QWidget* w : m_top->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
}

void TfrmVelteco::FormShow() {
    lblMachineNumber->setText(QStringLiteral("MACHINE NUMBER %1").arg(Shared().Setup.MachineNo));
    TfrmBinScreen::FormShow();
}

void TfrmVelteco::RefreshMore(const TStringListDbf&) {
    // Every read is followed by a check of the guard, so the loop stops at once if the screen was
    // deleted during that read.
    QPointer<TfrmVelteco> self(this);
    for (int k = 1; k <= 7; ++k) {
        TStringListDbf r;
        // The read's result is not checked; the labels are set from r as it stands.
        Server()->ReadRecord(QStringLiteral("roaster"), k, r);
        if (!self) return;
        RoasterLabels[k - 1][0]->setText(DbfValue(r, QStringLiteral("BLEND_DESC")));
        RoasterLabels[k - 1][1]->setText(DbfValue(r, QStringLiteral("BLEND_NO")));
        RoasterLabels[k - 1][2]->setText(DbfValue(r, QStringLiteral("WEIGHT")));
        // TEMPER is read as an integer and turned into its display text by TemperText.
        RoasterLabels[k - 1][3]->setText(TemperText(DbfInt(r, QStringLiteral("TEMPER"))));
    }
}
