/*
 * Gives every bin control screen its shared dialog: the constructor builds one framed panel of
 * labels per place of the layout chosen for the screen and the machine, which subclasses arrange
 * with placeBins, adding their own widgets in m_top. A single-shot Timer1 polls the dbf server:
 * each tick refreshes the package error, the pkgstat record, the subclass's extra data and every
 * bin, then re-arms itself with a long interval when connected and a short one when not. Every key
 * reaches cmdExit's event filter, where Tab moves the selection and letters go to KeyCommand,
 * which lets the subclass's OwnKey handle a key first and otherwise sends dump, close, end or
 * vibrate commands and logs gate changes. Any server call can let the dialog be deleted, so a
 * QPointer is checked after each. The grid helpers keep one hidden TColumnFit per table that
 * refits its columns and rows on every resize.
 */
#include "bins/fBinScreen.h"

#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/fBins.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"
#include "workflow/uAcSav.h"
#include "workflow/uWorkState.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QLabel* valueLabel(QWidget* parent, const QString& name, int points = 14) {
    // The name is a QString built by the caller, so it is set on the label afterwards.
    QLabel* l = NamedLabel(parent, "", points);
    l->setObjectName(name);
    return l;
}

void paint(QLabel* l, const QColor& c) {
    // A null label is skipped, so callers may pass controls a screen never created.
    if (!l) return;
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
} // namespace

void MarkSelected(QFrame* shape, bool selected) {
    // The outline and the margin always add up to ScaledPx(6) + thick: with thick 4 and
    // ScaledPx(6) 6, an unselected bin has a 1 px line and a margin of 9, a selected one a 4 px
    // line and a margin of 6.
    const int thick = ScaledPx(kSelectedFramePx);
    const int line = selected ? thick : 1;
    shape->setFrameShape(QFrame::Box);
    shape->setFrameShadow(QFrame::Plain);
    shape->setLineWidth(line);
    // The bin's contents stay where they are whichever frame it has.
    if (QLayout* lay = shape->layout()) {
        const int margin = ScaledPx(6) + thick - line;
        lay->setContentsMargins(margin, margin, margin, margin);
    }
}

