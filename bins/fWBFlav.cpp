/*
 * Runs the whole-bean flavour screen, a single non-modal dialog kept in a state part. On it the
 * operator enters a product, recipe, lot and batch count, picks a destination, adds the order,
 * logs in and sends a batch to bin 30 or 31. Field checks run on focus changes: focusChanged calls
 * fieldExit, which runs the matching Exit check with m_leaving set so that moveFocus can record a
 * redirection, and fieldEnter then selects the next field and clears m_changed. While the plant
 * talker is busy, keys are held and clicks deferred, and the held keys are replayed when it goes
 * idle. A single-shot timer drives refresh, which reads the bins, the plant message and pkgstat
 * from the flavour line's DBF server. For as long as the screen lives, its central database holder
 * is switched in as the station's shared connection.
 */
#include "bins/fWBFlav.h"

#include "base/uClock.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/fBinScreen.h"
#include "bins/fFlavSacks.h"
#include "bins/fSingleB.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "workflow/uUser.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Point size for most labels, edits and buttons; the bin names use 16 and the ingredient list 12.
constexpr int kPoints = 14;
const QString kRoaster = QStringLiteral("roaster");
const QString kPkgStat = QStringLiteral("pkgstat");

// True when w is container itself or one of its descendants. A null w is never inside, which the
// key replay and focus checks rely on when no widget has focus.
bool inside(const QWidget* w, const QWidget* container) {
    return w && (w == container || container->isAncestorOf(w));
}

// A framed read-only display with a scaled 120-pixel minimum width; some callers set their own
// width afterwards.
QLabel* valueLabel(QWidget* parent, const char* name) {
    QLabel* l = NamedLabel(parent, name, kPoints);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(ScaledPx(120));
    return l;
}

// The whole part of the number the text reads as; 0 when it is none.
int wholePart(const QString& text) {
    // For example, " 3.9 " gives 3 and "-2.5" gives -2. NaN, infinity and magnitudes of 1e9 or
    // more give 0, so the conversion to int stays in range.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) < 1e9 ? int(std::trunc(v)) : 0;
}

// The text as a whole number; 0 when it is not one.
int wholeNumber(const QString& text, bool* ok = nullptr) {
    // Unlike wholePart, this reads "3.0" as no integer: it gives 0 and sets *ok to false.
    bool good = false;
    const int v = text.trimmed().toInt(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}

// What the operator reads when the central database cannot be reached: the server's
// words, and what is wrong with the settings file when something is.
QString unreachable(const TCbase& holder, const QString& fileProblem) {
    // Host and schema come from the holder's settings, so the message names which database failed.
    const TMySqlSettings& s = holder.Settings();
    QString why = holder.ErrorText();
    // The settings-file problem is appended in parentheses only when reading the settings reported
    // one.
    if (!fileProblem.isEmpty()) why += QStringLiteral(" (%1)").arg(fileProblem);
    return QStringLiteral("The flavour database (%1, schema %2) cannot be reached: %3")
        .arg(s.Host, s.Schema, why);
}

const QString kSackNotRecorded =
    QStringLiteral("The super sack was not recorded: the flavour line's DBF server did not answer. Check its "
                   "link, then Add again.");
const QString kBatchNotWritten = QStringLiteral(
    "The batch was not sent: the flavour line's DBF server did not take the batch record. Check "
    "its link, then press Batch again.");

// A modal error box with a single OK button.
void error(const QString& text) {
    ShowMessageBox(text, TMsgKind::Error, TMsgButtons::Ok);
}

// Holds the one flavour screen. reset deletes it, and the QPointer reads null once the screen is
// gone, so ShowWBFlavour builds a new one.
struct TWBFlavourState final : TStatePart {
    QPointer<TfrmWBFlavour> Screen;
    void reset() override { delete Screen.data(); }
};

// The screen's slot in the program's shared state parts.
TWBFlavourState& flavourState() {
    return StatePart<TWBFlavourState>();
}
} // namespace

// ---- Talking to the plant ----------------------------------------------------------

void TfrmWBFlavour::replayKeys() {
    // Sending a replayed key can start another talk or move focus, which calls replayKeys again.
    // The flag stops that nested call, so the remaining keys keep their order.
    if (m_replaying) return; // the outer replay goes on with the rest
    QPointer<TfrmWBFlavour> self(this);
    m_replaying = true;
    // The loop stops when a key starts a new talk, leaving the rest held for the next idle signal,
    // or when handling a key deletes the screen.
    while (self && !busy() && !m_heldKeys.isEmpty()) {
        const THeldKey k = m_heldKeys.takeFirst();
        QWidget* to = QApplication::focusWidget();
        if (!inside(to, this)) continue; // the screen is not in front: the key is not its own
        QKeyEvent e(k.Type, k.Key, k.Modifiers, k.Text);
        QApplication::sendEvent(to, &e);
    }
    // m_replaying is reset only while the screen still exists.
    if (self) m_replaying = false;
}

// ---- Making the screen -------------------------------------------------------------

