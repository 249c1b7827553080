#pragma once
// The station's main window: full screen, worked from the keyboard. It draws the
// station display and the links' line, offers the station's commands in its menu and
// keys, and keeps the keyboard for the station: at start, and after every dialog and
// message, with or without a window manager.
#include "app/uStation.h"
#include "base/uDisplay.h"
#include "base/uEnv.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class TFitLabel;
class TLamp;
class TTrendChart;
class TfrmAbout;

class TfrmNetW : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmNetW(TStationEnv env = TStationEnv::BesideExecutable(), QWidget* parent = nullptr);
    ~TfrmNetW() override;

    TStation& Station() { return *m_station; }
    // Start-up could not reach the database: the program ends with a failure.
    bool StartFailed() const { return m_startFailed; }

    // The label showing a display field (txtProductCode, stxAverage, ...).
    TFitLabel* FieldLabel(TStationDisplay::Field f) const { return m_labels.value(f); }
    QAction* CommandAction(TCommand c) const { return m_actions.value(int(c)); }
    // The link line's label of a link ("Scale", "Database", ...), or none.
    QLabel* LinkLabel(const QString& name) const;

    QLabel* txtQAOK;
    TLamp* shpNotify;
    TFitLabel* lblNotifyKey; // the lamp's key, shown with it
    TTrendChart* Chart1;

    QAction *mnuMspec, *mnuPasswords, *mnuExit, *mnuAction, *mnuVprod, *mnuBin, *mnuCaseEntry, *mnuGLAck,
        *mnuBagWeight, *mnuBarCode, *mnuIcaBagger, *mnuLogDownTime, *mnuTest, *mnuSampleEntry, *mnuToggleMode,
        *mnuHead, *mnuMachine, *mnuScale, *mnuPFormat, *mnuLPrint, *mnuReprint1, *mnuReprint2, *FormFeed1,
        *mnuZPrint, *SATOMatrix1, *mnuPBatch, *SA1, *mnuProcList, *mnuOperatorEfficiency, *mnuShiftEfficiency,
        *mnuAbout, *mnuMessage;
    // Ctrl+L: the full state of every link.
    QAction* mnuLinks;
    QMenu* mnuSettings;
    QMenu* mnuAdmin;

    // Takes the keyboard: the station is worked from it, and without a window
    // manager nothing gives it back after a dialog closes.
    void TakeKeyboard();
    // The full state of every link, what each says and what to check.
    void ShowLinks();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildLayout();
    void buildMenu();
    void bindDisplay();
    void FormShow();
    void closeSplash();
    void scaleFonts();
    void showLinks();
    void showMessageStyle();
    void placeFigures(int columns);

    TStation* m_station;
    TfrmAbout* m_splash = nullptr;
    bool m_shown = false;
    bool m_startFailed = false;
    bool m_closing = false;
    QHash<int, TFitLabel*> m_labels;
    QList<QLabel*> m_captions;
    QHash<int, QAction*> m_actions;
    QHBoxLayout* m_linkRow = nullptr;
    QList<TFitLabel*> m_linkLabels;
    QLabel* m_linksKey = nullptr;
    QGridLayout* m_figures = nullptr;
    QList<QPair<QLabel*, TFitLabel*>> m_figureCells; // caption and value of each figure
    int m_figureColumns = 0;
    QLabel* m_averageCaption = nullptr;
    TFitLabel* m_capabilityRight = nullptr; // the right head's half of lblCapability
    QObject* m_keyboardKeeper = nullptr;
};
