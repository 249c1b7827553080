// The main window's construction: layout, menu and the binding to the display.
#include "app/fNetW.h"

#include "app/fAbout.h"
#include "base/uComPort.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "weighing/fTrendChart.h"
#include "weighing/uScale.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcApp, "vorn.app", QtWarningMsg)

namespace {
struct TFieldSpec {
    TStationDisplay::Field Field;
    const char* Name;
    const char* Caption; // shown before the value; nullptr: none
};

// Rows of the station's header, then its figures.
const TFieldSpec kHeader[][4] = {
    {{TStationDisplay::ProductCode, "txtProductCode", "Product Code:"},
     {TStationDisplay::ProductDescription, "txtProductDescription", "Description:"},
     {TStationDisplay::PackSize, "txtPackSize", "Pack Size:"},
     {TStationDisplay::BlendNo, "lblBlendNo", "Blend No.:"}},
    {{TStationDisplay::Mode, "txtMode", "Mode:"},
     {TStationDisplay::Operator, "txtOperator", "Operator:"},
     {TStationDisplay::ToggleMode, "txtToggleMode", "Toggle:"},
     {TStationDisplay::Head, "txtHead", nullptr}},
    {{TStationDisplay::PStatus0, "txtPStatus0", "Printer 1"},
     {TStationDisplay::PStatus1, "txtPStatus1", "Printer 2"},
     {TStationDisplay::Scanner, "txtScanner", "Scanner"},
     {TStationDisplay::StopWatch, "stxStopWatch", "Timer:"}},
};
const TFieldSpec kFigures[] = {
    {TStationDisplay::Average, "stxAverage", "Run Avg:"},
    {TStationDisplay::Decl, "stxDecl", "Declared:"},
    {TStationDisplay::OffTarget, "stxOffTarget", "Off Target:"},
    {TStationDisplay::Wgt, "stxWgt", "Weight:"},
    {TStationDisplay::ProdMin, "stxProdMin", "Min:"},
    {TStationDisplay::Samples, "lblSamples", "Samples:"},
};

QFont sized(QFont f, int points, bool bold = true) {
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}
} // namespace