TfrmBinScreen::TfrmBinScreen(TBinScreen screen, QWidget* parent, const QString& host, int port)
    : QDialog(parent), m_layout(BinLayout(screen, Shared().Setup.MachineNo)) {
    const TSetup& setup = Shared().Setup;
    // An empty host or a port of 0 or below falls back to the server in the setup.
    m_server = std::make_unique<TdbfServ>(host.isEmpty() ? setup.ServerName : host,
                                          port > 0 ? port : setup.ServerPort);
    Timer1 = new QTimer(this);
    m_talker = new TPlantTalker(this, Timer1);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer never repeats by itself: Timer1Timer re-arms it on each tick, so ticks cannot pile
    // up.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmBinScreen::Timer1Timer);

    lblMachineNumber = NamedLabel(this, "lblMachineNumber", 18);
    lblSysNum = NamedLabel(this, "lblSysNum", 18);
    lblPm = nullptr;
    lblErrorMsg = NamedLabel(this, "lblErrorMsg", 12);
    lblErrorMsg->setText(QStringLiteral("Error Messages -"));
    txtErrorMsg = NamedLabel(this, "txtErrorMsg", 12);
    // The plant's words are long: they take two lines rather than the window's width.
    WrapOnLines(txtErrorMsg, 2);
    paint(txtErrorMsg, PlantColour::RedText);
    lblInstructions = NamedLabel(this, "lblInstructions", 14);
    cmdExit = NamedButton(this, "cmdExit", QStringLiteral("E&xit"), true);
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        // Polling stops before the dialog closes, so no refresh runs after Exit.
        Timer1->stop();
        accept();
    });
    // The filter sees every key, because the constructor makes cmdExit the only widget that can
    // take the focus.
    cmdExit->installEventFilter(this);

    m_top = new QWidget(this);
    auto* bins = new QWidget(this);
    m_binGrid = new QGridLayout(bins);
    const TBinLabelNames& n = m_layout.LabelNames;
    // One TBinControls per place, in the layout's order, so Bins[i] shows m_layout.Bins[i];
    // RefreshBins and gateLog rely on this. The panels are only created here, and placeBins puts
    // them in the grid.
    for (const TBinPlace& place : m_layout.Bins) {
        TBinControls c;
        auto* shape = new QFrame(bins);
        shape->setAutoFillBackground(true);
        if (!place.ShapeName.isEmpty()) shape->setObjectName(place.ShapeName);
        c.Shape = shape;
        auto* g = new QGridLayout(shape);
        // Two rows of bins and the roasters above them on a 768-line panel: the lines
        // of a bin close together.
        g->setVerticalSpacing(ScaledPx(2));
        MarkSelected(shape, false);
        // Appending place.Names to each prefix gives the labels of every bin distinct object
        // names.
        c.Caption = valueLabel(shape, QStringLiteral("lblBinNumber") + place.Names, 16);
        c.Caption->setText(place.Caption);
        c.Description = valueLabel(shape, QLatin1String(n.Description) + place.Names);
        c.Description->setText(QStringLiteral("Blend Desc"));
        // A long blend name takes a second line rather than the width of the row.
        WrapOnLines(c.Description, 2);
        c.BlendNo = valueLabel(shape, QLatin1String(n.BlendNo) + place.Names);
        c.Weight = valueLabel(shape, QLatin1String(n.Weight) + place.Names);
        c.Status = valueLabel(shape, QLatin1String(n.Status) + place.Names);
        c.Grind = valueLabel(shape, QLatin1String(n.Grind) + place.Names);
        c.LastDump = valueLabel(shape, QStringLiteral("lblLastDump") + place.Names, 16);
        c.LastDump->setText(QStringLiteral("  "));
        g->addWidget(c.Caption, 0, 0);
        g->addWidget(c.LastDump, 0, 1, Qt::AlignRight);
        g->addWidget(c.Description, 1, 0, 1, 2);
        const struct {
            const char* Caption;
            QLabel* Value;
        } rows[] = {
            {"Blend #", c.BlendNo}, {"Weight", c.Weight}, {"Time/Stat", c.Status}, {"Grind #", c.Grind}};
        // Captioned values start at row 2, below the caption and LD marker in row 0 and the
        // description in row 1.
        int r = 2;
        for (const auto& row : rows) {
            g->addWidget(Caption(QLatin1String(row.Caption), 11), r, 0);
            g->addWidget(row.Value, r++, 1);
        }
        if (m_layout.EmptyFlags) {
            // Created hidden, in the row after the values; RefreshBins shows it when ShowBin
            // reports the bin empty.
            c.Empty = valueLabel(shape, QStringLiteral("lblEmpty") + place.Names, 14);
            c.Empty->setText(QStringLiteral("Empty"));
            paint(c.Empty, PlantColour::RedText);
            c.Empty->hide();
            g->addWidget(c.Empty, r, 0, 1, 2);
        }
        Bins << c;
    }

    auto* head = new QHBoxLayout;
    head->addWidget(lblMachineNumber);
    head->addStretch();
    m_sysCaption = Caption(QStringLiteral("System:"), 18);
    head->addWidget(m_sysCaption);
    head->addWidget(lblSysNum);
    auto* errors = new QHBoxLayout;
    errors->addWidget(lblErrorMsg);
    errors->addWidget(txtErrorMsg, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(m_top);
    lay->addWidget(bins, 1);
    lay->addLayout(errors);
    lay->addWidget(lblInstructions);
    lay->addLayout(ButtonRow({cmdExit}));
    // The keys go to Exit, the one control that takes the focus.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != cmdExit) w->setFocusPolicy(Qt::NoFocus);
}

void SetCells(QTableWidget* g, int row, const QStringList& cells, bool centred) {
    // Cells beyond the grid's column count are dropped. Existing items are changed only when their
    // text differs, and centred applies only to items created here.
    for (int c = 0; c < cells.size() && c < g->columnCount(); ++c) {
        QTableWidgetItem* item = g->item(row, c);
        if (!item) {
            item = new QTableWidgetItem(cells[c]);
            if (centred) item->setTextAlignment(Qt::AlignCenter);
            g->setItem(row, c, item);
        } else if (item->text() != cells[c]) {
            item->setText(cells[c]);
        }
    }
}

void WrapOnLines(QLabel* label, int lines) {
    label->setWordWrap(true);
    // As many words as lines, each on a line of its own.
    const QString words = QStringList(lines, QStringLiteral("Xy")).join(QLatin1Char(' '));
    // The words are measured in a 1-pixel-wide rectangle so each breaks onto its own line; 1 << 20
    // is just a height that never clips. Frame and margin are added for both the top and the
    // bottom.
    const int text =
        label->fontMetrics().boundingRect(QRect(0, 0, 1, 1 << 20), Qt::TextWordWrap, words).height();
    label->setMinimumHeight(text + 2 * (label->frameWidth() + label->margin()));
}

