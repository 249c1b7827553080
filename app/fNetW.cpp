// The main window: layout, menu, the binding to the station display, keys, closing.
#include "app/fNetW.h"

#include "app/fAbout.h"
#include "app/fLinks.h"
#include "app/uStationDialogs.h"
#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "labels/fLoading.h"
#include "labels/uPrint.h"
#include "weighing/fTrendChart.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
struct TFieldSpec {
    TStationDisplay::Field Field;
    const char* Name;
    const char* Caption; // shown before (header) or above (figures) the value; nullptr: none
    const char* Widest;  // the widest text the field shows in service
};

// The station's header, three rows of four; then the figures. The widest texts are
// what the plant's products and actions make them (descriptions and names longer
// than these are shortened with "…").
const TFieldSpec kHeader[][4] = {
    {{TStationDisplay::ProductCode, "txtProductCode", "Product Code:", "None Selected"},
     {TStationDisplay::ProductDescription, "txtProductDescription",
      "Description:", "Dark Roast Whole Bean 1 kg"},
     {TStationDisplay::PackSize, "txtPackSize", "Pack Size:", "1000 g"},
     {TStationDisplay::BlendNo, "lblBlendNo", "Blend No.:", "99999"}},
    {{TStationDisplay::Mode, "txtMode", "Mode:", "17 Midnight Logout"},
     {TStationDisplay::Operator, "txtOperator", "Operator:", "F2 to Login"},
     {TStationDisplay::ToggleMode, "txtToggleMode", "Toggle:", "Manual"},
     {TStationDisplay::Head, "txtHead", "Head:", "RIGHT 10"}},
    {{TStationDisplay::PStatus0, "txtPStatus0", "Printer 1", "Ribbon Near End"},
     {TStationDisplay::PStatus1, "txtPStatus1", "Printer 2", "Ribbon Near End"},
     {TStationDisplay::Scanner, "txtScanner", "Scanner", "Off"},
     {TStationDisplay::StopWatch, "stxStopWatch", "Timer:", "59"}},
};
const TFieldSpec kFigures[] = {
    {TStationDisplay::Average, "stxAverage", "Run Avg:", "10000.00"},
    {TStationDisplay::Decl, "stxDecl", "Declared:", "10000.00"},
    {TStationDisplay::OffTarget, "stxOffTarget", "Off Target:", "-1000.00"},
    {TStationDisplay::Wgt, "stxWgt", "Weight:", "10000.00"},
    {TStationDisplay::ProdMin, "stxProdMin", "Min:", "10000.00"},
    {TStationDisplay::Samples, "lblSamples", "Samples:", "99999"},
};

const QColor kBackground(0, 0, 0);
const QColor kText(255, 255, 255);
const QColor kCaption(190, 190, 190);
const QColor kPlaceholder(128, 128, 128);
const QColor kAlarm(255, 70, 70);
const QColor kOk(120, 220, 120);

// Gives the keyboard back to the station whenever a window of its closes: without a
// window manager nobody else does, and an operator who works by keys alone would
// lose the station after the first message.
class TKeyboardKeeper : public QObject {
public:
    explicit TKeyboardKeeper(TfrmNetW* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Hide && o->isWidgetType() && o != m_window &&
            static_cast<QWidget*>(o)->isWindow()) {
            // A message over a screen that stays open beside the station (the flavour
            // batching screen) gives the keyboard back to that screen.
            QWidget* owner = static_cast<QWidget*>(o)->parentWidget();
            QPointer<QWidget> returnTo(owner ? owner->window() : nullptr);
            // After the closing window is gone: the dialog it returns to, or the station.
            QTimer::singleShot(0, m_window, [w = QPointer<TfrmNetW>(m_window), returnTo] {
                if (!w) return;
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->raise();
                    modal->activateWindow();
                } else if (returnTo && returnTo != w && returnTo->isVisible()) {
                    returnTo->raise();
                    returnTo->activateWindow();
                } else if (w->isVisible()) {
                    w->TakeKeyboard();
                }
            });
        }
        return false;
    }

private:
    TfrmNetW* m_window;
};
} // namespace

