/*
 * Filler screen for PM21, and for PM22 when `pm22` is set, built on the bin screen and wired to
 * the filler line's DBF server. It has three tabs: ground coffee (the 401 bins from `grinder7`
 * 1..3, filler bins A and B and the hopper from `grindr14` 1..3, and the destination box), the 84
 * super sacks from `icass`, and the totes 61..64 from `roaster`. RefreshBins reads the line state
 * in `pkgst14` record 1 and repaints all three tabs. It also sets m_hopperReady, which the key
 * commands check before they send PkgCmd commands. Every write reads the record first, then writes
 * it back whole with REF_FRSH raised by one; written() reports any failure.
 */
#include "bins/fPm21.h"

#include "base/uClock.h"
#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "bins/fSingleB.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"
#include "workflow/uAcSav.h"
#include "workflow/uWorkState.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The system whose package errors are shown and whose layout this screen uses.
constexpr int kSystem = kFillerRecord; // 14
// The number of rows in the sack grid, the number of `icass` records read, and the highest sack
// number accepted.
constexpr int kSacks = 84;

// A read-only table that takes no selection or focus; its columns stretch until fitGrids sizes
// them.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headings, int rows) {
    auto* g = new QTableWidget(rows, int(headings.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headings);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setFocusPolicy(Qt::NoFocus);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return g;
}

// Only the text colour changes; the background is left as it was.
void paint(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The destinations of the PM21 line: item, question, status bar, MACH_DEST, LOG_14, LOG_WB.
struct TDestination {
    // Item is the box's text, Question is asked before the plant is written, and Status goes on
    // the status bar.
    const char *Item, *Question, *Status;
    int MachDest;
    bool Log14, LogWb;
};
// The order is fixed because the box index is m_destination. Index 0, WB Super Sack, is what a
// super sack transfer picks. Index 1, Can 401, is the only one Fill accepts. Dump refuses any
// index at or below 0. PM22 changes only the texts; the MACH_DEST codes are the same for both
// lines.
QVector<TDestination> destinations(bool pm22) {
    return {
        {"WB Super Sack", pm22 ? "Set destination to Pm22 WB? " : "Set destination to PM21 WB? ",
         pm22 ? "Destination is set to Pm22 WB." : "Destination is set to PM21 WB.",
         Pkgst14::kDestPm21WholeBean, true, true},
        {"Can 401 Bin 1-3", "Set destination to Canline 401 Bin 1-3? ",
         "Destination is set to Canline 401 Bin 1-3.", Pkgst14::kDestCanline401, false, false},
        {pm22 ? "PM22 Ground" : "PM21 Ground",
         pm22 ? "Set destination to Pm22 Ground? " : "Set destination to PM21 Ground? ",
         pm22 ? "Destination is set to Pm22 Ground." : "Destination is set to PM21 Ground.",
         Pkgst14::kDestPm21Ground, true, false},
        {"BulkT Bins", "Set destination to System #10 BulkT Bins? ",
         "Destination is set to System #10 BulkT Bins", Pkgst14::kDestBulkTotes, true, false},
        {"Grinder #7", "Set destination to System #7 Grinder? ", "Destination is set to System #7 Grinder.",
         Pkgst14::kDestSystem7Grinder, true, false},
    };
}

// The descriptions share what the figures leave of each grid's width.
void fitGrids(QTableWidget* bins, QTableWidget* sacks, QTableWidget* totes) {
    // The stretched columns are the description ones: Blend Desc. in the bins grid, Product and
    // Blend Description in the sacks grid, and Blend Desc. in the totes grid.
    FitColumns(bins, {1});
    FitColumns(sacks, {3, 5}, 2);
    FitColumns(totes, {2});
}

// Asks in the filler style; the callers go on only when it returns true.
bool filler(const QString& question) {
    return VeriAct(question, TVeriActStyle::Filler);
}
} // namespace