namespace {
// Lays a grid's columns out again whenever its width changes.
class TColumnFit final : public QObject {
public:
    // Parented to the grid, so it lives as long as the grid does, and it watches the grid's
    // resizes.
    explicit TColumnFit(QTableWidget* grid) : QObject(grid), m_grid(grid) {
        setObjectName(QLatin1String(kName));
        grid->installEventFilter(this);
    }
    // The name lets columnFit find an existing fitter, so a grid has at most one.
    static constexpr char kName[] = "columnFit";
    QList<int> Stretched;
    int RowLines = 1;
    bool AllRows = false;
    void Fit();
    int rowHeight() const { return RowLines * m_grid->fontMetrics().height() + ScaledPx(4); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) Fit();
        // Returning false lets the grid handle its own resize as well.
        return false;
    }

private:
    QTableWidget* m_grid;
};

// The first call creates the fitter; later calls reuse it, so AllRows, once set by ShowAllRows,
// stays set across FitColumns calls.
TColumnFit* columnFit(QTableWidget* g) {
    // Not a meta-object of its own: found by its name.
    QObject* fit = g->findChild<QObject*>(QLatin1String(TColumnFit::kName), Qt::FindDirectChildrenOnly);
    return fit ? static_cast<TColumnFit*>(fit) : new TColumnFit(g);
}

int widestWord(const QFontMetrics& fm, const QString& text) {
    // An empty or all-space text gives 0.
    int w = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        w = std::max(w, fm.horizontalAdvance(word));
    return w;
}

// Two widths are kept per column: line, for heading and cells each on one line, and word, the
// longest heading word and, for a stretched column, the longest cell word, otherwise the whole
// cell text. If all one-line widths plus margins fit the room, those are used; otherwise the word
// widths are, and headings wrap. With two fixed columns of 80 and 60 and a margin of 10, 160
// pixels are needed; with a room of 150 the word widths are taken.
void TColumnFit::Fit() {
    QTableWidget* g = m_grid;
    QHeaderView* h = g->horizontalHeader();
    const QFontMetrics headings = h->fontMetrics(), cells = g->fontMetrics();
    // Each column's margin is the header margin plus 2 pixels, on both sides.
    const int margin = 2 * (h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 2);
    h->setTextElideMode(Qt::ElideNone);
    h->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    // Each column on one line of heading, or on the longest word of it: the first
    // where the grid has the room.
    const int count = g->columnCount();
    QVector<int> line(count), word(count);
    QStringList heading(count);
    int oneLine = 0, least = 0;
    for (int c = 0; c < count; ++c) {
        const QTableWidgetItem* head = g->horizontalHeaderItem(c);
        heading[c] = head ? head->text() : QString();
        line[c] = headings.horizontalAdvance(heading[c]);
        word[c] = widestWord(headings, heading[c]);
        // A description may wrap: its longest word is the least it takes, its whole
        // text what one line of headings leaves it.
        const bool wraps = Stretched.contains(c);
        for (int r = 0; r < g->rowCount(); ++r)
            if (const QTableWidgetItem* item = g->item(r, c)) {
                line[c] = std::max(line[c], cells.horizontalAdvance(item->text()));
                word[c] = std::max(word[c], wraps ? widestWord(cells, item->text())
                                                  : cells.horizontalAdvance(item->text()));
            }
        oneLine += line[c] + margin;
        // A description has room for its text on its lines, with a little over for the
        // words that do not break evenly.
        least += margin +
                 (wraps ? std::max(word[c], int(line[c] * (RowLines > 1 ? 1.1 / RowLines : 1.0))) : word[c]);
    }
    // A scroll bar's width is set aside only when the grid has rows and is not sized to show them
    // all.
    const bool scrolls = !AllRows && g->rowCount() > 0;
    const int bar = scrolls ? g->verticalScrollBar()->sizeHint().width() : 0;
    const int room = g->width() - 2 * g->frameWidth() - bar;
    const bool wide = oneLine <= room;
    int lines = 1;
    for (int c = 0; c < count; ++c) {
        const int width = wide ? line[c] : word[c];
        if (Stretched.contains(c)) {
            h->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            h->setSectionResizeMode(c, QHeaderView::Fixed);
            h->resizeSection(c, width + margin);
        }
        // The heading is wrapped at the column's width, never narrower than its longest word, and
        // its height is rounded up to whole lines: a height of 31 with a line spacing of 15 counts
        // as 3 lines. Stretched columns are measured at their computed width, not the width they
        // stretch to.
        const int height = headings
                               .boundingRect(QRect(0, 0, std::max(width, word[c]), 1 << 20),
                                             Qt::AlignCenter | Qt::TextWordWrap, heading[c])
                               .height();
        lines = std::max(lines, (height + headings.lineSpacing() - 1) / std::max(1, headings.lineSpacing()));
    }
    h->setFixedHeight(lines * headings.height() + margin);
    // Never so narrow that the grid would scroll sideways.
    g->setMinimumWidth(least + 2 * g->frameWidth() + bar);
    const int row = rowHeight();
    // The default and each row's height are set only when they differ from the wanted height.
    if (g->verticalHeader()->defaultSectionSize() != row) {
        g->verticalHeader()->setMinimumSectionSize(row);
        g->verticalHeader()->setDefaultSectionSize(row);
    }
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->rowHeight(r) != row) g->setRowHeight(r, row);
    if (!AllRows) return;
    // As high as its rows: the room below goes to the bins. The grid lays its heading
    // out as high as the heading's own hint.
    const int top = std::max({h->height(), h->minimumHeight(), h->sizeHint().height()});
    g->setFixedHeight(top + rowHeight() * g->rowCount() + 2 * g->frameWidth());
}
} // namespace

