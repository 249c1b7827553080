#pragma once
// What the station shows on its main window, held apart from the window so that
// logic writes and reads it without a widget. The main window binds to the signals.
// Texts stay texts: some figures are read back as numbers from what is displayed.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// The trend chart as the weighing draws it: five series of (x, y) points, the
// actual series with a time text for each point, every bag of the sets shown, and
// the left axis.
struct TChartSeriesData {
    QString Title;
    QColor Colour;
    QVector<QPointF> Points;
    QStringList Labels; // one per point; empty texts for unlabelled points
    bool operator==(const TChartSeriesData&) const = default;
};

// A level drawn across the chart (the run's Qn, T1 and T2). One outside the axis is
// drawn on the edge it is beyond, its title saying so.
struct TChartLine {
    QString Title;
    QColor Colour;
    double Value = 0;
    bool operator==(const TChartLine&) const = default;
};

// One bag weighed, at the x of the set it belongs to (the set in progress at the
// next x). Its own weight, not clamped: one beyond the axis is shown on the edge.
struct TChartBag {
    double X = 0;
    double Weight = 0;
    int Head = 0; // 0 left, 1 right
    bool OutOfTolerance = false;
    bool operator==(const TChartBag&) const = default;
};

struct TChartData {
    std::array<TChartSeriesData, 5> Series;
    QVector<TChartLine> Lines; // at most kMaxLines
    QVector<TChartBag> Bags;
    static constexpr int kMaxLines = 3;
    double AxisMinimum = 0;
    double AxisMaximum = 0;
    double AxisIncrement = 0.01;
    bool operator==(const TChartData&) const = default;
};

// The station's commands, as its menu and keys offer them.
enum class TCommand {
    Action,             // mnuAction "Action" (F2)
    Product,            // mnuVprod "Product" (F3): enabled exactly while a product is running
    MachineSpecs,       // mnuMspec "Machine Specs" (F4)
    Bins,               // mnuBin "Bins" (F6)
    CaseEntry,          // mnuCaseEntry "Case Entry" (F7)
    BagWeight,          // mnuBagWeight "Bag Weight" (F12)
    SampleEntry,        // mnuSampleEntry "Sample Entry"
    Passwords,          // mnuPasswords "Passwords"
    Exit,               // mnuExit "E&xit"
    Formats,            // mnuPFormat "Formats" (F8)
    Label,              // mnuLPrint "Label"
    Reprint1,           // mnuReprint1 "Re-print1"
    Reprint2,           // mnuReprint2 "Re-print2"
    FormFeed,           // FormFeed1 "Form Feed" (Ctrl+F11)
    Zebra,              // mnuZPrint "Zebra" (F5)
    SatoMatrix,         // SATOMatrix1 "SATO Matrix" (F9)
    Batch,              // mnuPBatch "Batch"
    TestBarcode,        // mnuTest "Test Barcode"
    GlAck,              // mnuGLAck "GL Ack" (Ctrl+G)
    BarCode,            // mnuBarCode "Bar Code" (F10)
    IcaBagger,          // mnuIcaBagger "Ica Bagger" (Ctrl+F1)
    LogDownTime,        // mnuLogDownTime "Log Down Time" (Ctrl+F2)
    AutoToggle,         // mnuToggleMode "AutoToggle" (Ctrl+A), checked while the heads toggle themselves
    Head,               // mnuHead "&Left"/"&Right" (Ctrl+H), visible in manual mode
    Settings,           // the "&Settings" menu
    MachineSetup,       // mnuMachine "&Machine"
    ScaleSetup,         // mnuScale "&Scale"
    Admin,              // the "A&dmin" menu
    ProcList,           // mnuProcList "&Proc List"
    OperatorEfficiency, // mnuOperatorEfficiency "&Operator Efficiency" (A&dmin)
    ShiftEfficiency,    // mnuShiftEfficiency "S&hift Efficiency" (A&dmin)
    SA,                 // SA1 "SA"
    About,              // mnuAbout "&About"
    Messages,           // the message from management (Ctrl+M), as a click on the lamp
    Count
};

// The ways the operator's session enters its states. Each sets the operator's commands
// ("Machine Specs", "Batch", "Passwords", "&Settings", "A&dmin", "Product", "Case
// Entry", "Bag Weight") by one row of a table; every other command keeps its own rule.
enum class TSessionEntry {
    LoggedOut,   // start-up, the operator's reset, the end of the shift, midnight
    Login,       // an operator logged in: no product yet
    ProductEnds, // a change-over ends the product, "&Previous": logged in, no product
    BagTare,     // the bag tare: the product runs, with "Case Entry" and "Bag Weight"
    Formats,     // "Formats": the product runs
};

