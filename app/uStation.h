#pragma once
// The station: what one packing machine's operator station is and does, without a
// widget. It owns the serial ports, the shared database connection and the record
// writer, the session's DBF client, the timers and their work, and the transitions
// the station goes through (start-up, the station's initialisation, the operator's
// reset, the heads, closing). What it shows goes to the station display, which the
// main window draws; every form it opens is asked of the dialog host. Workflow
// modules call the station, never the window.
#include "base/uDisplay.h"
#include "base/uEnv.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class TCbase;
class TComPort;
class TRecordWriter;
class TTimerReader;
class TScaleLink;
class TdbfServ;
class TLabeller;
class TplcServ;
struct TPkgCmd;

Q_DECLARE_LOGGING_CATEGORY(lcApp)

class TStation : public QObject {
    Q_OBJECT
public:
    // Start-up while the main window is created: no action yet, an empty product, the
    // database connection from the environment's connection file.
    explicit TStation(TStationEnv env = TStationEnv::BesideExecutable(), QObject* parent = nullptr);
    ~TStation() override;

    const TStationEnv& Env() const { return m_env; }

    // Start-up when the main window is first shown: the settings, the database check,
    // the actions, the station and the operator, the session's links, the timers.
    // False when the database cannot be reached; `why` then holds the station's
    // message and, after it, what to fix.
    bool Start(QString* why = nullptr);
    bool IsStarted() const { return m_started; }

    void InitStation();
    void ClearStatusDisplay();
    void ResetOperator();
    void EnableTimers(bool on);
    void ClosePorts();
    void ToggleAutoMode();
    void ChangeHead();
    // The window was activated: with nobody logged in the login starts; a chart reset
    // a bag tare asked for is done now.
    void Activated();
    // The login and what follows it: the tool question, the update check, the blank
    // action current, the QC gate open for this session, the safety check, the plant's
    // destination on the machines that set it. False when the login was cancelled (the
    // window is then asked to close) or an update was installed (the station ends).
    bool LoginOperator();
    // True (go on) unless a newer signed program was installed: the station then ends
    // and RestartProgram() is started in its place with the same arguments.
    bool CheckForUpdate();
    const QString& RestartProgram() const { return m_restartProgram; }
    // The tool question's answer, recorded in toolchk.
    void ToolCheckQuestion(bool answer);
    // The operator leaves (midnight, a declined safety check): the operator's commands
    // off, the end-of-shift action current; the product, samples and chart stay.
    void ShiftLogout();
    // The message lamp's message, asked for by a click on the lamp or its key.
    void ShowMessageForYou();
    // F1 and F5: the plant's help page; the message lamp goes dark.
    void ShowHelpPage();
    // F11: on machine 15 the flavour batching screen.
    void FlavourKey();
    // A plant command through the queue on the session's DBF client (machines 14 and
    // 21 close the 401 dump gates at login and, when the operator wants, at logout).
    void SendPlantCommand(const TPkgCmd& cmd);

    // Closing: with the database connected the operator is asked; on OK the timers
    // and ports stop. True when the station may close.
    bool QueryClose();
    // The station closes: the session's links go.
    void Close();

    // A menu command or its key.
    void Execute(TCommand command);
    // The Space key: the head command in manual mode, a beep otherwise.
    void SpaceKey();

    // A message on the message line; it gives way to the placeholder after a while
    // (kLineMessageMs unless set otherwise).
    void ShowLineMessage(const QString& text);
    static constexpr int kLineMessageMs = 30000;
    void SetLineMessageTime(int ms) { m_lineMessageTimer.setInterval(ms); }

    // The session's DBF server client (on the machines that keep one), else none.
    TdbfServ* DbfClient() const { return m_dbf.get(); }
    TRecordWriter* Records() const { return m_records.get(); }
    // Machine 18's link to the packing machine's controller, else none.
    TplcServ* Plc() const { return m_plc.get(); }
    // The bag labellers and the Zebra port.
    TLabeller* Labeller() const { return m_labeller; }

    TComPort* Comm1; // scale
    TComPort* Comm2; // labeller 1
    TComPort* Comm3; // Zebra printer
    TComPort* Comm4; // labeller 2
    TScaleLink* ScaleLink;
    QTimer* Timer1;            // printer timer
    QTimer* timerNotification; // 2000 ms
    QTimer* tmMidnight;        // 20000 ms

    int NotifyTicks = 0;
    int MidnightCount = 0;
    bool LampOn = false;

    // The links' state now (also on the display, refreshed every second).
    QList<TLinkState> Links() const;

signals:
    // The operator confirmed the exit command: the window closes.
    void closeRequested();
    // The station ends without asking (a new program takes its place).
    void endRequested();

private:
    void Timer1Timer();
    void timerNotificationTimer();
    void tmMidnightTimer();
    void CheckMachineEmpty();
    // Machine 11's look at the GL bins waiting for acknowledgement: the bin control
    // fills it in.
    void CheckGlAck();
    void PollPlc();
    // Machine 18: a login (1) or a logout (0) on the PLC link.
    void logLoginToPlc(int value);
    bool loginSteps();
    // A command whose screen this version of the station does not have yet.
    void notYetBuilt(const QString& what);
    void WriteLoginDestination();
    void refreshLinks();
    void showAction();
    QString connectionProblem() const;

    TStationEnv m_env;
    std::unique_ptr<TCbase> m_cbase;
    std::unique_ptr<TRecordWriter> m_records;
    // The timers' reads, on a connection of their own (to the server Cbase is on).
    std::unique_ptr<TTimerReader> m_timerReads;
    TTimerReader* timerReads();
    std::unique_ptr<TdbfServ> m_dbf;
    std::unique_ptr<TplcServ> m_plc;
    TLabeller* m_labeller;
    QTimer m_lineMessageTimer;
    QTimer m_linkTimer;
    QString m_restartProgram;
    QString m_passwordNote; // what the database lacks for the site's passwords
    bool m_started = false;
    bool m_closing = false;
    bool m_inLogin = false;
    bool m_loginQueued = false;
};