void FitColumns(QTableWidget* g, std::initializer_list<int> stretched, int rowLines) {
    // The stretched columns and row lines replace those of any earlier call, and later resizes
    // refit with them.
    TColumnFit* fit = columnFit(g);
    fit->Stretched = QList<int>(stretched);
    fit->RowLines = rowLines;
    fit->Fit();
}

void ShowAllRows(QTableWidget* g) {
    // AllRows stays on for the rest of the grid's life.
    TColumnFit* fit = columnFit(g);
    fit->AllRows = true;
    fit->Fit();
}

void TfrmBinScreen::placeBins(const QVector<QVector<int>>& rows) {
    // rows[r][col] is an index into Bins, placed at grid cell (r, col).
    for (int r = 0; r < rows.size(); ++r)
        for (int col = 0; col < rows[r].size(); ++col)
            m_binGrid->addWidget(Bins[rows[r][col]].Shape, r, col);
}

TfrmBinScreen::~TfrmBinScreen() {
    // The timer is stopped so no tick arrives while the dialog is being destroyed.
    Timer1->stop();
}

void TfrmBinScreen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show, from the window system, skips FormShow, so the selection and polling are
    // not reset.
    if (!e->spontaneous()) FormShow();
}

// Each show starts over: blank cursor, no error text, bin 0 selected, m_lastRef back to -1 for
// ShowPkgErr, and the first tick after m_shortMs.
void TfrmBinScreen::FormShow() {
    setCursor(Qt::BlankCursor);
    txtErrorMsg->clear();
    lblSysNum->setText(QString::number(m_layout.System));
    m_selected = 0;
    SelectBin(0);
    m_lastRef = -1;
    cmdExit->setFocus();
    raise();
    activateWindow();
    Timer1->start(m_shortMs);
}

void TfrmBinScreen::SelectBin(int index) {
    // The selected bin's values are in red and its frame thick; the lime background is only for
    // screens with m_shapes.
    m_selected = index;
    for (int i = 0; i < Bins.size(); ++i) {
        const TBinControls& c = Bins[i];
        const bool on = i == index;
        for (QLabel* l : {c.Description, c.BlendNo, c.Weight, c.Status, c.Grind})
            paint(l, on ? PlantColour::RedText : PlantColour::Black);
        MarkSelected(c.Shape, on);
        if (m_shapes) {
            QPalette p = c.Shape->palette();
            p.setColor(QPalette::Window, on ? PlantColour::Lime : palette().color(QPalette::Button));
            c.Shape->setPalette(p);
        }
    }
}

void TfrmBinScreen::Timer1Timer() {
    QPointer<TfrmBinScreen> self(this);
    Timer1->stop();
    const bool connected = m_server->IsDbfConnected();
    // A connected server is polled every kLongMs; a disconnected one is retried every m_shortMs.
    Timer1->setInterval(connected ? kLongMs : m_shortMs);
    // The next tick is counted from the end of this one.
    Timer1->start();
    if (connected) {
        TTalk talk(this);
        RefreshBins();
    }
    // self is checked first because the refresh can delete the dialog; a hidden dialog stops
    // polling.
    if (self && !isVisible()) Timer1->stop();
}