// The endpoint is read twice, once for the host and once for the port.
TfrmPm21::TfrmPm21(bool pm22, QWidget* parent)
    : TfrmBinScreen(pm22 ? TBinScreen::Pm22Filler : TBinScreen::Pm21Filler, parent,
                    ReadFillerDbfEndpoint().Host, ReadFillerDbfEndpoint().Port),
      m_pm22(pm22) {
    setObjectName(pm22 ? QStringLiteral("frmPm22") : QStringLiteral("frmPm21"));
    setTitle(pm22 ? QStringLiteral("PM22 - ICA Machine") : QStringLiteral("PM21 - ICA Machine"));
    m_shortMs = 250;
    m_layout.System = kSystem;
    cmdExit->setObjectName(QStringLiteral("btnExit"));
    lblMachineNumber->setText(pm22 ? QStringLiteral("PM22 - ICA MACHINE")
                                   : QStringLiteral("PM21 - ICA MACHINE"));
    lblErrorMsg->setText(QStringLiteral("Message:"));
    // Both names refer to the same label.
    lblSysNo = lblSysNum;
    lblSysNo->setObjectName(QStringLiteral("lblSysNo"));
    lblMachNo = NamedLabel(this, "lblMachNo", 14);

    PageControl1 = new QTabWidget(m_top);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
    auto* topLay = new QVBoxLayout(m_top);
    topLay->setContentsMargins(0, 0, 0, 0);
    topLay->addWidget(PageControl1);

    // Ground coffee: the 401 bins, the filler bins, the hopper, the keys, the destination.
    auto* ground = new QWidget;
    // Four rows for three bins: refresh fills rows 0..2, and row 3 is used to park the current
    // cell.
    sgBins =
        grid(ground, "sgBins",
             {"Bin #", "Blend Desc.", "Blend No.", "Weight", "Grind No.", "Time/Status", "Gate Status"}, 4);
    auto* gl = new QGridLayout(ground);
    gl->addWidget(sgBins, 0, 0, 1, 3);
    // Filler[0] and Filler[1] are bins A and B; Filler[2] is the hopper, which gets no top bar and
    // is never selected.
    const char* captions[] = {"Bin A", "Bin B", "ICA Hopper [S]"};
    for (int n = 0; n < 3; ++n) {
        TFillerLabels& f = Filler[n];
        auto* shape = new QFrame(ground);
        shape->setObjectName(n == 0   ? QStringLiteral("shapeA")
                             : n == 1 ? QStringLiteral("shapeB")
                                      : QStringLiteral("shapeHopper"));
        shape->setAutoFillBackground(true);
        f.Shape = shape;
        f.Top = nullptr;
        if (n < 2) {
            f.Top = new QFrame(shape);
            f.Top->setObjectName(n == 0 ? QStringLiteral("topA") : QStringLiteral("topB"));
            f.Top->setFixedHeight(ScaledPx(8));
            f.Top->setAutoFillBackground(true);
        }
        auto* fl = new QGridLayout(shape);
        MarkSelected(shape, false);
        // Suffixes 1 to 3 name the value labels, e.g. txtBlendDesc2 for bin B.
        const QString no = QString::number(n + 1);
        QLabel* cap = NamedLabel(shape, "", 14);
        cap->setObjectName(n == 0   ? QStringLiteral("lblBinNoA")
                           : n == 1 ? QStringLiteral("lblBinNoB")
                                    : QStringLiteral("lblHopper"));
        cap->setText(QLatin1String(captions[n]));
        const auto label = [&](const char* stem) {
            QLabel* l = NamedLabel(shape, "", 12);
            l->setObjectName(QLatin1String(stem) + no);
            return l;
        };
        f.Description = label("txtBlendDesc");
        f.BlendNo = label("txtBlendNo");
        f.Weight = label("txtWeight");
        f.TimeStat = label("txtTimeStat");
        f.GrindNo = label("txtGrindNo");
        f.LastDump = label("lblLastDump");
        f.Level = label("lblLevel");
        if (f.Top) fl->addWidget(f.Top, 0, 0, 1, 2);
        fl->addWidget(cap, 1, 0);
        fl->addWidget(f.Level, 1, 1);
        // Row 0 holds the top bar, row 1 the caption and level, and rows 2 to 7 the six value
        // labels.
        int r = 2;
        for (QLabel* l : {f.Description, f.BlendNo, f.Weight, f.TimeStat, f.GrindNo, f.LastDump})
            fl->addWidget(l, r++, 0, 1, 2);
        gl->addWidget(shape, 1, n);
    }
    cboDest = new QComboBox(ground);
    cboDest->setObjectName(QStringLiteral("cboDest"));
    for (const TDestination& d : destinations(m_pm22))
        cboDest->addItem(QLatin1String(d.Item));
    cboDest->setPlaceholderText(QStringLiteral("Select"));
    // Index -1 shows the placeholder, which means no destination is chosen.
    cboDest->setCurrentIndex(-1);
    // activated fires only on the user's choice, so setCurrentIndex in SetDestination and
    // cboDestChange does not call back here.
    connect(cboDest, &QComboBox::activated, this, &TfrmPm21::cboDestChange);
    QWidget* legend =
        KeyLegend(ground, "pnlKeys",
                  {"Tab - Bin", "F - Fill", "S - Cancel Fill", "A - Auto Fill", "D - Dump", "C - Cancel Dump",
                   "E - End Dump", "L - Clear Bin A/B", "T - Clear Bin 1-3"});
    gl->addWidget(Caption(QStringLiteral("Sensor Status"), 12), 2, 0);
    gl->addWidget(legend, 3, 0, 1, 2);
    auto* dest = new QHBoxLayout;
    dest->addWidget(Caption(QStringLiteral("Set Destination"), 12));
    dest->addWidget(cboDest);
    gl->addLayout(dest, 3, 2);
    gl->addWidget(lblMachNo, 4, 0);
    PageControl1->addTab(ground, QStringLiteral("Ground Coffee"));

    // Whole bean: the super sacks.
    auto* whole = new QWidget;
    sgSacks = grid(whole, "sgSacks",
                   {"Sack", "Order No.", "Product", "Product Description", "Blend No.", "Blend Description",
                    "Weight", "Machine"},
                   kSacks);
    txtSsNo = NamedEdit(whole, "txtSsNo", 14);
    // Two digits allow up to 99; the click handler narrows this to 1..84.
    txtSsNo->setMaxLength(2);
    btnSsTransfer = NamedButton(whole, "btnSsTransfer", QStringLiteral("&Transfer"));
    connect(btnSsTransfer, &QPushButton::clicked, this, &TfrmPm21::btnSsTransferClick);
    auto* wl = new QVBoxLayout(whole);
    wl->addWidget(sgSacks, 1);
    auto* ss = new QHBoxLayout;
    ss->addWidget(Caption(QStringLiteral("Super Sack No.:"), 12));
    ss->addWidget(txtSsNo);
    ss->addWidget(btnSsTransfer);
    ss->addStretch();
    wl->addLayout(ss);
    PageControl1->addTab(whole, QStringLiteral("Whole Bean"));

    // Super sack into a tote.
    auto* sack = new QWidget;
    // Rows 0..3 are totes 61..64, the same order as the items in cboTote.
    sgTote = grid(sack, "sgTote", {"Tote", "Blend No.", "Blend Desc.", "Weight"}, 4);
    cboTote = NamedList(sack, "cboTote", {"61", "62", "63", "64"}, 12);
    // With no tote picked, Transfer refuses to run.
    cboTote->setCurrentIndex(-1);
    txtSacks = NamedEdit(sack, "txtSacks", 12);
    btnTransfer = NamedButton(sack, "btnTransfer", QStringLiteral("&Transfer"));
    connect(btnTransfer, &QPushButton::clicked, this, &TfrmPm21::btnTransferClick);
    auto* sl = new QVBoxLayout(sack);
    sl->addWidget(sgTote, 1);
    auto* tl = new QHBoxLayout;
    tl->addWidget(cboTote);
    tl->addWidget(txtSacks);
    tl->addWidget(btnTransfer);
    tl->addStretch();
    sl->addLayout(tl);
    PageControl1->addTab(sack, QStringLiteral("Super Sack"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout()->addWidget(StatusBar1);
    lblInstructions->hide();
    fitGrids(sgBins, sgSacks, sgTote);
    // The 401 bins and the totes are few: all in view; the sacks scroll.
    ShowAllRows(sgBins);
    ShowAllRows(sgTote);
}

void TfrmPm21::setGrid(QTableWidget* g, int row, const QStringList& cells) {
    SetCells(g, row, cells, true);
}

// The flags are reset on every show, so a full hopper, a matched sack or a chosen destination from
// an earlier visit does not carry over. The sack and tote numbers are written first, so the rows
// keep their labels even when a refresh stops early.
void TfrmPm21::FormShow() {
    m_hopperReady = true;
    m_sackMatched = false;
    m_destinationSet = false;
    m_destination = -1;
    cboDest->setCurrentIndex(-1);
    lblMachNo->setText(QStringLiteral("MACHINE NUMBER %1").arg(Shared().Setup.MachineNo));
    for (int r = 0; r < kSacks; ++r)
        setGrid(sgSacks, r, {QString::number(r + 1)});
    for (int t = 0; t < 4; ++t)
        setGrid(sgTote, t, {QString::number(61 + t)});
    fitGrids(sgBins, sgSacks, sgTote);
    TfrmBinScreen::FormShow();
    lblSysNo->setText(QStringLiteral("14"));
    // Bin A is selected on every show.
    selectFiller(1);
}

// `n` is 1 for A or 2 for B. The chosen bin gets red text and a lime shape and top bar; the other
// gets black text and the palette's Mid colour. The hopper is never touched.
void TfrmPm21::selectFiller(int n) {
    m_fillerSelected = n;
    for (int i = 0; i < 2; ++i) {
        const bool on = i + 1 == n;
        for (QLabel* l : {Filler[i].Description, Filler[i].BlendNo, Filler[i].Weight, Filler[i].TimeStat,
                          Filler[i].GrindNo})
            paint(l, on ? PlantColour::RedText : PlantColour::Black);
        MarkSelected(Filler[i].Shape, on);
        // The other bin in the colour of a window's border: quiet beside the lime one.
        for (QFrame* shape : {Filler[i].Shape, Filler[i].Top}) {
            QPalette p = shape->palette();
            p.setColor(QPalette::Window, on ? PlantColour::Lime : palette().color(QPalette::Mid));
            shape->setPalette(p);
        }
    }
}

void TfrmPm21::TabKey() {
    txtErrorMsg->clear();
    // Switches between A and B: 1 becomes 2, and anything else becomes 1.
    selectFiller(m_fillerSelected == 1 ? 2 : 1);
}

// The window can be deleted while a server call waits, so `self` is checked after each call. Each
// loop also stops as soon as the link drops, which leaves the later rows as they were.
void TfrmPm21::RefreshBins() {
    QPointer<TfrmPm21> self(this);
    TdbfServ& dbf = *Server();
    ShowPkgErr(
        dbf, [this](const QString& t) { txtErrorMsg->setText(t); }, kSystem, kPkgErrInfix, m_lastRef);
    if (!self) return;
    TStringListDbf st;
    // Without the line's state nothing below can be told: the screen stays as it was,
    // its keys held or free as the last refresh left them.
    if (!dbf.ReadRecord(QStringLiteral("pkgst14"), 1, st) || !self) return;
    const int step = DbfInt(st, QStringLiteral("STEP"));
    const int src = DbfInt(st, QStringLiteral("SRC_BIN"));
    const int dest = DbfInt(st, QStringLiteral("DEST_BIN"));
    const int f207 = DbfInt(st, QStringLiteral("DT_207"));
    const int f212 = DbfInt(st, QStringLiteral("DT_212"));
    // The hopper counts as full when the k401HopperFull bit of DT_212 is set; while it is full,
    // KeyCommand refuses every key.
    m_hopperReady = !(f212 & Pkgst14::k401HopperFull);
    txtErrorMsg->setText(
        m_hopperReady
            ? pm() + QStringLiteral(" is Ready")
            : QStringLiteral("401 Filler Hopper is Full. Please Empty Hopper. %1 on HOLD!").arg(pm()));
    // SRC_BIN counts from 0: with a step running and SRC_BIN 1, the second 401 bin shows ICA Dump.
    // Bit r-1 of DT_212 is bin r's gate, so DT_212 = 2 shows only bin 2 Open.
    for (int r = 1; r <= 3; ++r) {
        TStringListDbf b;
        dbf.ReadRecord(QStringLiteral("grinder7"), r, b);
        if (!self || !dbf.IsDbfConnected()) return;
        QString status;
        if (step > 0 && r == src + 1)
            status = QStringLiteral("ICA Dump");
        else if (DbfInt(b, QStringLiteral("GAS_FLG")) == 1)
            status = QStringLiteral("Batching");
        else
            status = DbfValue(b, QStringLiteral("RDY_AT"));
        setGrid(sgBins, r - 1,
                {QString::number(r), DbfValue(b, QStringLiteral("BLEND_DESC")),
                 DbfValue(b, QStringLiteral("BLEND_NO")), DbfValue(b, QStringLiteral("WEIGHT")),
                 DbfValue(b, QStringLiteral("GRIND_NO")), status,
                 (f212 & (1 << (r - 1))) ? QStringLiteral("Open") : QStringLiteral("Closed")});
    }
    // No 401 bin looks selected.
    sgBins->setCurrentCell(3, 0);
    FitColumns(sgBins, {1});
    // Dest is the DEST_BIN value that means this bin; the hopper's -1 and 0 dump bit are never
    // used, because its status is set before them.
    const struct {
        int Dest, DumpBit, HighBit, CoffeeBit;
    } bins[] = {{0, Pkgst14::kBinADumping, Pkgst14::kBinAHigh, Pkgst14::kBinAHasCoffee},
                {1, Pkgst14::kBinBDumping, Pkgst14::kBinBHigh, Pkgst14::kBinBHasCoffee},
                {-1, 0, Pkgst14::kHopperHigh, Pkgst14::kHopperHasCoffee}};
    for (int n = 0; n < 3; ++n) {
        TStringListDbf b;
        dbf.ReadRecord(QStringLiteral("grindr14"), n + 1, b);
        if (!self || !dbf.IsDbfConnected()) return;
        TFillerLabels& f = Filler[n];
        f.Description->setText(DbfValue(b, QStringLiteral("BLEND_DESC")));
        f.BlendNo->setText(DbfValue(b, QStringLiteral("BLEND_NO")));
        f.Weight->setText(DbfValue(b, QStringLiteral("WEIGHT")));
        f.GrindNo->setText(DbfValue(b, QStringLiteral("GRIND_NO")));
        f.LastDump->setText(DbfValue(b, QStringLiteral("INITIALS")));
        // High outranks Has Coffee: with both bits set, the label reads [High].
        f.Level->setText((f207 & bins[n].HighBit)     ? QStringLiteral("[High]")
                         : (f207 & bins[n].CoffeeBit) ? QStringLiteral("[Has Coffee]")
                                                      : QStringLiteral("[Empty]"));
        if (n == 2) {
            // The hopper shows Fill while bin A or bin B is dumping into it.
            f.TimeStat->setText((f207 & (Pkgst14::kBinADumping | Pkgst14::kBinBDumping))
                                    ? QStringLiteral("Fill")
                                    : QString());
            continue;
        }
        QString status;
        // With a step running toward B and B's dump bit set, B reads "Fill Dump"; "Wait" replaces
        // Fill at kWaitStep. With neither, it shows the ready time.
        if (step > 0 && dest == bins[n].Dest)
            status = step == Pkgst14::kWaitStep ? QStringLiteral("Wait") : QStringLiteral("Fill");
        if (f207 & bins[n].DumpBit)
            status += status.isEmpty() ? QStringLiteral("Dump") : QStringLiteral(" Dump");
        if (status.isEmpty()) status = DbfValue(b, QStringLiteral("RDY_AT"));
        f.TimeStat->setText(status);
    }
    for (int k = 1; k <= kSacks; ++k) {
        TStringListDbf s;
        dbf.ReadRecord(QStringLiteral("icass"), k, s);
        if (!self || !dbf.IsDbfConnected()) return;
        setGrid(sgSacks, k - 1,
                {QString::number(k), DbfValue(s, QStringLiteral("ORDER_NO")),
                 DbfValue(s, QStringLiteral("PROD_CODE")), DbfValue(s, QStringLiteral("PROD_DESC")),
                 DbfValue(s, QStringLiteral("BLEND_NO")), DbfValue(s, QStringLiteral("BLEND_DESC")),
                 DbfValue(s, QStringLiteral("WEIGHT")), DbfValue(s, QStringLiteral("MACH_NO"))});
    }
    // Tote t goes in row t-61, e.g. tote 63 in row 2.
    for (int t = 61; t <= 64; ++t) {
        TStringListDbf r;
        dbf.ReadRecord(QStringLiteral("roaster"), t, r);
        if (!self || !dbf.IsDbfConnected()) return;
        setGrid(sgTote, t - 61,
                {QString::number(t), DbfValue(r, QStringLiteral("BLEND_NO")),
                 DbfValue(r, QStringLiteral("BLEND_DESC")), DbfValue(r, QStringLiteral("WEIGHT"))});
    }
    fitGrids(sgBins, sgSacks, sgTote);
}

// Nothing is logged unless the operator has at least two initials. The blend is the one shown on
// the bin's label, or 0 when that text is not a number; the ready time is read fresh from
// `grindr14`.
void TfrmPm21::gateLog(bool open, int selected) {
    const QString initials = Workflow().OperatorInitials.left(2).toUpper();
    if (initials.size() < 2) return;
    TStringListDbf bin;
    Server()->ReadRecord(QStringLiteral("grindr14"), selected, bin);
    TActionSave log;
    log.Machine = Shared().Setup.MachineNo;
    log.Product = Workflow().CurrentSpec.ProdCode;
    log.OpInit = initials;
    bool ok = false;
    const int blend = Filler[selected - 1].BlendNo->text().trimmed().toInt(&ok);
    log.SaveGateLog(selected, open ? 1 : 0, DbfValue(bin, QStringLiteral("RDY_AT")), ok ? blend : 0);
}

// Returns `ok` so that callers can stop on it; a failure is reported before returning.
bool TfrmPm21::written(bool ok, const QString& what) {
    if (!ok)
        ShowMessageBox(
            QStringLiteral("%1 was NOT saved: the DBF server did not take it. Check its link, then try "
                           "again.")
                .arg(what),
            TMsgKind::Error, TMsgButtons::Ok);
    return ok;
}

void TfrmPm21::KeyCommand(QChar key) {
    // When Defer takes the key, this same call runs again later and nothing happens now.
    if (Defer([this, key] { KeyCommand(key); })) return;
    TTalk talk(this);
    // m_sackMatched stays set from a matched super sack until the next transfer attempt or the
    // next show. Until then, every key gets the hopper message.
    if (!m_hopperReady || m_sackMatched) {
        ShowMessage(QStringLiteral("401 Filler Hopper is Full. Please Empty Hopper..."));
        return;
    }
    QPointer<TfrmPm21> self(this);
    // The bin asked about is the one commanded and logged, whatever Tab does meanwhile.
    const int selected = m_fillerSelected;
    const int ab = selected - 1;
    const QString letter = binLetter();
    switch (key.toUpper().unicode()) {
    case 'F':
        if (!filler(QStringLiteral("Fill Bin #%1 on %2.").arg(letter, pm()))) return;
        {
            // AskBin's answer counts from 0, the same as clear401Bin's use of it.
            const int c = AskBin();
            if (!self) return;
            // Fill is confirmed first, then refused unless the destination is Can 401 (index 1).
            if (m_destination == 1)
                SendCmd(*Server(), Timer1, PkgCmd::FillFillerBin(c, ab));
            else
                ShowMessage(QStringLiteral("Fill is only for Canline 401 Bin 1-3."));
        }
        break;
    case 'S': {
        // Cancel Fill sends with no confirmation.
        const int c = AskBin();
        if (self) SendCmd(*Server(), Timer1, PkgCmd::CancelFill(c));
        break;
    }
    case 'A':
        if (!filler(QStringLiteral("Auto-Dump this Bin to %1 Bin A/B.").arg(pm()))) return;
        {
            const int c = AskBin();
            if (self) SendCmd(*Server(), Timer1, PkgCmd::AutoFillFillerBin(c, ab));
        }
        break;
    case 'D':
        if (!filler(QStringLiteral("Dump Bin #%1 to %2 ICA Hopper #S.")
                        .arg(letter, m_pm22 ? QStringLiteral("PM22") : QStringLiteral("PM21"))))
            return;
        // A product code of 100 or below means no change-over has started.
        if (Workflow().CurrentSpec.ProdCode <= 100) {
            ShowMessage(QStringLiteral("Start Change Over before opening/closing the gate."));
        } else if (m_destination <= 0) {
            cboDest->setFocus();
            ShowMessage(QStringLiteral("Please Select Destination."));
        } else {
            // The gate is logged as opened only when the command was queued and the window still
            // exists.
            if (SendCmd(*Server(), Timer1, PkgCmd::FillerDump(ab, m_pm22)) == TPkgCmdResult::Queued && self)
                gateLog(true, selected);
        }
        break;
    case 'C':
        if (!filler(QStringLiteral("Cancel Dump."))) return;
        // Same as Dump, but logged as closed.
        if (SendCmd(*Server(), Timer1, PkgCmd::CancelFillerDump(ab)) == TPkgCmdResult::Queued && self)
            gateLog(false, selected);
        break;
    case 'E':
        if (!filler(QStringLiteral("End Dump and Empty bin #%1.").arg(letter))) return;
        SendCmd(*Server(), Timer1, PkgCmd::EndFillerDump(ab));
        break;
    case 'L':
        if (filler(QStringLiteral("Do you want to CLEAR Bin #%1 information?").arg(letter)) && self)
            clearFillerBin(selected);
        break;
    case 'T':
        clear401Bin();
        break;
    default:
        break;
    }
}

// The record is read first so that the write carries its other fields. REF_FRSH goes from e.g. 7
// to 8. A failed read or write gives the same message.
void TfrmPm21::clearFillerBin(int bin) {
    TStringListDbf asRead;
    if (!written(Server()->ReadRecord(QStringLiteral("grindr14"), bin, asRead),
                 QStringLiteral("The clearing of the bin")))
        return;
    TStringListDbf changes;
    for (const char* f : {"BLEND_DESC", "BLEND_NO", "WEIGHT", "GRIND_NO", "RDY_AT", "INITIALS"})
        DbfAdd(changes, QLatin1String(f), QString());
    DbfAddInt(changes, QStringLiteral("REF_FRSH"), DbfInt(asRead, QStringLiteral("REF_FRSH")) + 1);
    written(WriteFullRecord(*Server(), QStringLiteral("grindr14"), bin, asRead, changes),
            QStringLiteral("The clearing of the bin"));
}

// Asks for the bin first, reads it, and only then confirms; a failure at any step stops the clear.
// AskBin 0 means `grinder7` record 1. This clear also blanks RBIN_NO, which the filler bins do not
// have.
void TfrmPm21::clear401Bin() {
    QPointer<TfrmPm21> self(this);
    const int r = AskBin() + 1;
    if (!self) return;
    TStringListDbf asRead;
    // A record not read is not written back: the write would carry the cleared fields alone.
    if (!written(Server()->ReadRecord(QStringLiteral("grinder7"), r, asRead),
                 QStringLiteral("The clearing of the bin")) ||
        !self || !filler(QStringLiteral("Clear information on 401 bin %1").arg(r)) || !self)
        return;
    TStringListDbf changes;
    for (const char* f : {"BLEND_DESC", "BLEND_NO", "WEIGHT", "GRIND_NO", "RBIN_NO", "RDY_AT", "INITIALS"})
        DbfAdd(changes, QLatin1String(f), QString());
    DbfAddInt(changes, QStringLiteral("REF_FRSH"), DbfInt(asRead, QStringLiteral("REF_FRSH")) + 1);
    written(WriteFullRecord(*Server(), QStringLiteral("grinder7"), r, asRead, changes),
            QStringLiteral("The clearing of the bin"));
}

void TfrmPm21::cboDestChange(int index) {
    if (Defer([this, index] { cboDestChange(index); })) return;
    TTalk talk(this);
    if (!filler(QStringLiteral("Change Destination? "))) {
        // Not changed: the box shows the destination that stands.
        cboDest->setCurrentIndex(m_destination);
        return;
    }
    SetDestination(index);
}

// An out-of-range `k` changes nothing. The box, m_destination and the status text change before
// the question, so refusing it leaves `k` chosen but m_destinationSet false. The write is made
// only after the read succeeds.
void TfrmPm21::SetDestination(int k) {
    const QVector<TDestination> all = destinations(m_pm22);
    if (k < 0 || k >= all.size()) return;
    m_destination = k;
    cboDest->setCurrentIndex(k);
    const TDestination& d = all[k];
    StatusBar1->showMessage(QLatin1String(d.Status));
    if (!filler(QLatin1String(d.Question))) {
        m_destinationSet = false;
        return;
    }
    TStringListDbf asRead;
    TStringListDbf changes;
    DbfAddInt(changes, QStringLiteral("MACH_DEST"), d.MachDest);
    DbfAddBool(changes, QStringLiteral("LOG_14"), d.Log14);
    DbfAddBool(changes, QStringLiteral("LOG_WB"), d.LogWb);
    // The destination is set only when the plant has it.
    m_destinationSet = written(Server()->ReadRecord(QStringLiteral("pkgst14"), 1, asRead) &&
                                   WriteFullRecord(*Server(), QStringLiteral("pkgst14"), 1, asRead, changes),
                               QStringLiteral("The destination"));
    // A failed write removes the status text; a refusal at the question leaves it showing.
    if (!m_destinationSet) StatusBar1->clearMessage();
}

void TfrmPm21::btnSsTransferClick() {
    if (Defer([this] { btnSsTransferClick(); })) return;
    TTalk talk(this);
    // A failed attempt leaves the keys unblocked.
    m_sackMatched = false;
    bool ok = false;
    // "7" gives 7; "x" gives 0 and "85" is out of range, and both are refused.
    int n = txtSsNo->text().trimmed().toInt(&ok);
    if (!ok) n = 0;
    if (n < 1 || n > kSacks) {
        ShowMessage(QStringLiteral("Invalid Super Sack Number [1-84]..."));
        return;
    }
    TStringListDbf sack;
    if (!written(Server()->ReadRecord(QStringLiteral("icass"), n, sack),
                 QStringLiteral("The super sack check")))
        return;
    // Blends match on their thousands: sack 12345 and job 12999 both give 12 and match, while
    // 13001 does not.
    if (DbfInt(sack, QStringLiteral("BLEND_NO")) / 1000 != Workflow().BlendNo / 1000) {
        ShowMessage(QStringLiteral("Blend Number does NOT match!"));
        return;
    }
    m_sackMatched = true;
    TStringListDbf st;
    // This read is not checked; a failed read does not leave the WB code, so the branch below asks
    // for the destination instead.
    Server()->ReadRecord(QStringLiteral("pkgst14"), 1, st);
    if (DbfInt(st, QStringLiteral("MACH_DEST")) == Pkgst14::kDestPm21WholeBean) {
        m_destinationSet = true;
        ShowMessage(QStringLiteral("%1 destination is set to WB.").arg(pm()));
    } else {
        SetDestination(0);
    }
    // An empty sack and an unset destination both give the same Empty message.
    if (!(DbfInt(sack, QStringLiteral("WEIGHT")) > 0 && m_destinationSet)) {
        ShowMessage(QStringLiteral("Super Sack %1 is Empty...").arg(n));
        return;
    }
    TSql s;
    s.AddInt(QStringLiteral("SS_NUM"), n);
    const QString order = DbfValue(sack, QStringLiteral("ORDER_NO"));
    // Order number, description, product and SAP code are written only when they look filled in:
    // more than five characters, or a code above 100.
    if (order.size() > 5) s.Add(QStringLiteral("ORDER_NO"), order, true);
    const int product = DbfInt(sack, QStringLiteral("PROD_CODE"));
    if (product > 100) s.AddInt(QStringLiteral("PROD_CODE"), product);
    const QString description = DbfValue(sack, QStringLiteral("PROD_DESC"));
    if (description.size() > 5) s.Add(QStringLiteral("PROD_DESC"), description, true);
    const int sap = DbfInt(sack, QStringLiteral("SAP_CODE"));
    if (sap > 100) s.AddInt(QStringLiteral("SAP_CODE"), sap);
    s.AddInt(QStringLiteral("BLEND_NO"), DbfInt(sack, QStringLiteral("BLEND_NO")));
    s.Add(QStringLiteral("BLEND_DESC"), DbfValue(sack, QStringLiteral("BLEND_DESC")), true);
    s.AddInt(QStringLiteral("WEIGHT"), DbfInt(sack, QStringLiteral("WEIGHT")));
    s.Add(QStringLiteral("DAT_E"), DbfValue(sack, QStringLiteral("DAT_E")), true);
    s.AddInt(QStringLiteral("TIM_E"), DbfInt(sack, QStringLiteral("TIM_E")));
    // The `false` flag makes now() go in as is, so the database supplies the time.
    s.Add(QStringLiteral("WB_DATE"), QStringLiteral("now()"), false);
    RunRecordSql(s.InsertText(QStringLiteral("insert into wbss"), QStringLiteral("Values"), QString()),
                 StationNow());
    // The `wbss` row is already written whether or not the sack is being dumped; a yes clears the
    // sack's `icass` record as well.
    if (!filler(QStringLiteral("Are you currently dumping this Super Sack? "))) return;
    TStringListDbf changes;
    DbfAdd(changes, QStringLiteral("BLEND_DESC"), QString());
    for (const char* f : {"BLEND_NO", "WEIGHT"})
        DbfAddInt(changes, QLatin1String(f), 0);
    DbfAdd(changes, QStringLiteral("DAT_E"), QString());
    for (const char* f : {"TIM_E", "TRESET"})
        DbfAddInt(changes, QLatin1String(f), 0);
    DbfAddInt(changes, QStringLiteral("REF_FRSH"), DbfInt(sack, QStringLiteral("REF_FRSH")) + 1);
    for (const char* f : {"MACH_NO", "TRUCK"})
        DbfAddInt(changes, QLatin1String(f), 0);
    DbfAdd(changes, QStringLiteral("ORDER_NO"), QString());
    for (const char* f : {"SAP_CODE", "PROD_CODE"})
        DbfAddInt(changes, QLatin1String(f), 0);
    DbfAdd(changes, QStringLiteral("PROD_DESC"), QString());
    written(WriteFullRecord(*Server(), QStringLiteral("icass"), n, sack, changes),
            QStringLiteral("The clearing of the super sack"));
}

void TfrmPm21::btnTransferClick() {
    if (Defer([this] { btnTransferClick(); })) return;
    TTalk talk(this);
    bool ok = false;
    // The tote number is the picked text, 61..64.
    const int t = cboTote->currentText().toInt();
    int s = txtSacks->text().trimmed().toInt(&ok);
    if (!ok) s = 0;
    TStringListDbf sack, tote;
    // Both records are read only when a tote and a sack number are given. A failed read is
    // reported before any check of the inputs.
    if (cboTote->currentIndex() >= 0 && s > 0 &&
        !written(Server()->ReadRecord(QStringLiteral("icass"), s, sack) &&
                     Server()->ReadRecord(QStringLiteral("roaster"), t, tote),
                 QStringLiteral("The transfer")))
        return;
    if (cboTote->currentIndex() < 0 || s <= 0) {
        ShowMessage(QStringLiteral("Please select Tote [61-64] or Enter Super Sack Number..."));
        return;
    }
    if (DbfInt(sack, QStringLiteral("WEIGHT")) <= 0) {
        ShowMessage(QStringLiteral("Super Sack selected is EMPTY."));
        return;
    }
    // Any weight other than 0 counts as full, even a negative one.
    if (DbfInt(tote, QStringLiteral("WEIGHT")) != 0) {
        ShowMessage(QStringLiteral("Tote selected is FULL."));
        return;
    }
    TStringListDbf filled;
    DbfAddInt(filled, QStringLiteral("BLEND_NO"), DbfInt(sack, QStringLiteral("BLEND_NO")));
    DbfAdd(filled, QStringLiteral("BLEND_DESC"), DbfValue(sack, QStringLiteral("BLEND_DESC")));
    DbfAddInt(filled, QStringLiteral("WEIGHT"), DbfInt(sack, QStringLiteral("WEIGHT")));
    DbfAddInt(filled, QStringLiteral("REF_FRSH"), DbfInt(tote, QStringLiteral("REF_FRSH")) + 1);
    // The sack is offered for clearing only once the tote holds its coffee.
    if (!written(WriteFullRecord(*Server(), QStringLiteral("roaster"), t, tote, filled),
                 QStringLiteral("The transfer")))
        return;
    if (!filler(QStringLiteral("Do you want to clear super sack record? "))) return;
    // The tote was written already, so refusing here leaves the sack full and its coffee in the
    // tote as well.
    written(WriteFullRecord(*Server(), QStringLiteral("icass"), s, sack, EmptiedSack(sack)),
            QStringLiteral("The clearing of the super sack"));
}
