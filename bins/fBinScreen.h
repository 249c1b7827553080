#pragma once
// What every bin screen shares: its own DBF client for its lifetime, the refresh timer
// (short until the client is connected, then its long interval), the grinder bins of
// its layout (bins/uBinView.h) with their status and marks, the selection that Tab
// moves, the plant's error line, and the dump, close and end commands with their
// questions and gate log. Each screen adds its captions, its roaster bins and its own
// keys.
#include "bins/uBinView.h"
#include "bins/uPlantTalk.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <memory>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class TdbfServ;

class TfrmBinScreen : public QDialog {
    Q_OBJECT
public:
    // The screen's DBF client goes to the configured server, or to `host`:`port` when
    // given.
    TfrmBinScreen(TBinScreen screen, QWidget* parent = nullptr, const QString& host = QString(),
                  int port = 0);
    ~TfrmBinScreen() override;

    struct TBinControls {
        QLabel* Caption = nullptr;
        QLabel* Description = nullptr;
        QLabel* BlendNo = nullptr;
        QLabel* Weight = nullptr;
        QLabel* Status = nullptr;
        QLabel* Grind = nullptr;
        QLabel* LastDump = nullptr;
        QLabel* Empty = nullptr; // the flavour ground bins' "Empty"
        QFrame* Shape = nullptr;
    };
    QVector<TBinControls> Bins; // in the layout's order
    QLabel* lblMachineNumber;
    QLabel* lblSysNum; // lblSysNum or lblSys, as the screen names it
    QLabel* lblPm;     // nullptr on screens without one
    QLabel* lblErrorMsg;
    QLabel* txtErrorMsg;
    QLabel* lblInstructions;
    QPushButton* cmdExit; // the only control that takes the focus: it takes the keys
    QTimer* Timer1;

    const TBinLayout& Layout() const { return m_layout; }
    // The selected bin: its index in the layout.
    int Selected() const { return m_selected; }
    TdbfServ* Server() const { return m_server.get(); }

    // The intervals of the refresh timer: until connected, then.
    static constexpr int kShortMs = 100; // 250 on the filler screens (m_shortMs)
    static constexpr int kLongMs = 5000;

    void SelectBin(int index);
    virtual void RefreshBins();
    void Timer1Timer();
    // A command letter (either case) or Tab, as the keys give them.
    virtual void KeyCommand(QChar key);
    virtual void TabKey();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    virtual void FormShow();
    // The screen's own letters; false: not one of them.
    virtual bool OwnKey(QChar key);
    // Refreshes what the screen shows beyond the grinder bins (its roaster bins);
    // `pkgstat` is the system's record as just read.
    virtual void RefreshMore(const TStringListDbf& pkgstat);
    // The machine the gate log names.
    virtual int GateLogMachine() const;
    // After Tab moved the selection.
    virtual void TabMoved() {}

    // How the standard commands go on this screen.
    struct TCommands {
        bool Dump = true, Close = true, End = true, Vibrate = true;
        bool GateLog = true;
        bool ProductCheck = true;
        QString CloseQuestion = QStringLiteral("Manually turn off this dump gate");
        QString EndQuestion; // empty: E asks nothing
    };
    TCommands m_commands;
    TBinLayout m_layout;
    QGridLayout* m_binGrid; // the grinder bins
    QWidget* m_top;         // above the bins: roaster bins, captions
    QLabel* m_sysCaption;   // "System:"
    int m_lastRef = -1;
    int m_shortMs = kShortMs;
    int m_selected = 0;
    // The selected bin's shape is lime; without shapes only its labels turn red. Either
    // way it has the thick frame.
    bool m_shapes = false;
    // The screen talks to the plant one request at a time (bins/uPlantTalk.h): a TTalk
    // holds the refresh for its lifetime, and what the operator asks meanwhile is done
    // right after.
    TPlantTalker* m_talker;
    class TTalk : public TPlantTalker::TTalk {
    public:
        explicit TTalk(TfrmBinScreen* screen) : TPlantTalker::TTalk(screen->m_talker) {}
    };
    // True when the screen is talking to the plant: `later` then runs when it is done.
    bool Defer(std::function<void()> later) { return m_talker->Defer(std::move(later)); }

    // Puts the bins into the grid: `rows` lists each line's bins (layout indexes).
    void placeBins(const QVector<QVector<int>>& rows);
    void setTitle(const QString& title) { setWindowTitle(title); }

private:
    void gateLog(bool open, int selected);
    QString readyAt(const TBinPlace& place);

    std::unique_ptr<TdbfServ> m_server;
};

// The selected bin stands in a thick frame, the others in a thin one: the selection
// shows to an operator who cannot tell its colour.
inline constexpr int kSelectedFramePx = 4;
void MarkSelected(QFrame* shape, bool selected);

class QTableWidget;
// Writes a row of a screen's grid: cells are made once, then only told a text that
// changed (the refreshes rewrite hundreds of them every few seconds).
void SetCells(QTableWidget* grid, int row, const QStringList& cells, bool centred = false);
// A label whose text wraps, with the room for that many lines kept: the plant's texts
// come once the screen is up, and the screen does not grow for them.
void WrapOnLines(QLabel* label, int lines);
// Shares a grid's width between its columns: each of the others as wide as its widest
// cell or the longest word of its heading (headings take a second line), the
// `stretched` ones (the descriptions) the rest, their text on up to `rowLines` lines
// of each row. Called again once the cells change.
void FitColumns(QTableWidget* grid, std::initializer_list<int> stretched, int rowLines = 1);
// Rows as high as the grid's font, and every row in view.
void ShowAllRows(QTableWidget* grid);

// Registers the bin screens with the dialog host (TBinScreenRequest, bins/fBins.h).
void RegisterBinScreenDialogs();