TfrmNetW::TfrmNetW(TStationEnv env, QWidget* parent) : QMainWindow(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmNetW"));
    setWindowTitle(QStringLiteral("Vorn Packaging Ver 4.0"));
    // The window has no docks or tool bars to slide: animated, every relayout of it
    // would start an animation of the central widget's geometry.
    setAnimated(false);
    RegisterStationDialogs();
    buildLayout();
    buildMenu();

    // Start-up while the window is created: the About window as splash, then the
    // station (no action yet, an empty product, the database connection).
    m_splash = new TfrmAbout(this);
    m_splash->setModal(false);
    m_splash->show();
    m_station = new TStation(std::move(env), this);
    connect(m_station, &TStation::closeRequested, this, &QWidget::close);
    connect(m_station, &TStation::endRequested, this, [this] {
        m_closing = true;
        close();
    });
    // "Label Download ..." stays on screen while a format goes to a labeller.
    TLoadingNotice::Attach(m_station->Labeller());
    bindDisplay();
    setWindowTitle(QStringLiteral("Vorn Packaging System"));
    SetPromptParent(this);
    m_keyboardKeeper = new TKeyboardKeeper(this);
    qApp->installEventFilter(m_keyboardKeeper);
}

TfrmNetW::~TfrmNetW() {
    qApp->removeEventFilter(m_keyboardKeeper);
    if (PromptParent() == this) SetPromptParent(nullptr);
}