TfrmWBFlavour::TfrmWBFlavour(QWidget* parent) : QDialog(parent) {
    // setModal(false) keeps the main window usable while this screen is open.
    setObjectName(QStringLiteral("frmWBFlavour"));
    setWindowTitle(QStringLiteral("Flavour System Screen"));
    setModal(false);

    // The bins.
    auto binPanel = [this](const char* name, const char* code, const char* desc, const char* weight,
                           QLabel*& n, QLabel*& c, QLabel*& d, QLabel*& w) {
        // Builds one bin panel and returns its four labels through the reference parameters, so
        // the members are set when the constructor lays the panel out.
        auto* panel = new QFrame(this);
        panel->setAutoFillBackground(true);
        panel->setStyleSheet(QStringLiteral("QFrame { background: #1e3c96; } QLabel { color: white; }"));
        auto* g = new QGridLayout(panel);
        n = NamedLabel(panel, name, 16);
        c = NamedLabel(panel, code, kPoints);
        d = NamedLabel(panel, desc, kPoints);
        w = NamedLabel(panel, weight, kPoints);
        g->addWidget(n, 0, 0, 1, 2);
        g->addWidget(Caption(QStringLiteral("Blend:"), kPoints), 1, 0);
        g->addWidget(c, 1, 1);
        g->addWidget(d, 2, 0, 1, 2);
        g->addWidget(Caption(QStringLiteral("Weight:"), kPoints), 3, 0);
        g->addWidget(w, 3, 1);
        return panel;
    };
    QFrame* bin0 = binPanel("lblBinName0", "lblBinBlendCode0", "lblBinBlendDesc0", "lblBinWeight0",
                            lblBinName0, lblBinBlendCode0, lblBinBlendDesc0, lblBinWeight0);
    QFrame* bin1 = binPanel("lblBinName1", "lblBinBlendCode1", "lblBinBlendDesc1", "lblBinWeight1",
                            lblBinName1, lblBinBlendCode1, lblBinBlendDesc1, lblBinWeight1);

    // The entries.
    txtProductCode = NamedEdit(this, "txtProductCode", kPoints);
    txtRecipeCode = NamedEdit(this, "txtRecipeCode", kPoints);
    txtLotNo = NamedEdit(this, "txtLotNo", kPoints);
    txtBatches = NamedEdit(this, "txtBatches", kPoints);
    txtOpInit = NamedEdit(this, "txtOpInit", kPoints);
    // The operator password is masked, and the style sheet sets the mask character by its code.
    txtOpInit->setEchoMode(QLineEdit::Password);
    txtOpInit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    QStringList destinations;
    // The combo items follow kWBDestinations' order, so a combo index is the same index used with
    // the WBDest constants and kWBDestinations[destination].
    for (const TWBDestination& d : kWBDestinations)
        destinations << QLatin1String(d.Item);
    cboDest = NamedList(this, "cboDest", destinations, kPoints);
    // The index of the chosen tote is what goes into the batch fields; -1 means none is chosen.
    cboFlavTote = NamedList(this, "cboFlavTote", {"96", "97", "98", "99", "100"}, kPoints);
    txtProductDesc = valueLabel(this, "txtProductDesc");
    txtBlendNo = valueLabel(this, "txtBlendNo");
    txtBlendDesc = valueLabel(this, "txtBlendDesc");
    lblGrind = valueLabel(this, "lblGrind");
    // Narrower than the 120-pixel minimum that valueLabel gives.
    lblGrind->setMinimumWidth(ScaledPx(40));
    // The descriptions are the longest texts of the screen: a wide place, and a second
    // line for a longer one.
    txtProductDesc->setMinimumWidth(ScaledPx(320));
    txtBlendDesc->setMinimumWidth(ScaledPx(240));
    txtFlavourCode = valueLabel(this, "txtFlavourCode");
    txtFlavourDesc = valueLabel(this, "txtFlavourDesc");
    for (QLabel* l : {txtProductDesc, txtBlendDesc, txtFlavourDesc})
        WrapOnLines(l, 2);
    // Lists up to four ingredients of the flavour record. It takes no focus, so Tab and Enter pass
    // over it.
    flvlstView = new QTreeWidget(this);
    flvlstView->setObjectName(QStringLiteral("flvlstView"));
    flvlstView->setHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Weight")});
    flvlstView->setRootIsDecorated(false);
    flvlstView->setFocusPolicy(Qt::NoFocus);
    flvlstView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SetPointSize(flvlstView, 12);
    lblBatchReq = valueLabel(this, "lblBatchReq");
    lblBatchCompleted = valueLabel(this, "lblBatchCompleted");
    lblGStep = valueLabel(this, "lblGStep");
    lblOpInit = NamedLabel(this, "lblOpInit", kPoints);
    lblOpInit->setText(QStringLiteral("Operator Login"));
    lblDestination = NamedLabel(this, "lblDestination", kPoints);
    lblTote = NamedLabel(this, "lblTote", kPoints);
    lblErrorMsg = NamedLabel(this, "lblErrorMsg", kPoints);
    lblErrorMsg->setStyleSheet(QStringLiteral("color: #b40000;"));
    lblErrorMsg->setWordWrap(true);

    btnAdd = NamedButton(this, "btnAdd", QStringLiteral("&Add"));
    btnClearEntries = NamedButton(this, "btnClearEntries", QStringLiteral("Clear &Entries"));
    btnBatch = NamedButton(this, "btnBatch", QStringLiteral("&Batch"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("&Cancel"));
    btnSuperSack = NamedButton(this, "btnSuperSack", QStringLiteral("&Super Sack"));
    for (QPushButton* b : {btnAdd, btnClearEntries, btnBatch, btnCancel, btnSuperSack})
        SetPointSize(b, kPoints);
    // Add is turned on only by a successful product lookup. Cancel is turned on by a refresh that
    // sees a batch running, or turned off by a queued cancel.
    btnAdd->setEnabled(false);
    btnCancel->setEnabled(false);

    auto* entries = new QGridLayout;
    int row = 0;
    // Places a caption in column 0, the field in column 1 and an optional companion spanning
    // columns 2..3, then moves to the next row.
    const auto line = [&](const QString& caption, QWidget* field, QWidget* beside = nullptr) {
        entries->addWidget(Caption(caption, kPoints), row, 0);
        entries->addWidget(field, row, 1);
        if (beside) entries->addWidget(beside, row, 2, 1, 2);
        ++row;
    };
    line(QStringLiteral("Product Code"), txtProductCode, txtProductDesc);
    line(QStringLiteral("Recipe"), txtRecipeCode);
    // The blend row is built by hand because it has four cells: caption, number, description, and
    // the grind in column 3.
    entries->addWidget(Caption(QStringLiteral("Blend"), kPoints), row, 0);
    entries->addWidget(txtBlendNo, row, 1);
    entries->addWidget(txtBlendDesc, row, 2);
    auto* grind = new QHBoxLayout;
    grind->addWidget(Caption(QStringLiteral("Grind:"), kPoints));
    grind->addWidget(lblGrind);
    entries->addLayout(grind, row++, 3);
    line(QStringLiteral("Lot Number"), txtLotNo);
    line(QStringLiteral("Batches"), txtBatches);
    line(QStringLiteral("Destination"), cboDest, lblDestination);
    line(QStringLiteral("Flav Tote"), cboFlavTote, lblTote);
    // The flavour code and description row has no caption of its own.
    entries->addWidget(txtFlavourCode, row, 1);
    entries->addWidget(txtFlavourDesc, row++, 2, 1, 2);
    entries->addWidget(flvlstView, row++, 1, 1, 3);
    entries->setColumnStretch(2, 3);
    entries->setColumnStretch(3, 1);

    auto* counters = new QHBoxLayout;
    counters->addWidget(Caption(QStringLiteral("Requested"), kPoints));
    counters->addWidget(lblBatchReq);
    counters->addWidget(Caption(QStringLiteral("Completed"), kPoints));
    counters->addWidget(lblBatchCompleted);
    counters->addWidget(Caption(QStringLiteral("Step"), kPoints));
    counters->addWidget(lblGStep);
    counters->addStretch(1);

    auto* login = new QHBoxLayout;
    login->addWidget(Caption(QStringLiteral("Operator Password:"), kPoints));
    login->addWidget(txtOpInit);
    login->addWidget(lblOpInit, 1);

    auto* errors = new QHBoxLayout;
    errors->addWidget(Caption(QStringLiteral("Error:"), kPoints));
    errors->addWidget(lblErrorMsg, 1);

    auto* bins = new QHBoxLayout;
    bins->addWidget(bin0);
    bins->addWidget(bin1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(bins);
    lay->addLayout(entries);
    lay->addLayout(counters);
    lay->addLayout(login);
    lay->addLayout(ButtonRow({btnAdd, btnBatch, btnCancel, btnClearEntries, btnSuperSack}));
    lay->addLayout(errors);

    // Tab goes where Enter goes.
    QWidget* order[] = {txtProductCode, txtRecipeCode, txtLotNo, txtBatches, cboDest,         cboFlavTote,
                        btnAdd,         txtOpInit,     btnBatch, btnCancel,  btnClearEntries, btnSuperSack};
    // Starting at 1 chains each widget after the one before it.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The flavour code, description and list stay hidden until a recipe code is accepted.
    hideFlavour();

    timerWBBins = new QTimer(this);
    m_talker = new TPlantTalker(this, timerWBBins);
    // The screen lives hidden (F11) and keeps the order's state current meanwhile.
    m_talker->SetRefreshWhileHidden(true);
    // Keys held while it talked are given once the talk is over.
    connect(m_talker, &TPlantTalker::idle, this, &TfrmWBFlavour::replayKeys);
    timerWBBins->setObjectName(QStringLiteral("timerWBBins"));
    // Single-shot: each tick restarts the timer itself, with the connect interval until the DBF
    // server answers and the refresh interval after that.
    timerWBBins->setSingleShot(true);
    timerWBBins->setInterval(WBFlav::kConnectMs);
    connect(timerWBBins, &QTimer::timeout, this, &TfrmWBFlavour::timerWBBinsTimer);

    // Any change of an entry or of the destination marks the entries changed; entering
    // an entry starts it afresh.
    for (QLineEdit* e : {txtProductCode, txtRecipeCode, txtLotNo, txtBatches, txtOpInit}) {
        connect(e, &QLineEdit::textChanged, this, [this] { m_changed = true; });
        // The filter holds keys while the screen is busy and turns Enter into a move to the next
        // field.
        e->installEventFilter(this);
    }
    connect(cboDest, &QComboBox::activated, this, [this] { m_changed = true; });
    for (QWidget* w : std::initializer_list<QWidget*>{cboDest, cboFlavTote, btnAdd, btnClearEntries, btnBatch,
                                                      btnCancel, btnSuperSack})
        w->installEventFilter(this);
    // -1 leaves no item chosen, so Enter on the destination list moves on only after an item has
    // been picked.
    cboDest->setCurrentIndex(-1);
    cboFlavTote->setCurrentIndex(-1);
    connect(cboFlavTote, &QComboBox::activated, this, &TfrmWBFlavour::cboFlavToteChange);

    // A click that waited runs only when its button is still on.
    const auto click = [this](QPushButton* b, void (TfrmWBFlavour::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, b, handler] {
            const auto run = [this, b, handler] {
                if (b->isEnabled()) (this->*handler)();
            };
            // When defer returns false the click runs at once. Otherwise run waits and checks
            // again, when it fires, that its button is still enabled.
            if (!defer(run)) run();
        });
    };
    click(btnAdd, &TfrmWBFlavour::btnAddClick);
    click(btnBatch, &TfrmWBFlavour::btnBatchClick);
    click(btnCancel, &TfrmWBFlavour::btnCancelClick);
    click(btnClearEntries, &TfrmWBFlavour::btnClearEntriesClick);
    click(btnSuperSack, &TfrmWBFlavour::btnSuperSackClick);

    // F11 on the screen hides it; the main window's F11 shows it again.
    auto* hideKey = new QAction(this);
    hideKey->setShortcut(Qt::Key_F11);
    // The shortcut fires only while this window is active, so the main window's own F11 handling
    // is left alone.
    hideKey->setShortcutContext(Qt::WindowShortcut);
    addAction(hideKey);
    connect(hideKey, &QAction::triggered, this, &QWidget::hide);

    // The connection is to the application object, which outlives the screen, so it is kept here
    // and cut by the destructor.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TfrmWBFlavour::focusChanged);

    // The connections, once: the central database (the station's shared connection
    // from now on) and the flavour line's DBF server.
    QString problem;
    // The settings are read from the station's flavour database file, and any problem with the
    // file goes into problem.
    m_holder = std::make_unique<TCbase>(ReadFlavourDbSettings(Shared().FlavourDbFile, &problem));
    // Its users are the flavour station's: a login here never rewrites their rows.
    m_holder->SetUsersReadOnly(true);
    // Only a connected holder becomes the shared connection. SetCbase returns the connection it
    // replaces, which is kept so it can be put back.
    if (m_holder->IsConnected())
        m_stationHolder = SetCbase(m_holder.get());
    else
        m_databaseProblem = unreachable(*m_holder, problem);
    const TFillerDbfEndpoint end = ReadFlavourDbfEndpoint();
    // The flavour line's DBF server, at the host and port read from its endpoint settings.
    m_server = std::make_unique<TdbfServ>(end.Host, end.Port);
}

TfrmWBFlavour::~TfrmWBFlavour() {
    // Disconnected first, so no focus change during teardown reaches a screen being destroyed.
    disconnect(m_focusWatch);
    timerWBBins->stop();
    // The station's connection is put back only if this screen's holder is still the shared one.
    if (Cbase() == m_holder.get()) SetCbase(m_stationHolder);
}

// Returns true with this screen's holder installed as the shared connection, building a new holder
// when the old one is not connected.
bool TfrmWBFlavour::database() {
    if (m_holder && m_holder->IsConnected()) {
        // Another part of the program may have set its own connection meanwhile. Ours is switched
        // back in, and the one it replaces is remembered.
        if (Cbase() != m_holder.get()) m_stationHolder = SetCbase(m_holder.get());
        return true;
    }
    QString problem;
    // Each call made while disconnected rereads the settings file and tries a new connection; when
    // that fails too, the old holder stays.
    auto fresh = std::make_unique<TCbase>(ReadFlavourDbSettings(Shared().FlavourDbFile, &problem));
    fresh->SetUsersReadOnly(true);
    if (fresh->IsConnected()) {
        // The old holder may still be the shared one's "before": it was never switched in.
        m_holder = std::move(fresh);
        m_stationHolder = SetCbase(m_holder.get());
        m_databaseProblem.clear();
        return true;
    }
    // The reason is shown on the error line at once as well as kept.
    m_databaseProblem = unreachable(*fresh, problem);
    lblErrorMsg->setText(m_databaseProblem);
    return false;
}

// ---- Showing ---------------------------------------------------------------------

void TfrmWBFlavour::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow runs only for a show the program asks for. A spontaneous one from the window system
    // does not clear the login again.
    if (!e->spontaneous()) FormShow();
}