// The order is the package error text, the pkgstat record, the subclass's RefreshMore, then the
// bins, each step returning at once if the dialog was deleted during a read.
void TfrmBinScreen::RefreshBins() {
    QPointer<TfrmBinScreen> self(this);
    const int system = m_layout.System;
    ShowPkgErr(
        *m_server, [this](const QString& text) { txtErrorMsg->setText(text); }, system, kPkgErrInfix,
        m_lastRef);
    if (!self) return;
    TStringListDbf pkgstat;
    // The totes have no dump fields: their view reads only its own records.
    if (!m_layout.TemperStatus &&
        (!m_server->ReadRecord(QStringLiteral("pkgstat"), system, pkgstat) || !self))
        return;
    RefreshMore(pkgstat);
    if (!self || m_layout.Bins.isEmpty()) return;
    // A bin the plant holds no record for is an empty bin (a tote not filled yet), as
    // every other bin read below; only a plant out of reach keeps what was shown.
    TStringListDbf first;
    // The first bin is read on its own: a failure while the server is still connected counts as an
    // empty bin, but a failure with the server gone keeps all texts.
    const bool firstRead = m_server->ReadRecord(m_layout.BinTable, m_layout.Bins.front().Record, first);
    if (!self || (!firstRead && !m_server->IsDbfConnected())) return;
    const int machine = Shared().Setup.MachineNo;
    for (int i = 0; i < m_layout.Bins.size(); ++i) {
        // A copy: the layout may change while the reads below wait (the PM 5/7 toggle).
        if (i >= m_layout.Bins.size() || i >= Bins.size()) return;
        const TBinPlace place = m_layout.Bins[i];
        TStringListDbf bin;
        if (i == 0)
            bin = first;
        else
            m_server->ReadRecord(m_layout.BinTable, place.Record, bin); // a failed read: an empty bin
        if (!self) return;
        QString flavour;
        if (m_layout.FlavourDescriptions) {
            TStringListDbf f;
            if (m_server->FindRecord(QStringLiteral("flavour"), QStringLiteral("FLV_CODE"), f,
                                     DbfInt(bin, QStringLiteral("FLV_CODE"))))
                flavour = DbfValue(f, QStringLiteral("FLV_DESC"));
            if (!self) return;
        }
        int icaStep = 0, icaSource = -1;
        // Only canline layouts read pkgst14, and only for positions 2 and up; the rest keep step 0
        // and source -1.
        if (m_layout.CanlineDumps && place.Position >= 2) {
            TStringListDbf ica;
            m_server->ReadRecord(QStringLiteral("pkgst14"), place.Position, ica);
            if (!self) return;
            icaStep = DbfInt(ica, QStringLiteral("STEP"));
            icaSource = DbfInt(ica, QStringLiteral("SRC_BIN"));
        }
        TBinControls& c = Bins[i];
        const TBinShown s =
            ShowBin(m_layout, place, bin, pkgstat, c.Status->text(), machine, flavour, icaStep, icaSource);
        c.Status->setText(s.Status);
        c.Description->setText(s.Description);
        c.BlendNo->setText(s.BlendNo);
        c.Weight->setText(s.Weight);
        c.Grind->setText(s.Grind);
        // Two spaces instead of an empty text keep the marker's width when there is no last dump.
        c.LastDump->setText(s.LastDump ? QStringLiteral("LD") : QStringLiteral("  "));
        if (c.Empty) c.Empty->setVisible(s.Empty);
    }
}

// Screens with nothing more to show keep this empty default.
void TfrmBinScreen::RefreshMore(const TStringListDbf&) {}