void TfrmNetW::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    const auto caption = [&](const char* text, Qt::Alignment align) {
        auto* c = new QLabel(QLatin1String(text), central);
        c->setAlignment(align);
        m_captions << c;
        return c;
    };
    const auto value = [&](const TFieldSpec& f) {
        auto* v = new TFitLabel(central, f.Name, QLatin1String(f.Widest));
        m_labels.insert(f.Field, v);
        return v;
    };

    // The header: three rows of four fields, each a caption over its value, and a
    // narrow fifth column for the QA mark, the action number and the message lamp.
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(16);
    header->setVerticalSpacing(0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            header->addWidget(caption(kHeader[r][c].Caption, Qt::AlignLeft | Qt::AlignBottom), r * 2, c);
            header->addWidget(value(kHeader[r][c])->Cell(), r * 2 + 1, c);
        }
    // The description needs the room: the other values are short.
    for (int c = 0; c < 4; ++c)
        header->setColumnStretch(c, c == 1 ? 3 : 2);
    header->setColumnStretch(4, 1);
    txtQAOK = new QLabel(QStringLiteral("QA"), central);
    txtQAOK->setObjectName(QStringLiteral("txtQAOK"));
    txtQAOK->setAlignment(Qt::AlignCenter);
    txtQAOK->setAutoFillBackground(true);
    txtQAOK->setMargin(4);
    {
        QPalette p = txtQAOK->palette();
        p.setColor(QPalette::Window, PlantColour::Lime);
        p.setColor(QPalette::WindowText, PlantColour::Black);
        txtQAOK->setPalette(p);
    }
    txtQAOK->hide();
    header->addWidget(txtQAOK, 0, 4, 2, 1, Qt::AlignCenter);
    header->addWidget(caption("Action:", Qt::AlignLeft | Qt::AlignBottom), 2, 4);
    auto* action = new TFitLabel(central, "lblAction", QStringLiteral("03 Standby"));
    m_labels.insert(TStationDisplay::Action, action);
    header->addWidget(action->Cell(), 3, 4);
    shpNotify = new TLamp(central, "shpNotify", QColor(0x00, 0xFF, 0x00));
    shpNotify->setToolTip(QStringLiteral("A message from management: click, or Ctrl+M"));
    shpNotify->installEventFilter(this);
    lblNotifyKey = new TFitLabel(central, "lblNotifyKey", QStringLiteral("Ctrl+M"));
    auto* lamp = new QHBoxLayout;
    lamp->addWidget(shpNotify);
    lamp->addWidget(lblNotifyKey->Cell());
    header->addLayout(lamp, 4, 4, 2, 1, Qt::AlignCenter);

    Chart1 = new TTrendChart(central);

    // The figures: in one row where the screen is wide enough for them at their
    // size, else in two rows of three (placeFigures).
    m_figures = new QGridLayout;
    m_figures->setHorizontalSpacing(12);
    m_figures->setVerticalSpacing(0);
    for (const TFieldSpec& f : kFigures) {
        QLabel* c = caption(f.Caption, Qt::AlignLeft | Qt::AlignBottom);
        if (f.Field == TStationDisplay::Average) m_averageCaption = c;
        TFitLabel* v = value(f);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_figureCells.append({c, v});
    }
    placeFigures(3);
    // Under the figures while a message holds the bags back: they are not current.
    auto* waiting =
        new TFitLabel(central, "lblWaiting", QStringLiteral("99999 bags waiting — answer the message"));
    m_labels.insert(TStationDisplay::Waiting, waiting);
    waiting->setAutoFillBackground(true);
    {
        QPalette p = waiting->palette();
        p.setColor(QPalette::Window, PlantColour::RedUnderText);
        p.setColor(QPalette::WindowText, PlantColour::White);
        waiting->setPalette(p);
    }
    waiting->hide();
    auto* message =
        new TFitLabel(central, "lblMachineEmpty",
                      QStringLiteral("Case Entry NOT allowed. You have NOT weighed enough bags."));
    m_labels.insert(TStationDisplay::Message, message);

    // The run's net content and the heads' capability: the verdict in words on its
    // colour, its figures and the heads' beside it.
    auto* run = new QGridLayout;
    run->setHorizontalSpacing(16);
    run->setVerticalSpacing(0);
    const auto runLabel = [&](TStationDisplay::Field f, const char* name, const char* widest) {
        auto* l = new TFitLabel(central, name, QLatin1String(widest));
        m_labels.insert(f, l);
        return l;
    };
    run->addWidget(runLabel(TStationDisplay::NetVerdict, "lblNetVerdict",
                            "Net content: FAILS: mean below Qn, too many below T1, a bag below T2")
                       ->Cell(),
                   0, 0);
    run->addWidget(runLabel(TStationDisplay::NetFigures, "lblNetFigures",
                            "Qn 1000.0  T1 985.0  T2 970.0 | mean−Qn +10.00 g | below T1 10.0 % | below T2 "
                            "999 | bags 99999")
                       ->Cell(),
                   1, 0);
    // Each head's capability on a line of its own: both on one would not be readable
    // on a narrow screen.
    run->addWidget(runLabel(TStationDisplay::Capability, "lblCapability",
                            "Last run: Left: n 9999  mean 1000.00  sd 10.00  Cp 9.99  Cpk 9.99  LOW")
                       ->Cell(),
                   2, 0);
    m_capabilityRight =
        new TFitLabel(central, "lblCapabilityRight",
                      QStringLiteral("Right: n 9999  mean 1000.00  sd 10.00  Cp 9.99  Cpk 9.99  LOW"));
    run->addWidget(m_capabilityRight->Cell(), 3, 0);

    m_linkRow = new QHBoxLayout;
    m_linkRow->setSpacing(24);
    // The line has room for a few words of each link; the key shows all of them.
    m_linksKey = new QLabel(QStringLiteral("Ctrl+L: links"), central);
    m_linksKey->setObjectName(QStringLiteral("lblLinksKey"));
    m_linkRow->addWidget(m_linksKey);

    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->addLayout(header);
    lay->addWidget(Chart1, 1);
    lay->addLayout(m_figures);
    lay->addWidget(waiting->Cell());
    lay->addLayout(run);
    lay->addWidget(message->Cell());
    lay->addLayout(m_linkRow);
    setCentralWidget(central);
    // High contrast, readable from two metres.
    central->setAutoFillBackground(true);
    QPalette dark = central->palette();
    dark.setColor(QPalette::Window, kBackground);
    dark.setColor(QPalette::WindowText, kText);
    central->setPalette(dark);
    for (QLabel* c : std::as_const(m_captions)) {
        QPalette p = c->palette();
        p.setColor(QPalette::WindowText, kCaption);
        c->setPalette(p);
    }
}