void TfrmWBFlavour::FormShow() {
    // The mouse pointer is hidden over the screen.
    setCursor(Qt::BlankCursor);
    lblBinName0->setText(QStringLiteral("Whole Bean Bin #30"));
    lblBinName1->setText(QStringLiteral("Whole Bean Bin #31"));
    // Shown again after F11 hid it, the order being assembled is kept whole; only the
    // operator's authorisation is asked again.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // -1 stands for a grind and a destination not yet chosen.
        m_order.BatchGrind = -1;
        m_order.Destination = -1;
        cboDest->setCurrentIndex(-1);
        m_order.Ingredient1 = 0;
        if (!m_databaseProblem.isEmpty()) lblErrorMsg->setText(m_databaseProblem);
    }
    // Every show asks for the password again, and btnBatchClick refuses while OperatorOk is false.
    m_order.OperatorOk = false;
    txtOpInit->clear();
    lblOpInit->setText(QStringLiteral("Operator Login"));
    // The refresh timer is started only when it is not already running and no talk is under way; a
    // tick that finds a talk reschedules itself.
    if (!timerWBBins->isActive() && !m_talker->Talking()) timerWBBins->start();
    raise();
    activateWindow();
    // Focus is given to the product code only when it is not already somewhere inside the screen.
    if (!inside(QApplication::focusWidget(), this)) txtProductCode->setFocus();
}