// Tab and Backtab are swallowed on both press and release, so the focus never leaves cmdExit; the
// selection moves on release only, and auto-repeat is ignored. Single letters with Alt or Ctrl
// pass on, so the E&xit mnemonic still works.
bool TfrmBinScreen::eventFilter(QObject* watched, QEvent* e) {
    if (watched == cmdExit && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab moves the selection, on its release, and never the focus.
            if (e->type() == QEvent::KeyRelease && !key->isAutoRepeat()) TabKey();
            return true;
        }
        if (e->type() == QEvent::KeyPress && key->text().size() == 1 && key->text().at(0).isLetter() &&
            !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            KeyCommand(key->text().at(0));
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmBinScreen::TabKey() {
    txtErrorMsg->clear();
    if (Bins.isEmpty()) return;
    // The selection wraps: with 8 bins, Tab from bin 7 goes to bin 0.
    SelectBin((m_selected + 1) % int(Bins.size()));
    TabMoved();
}

bool TfrmBinScreen::OwnKey(QChar) {
    return false;
}

int TfrmBinScreen::GateLogMachine() const {
    return Shared().Setup.MachineNo;
}

// Reads RDY_AT from the place's ReadyAtRecord, which gateLog stores in the log.
QString TfrmBinScreen::readyAt(const TBinPlace& place) {
    TStringListDbf bin;
    m_server->ReadRecord(m_layout.BinTable, place.ReadyAtRecord, bin);
    return DbfValue(bin, QStringLiteral("RDY_AT"));
}

// Only layouts with GateLog log, and only when the operator has at least two initials; the first
// two are stored upper-cased. The blend is taken from the bin's BlendNo label, and a text that is
// not a number logs 0.
void TfrmBinScreen::gateLog(bool open, int selected) {
    if (!m_commands.GateLog) return;
    const QString initials = Workflow().OperatorInitials.left(2).toUpper();
    // Only an operator's gates are logged.
    if (initials.size() < 2) return;
    const TBinPlace place = m_layout.Bins.value(selected);
    TActionSave log;
    log.Machine = GateLogMachine();
    log.Product = Workflow().CurrentSpec.ProdCode;
    log.OpInit = initials;
    bool ok = false;
    const int blend = Bins[selected].BlendNo->text().trimmed().toInt(&ok);
    log.SaveGateLog(place.Position, open ? 1 : 0, readyAt(place), ok ? blend : 0);
}

void TfrmBinScreen::KeyCommand(QChar key) {
    if (Bins.isEmpty()) return;
    // The key is upper-cased so d and D act alike, and OwnKey runs first so a subclass's own keys
    // take precedence.
    if (Defer([this, key] { KeyCommand(key); })) return;
    const QChar k = key.toUpper();
    TTalk talk(this);
    if (OwnKey(k)) return;
    QPointer<TfrmBinScreen> self(this);
    // The bin asked about is the one commanded and logged, whatever Tab does meanwhile.
    const int selected = m_selected;
    const TBinPlace place = m_layout.Bins.value(selected);
    const int system = m_layout.System;
    // The bin the question is about, named beside it.
    const QString which = Bins.value(selected).Caption ? Bins.value(selected).Caption->text() : QString();
    if (k == u'D' && m_commands.Dump) {
        // A refused question sends nothing; with ProductCheck, a product code of 100 or below
        // blocks the dump until a change-over is started.
        if (!VeriAct(QStringLiteral("Dump this Bin to Packaging"), TVeriActStyle::Bins, which)) return;
        if (m_commands.ProductCheck && Workflow().CurrentSpec.ProdCode <= 100) {
            ShowMessage(QStringLiteral("Start Change Over before opening/closing the gate."));
            return;
        }
        const TPkgCmdResult sent = SendCmd(*m_server, Timer1, PkgCmd::DumpBin(system, place.Gate));
        // The open is logged only when the command was queued and the dialog still exists.
        if (self && sent == TPkgCmdResult::Queued) gateLog(true, selected);
    } else if (k == u'A' && m_commands.Close) {
        TPkgCmdResult sent = TPkgCmdResult::Queued;
        if (VeriAct(m_commands.CloseQuestion, TVeriActStyle::Bins, which))
            sent = SendCmd(*m_server, Timer1, PkgCmd::CloseDumpGate(system, place.Gate));
        // Logged whether the operator confirmed or not, as the plant keeps it; not when
        // a confirmed command did not reach the plant.
        if (self && sent == TPkgCmdResult::Queued) gateLog(false, selected);
    } else if (k == u'E' && m_commands.End) {
        // An empty EndQuestion sends the end command without asking.
        if (!m_commands.EndQuestion.isEmpty() && !VeriAct(m_commands.EndQuestion, TVeriActStyle::Bins, which))
            return;
        const TPkgCmdResult sent = SendCmd(*m_server, Timer1, PkgCmd::EndDump(system, place.Gate));
        if (self && sent == TPkgCmdResult::Queued) gateLog(false, selected);
    } else if (k == u'V' && m_commands.Vibrate && system == 8) {
        SendCmd(*m_server, Timer1, PkgCmd::VibrateBin(system, place.Gate));
    }
}