TfrmNetW::TfrmNetW(QWidget* parent) : QMainWindow(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmNetW"));
    setWindowTitle(QStringLiteral("Vorn Packaging Ver 4.0"));
    Comm1 = new TComPort(this);
    Comm1->setObjectName(QStringLiteral("Comm1"));
    Comm2 = new TComPort(this);
    Comm2->setObjectName(QStringLiteral("Comm2"));
    Comm3 = new TComPort(this);
    Comm3->setObjectName(QStringLiteral("Comm3"));
    Comm4 = new TComPort(this);
    Comm4->setObjectName(QStringLiteral("Comm4"));
    ScaleLink = new TScaleLink(this);
    ScaleLink->Attach(Comm1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    timerNotification = new QTimer(this);
    timerNotification->setObjectName(QStringLiteral("timerNotification"));
    timerNotification->setInterval(2000);
    tmMidnight = new QTimer(this);
    tmMidnight->setObjectName(QStringLiteral("tmMidnight"));
    tmMidnight->setInterval(20000);
    connect(Timer1, &QTimer::timeout, this, &TfrmNetW::Timer1Timer);
    connect(timerNotification, &QTimer::timeout, this, &TfrmNetW::timerNotificationTimer);
    connect(tmMidnight, &QTimer::timeout, this, &TfrmNetW::tmMidnightTimer);
    tmMidnight->start();

    buildLayout();
    buildMenu();
    bindDisplay();

    // Start-up while the window is created: no action yet, the About window as
    // splash, an empty product, and the database connection.
    Workflow().CurrentAction = -1;
    m_splash = new TfrmAbout(this);
    m_splash->setModal(false);
    m_splash->show();
    Workflow().CurrentSpec.ClearSpec();
    m_cbase = std::make_unique<TCbase>(ReadMySqlSettings(QCoreApplication::applicationFilePath()));
    SetCbase(m_cbase.get());
    setWindowTitle(QStringLiteral("Vorn Packaging System"));
    SetPromptParent(this);
}

TfrmNetW::~TfrmNetW() {
    if (RecordWriter() == m_records.get()) SetRecordWriter(nullptr);
    EnableTimers(false);
    tmMidnight->stop();
    ClosePorts();
    m_dbf.reset();
    Workflow().ActionList.clear();
    Workflow().CurrentSpec.ClearSpec();
    if (Cbase() == m_cbase.get()) SetCbase(nullptr);
}

void TfrmNetW::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    const QFont caption = sized(font(), 16, false);
    const QFont value = sized(font(), 20);
    const auto addField = [&](QGridLayout* grid, const TFieldSpec& f, int row, int col,
                              const QFont& valueFont) {
        if (f.Caption) {
            auto* c = new QLabel(QLatin1String(f.Caption), central);
            c->setFont(caption);
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(c, row, col);
        }
        auto* v = new QLabel(central);
        v->setObjectName(QLatin1String(f.Name));
        v->setFont(valueFont);
        v->setTextFormat(Qt::PlainText);
        // Values take the room that is left; they never widen the window.
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(v, row, col + 1);
        m_labels.insert(f.Field, v);
    };

    auto* header = new QGridLayout;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            addField(header, kHeader[r][c], r, c * 2, value);
    for (int c = 1; c < 8; c += 2)
        header->setColumnStretch(c, 1);
    txtQAOK = new QLabel(QStringLiteral("QA"), central);
    txtQAOK->setObjectName(QStringLiteral("txtQAOK"));
    txtQAOK->setFont(sized(font(), 24));
    txtQAOK->setStyleSheet(QStringLiteral("color: black; background: lime; padding: 2px 8px;"));
    txtQAOK->hide();
    header->addWidget(txtQAOK, 0, 8);
    auto* action = new QLabel(central);
    action->setObjectName(QStringLiteral("lblAction"));
    action->setFont(caption);
    m_labels.insert(TStationDisplay::Action, action);
    header->addWidget(action, 1, 8);
    shpNotify = new QLabel(central);
    shpNotify->setObjectName(QStringLiteral("shpNotify"));
    shpNotify->setFixedSize(36, 36);
    shpNotify->setStyleSheet(QStringLiteral("background: lime; border-radius: 18px;"));
    shpNotify->hide();
    header->addWidget(shpNotify, 2, 8);

    Chart1 = new TTrendChart(central);

    auto* figures = new QGridLayout;
    int i = 0;
    for (const TFieldSpec& f : kFigures) {
        addField(figures, f, 0, i * 2, sized(font(), 28));
        ++i;
    }
    for (int c = 1; c < 12; c += 2)
        figures->setColumnStretch(c, 1);
    auto* message = new QLabel(central);
    message->setObjectName(QStringLiteral("lblMachineEmpty"));
    message->setFont(sized(font(), 22));
    m_labels.insert(TStationDisplay::Message, message);

    lblDatabase = new QLabel(central);
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDatabase->setFont(sized(font(), 14, false));

    auto* lay = new QVBoxLayout(central);
    lay->addLayout(header);
    lay->addWidget(Chart1, 1);
    lay->addLayout(figures);
    lay->addWidget(message);
    lay->addWidget(lblDatabase);
    setCentralWidget(central);
    // High contrast, readable from two metres.
    central->setAutoFillBackground(true);
    QPalette dark = central->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    central->setPalette(dark);
    QPalette red = message->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    message->setPalette(red);
}