// ---- Moving through the fields ------------------------------------------------------

bool TfrmWBFlavour::eventFilter(QObject* watched, QEvent* e) {
    // Only key presses are filtered; every other event goes to the base class.
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    // While busy, every key except F11 is stored with its modifiers and text and swallowed, and
    // replayKeys sends it to the focused widget after the talk. F11 passes so the screen can still
    // be hidden.
    if (busy() && k->key() != Qt::Key_F11) {
        m_heldKeys.append({k->type(), k->key(), k->modifiers(), k->text()});
        return true;
    }
    if (watched != txtProductCode && watched != txtRecipeCode && watched != txtLotNo &&
        watched != txtBatches && watched != cboDest && watched != txtOpInit)
        return QDialog::eventFilter(watched, e); // a button presses itself
    // Only Return and Enter become moves; any other key reaches the field.
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return QDialog::eventFilter(watched, e);
    QWidget* next = nullptr;
    if (watched == txtProductCode) next = txtRecipeCode;
    if (watched == txtRecipeCode) next = txtLotNo;
    if (watched == txtLotNo) next = txtBatches;
    if (watched == txtBatches) next = cboDest;
    // Enter on the destination moves on only when an item is chosen. With none, the key is
    // swallowed and the focus stays.
    if (watched == cboDest && cboDest->currentIndex() >= 0) next = btnAdd;
    if (watched == txtOpInit) next = btnBatch;
    if (next) {
        // A button that is off takes no focus: the next field that takes it does.
        if (next->isEnabled())
            next->setFocus(Qt::TabFocusReason);
        else
            focusNextChild();
    }
    // Return and Enter are always consumed in these fields, so the dialog's own Enter handling
    // never sees them.
    return true;
}

void TfrmWBFlavour::focusChanged(QWidget* old, QWidget* now) {
    // Only a move within the screen leaves a field and enters another: a message over
    // it, or another window, neither leaves nor enters one, nor does the focus the
    // checks themselves move.
    if (m_moving || !isVisible() || !inside(now, this) || !inside(old, this) || old == now) return;
    if (m_leaving) return; // a click during a check's wait: the check decides where the focus goes
    // While busy, the check is put off. When it later runs, it goes ahead only if the focus is
    // still on the widget it moved to, with old and new as they were.
    if (defer([this, o = QPointer<QWidget>(old), n = QPointer<QWidget>(now)] {
            if (n && QApplication::focusWidget() == n) focusChanged(o, n);
        }))
        return;
    // The field the focus is on once the checks are done (they may have moved it
    // themselves, and entered where they moved it).
    QPointer<TfrmWBFlavour> self(this);
    // fieldEnter runs on whatever holds focus after the check. When a check redirected, fieldExit
    // returns false and moveFocus has already entered the new field.
    if (fieldExit(old))
        if (QWidget* at = QApplication::focusWidget(); inside(at, this)) fieldEnter(at);
    // Keys held while the checks talked to the server are sent now.
    if (self) replayKeys();
}

bool TfrmWBFlavour::fieldExit(QWidget* field) {
    // Maps the field being left to its check; fields without one, such as the buttons and the tote
    // list, pass.
    bool (TfrmWBFlavour::*check)() = nullptr;
    if (field == txtProductCode) check = &TfrmWBFlavour::txtProductCodeExit;
    if (field == txtRecipeCode) check = &TfrmWBFlavour::txtRecipeCodeExit;
    if (field == txtLotNo) check = &TfrmWBFlavour::txtLotNoExit;
    if (field == txtBatches) check = &TfrmWBFlavour::txtBatchesExit;
    if (field == txtOpInit) check = &TfrmWBFlavour::txtOpInitExit;
    if (field == cboDest) check = &TfrmWBFlavour::cboDestExit;
    if (!check) return true;
    QPointer<TfrmWBFlavour> self(this);
    // m_leaving lets moveFocus know a check is running, so any move it makes sets m_redirected,
    // and makes focusChanged ignore clicks until the check ends.
    m_leaving = field;
    m_redirected = false;
    (this->*check)();
    // If the screen was deleted during the check, for example while a message box was open, no
    // member is touched.
    if (!self) return false;
    m_leaving = nullptr;
    // For example, an accepted lot still calls moveFocus(txtBatches), so this returns false and
    // focusChanged leaves the entering to moveFocus.
    return !m_redirected;
}

void TfrmWBFlavour::fieldEnter(QWidget* field) {
    // Entering one of the five text fields selects its text and clears m_changed, so its exit
    // check can tell whether anything was typed since. cboDest is not reset here.
    if (auto* edit = qobject_cast<QLineEdit*>(field);
        edit && (edit == txtProductCode || edit == txtRecipeCode || edit == txtLotNo || edit == txtBatches ||
                 edit == txtOpInit)) {
        edit->selectAll();
        m_changed = false;
    }
}

void TfrmWBFlavour::moveFocus(QWidget* to) {
    // Any move made during a check counts as a redirection.
    if (m_leaving) m_redirected = true;
    // m_moving makes focusChanged ignore the focus change this setFocus causes, so no second check
    // runs.
    m_moving = true;
    to->setFocus(Qt::OtherFocusReason);
    m_moving = false;
    // The field the check is leaving is not entered again. When a check sends the focus back to
    // it, its text is not reselected and m_changed is kept.
    if (to != m_leaving) fieldEnter(to);
}