void TfrmNetW::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto add = [this](QMenu* menu, const char* name, const QString& text, TCommand command,
                            const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        // Shortcuts work although the menu bar is never opened.
        a->setShortcutContext(Qt::ApplicationShortcut);
        addAction(a);
        m_actions.insert(int(command), a);
        connect(a, &QAction::triggered, this, [this, command] { m_station->Execute(command); });
        return a;
    };
    QMenu* op = bar->addMenu(QStringLiteral("&Operator"));
    mnuAction = add(op, "mnuAction", QStringLiteral("Action"), TCommand::Action, Qt::Key_F2);
    mnuVprod = add(op, "mnuVprod", QStringLiteral("Product"), TCommand::Product, Qt::Key_F3);
    mnuMspec = add(op, "mnuMspec", QStringLiteral("Machine Specs"), TCommand::MachineSpecs, Qt::Key_F4);
    mnuBin = add(op, "mnuBin", QStringLiteral("Bins"), TCommand::Bins, Qt::Key_F6);
    mnuCaseEntry = add(op, "mnuCaseEntry", QStringLiteral("Case Entry"), TCommand::CaseEntry, Qt::Key_F7);
    mnuBagWeight = add(op, "mnuBagWeight", QStringLiteral("Bag Weight"), TCommand::BagWeight, Qt::Key_F12);
    // F12 belongs to "Bag Weight"; "Sample Entry" is reached through the menu.
    mnuSampleEntry = add(op, "mnuSampleEntry", QStringLiteral("Sample Entry"), TCommand::SampleEntry);
    mnuPasswords = add(op, "mnuPasswords", QStringLiteral("Passwords"), TCommand::Passwords);
    // The lamp's message is also a key away: the station is worked without a mouse.
    mnuMessage = add(op, "mnuMessage", QStringLiteral("Message from Management"), TCommand::Messages,
                     QKeySequence(Qt::CTRL | Qt::Key_M));
    op->addSeparator();
    mnuExit = add(op, "mnuExit", QStringLiteral("E&xit"), TCommand::Exit);

    QMenu* labels = bar->addMenu(QStringLiteral("&Labels"));
    mnuPFormat = add(labels, "mnuPFormat", QStringLiteral("Formats"), TCommand::Formats, Qt::Key_F8);
    mnuLPrint = add(labels, "mnuLPrint", QStringLiteral("Label"), TCommand::Label);
    mnuReprint1 = add(labels, "mnuReprint1", QStringLiteral("Re-print1"), TCommand::Reprint1);
    mnuReprint2 = add(labels, "mnuReprint2", QStringLiteral("Re-print2"), TCommand::Reprint2);
    FormFeed1 = add(labels, "FormFeed1", QStringLiteral("Form Feed"), TCommand::FormFeed,
                    QKeySequence(Qt::CTRL | Qt::Key_F11));
    mnuZPrint = add(labels, "mnuZPrint", QStringLiteral("Zebra"), TCommand::Zebra, Qt::Key_F5);
    SATOMatrix1 = add(labels, "SATOMatrix1", QStringLiteral("SATO Matrix"), TCommand::SatoMatrix, Qt::Key_F9);
    mnuPBatch = add(labels, "mnuPBatch", QStringLiteral("Batch"), TCommand::Batch);
    mnuTest = add(labels, "mnuTest", QStringLiteral("Test Barcode"), TCommand::TestBarcode);
    mnuGLAck = add(labels, "mnuGLAck", QStringLiteral("GL Ack"), TCommand::GlAck,
                   QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu* records = bar->addMenu(QStringLiteral("&Records"));
    mnuBarCode = add(records, "mnuBarCode", QStringLiteral("Bar Code"), TCommand::BarCode, Qt::Key_F10);
    mnuIcaBagger = add(records, "mnuIcaBagger", QStringLiteral("Ica Bagger"), TCommand::IcaBagger,
                       QKeySequence(Qt::CTRL | Qt::Key_F1));
    mnuLogDownTime = add(records, "mnuLogDownTime", QStringLiteral("Log Down Time"), TCommand::LogDownTime,
                         QKeySequence(Qt::CTRL | Qt::Key_F2));

    QMenu* heads = bar->addMenu(QStringLiteral("H&eads"));
    mnuToggleMode = add(heads, "mnuToggleMode", QStringLiteral("AutoToggle"), TCommand::AutoToggle,
                        QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuToggleMode->setCheckable(true);
    mnuHead =
        add(heads, "mnuHead", QStringLiteral("&Left"), TCommand::Head, QKeySequence(Qt::CTRL | Qt::Key_H));

    mnuSettings = bar->addMenu(QStringLiteral("&Settings"));
    mnuSettings->setObjectName(QStringLiteral("mnuSettings"));
    m_actions.insert(int(TCommand::Settings), mnuSettings->menuAction());
    mnuMachine = add(mnuSettings, "mnuMachine", QStringLiteral("&Machine"), TCommand::MachineSetup);
    mnuScale = add(mnuSettings, "mnuScale", QStringLiteral("&Scale"), TCommand::ScaleSetup);
    mnuAdmin = bar->addMenu(QStringLiteral("A&dmin"));
    mnuAdmin->setObjectName(QStringLiteral("mnuAdmin"));
    m_actions.insert(int(TCommand::Admin), mnuAdmin->menuAction());
    mnuProcList = add(mnuAdmin, "mnuProcList", QStringLiteral("&Proc List"), TCommand::ProcList);
    mnuOperatorEfficiency = add(mnuAdmin, "mnuOperatorEfficiency", QStringLiteral("&Operator Efficiency"),
                                TCommand::OperatorEfficiency);
    mnuShiftEfficiency =
        add(mnuAdmin, "mnuShiftEfficiency", QStringLiteral("S&hift Efficiency"), TCommand::ShiftEfficiency);
    QMenu* more = bar->addMenu(QStringLiteral("&Help"));
    SA1 = add(more, "SA1", QStringLiteral("SA"), TCommand::SA);
    mnuAbout = add(more, "mnuAbout", QStringLiteral("&About"), TCommand::About);
    // Not a command of the operator's session: it only shows, so it works in every state.
    mnuLinks = more->addAction(QStringLiteral("&Links"));
    mnuLinks->setObjectName(QStringLiteral("mnuLinks"));
    mnuLinks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuLinks->setShortcutContext(Qt::ApplicationShortcut);
    addAction(mnuLinks);
    connect(mnuLinks, &QAction::triggered, this, &TfrmNetW::ShowLinks);
}

void TfrmNetW::bindDisplay() {
    TStationDisplay& d = StationDisplay();
    const auto showText = [this](TStationDisplay::Field f, const QString& t) {
        if (f == TStationDisplay::Capability) {
            const qsizetype bar = t.indexOf(QLatin1String("   |   "));
            m_labels.value(f)->setText(bar < 0 ? t : t.left(bar));
            m_capabilityRight->setText(bar < 0 ? QString() : t.mid(bar + 7));
            return;
        }
        if (QLabel* l = m_labels.value(f)) l->setText(t);
        if (f == TStationDisplay::Message) showMessageStyle();
        if (f == TStationDisplay::Waiting) m_labels.value(f)->setVisible(!t.isEmpty());
        if (f == TStationDisplay::AverageCaption)
            m_averageCaption->setText(t.isEmpty() ? QStringLiteral("Run Avg:") : t);
    };
    for (auto it = m_labels.constBegin(); it != m_labels.constEnd(); ++it)
        showText(TStationDisplay::Field(it.key()), d.Text(TStationDisplay::Field(it.key())));
    showText(TStationDisplay::AverageCaption, d.Text(TStationDisplay::AverageCaption));
    connect(&d, &TStationDisplay::textChanged, this, showText);
    connect(&d, &TStationDisplay::coloursChanged, this, [this](TStationDisplay::Field f) {
        QLabel* l = m_labels.value(f);
        if (!l) return;
        // A palette, not a style sheet: the colours change with every set and a
        // style sheet re-polishes the widget each time.
        const TStationDisplay::Colours c = StationDisplay().ColoursOf(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c.Foreground.isValid() ? c.Foreground : kText);
        if (c.Background.isValid()) p.setColor(QPalette::Window, c.Background);
        l->setAutoFillBackground(c.Background.isValid());
        l->setPalette(p);
        if (f == TStationDisplay::Capability) {
            m_capabilityRight->setAutoFillBackground(c.Background.isValid());
            m_capabilityRight->setPalette(p);
        }
    });
    const auto showCommand = [this](TCommand c) {
        QAction* a = m_actions.value(int(c));
        if (!a) return;
        const TCommandState s = StationDisplay().Command(c);
        a->setEnabled(s.Enabled);
        a->setVisible(s.Visible);
        if (a->isCheckable()) a->setChecked(s.Checked);
        if (!s.Caption.isEmpty()) a->setText(s.Caption);
    };
    for (int c = 0; c < int(TCommand::Count); ++c)
        showCommand(TCommand(c));
    connect(&d, &TStationDisplay::commandChanged, this, showCommand);
    const auto showLamp = [this](bool on) {
        // Dark, its key is not shown either; both keep their place so the blink lays
        // nothing out.
        shpNotify->SetLit(on);
        lblNotifyKey->setText(on ? QStringLiteral("Ctrl+M") : QString());
    };
    showLamp(d.LampVisible());
    connect(&d, &TStationDisplay::lampVisibleChanged, this, showLamp);
    txtQAOK->setVisible(d.QaVisible());
    connect(&d, &TStationDisplay::qaVisibleChanged, txtQAOK, &QWidget::setVisible);
    QLabel* message = m_labels.value(TStationDisplay::Message);
    message->setVisible(d.MessageVisible());
    connect(&d, &TStationDisplay::messageVisibleChanged, message, &QWidget::setVisible);
    connect(&d, &TStationDisplay::linksChanged, this, &TfrmNetW::showLinks);
    connect(&d, &TStationDisplay::beep, this, [] { QApplication::beep(); });
}

void TfrmNetW::showMessageStyle() {
    // The placeholder is no message: dim, where a message is red.
    QLabel* l = m_labels.value(TStationDisplay::Message);
    const bool placeholder = l->text() == QLatin1String("Message...");
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, placeholder ? kPlaceholder : kAlarm);
    l->setPalette(p);
}