struct TCommandState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    QString Caption; // empty: the menu's own caption
    bool operator==(const TCommandState&) const = default;
};

// One link of the station to the world around it (the scale, the database, the
// plant's DBF server, each labeller), as the link line shows it.
struct TLinkState {
    QString Name;   // "Scale", "Database", ...
    bool Ok = true; // working as it should
    QString Text;   // what it does now, and when it is not Ok, what to check
    bool operator==(const TLinkState&) const = default;
};

class TStationDisplay : public QObject {
    Q_OBJECT
public:
    enum Field {
        ProductCode,        // txtProductCode
        ProductDescription, // txtProductDescription
        PackSize,           // txtPackSize
        BlendNo,            // lblBlendNo
        Scanner,            // txtScanner
        Mode,               // txtMode
        Operator,           // txtOperator
        PStatus0,           // txtPStatus0
        PStatus1,           // txtPStatus1
        ToggleMode,         // txtToggleMode
        Head,               // txtHead
        Action,             // lblAction
        StopWatch,          // stxStopWatch
        Average,            // stxAverage
        Decl,               // stxDecl
        OffTarget,          // stxOffTarget
        Wgt,                // stxWgt
        ProdMin,            // stxProdMin
        Samples,            // lblSamples
        Message,            // lblMachineEmpty
        NetVerdict,         // lblNetVerdict: the run's net-content verdict
        NetFigures,         // lblNetFigures: its figures
        Capability,         // lblCapability: each head's capability
        Waiting,            // lblWaiting: bags weighed while a message waits for its answer
        AverageCaption,     // the run average's caption, naming its span
        FieldCount
    };
    Q_ENUM(Field)

    struct Colours {
        QColor Foreground;
        QColor Background;
        bool operator==(const Colours&) const = default;
    };

    explicit TStationDisplay(QObject* parent = nullptr);

    QString Text(Field f) const { return m_text[size_t(f)]; }
    void SetText(Field f, const QString& text);

    // Colours set by the weighing; invalid colours mean the window's own.
    Colours ColoursOf(Field f) const { return m_colours[size_t(f)]; }
    void SetColours(Field f, const Colours& c);

    // A product is running while the main window's "Product" command is enabled.
    bool ProductRunning() const { return m_productRunning; }
    void SetProductRunning(bool on);

    // The "QA" mark while the QC release holds.
    bool QaVisible() const { return m_qaVisible; }
    void SetQaVisible(bool on);

    // The message lamp (shpNotify): lit and dark in turn while a message from
    // management waits.
    bool LampVisible() const { return m_lampVisible; }
    void SetLampVisible(bool on);

    const TChartData& Chart() const { return m_chart; }
    void SetChart(const TChartData& chart);

    TCommandState Command(TCommand c) const { return m_commands[size_t(c)]; }
    void SetCommand(TCommand c, const TCommandState& state);
    void SetCommandEnabled(TCommand c, bool on);
    void SetCommandVisible(TCommand c, bool on);
    void SetCommandChecked(TCommand c, bool on);
    void SetCommandCaption(TCommand c, const QString& caption);
    // The operator's commands as the session's state entered this way sets them; the
    // super user's commands follow `superUser` at a login and stay as they are after it.
    void EnterSession(TSessionEntry how, bool superUser = false);
    // Somebody is logged in: the last state entered was not LoggedOut.
    bool LoggedIn() const { return m_loggedIn; }

    // The message line is hidden while the plant says the machine is not empty.
    bool MessageVisible() const { return m_messageVisible; }
    void SetMessageVisible(bool on);

    // A short sound: a key that does nothing now.
    void Beep() { emit beep(); }

    const QList<TLinkState>& Links() const { return m_links; }
    void SetLinks(const QList<TLinkState>& links);

    // Back to the state of a new station (tests).
    void Reset();

signals:
    void textChanged(TStationDisplay::Field field, const QString& text);
    void coloursChanged(TStationDisplay::Field field);
    void productRunningChanged(bool on);
    void qaVisibleChanged(bool on);
    void lampVisibleChanged(bool on);
    void chartChanged();
    void commandChanged(TCommand command);
    void messageVisibleChanged(bool on);
    void linksChanged();
    void beep();

private:
    std::array<QString, FieldCount> m_text;
    std::array<Colours, FieldCount> m_colours;
    bool m_productRunning = false;
    bool m_qaVisible = false;
    bool m_lampVisible = false;
    TChartData m_chart;
    std::array<TCommandState, size_t(TCommand::Count)> m_commands;
    bool m_messageVisible = true;
    bool m_loggedIn = false;
    QList<TLinkState> m_links;
};
