#pragma once
// The station's main window: full screen, worked from the keyboard. It shows the
// station display, owns the serial ports, the timers and the session's plant
// links, and offers every command of the station through its menu and keys.
#include "base/uDisplay.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTimer>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TCbase;
class TComPort;
class TScaleLink;
class TTrendChart;
class TdbfServ;
class TfrmAbout;
class TRecordWriter;

Q_DECLARE_LOGGING_CATEGORY(lcApp)

class TfrmNetW : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmNetW(QWidget* parent = nullptr);
    ~TfrmNetW() override;

    // The label showing a display field (txtProductCode, stxAverage, ...).
    QLabel* FieldLabel(TStationDisplay::Field f) const { return m_labels.value(f); }

    QLabel* txtQAOK;
    QLabel* shpNotify;
    TTrendChart* Chart1;
    TComPort* Comm1; // scale
    TComPort* Comm2; // labeller 1
    TComPort* Comm3; // Zebra printer
    TComPort* Comm4; // labeller 2
    TScaleLink* ScaleLink;
    QTimer* Timer1;            // printer timer
    QTimer* timerNotification; // 2000 ms
    QTimer* tmMidnight;        // 20000 ms

    QAction *mnuMspec, *mnuPasswords, *mnuExit, *mnuAction, *mnuVprod, *mnuBin, *mnuCaseEntry, *mnuGLAck,
        *mnuBagWeight, *mnuBarCode, *mnuIcaBagger, *mnuLogDownTime, *mnuTest, *mnuSampleEntry, *mnuToggleMode,
        *mnuHead, *mnuMachine, *mnuScale, *mnuPFormat, *mnuLPrint, *mnuReprint1, *mnuReprint2, *FormFeed1,
        *mnuZPrint, *SATOMatrix1, *mnuPBatch, *SA1, *mnuProcList, *mnuAbout;
    QMenu* mnuSettings;
    QMenu* mnuAdmin;

    // The link line: the database's state and the records waiting for it.
    QLabel* lblDatabase;

    // The session's DBF server client (machines 10, 14, 18, 21), else none.
    TdbfServ* DbfClient() const { return m_dbf.get(); }

    void InitStation();
    void ClearStatusDisplay();
    void ResetOperator();
    void EnableTimers(bool on);
    void ClosePorts();
    void ToggleAutoMode();
    void ChangeHead();

    int NotifyTicks = 0;
    int MidnightCount = 0;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void buildLayout();
    void buildMenu();
    void connectCommands();
    void bindDisplay();
    void FormShow();
    void FormActivate();
    void closeSplash();
    void Timer1Timer();
    void timerNotificationTimer();
    void tmMidnightTimer();
    void CheckMachineEmpty();

    void showDatabaseState();

    std::unique_ptr<TCbase> m_cbase;
    std::unique_ptr<TRecordWriter> m_records;
    QTimer m_databaseStateTimer;
    std::unique_ptr<TdbfServ> m_dbf;
    TfrmAbout* m_splash = nullptr;
    bool m_shown = false;
    bool m_closing = false;
    QHash<int, QLabel*> m_labels;
};