QLabel* TfrmNetW::LinkLabel(const QString& name) const {
    for (QLabel* l : m_linkLabels)
        if (l->property("link").toString() == name) return l;
    return nullptr;
}

void TfrmNetW::showLinks() {
    const QList<TLinkState>& links = StationDisplay().Links();
    while (m_linkLabels.size() > links.size())
        delete m_linkLabels.takeLast()->Cell();
    while (m_linkLabels.size() < links.size()) {
        auto* l = new TFitLabel(centralWidget(), "lnk",
                                QStringLiteral("Database: not connected, 9999 records waiting"));
        l->SetNominalPixelSize(qMax(12, height() / 56));
        m_linkRow->addWidget(l->Cell(), 1);
        m_linkLabels << l;
    }
    for (qsizetype i = 0; i < links.size(); ++i) {
        TFitLabel* l = m_linkLabels[i];
        const TLinkState& s = links[i];
        l->setObjectName(QStringLiteral("lnk") + QString(s.Name).remove(QLatin1Char(' ')));
        l->setProperty("link", s.Name);
        l->setText((s.Ok ? QStringLiteral("\u25CF ") : QStringLiteral("\u25B2 ")) + s.Name +
                   QStringLiteral(": ") + s.Text);
        // A long reason may not fit its third of the line; the whole of it is here.
        l->setToolTip(s.Name + QStringLiteral(": ") + s.Text);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, s.Ok ? kOk : kAlarm);
        l->setPalette(p);
    }
}