void TfrmNetW::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setFont(sized(font(), 14, false));
    const auto add = [this](QMenu* menu, const char* name, const QString& text,
                            const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        // Shortcuts work although the menu bar is never opened.
        a->setShortcutContext(Qt::ApplicationShortcut);
        addAction(a);
        return a;
    };
    QMenu* op = bar->addMenu(QStringLiteral("&Operator"));
    mnuAction = add(op, "mnuAction", QStringLiteral("Action"), Qt::Key_F2);
    mnuVprod = add(op, "mnuVprod", QStringLiteral("Product"), Qt::Key_F3);
    mnuMspec = add(op, "mnuMspec", QStringLiteral("Machine Specs"), Qt::Key_F4);
    mnuBin = add(op, "mnuBin", QStringLiteral("Bins"), Qt::Key_F6);
    mnuCaseEntry = add(op, "mnuCaseEntry", QStringLiteral("Case Entry"), Qt::Key_F7);
    mnuBagWeight = add(op, "mnuBagWeight", QStringLiteral("Bag Weight"), Qt::Key_F12);
    // F12 belongs to "Bag Weight"; "Sample Entry" is reached through the menu.
    mnuSampleEntry = add(op, "mnuSampleEntry", QStringLiteral("Sample Entry"));
    mnuPasswords = add(op, "mnuPasswords", QStringLiteral("Passwords"));
    op->addSeparator();
    mnuExit = add(op, "mnuExit", QStringLiteral("E&xit"));

    QMenu* labels = bar->addMenu(QStringLiteral("&Labels"));
    mnuPFormat = add(labels, "mnuPFormat", QStringLiteral("Formats"), Qt::Key_F8);
    mnuLPrint = add(labels, "mnuLPrint", QStringLiteral("Label"));
    mnuReprint1 = add(labels, "mnuReprint1", QStringLiteral("Re-print1"));
    mnuReprint2 = add(labels, "mnuReprint2", QStringLiteral("Re-print2"));
    FormFeed1 = add(labels, "FormFeed1", QStringLiteral("Form Feed"), QKeySequence(Qt::CTRL | Qt::Key_F11));
    mnuZPrint = add(labels, "mnuZPrint", QStringLiteral("Zebra"), Qt::Key_F5);
    SATOMatrix1 = add(labels, "SATOMatrix1", QStringLiteral("SATO Matrix"), Qt::Key_F9);
    mnuPBatch = add(labels, "mnuPBatch", QStringLiteral("Batch"));
    mnuTest = add(labels, "mnuTest", QStringLiteral("Test Barcode"));
    mnuGLAck = add(labels, "mnuGLAck", QStringLiteral("GL Ack"), QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu* records = bar->addMenu(QStringLiteral("&Records"));
    mnuBarCode = add(records, "mnuBarCode", QStringLiteral("Bar Code"), Qt::Key_F10);
    mnuIcaBagger =
        add(records, "mnuIcaBagger", QStringLiteral("Ica Bagger"), QKeySequence(Qt::CTRL | Qt::Key_F1));
    mnuLogDownTime =
        add(records, "mnuLogDownTime", QStringLiteral("Log Down Time"), QKeySequence(Qt::CTRL | Qt::Key_F2));

    QMenu* heads = bar->addMenu(QStringLiteral("&Heads"));
    mnuToggleMode =
        add(heads, "mnuToggleMode", QStringLiteral("AutoToggle"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuToggleMode->setCheckable(true);
    mnuHead = add(heads, "mnuHead", QStringLiteral("&Left"), QKeySequence(Qt::CTRL | Qt::Key_H));

    mnuSettings = bar->addMenu(QStringLiteral("&Settings"));
    mnuSettings->setObjectName(QStringLiteral("mnuSettings"));
    mnuMachine = add(mnuSettings, "mnuMachine", QStringLiteral("&Machine"));
    mnuScale = add(mnuSettings, "mnuScale", QStringLiteral("&Scale"));
    mnuAdmin = bar->addMenu(QStringLiteral("A&dmin"));
    mnuAdmin->setObjectName(QStringLiteral("mnuAdmin"));
    mnuProcList = add(mnuAdmin, "mnuProcList", QStringLiteral("&Proc List"));
    QMenu* more = bar->addMenu(QStringLiteral("&Help"));
    SA1 = add(more, "SA1", QStringLiteral("SA"));
    mnuAbout = add(more, "mnuAbout", QStringLiteral("&About"));
    connectCommands();
}

void TfrmNetW::bindDisplay() {
    TStationDisplay& d = StationDisplay();
    for (auto it = m_labels.constBegin(); it != m_labels.constEnd(); ++it)
        it.value()->setText(d.Text(TStationDisplay::Field(it.key())));
    connect(&d, &TStationDisplay::textChanged, this, [this](TStationDisplay::Field f, const QString& t) {
        if (QLabel* l = m_labels.value(f)) l->setText(t);
    });
    connect(&d, &TStationDisplay::coloursChanged, this, [this](TStationDisplay::Field f) {
        QLabel* l = m_labels.value(f);
        if (!l) return;
        // A palette, not a style sheet: the colours change with every set and a
        // style sheet re-polishes the widget each time.
        const TStationDisplay::Colours c = StationDisplay().ColoursOf(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c.Foreground.isValid() ? c.Foreground : QColor(Qt::white));
        if (c.Background.isValid()) p.setColor(QPalette::Window, c.Background);
        l->setAutoFillBackground(c.Background.isValid());
        l->setPalette(p);
    });
    // A product is running exactly while the "Product" command is enabled.
    mnuVprod->setEnabled(d.ProductRunning());
    connect(&d, &TStationDisplay::productRunningChanged, mnuVprod, &QAction::setEnabled);
    txtQAOK->setVisible(d.QaVisible());
    connect(&d, &TStationDisplay::qaVisibleChanged, txtQAOK, &QWidget::setVisible);
}