bool TfrmWBFlavour::txtProductCodeExit() {
    const QString text = txtProductCode->text().trimmed();
    // An empty product code skips the order entry and goes to Super Sack.
    if (text.isEmpty()) {
        moveFocus(btnSuperSack);
        return true;
    }
    bool number = false;
    const int code = wholeNumber(text, &number);
    // Needs at least four characters, typed since the field was entered, that read as an integer:
    // "1234" passes, while "123" and "AB12" do not. Leaving again without typing counts as
    // invalid. A failed lookup still returns true, with Add left off.
    if (m_changed && text.size() >= 4 && number) {
        if (productLookup(code)) lblErrorMsg->setText(QStringLiteral("Product Code Accepted."));
        return true;
    }
    lblErrorMsg->setText(QStringLiteral("Please Enter valid Product Code."));
    moveFocus(txtProductCode);
    return false;
}

bool TfrmWBFlavour::txtRecipeCodeExit() {
    const QString text = txtRecipeCode->text();
    // A recipe of zero or one character clears the product code and sends the operator back to it.
    if (text.size() <= 1) {
        txtProductCode->clear();
        moveFocus(txtProductCode);
        return false;
    }
    // The text must equal ExpectedRecipe exactly as QString::number prints it, so "0123" does not
    // match 123. On a match the flavour fields are shown.
    if (m_changed && text == QString::number(m_order.ExpectedRecipe)) {
        txtRecipeCode->setText(QString::number(wholeNumber(text)));
        txtFlavourCode->show();
        txtFlavourDesc->show();
        flvlstView->show();
        lblErrorMsg->setText(QStringLiteral("Flavour Code Accepted."));
        return true;
    }
    lblErrorMsg->setText(QStringLiteral("Please Re-Enter Valid Flavour Code."));
    moveFocus(txtRecipeCode);
    return false;
}

bool TfrmWBFlavour::txtLotNoExit() {
    // A lot of seven or more characters, typed since entering, is stored upper-cased in the order:
    // "ab12345" becomes "AB12345".
    if (m_changed && txtLotNo->text().size() > 6) {
        m_order.Lot = txtLotNo->text().toUpper();
        moveFocus(txtBatches);
        return true;
    }
    lblErrorMsg->setText(QStringLiteral("Please Re-Enter Lot Number."));
    moveFocus(txtLotNo);
    return false;
}

bool TfrmWBFlavour::txtBatchesExit() {
    bool number = false;
    const int n = wholeNumber(txtBatches->text(), &number);
    // A positive integer typed since entering is accepted and rewritten in fixed-point form, so
    // "3" then reads "3.000000".
    if (m_changed && number && n > 0) {
        txtBatches->setText(QString::asprintf("%f", double(n)));
        lblErrorMsg->setText(QStringLiteral("Number of Batches Accepted."));
        return true;
    }
    lblErrorMsg->setText(QStringLiteral("Please Re-Enter Number of Batches."));
    moveFocus(txtBatches);
    return false;
}

bool TfrmWBFlavour::cboDestExit() {
    // DestMachine is set from the index on every exit, including a refused one; superSack later
    // replaces it with the super sack machine.
    m_order.DestMachine = WBDestinationMachine(cboDest->currentIndex());
    // m_changed is set for the list only by an activation. The single serve tote destination goes
    // on to the tote list, and any other to Add.
    if (m_changed) {
        moveFocus(cboDest->currentIndex() == WBDest::kSingleServeTote ? static_cast<QWidget*>(cboFlavTote)
                                                                      : static_cast<QWidget*>(btnAdd));
        return true;
    }
    lblErrorMsg->setText(QStringLiteral("Please Select Destination."));
    moveFocus(cboDest);
    return false;
}

void TfrmWBFlavour::cboFlavToteChange() {
    // The tote's text is shown in lblTote; the batch fields get the index instead.
    lblTote->setText(cboFlavTote->currentText());
}

bool TfrmWBFlavour::txtOpInitExit() {
    // The password is checked only if it was typed since entering. A good login clears the product
    // entries and turns Add off, leaving the order already added for Batch.
    if (m_changed) operatorCheck();
    if (m_order.OperatorOk) {
        clearEntryFields();
        btnAdd->setEnabled(false);
    }
    // Always true: a failed login moves the focus through operatorCheck's moveFocus, and fieldExit
    // reports that redirection.
    return true;
}

// ---- The product, the operator ----------------------------------------------------------

bool TfrmWBFlavour::productLookup(int prodCode) {
    // With no central database, Add stays off and the error line already holds the reason set by
    // database().
    if (!database()) {
        btnAdd->setEnabled(false);
        return false;
    }
    TWBProduct product;
    if (!LoadWBProduct(prodCode, product)) {
        btnAdd->setEnabled(false);
        lblErrorMsg->setText(QStringLiteral("Product Code Not Found."));
        return false;
    }
    // The product is checked against the order and the two bins' blend numbers as the last refresh
    // showed them; an empty refusal means accepted.
    const QString refusal =
        AcceptWBProduct(m_order, product, lblBinBlendCode0->text().toInt(), lblBinBlendCode1->text().toInt());
    if (!refusal.isEmpty()) {
        // A product the order refuses cannot be added in its place.
        btnAdd->setEnabled(false);
        QPointer<TfrmWBFlavour> self(this);
        error(refusal);
        if (!self) return false;
        // Only a blend-number refusal sends the operator back to the product code; any other
        // leaves the focus where it went.
        if (refusal.startsWith(QLatin1String("The blend number"))) moveFocus(txtProductCode);
        return false;
    }
    lblGrind->setText(QString::number(product.Grind));
    // A whole-bean grind selects the whole bean bins destination itself.
    if (IsWholeBean(product.Grind)) cboDest->setCurrentIndex(WBDest::kWholeBeanBins);
    txtProductDesc->setText(product.Description);
    txtBlendNo->setText(QString::number(product.Blend));
    txtBlendDesc->setText(product.BlendName);
    txtFlavourCode->setText(QString::number(product.Flavour));

    QPointer<TfrmWBFlavour> self(this);
    // The talk scope spans every server read below: the flavour record and each ingredient lookup.
    TTalk talk(this);
    TStringListDbf flavour;
    const bool found =
        m_server->FindRecord(QStringLiteral("flavour"), QStringLiteral("FLV_CODE"), flavour, product.Flavour);
    if (!self) return false;
    if (!found) {
        btnAdd->setEnabled(false);
        lblErrorMsg->setText(QStringLiteral("Flavour Code Not Found."));
        return false;
    }
    flvlstView->clear();
    // A record whose FLV_CODE reads -1 gets no description or ingredients and leaves Ingredient1
    // as it was, yet Add is still turned on.
    if (DbfInt(flavour, QStringLiteral("FLV_CODE")) != -1) {
        txtFlavourDesc->setText(DbfValue(flavour, QStringLiteral("FLV_DESC")));
        for (int n = 1; n <= 4; ++n) {
            const int code = DbfInt(flavour, QStringLiteral("ING_CODE%1").arg(n));
            // Slots with code 0 are skipped. Each other slot gets a row with its code, its fingred
            // description and its weight to two decimals, so 1.5 shows as 1.50.
            if (code == 0) continue;
            TStringListDbf ingredient;
            m_server->FindRecord(QStringLiteral("fingred"), QStringLiteral("ING_CODE"), ingredient, code);
            if (!self) return false;
            auto* item = new QTreeWidgetItem(flvlstView);
            item->setText(0, QString::number(code));
            item->setText(1, DbfValue(ingredient, QStringLiteral("ING_DESC")));
            item->setText(2,
                          QString::asprintf("%.2f", DbfFloat(flavour, QStringLiteral("ING_WGT%1").arg(n))));
        }
        // Ingredient1 comes from slot 1 whatever its code.
        m_order.Ingredient1 = DbfInt(flavour, QStringLiteral("ING_CODE1"));
    }
    btnAdd->setEnabled(true);
    return true;
}