void TfrmNetW::ShowLinks() {
    // Over whatever is open: a fault is looked into from any screen.
    TfrmLinks links(DialogParent() ? DialogParent() : this);
    links.setCursor(Qt::BlankCursor);
    links.exec();
}

void TfrmNetW::placeFigures(int columns) {
    if (columns == m_figureColumns) return;
    m_figureColumns = columns;
    for (const auto& [caption, value] : std::as_const(m_figureCells)) {
        m_figures->removeWidget(caption);
        m_figures->removeWidget(value->Cell());
    }
    for (int c = 0; c < 6; ++c)
        m_figures->setColumnStretch(c, c < columns ? 1 : 0);
    for (qsizetype i = 0; i < m_figureCells.size(); ++i) {
        const int row = int(i) / columns * 2, col = int(i) % columns;
        m_figures->addWidget(m_figureCells[i].first, row, col);
        m_figures->addWidget(m_figureCells[i].second->Cell(), row + 1, col);
    }
}

void TfrmNetW::scaleFonts() {
    // Sizes in pixels from the screen's height, so the station reads the same on a
    // 1024x768 panel and on a 1920x1080 screen; every label then fits its widest text.
    const int h = std::max(height(), 480);
    for (const auto& row : kHeader)
        for (const TFieldSpec& f : row)
            m_labels.value(f.Field)->SetNominalPixelSize(h * 30 / 1000);
    // The figures at 5.6 % of the height are read from two metres; six of them fit one
    // row only on a wide screen.
    const int figurePx = h * 56 / 1000;
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(figurePx);
    const int figureWidth = QFontMetrics(bold).horizontalAdvance(QLatin1String(kFigures[0].Widest)) + 24;
    placeFigures(figureWidth * 6 <= width() - 16 ? 6 : 3);
    for (const TFieldSpec& f : kFigures)
        m_labels.value(f.Field)->SetNominalPixelSize(figurePx);
    m_labels.value(TStationDisplay::Waiting)->SetNominalPixelSize(h * 34 / 1000);
    m_labels.value(TStationDisplay::Message)->SetNominalPixelSize(h * 34 / 1000);
    m_labels.value(TStationDisplay::Action)->SetNominalPixelSize(h * 26 / 1000);
    m_labels.value(TStationDisplay::NetVerdict)->SetNominalPixelSize(h * 34 / 1000);
    for (TStationDisplay::Field f : {TStationDisplay::NetFigures, TStationDisplay::Capability})
        m_labels.value(f)->SetNominalPixelSize(h * 27 / 1000);
    m_capabilityRight->SetNominalPixelSize(h * 27 / 1000);
    for (QLabel* c : std::as_const(m_captions)) {
        QFont f = c->font();
        f.setPixelSize(std::max(12, h * 22 / 1000));
        c->setFont(f);
    }
    QFont q = txtQAOK->font();
    q.setPixelSize(h * 36 / 1000);
    q.setBold(true);
    txtQAOK->setFont(q);
    const int lamp = std::max(16, h * 34 / 1000);
    shpNotify->setFixedSize(lamp, lamp);
    lblNotifyKey->SetNominalPixelSize(std::max(12, h * 22 / 1000));
    QFont m = menuBar()->font();
    m.setPixelSize(std::max(13, h * 20 / 1000));
    menuBar()->setFont(m);
    for (TFitLabel* l : std::as_const(m_linkLabels))
        l->SetNominalPixelSize(std::max(12, h / 56));
    QFont key = m_linksKey->font();
    key.setPixelSize(std::max(12, h / 56));
    m_linksKey->setFont(key);
}