bool TfrmWBFlavour::operatorCheck() {
    // Each refusal clears the login, marks the operator unauthorised and returns the focus to the
    // password. An empty reason keeps the error line as it was, such as the database message.
    const auto refuse = [this](const QString& why) {
        if (!why.isEmpty()) lblErrorMsg->setText(why);
        lblOpInit->setText(QStringLiteral("Operator Login"));
        m_order.OperatorOk = false;
        moveFocus(txtOpInit);
        return false;
    };
    if (!database()) return refuse(QString());
    // Users are found by password alone, and the first match names the operator.
    const QVector<TUser> users = TUser::FindByPassword(txtOpInit->text());
    if (users.isEmpty()) return refuse(QStringLiteral("Please Re-Enter Valid Operator Password."));
    lblErrorMsg->setText(QStringLiteral("Operator Password Accepted."));
    lblOpInit->setText(users.first().UserName);
    m_order.OperatorOk = true;
    // Focus moves to Batch only when it is enabled.
    if (btnBatch->isEnabled()) moveFocus(btnBatch);
    return true;
}

// ---- Add, Batch, Cancel, Clear -------------------------------------------------------------

void TfrmWBFlavour::btnAddClick() {
    QPointer<TfrmWBFlavour> self(this);
    const int destination = cboDest->currentIndex();
    // The chosen index is stored even when it is -1 and then refused.
    m_order.Destination = destination;
    if (destination < 0) {
        error(QStringLiteral("Please Select Valid Destination."));
        if (self) moveFocus(cboDest);
        return;
    }
    // The grind's rule before anything is written for the order: a super sack is
    // recorded only for an order that may go to it.
    const QString refusal = WBDestinationRefusal(m_order.BatchGrind, destination);
    if (!refusal.isEmpty()) {
        error(refusal);
        // Only a whole-bean order is sent back to the destination list after a refusal.
        if (self && IsWholeBean(m_order.BatchGrind)) moveFocus(cboDest);
        return;
    }
    // A ground order for the single serve tote needs the operator to confirm the tote is in place;
    // answering No stops the add.
    if (!IsWholeBean(m_order.BatchGrind) && destination == WBDest::kSingleServeTote &&
        ShowMessageBox(QStringLiteral("Confirm if Single Serve Flavour Ground Tote (96-100) is in place?"),
                       TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgResult::Yes) {
        if (self)
            lblDestination->setText(
                QStringLiteral("Please place the Flavour WB Tote in position. Batch ignored..."));
        return;
    }
    if (!self) return;
    // The super sack destination first runs the three prompts and records the sack; a cancel or a
    // failure adds nothing.
    if (destination == WBDest::kSuperSack && !superSack()) {
        if (self) lblErrorMsg->setText(QStringLiteral("No Batch Added..."));
        return;
    }
    if (!self) return;
    // After txtBatchesExit the text reads, for example, "3.000000". wholePart gives 3 and
    // wholeNumber gives 0, since that text is not an int, so k passes the 0..4 check and Requested
    // is 3.
    const int n = wholePart(txtBatches->text());
    if (n <= 0) {
        lblErrorMsg->setText(QStringLiteral("No Batch Added..."));
    } else {
        const int k = wholeNumber(txtBatches->text());
        if (k < 0 || k > 4) {
            ShowMessage(QStringLiteral("Batch requested exceeded maximum batch required. Batch Reset."));
            if (!self) return;
            m_order.Requested = 0;
        } else {
            m_order.Requested = n + k;
            lblBatchReq->setText(QString::number(m_order.Requested));
            lblBatchCompleted->setText(QStringLiteral("0"));
            // CountOk records whether this destination allows the requested count; Batch checks it
            // later.
            m_order.CountOk = WBBatchesAllowed(destination, m_order.Requested);
            moveFocus(txtOpInit);
        }
    }
    // The destination's text is shown for every path that gets past the checks above, including
    // when no batch was added.
    lblDestination->setText(QLatin1String(kWBDestinations[size_t(destination)].Item));
}

bool TfrmWBFlavour::superSack() {
    QPointer<TfrmWBFlavour> self(this);
    // Three prompts in turn: a sack in 1..84, an order above 213999 and a weight in 210..840. Each
    // gives 0 on cancel, which stops the add.
    const int sack = AskSackNo();
    if (!self || sack <= 0) return false;
    const int order = AskOrderNo();
    if (!self || order <= 0) return false;
    const int weight = AskBatchWeight();
    if (!self || weight <= 0) return false;
    TTalk talk(this);
    TStringListDbf asRead;
    // The sack's current record is read first; if that read fails, nothing is written.
    if (!m_server->ReadRecord(QStringLiteral("icass"), sack, asRead)) {
        if (self) error(kSackNotRecorded);
        return false;
    }
    if (!self) return false;
    // A sack that holds coffee is left as it is.
    if (DbfFloat(asRead, QStringLiteral("WEIGHT")) != 0) return true;
    TStringListDbf formula;
    // The SAP code comes from the blend's formula record, or 0 when there is none.
    const bool hasFormula = m_server->FindRecord(QStringLiteral("formula"), QStringLiteral("BLE_ND"), formula,
                                                 txtBlendNo->text().toInt());
    if (!self) return false;
    TWBSuperSack s;
    s.BlendDesc = txtBlendDesc->text();
    s.BlendNo = txtBlendNo->text();
    s.Weight = weight;
    s.Order = order;
    s.SapCode = hasFormula ? DbfInt(formula, QStringLiteral("SAP_CODE")) : 0;
    s.ProdCode = txtProductCode->text();
    s.ProdDesc = txtProductDesc->text();
    // The write gets the record as read and the changes WBSuperSackChanges builds from it, the
    // sack values and the station time.
    const bool written = WriteFullRecord(*m_server, QStringLiteral("icass"), sack, asRead,
                                         WBSuperSackChanges(asRead, s, StationNow()));
    if (!self) return false;
    if (!written) {
        error(kSackNotRecorded);
        return false;
    }
    // Only a recorded sack switches the order's machine to the super sack one.
    m_order.DestMachine = WBFlav::kSuperSackMachine;
    return true;
}

void TfrmWBFlavour::btnBatchClick() {
    QPointer<TfrmWBFlavour> self(this);
    // Needs both an allowed count from Add and a logged-in operator. If either is missing, the
    // request resets to 0 and Batch stays off until a refresh sees nothing running, clears the
    // order and turns it back on.
    if (!(m_order.CountOk && m_order.OperatorOk)) {
        ShowMessage(QStringLiteral("Maximum Allowed Batches Exceeded. Batch Reset."));
        if (!self) return;
        m_order.Requested = 0;
        lblBatchReq->setText(QStringLiteral("0"));
        lblBatchCompleted->setText(QStringLiteral("0"));
        btnBatch->setEnabled(false);
        if (!m_order.OperatorOk) lblErrorMsg->setText(QStringLiteral("Operator Password Required."));
        return;
    }
    // Matches the order's blend against the blend numbers the two bins show; 0 means neither bin
    // matches.
    const int bin =
        WBBinForBlend(m_order.BatchBlend, lblBinBlendCode0->text().toInt(), lblBinBlendCode1->text().toInt());
    if (bin == 0) {
        ShowMessage(QStringLiteral("Blend Number does not match!!!"));
        if (self) lblErrorMsg->setText(QStringLiteral("No Bin Selected."));
        return;
    }
    // A request of 0, as after a reset, sends nothing.
    if (m_order.Requested < 1) {
        lblErrorMsg->setText(QStringLiteral("No Batches Recorded. Batch Ignored."));
        return;
    }
    sendBatch(bin);
}

void TfrmWBFlavour::sendBatch(int bin) {
    QPointer<TfrmWBFlavour> self(this);
    // The order's weight is the batch count times kBatchWeight, refused when above
    // kMaxOrderWeight.
    const int weight = m_order.Requested * WBFlav::kBatchWeight;
    if (weight > WBFlav::kMaxOrderWeight) {
        ShowMessage(QStringLiteral("Batch requested exceeded maximum allowed. Batch was Reset."));
        if (!self) return;
        m_order.Requested = 0;
        lblBatchReq->setText(QStringLiteral("0"));
        lblBatchCompleted->setText(QStringLiteral("0"));
        return;
    }
    // The batch is named by the flavour description, or by the blend's when that is empty.
    const QString description =
        txtFlavourDesc->text().isEmpty() ? txtBlendDesc->text() : txtFlavourDesc->text();
    TPkgCmdResult sent = TPkgCmdResult::NotSent;
    // Off while it is sent: a second press meanwhile sends nothing.
    btnBatch->setEnabled(false);
    {
        TTalk talk(this);
        // The batch fields are written before the start command, so a write the server does not
        // take sends no command.
        const bool written = WriteFields(*m_server, WBFlav::kBatchTable, WBFlav::kBatchRecord,
                                         WBBatchFields(description, m_order, cboFlavTote->currentIndex()));
        if (!self) return;
        // Otherwise the start command for the chosen bin and the order's flavour goes out, and its
        // result decides what follows.
        if (!written)
            error(kBatchNotWritten);
        else
            sent = SendCmd(*m_server, timerWBBins, PkgCmd::StartFlavourBatch(bin, m_order.BatchFlavour));
        if (!self) return;
    }
    if (!self) return;
    // Only a batch on its way is recorded; the order stays for another try.
    if (sent != TPkgCmdResult::Queued) {
        btnBatch->setEnabled(true);
        return;
    }
    // A queued batch restarts the refresh timer at the refresh interval, so the running state is
    // picked up by the next tick.
    timerWBBins->setInterval(WBFlav::kRefreshMs);
    timerWBBins->start();
    TWBBatchRecord r;
    r.DestMachine = m_order.DestMachine;
    r.ProdCode = m_order.ProductCode;
    r.BlendNo = txtBlendNo->text().toInt();
    r.BlendDesc = txtBlendDesc->text();
    r.Grind = lblGrind->text().toInt();
    r.Lot = m_order.Lot;
    r.FlavourCode = m_order.FlavourCode;
    r.FlavourDesc = txtFlavourDesc->text();
    r.Ingredient1 = m_order.Ingredient1;
    r.Batches = m_order.Requested;
    // The operator's name is the one operatorCheck put on the login label.
    r.UserName = lblOpInit->text();
    // Kept for the flavour database whatever its state: delivered when it answers.
    const QString sql = WBFlavbatchSql(r);
    // With a record writer, the statement is queued with the holder's settings as its target;
    // without one, it is executed directly on the holder.
    if (TRecordWriter* w = RecordWriter()) {
        w->AddTarget(m_holder->Settings());
        w->Write(sql, StationNow(), TargetKey(m_holder->Settings()));
    } else {
        TSQLStatement(m_holder.get()).Execute(sql);
    }
    // Only the entries are cleared and Add turned off. The order stays until a refresh finds the
    // batch no longer running and clears it.
    clearEntryFields();
    btnAdd->setEnabled(false);
}

void TfrmWBFlavour::btnCancelClick() {
    QPointer<TfrmWBFlavour> self(this);
    // The operator is asked first; No, or the screen's deletion during the question, stops the
    // cancel.
    if (ShowMessageBox(QStringLiteral("Cancel Batching?... Are you sure?"), TMsgKind::Confirmation,
                       TMsgButtons::YesNo) != TMsgResult::Yes ||
        !self)
        return;
    TPkgCmdResult sent;
    {
        TTalk talk(this);
        sent = SendCmd(*m_server, timerWBBins, PkgCmd::CancelBatching());
        if (!self) return;
    }
    // Only a queued cancel turns Batch back on and Cancel off; otherwise both stay as they were.
    if (!self || sent != TPkgCmdResult::Queued) return;
    btnBatch->setEnabled(true);
    btnCancel->setEnabled(false);
}

void TfrmWBFlavour::btnClearEntriesClick() {
    // Clears the order, entries and login, turns Add off and returns the focus to the product
    // code.
    clearOrder(false);
}

void TfrmWBFlavour::btnSuperSackClick() {
    TFlavSacksRequest request;
    // Opens the super sack list dialog; its outcome is not used.
    RunDialog(request);
}

// Clears only the typed entries, the product description and the destination choice. The blend,
// flavour, order and login stay.
void TfrmWBFlavour::clearEntryFields() {
    for (QLineEdit* e : {txtProductCode, txtRecipeCode, txtLotNo, txtBatches})
        e->clear();
    txtProductDesc->clear();
    cboDest->setCurrentIndex(-1);
}

void TfrmWBFlavour::hideFlavour() {
    txtFlavourCode->hide();
    txtFlavourDesc->hide();
    flvlstView->hide();
}

// keepAddAndFocus is true when called from the refresh, which leaves Add and the focus alone so
// the operator is not moved.
void TfrmWBFlavour::clearOrder(bool keepAddAndFocus) {
    m_order.Clear();
    clearEntryFields();
    for (QLabel* l :
         {txtBlendNo, txtBlendDesc, lblGrind, txtFlavourCode, txtFlavourDesc, lblDestination, lblErrorMsg})
        l->clear();
    flvlstView->clear();
    lblTote->setText(QStringLiteral("-1"));
    lblBatchReq->setText(QStringLiteral("0"));
    lblBatchCompleted->setText(QStringLiteral("0"));
    txtOpInit->clear();
    lblOpInit->setText(QStringLiteral("Operator Login"));
    cboFlavTote->setCurrentIndex(-1);
    hideFlavour();
    if (keepAddAndFocus) return;
    btnAdd->setEnabled(false);
    moveFocus(txtProductCode);
}

// ---- The refresh ------------------------------------------------------------------------

void TfrmWBFlavour::timerWBBinsTimer() {
    // A tick during a talk only reschedules, keeping the interval as it stands.
    if (m_talker->Talking()) {
        timerWBBins->start(); // the next tick, once the talk is done
        return;
    }
    const bool connected = m_server->IsDbfConnected();
    // A lost DBF link switches to kConnectMs and skips the refresh until IsDbfConnected is true
    // again.
    timerWBBins->setInterval(connected ? WBFlav::kRefreshMs : WBFlav::kConnectMs);
    timerWBBins->start();
    if (connected) refresh();
}

void TfrmWBFlavour::refresh() {
    QPointer<TfrmWBFlavour> self(this);
    // One talk scope spans every read and write of this refresh.
    TTalk talk(this);
    // 1. The bins.
    QLabel* const codes[] = {lblBinBlendCode0, lblBinBlendCode1};
    QLabel* const descs[] = {lblBinBlendDesc0, lblBinBlendDesc1};
    QLabel* const weights[] = {lblBinWeight0, lblBinWeight1};
    for (int i = 0; i < 2; ++i) {
        TStringListDbf bin;
        // The two bins are roaster records kBin30 and kBin30 + 1.
        const bool read = m_server->ReadRecord(kRoaster, WBFlav::kBin30 + i, bin);
        if (!self) return;
        // A bin the plant did not give is shown as unknown, never as it was, and the
        // rest of the refresh goes on: the plant's message, the questions, the buttons.
        descs[i]->setText(read ? DbfValue(bin, QStringLiteral("BLEND_DESC")) : WBFlav::kUnknown);
        codes[i]->setText(read ? DbfValue(bin, QStringLiteral("BLEND_NO")) : WBFlav::kUnknown);
        weights[i]->setText(read ? DbfValue(bin, QStringLiteral("WEIGHT")) : WBFlav::kUnknown);
    }
    // 2. The plant's message.
    TStringListDbf errs;
    const bool errsRead = m_server->ReadRecord(kPkgErrTable, 1, errs);
    if (!self) return;
    if (errsRead) {
        // The plant's message is shown only when its reference number changes, so the screen's own
        // error text stays until the plant has something new.
        const int ref = DbfInt(errs, PkgErrRefField(kBatchingRecord, QString()));
        if (ref != m_lastErrRef) {
            m_lastErrRef = ref;
            lblErrorMsg->setText(DbfValue(errs, PkgErrTextField(kBatchingRecord, QString())));
        }
    }
    // 3. The level switches.
    TStringListDbf stat;
    const bool statRead = m_server->ReadRecord(kPkgStat, kBatchingRecord, stat);
    // Without pkgstat the refresh stops here, and the questions, counters and buttons are left as
    // they were.
    if (!self || !statRead) return;
    askBinEmpty(WBFlav::kBin30, Swiflg::kWholeBean30, stat);
    if (!self) return;
    askBinEmpty(WBFlav::kBin31, Swiflg::kWholeBean31, stat);
    if (!self) return;
    // 4.-6. The batching.
    lblBatchCompleted->setText(DbfValue(stat, QStringLiteral("TOTWT")));
    lblBatchReq->setText(QString::number(m_order.Requested));
    // A batch is running when GSTEP is nonzero or the batching bit of SWIFLG is set.
    const bool running = DbfInt(stat, QStringLiteral("GSTEP")) != 0 ||
                         (DbfInt(stat, QStringLiteral("SWIFLG")) & Swiflg::kBatching);
    if (running) {
        // Cancel is the operator's while a batch runs, also when Batch was switched off
        // by sending it.
        btnBatch->setEnabled(false);
        btnCancel->setEnabled(true);
    } else if (!btnBatch->isEnabled()) {
        // Batch being off with nothing running follows a sent batch that has ended or a refused
        // Batch. The order is cleared, keeping Add and the focus, and Batch comes back on.
        clearOrder(true);
        btnBatch->setEnabled(true);
        btnCancel->setEnabled(false);
    }
    lblGStep->setText(DbfValue(stat, QStringLiteral("GSTEP")));
}

void TfrmWBFlavour::askBinEmpty(int bin, int levelBit, const TStringListDbf& pkgstat) {
    // The question is asked only while the bin's level bit is clear in SWIFLG and its roaster
    // record reads a weight above 0.
    if (DbfInt(pkgstat, QStringLiteral("SWIFLG")) & levelBit) return;
    QPointer<TfrmWBFlavour> self(this);
    TStringListDbf record;
    if (!m_server->ReadRecord(kRoaster, bin, record) || !self) return;
    if (DbfFloat(record, QStringLiteral("WEIGHT")) <= 0) return;
    // The question comes again on each refresh while those conditions hold and the answer is not
    // Yes.
    if (ShowMessageBox(QStringLiteral("Is bin %1 Empty?").arg(bin), TMsgKind::Confirmation,
                       TMsgButtons::YesNo) != TMsgResult::Yes ||
        !self)
        return;
    // Yes writes only WEIGHT 0 and an empty BLEND_NO, leaving the bin's other fields; the write's
    // result is not checked.
    TStringListDbf empty;
    DbfAddInt(empty, QStringLiteral("WEIGHT"), 0);
    DbfAdd(empty, QStringLiteral("BLEND_NO"), QString());
    WriteFields(*m_server, kRoaster, bin, empty);
}

// ---- The one screen ------------------------------------------------------------------------

TfrmWBFlavour* ShowWBFlavour() {
    QPointer<TfrmWBFlavour>& screen = flavourState().Screen;
    // Built once, with the prompt parent, and reused while it lives. A screen hidden with F11 is
    // shown again with its order kept, and FormShow asks only for the login.
    if (!screen) screen = new TfrmWBFlavour(PromptParent());
    screen->show();
    screen->raise();
    screen->activateWindow();
    return screen.data();
}

TfrmWBFlavour* WBFlavourScreen() {
    // Null when no screen exists.
    return flavourState().Screen.data();
}

void CloseWBFlavour() {
    // Deleting the screen runs its destructor, which puts the station's database connection back;
    // the QPointer then reads null.
    delete flavourState().Screen.data();
}