void TfrmNetW::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    scaleFonts();
}

void TfrmNetW::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TfrmNetW::eventFilter(QObject* watched, QEvent* e) {
    if (watched == shpNotify && e->type() == QEvent::MouseButtonPress) {
        m_station->Execute(TCommand::Messages);
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

bool TfrmNetW::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate && m_shown && !m_closing && !m_startFailed)
        m_station->Activated();
    return handled;
}

void TfrmNetW::TakeKeyboard() {
    raise();
    activateWindow();
}

void TfrmNetW::FormShow() {
    setCursor(Qt::BlankCursor);
    // No window manager is assumed: cover the primary screen ourselves.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    QString why;
    if (!m_station->Start(&why)) {
        closeSplash();
        m_startFailed = true;
        ShowMessageBox(why, TMsgKind::Error, TMsgButtons::Ok);
        // Closing the only window ends the program once the event loop runs.
        m_closing = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    closeSplash();
    TakeKeyboard();
    // The window is the active one from here, whether or not the platform says so
    // (a display server without a window manager may not): nobody is logged in yet.
    m_station->Activated();
}

void TfrmNetW::closeSplash() {
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}

void TfrmNetW::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::ShiftModifier) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Space:
        m_station->SpaceKey();
        e->accept();
        return;
    case Qt::Key_F11:
        if (e->modifiers() == Qt::NoModifier) {
            m_station->FlavourKey();
            e->accept();
            return;
        }
        QMainWindow::keyPressEvent(e);
        return;
    case Qt::Key_F1:
    case Qt::Key_F5: // where "Zebra" is enabled, its shortcut takes F5 first
        m_station->ShowHelpPage();
        e->accept();
        return;
    default:
        QMainWindow::keyPressEvent(e);
    }
}

void TfrmNetW::closeEvent(QCloseEvent* e) {
    if (!m_closing && !m_station->QueryClose()) {
        e->ignore();
        return;
    }
    m_closing = true;
    m_station->Close();
    e->accept();
}
