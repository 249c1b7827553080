// The station's state and transitions: start-up, initialisation, operator reset,
// heads, timers, closing. Its commands are in uStationCommands.cpp.
#include "app/uStation.h"

#include "app/uUpdateCheck.h"

#include "base/uClock.h"
#include "base/uComPort.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "bins/fGlAck.h"
#include "bins/fWBFlav.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "data/uTimerRead.h"
#include "labels/uLabelState.h"
#include "labels/uPrint.h"
#include "records/fSafety.h"
#include "records/fWebSft.h"
#include "records/uPLCServ.h"
#include "weighing/uGraph.h"
#include "weighing/uScale.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fLogin.h"
#include "workflow/fMsg4U.h"
#include "workflow/uAcLine.h"
#include "workflow/uAcSav.h"
#include "workflow/uAction.h"
#include "workflow/uNotify.h"
#include "workflow/uQCProd.h"
#include "workflow/uUser.h"
#include "workflow/uWorkState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTime>

#include "uVersionInfo.h"

// Messages below warning are off by default for vorn.app, so the qCInfo start and login times
// appear only when logging rules enable them.
Q_LOGGING_CATEGORY(lcApp, "vorn.app", QtWarningMsg)

namespace {
TStationDisplay& display() {
    return StationDisplay();
}

QElapsedTimer& sinceStart() {
    static QElapsedTimer t;
    return t;
}
// Starts the clock while this file's statics are initialised, before main runs, so the elapsed
// times logged at login and start count from program load.
const bool g_started = (sinceStart().start(), true);

// The message field's idle text; setting it does not start the line message timer, so the timer's
// own reset does not set off another round.
const QString kPlaceholder = QStringLiteral("Message...");

// A labeller's status on the link line: what is working, and what to do when it is
// not. A labeller busy with a label (the Intermec byte 21, between the command and
// "label taken") is working.
TLinkState labellerLink(const QString& name, int com, int status) {
    // Several statuses can share a row, and the first row holding the status wins. Status 20 on
    // COM2 gives "COM2: Buffer Full — …" marked not working; a status in no row, say 99, gives
    // "COM2: status 99 — check the labeller", also not working.
    const struct {
        std::initializer_list<int> Statuses;
        bool Ok;
        const char* Text;
    } kStatuses[] = {
        {{4, 17, 18}, true, "Ok"},
        {{28}, true, "Label Ready"},
        {{21}, true, "printing a label"},
        {{7}, false, "Format Problem — send the label format again (F8)"},
        {{19}, false, "Take Up Full — empty the labeller's take-up"},
        {{20, 29}, false, "Buffer Full — the labeller is behind: check it"},
        {{25}, false, "Out of Labels — load labels"},
    };
    for (const auto& s : kStatuses)
        for (int st : s.Statuses)
            if (st == status)
                return {name, s.Ok, QStringLiteral("COM%1: %2").arg(com).arg(QString::fromUtf8(s.Text))};
    return {name, false, QStringLiteral("COM%1: status %2 — check the labeller").arg(com).arg(status)};
}
} // namespace

// The four ports, the timers and the labeller are children of the station and go with it. Comm1
// feeds the scale link, the triggers of Comm2 and Comm4 go to labeller ports 0 and 1, and Comm3 is
// handed to the label state as well.
TStation::TStation(TStationEnv env, QObject* parent) : QObject(parent), m_env(std::move(env)) {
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
    m_labeller = new TLabeller(Comm2, Comm4, Comm3, this);
    Labels().Engine = m_labeller;
    Labels().Zebra = Comm3;
    // The labeller is the connection's context, so the trigger forwarding ends when the labeller
    // is destroyed.
    connect(Comm2, &TComPort::TriggerAvail, m_labeller, [this] { m_labeller->TriggerAvail(0); });
    connect(Comm4, &TComPort::TriggerAvail, m_labeller, [this] { m_labeller->TriggerAvail(1); });
    connect(m_labeller, &TLabeller::statusText, this, [](int port, const QString& text) {
        display().SetText(port == 0 ? TStationDisplay::PStatus0 : TStationDisplay::PStatus1, text);
    });
    // No label status is asked for while a format goes to a labeller.
    connect(m_labeller, &TLabeller::downloadStarted, this, [this] { Timer1->stop(); });
    // Timer1 restarts only under the same conditions EnableTimers(true) uses: after Start, not
    // closing, and Labeller other than 2. A download that finishes before Start completes
    // therefore leaves it off.
    connect(m_labeller, &TLabeller::downloadFinished, this, [this] {
        if (m_started && !m_closing && Shared().Setup.Labeller != 2) Timer1->start();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    timerNotification = new QTimer(this);
    timerNotification->setObjectName(QStringLiteral("timerNotification"));
    // Every 2 s; its handler stops it and starts it again, so ticks are 2 s apart counted from the
    // end of each handler.
    timerNotification->setInterval(2000);
    tmMidnight = new QTimer(this);
    tmMidnight->setObjectName(QStringLiteral("tmMidnight"));
    // Every 20 s and running from construction, so the 23:58 check can match about three times in
    // that minute; MidnightCount limits the case count dialog to the first match.
    tmMidnight->setInterval(20000);
    connect(Timer1, &QTimer::timeout, this, &TStation::Timer1Timer);
    connect(timerNotification, &QTimer::timeout, this, &TStation::timerNotificationTimer);
    connect(tmMidnight, &QTimer::timeout, this, &TStation::tmMidnightTimer);
    tmMidnight->start();

    m_lineMessageTimer.setSingleShot(true);
    m_lineMessageTimer.setInterval(kLineMessageMs);
    connect(&m_lineMessageTimer, &QTimer::timeout, this,
            [] { display().SetText(TStationDisplay::Message, kPlaceholder); });
    // A bag sets the placeholder back itself; a message from anything else stays its
    // while and goes.
    connect(&display(), &TStationDisplay::textChanged, this,
            [this](TStationDisplay::Field f, const QString& t) {
                // Each new message restarts the single-shot, so the last message stays for
                // kLineMessageMs before the placeholder returns.
                if (f == TStationDisplay::Message && t != kPlaceholder) m_lineMessageTimer.start();
            });
    m_linkTimer.setInterval(1000);
    connect(&m_linkTimer, &QTimer::timeout, this, &TStation::refreshLinks);

    // The workflow state and the settings file name are set before Start, so the first ReadSetup
    // and the shared database connection use this station's files.
    Workflow().CurrentAction = -1;
    Workflow().CurrentSpec.ClearSpec();
    Shared().IniFileName = m_env.SettingsFile;
    Shared().FlavourDbFile = m_env.FlavourDbFile;
    // The station owns the connection; the shared pointer only lends it, and the destructor clears
    // that pointer only while it still points here.
    m_cbase = std::make_unique<TCbase>(ReadMySqlSettingsFile(m_env.ConnectionFile));
    SetCbase(m_cbase.get());
}

// Shared pointers to the record writer, the labeller and the connection are cleared only when they
// still point at this station's objects, so a station set up since keeps its own. Timers stop
// before the ports close, so no tick can reach a closed port.
TStation::~TStation() {
    // The flavour screen's connection is the shared one while it exists.
    CloseWBFlavour();
    if (RecordWriter() == m_records.get()) SetRecordWriter(nullptr);
    if (Labels().Engine == m_labeller) Labels().reset();
    EnableTimers(false);
    tmMidnight->stop();
    ClosePorts();
    m_dbf.reset();
    Workflow().ActionList.clear();
    Workflow().CurrentSpec.ClearSpec();
    if (Cbase() == m_cbase.get()) SetCbase(nullptr);
}

// A problem reading the connection file is reported first; otherwise the server's error text is
// given along with where it was sought. With no socket and port 0, host db gives db:3306.
QString TStation::connectionProblem() const {
    QString problem;
    const TMySqlSettings s = ReadMySqlSettingsFile(m_env.ConnectionFile, &problem);
    if (!problem.isEmpty()) return problem;
    const QString where =
        s.Socket.isEmpty() ? QStringLiteral("%1:%2").arg(s.Host).arg(s.Port ? s.Port : 3306) : s.Socket;
    return QStringLiteral("the database server %1 (schema %2, user %3, from %4) says: %5")
        .arg(where, s.Schema, s.User, QDir::toNativeSeparators(m_env.ConnectionFile), m_cbase->ErrorText());
}

bool TStation::Start(QString* why) {
    Weighing().ProductionSamples = 0;
    Workflow().LineClearanceDone = false;
    Workflow().NetWeightDone = false;
    MidnightCount = 0;
    Shared().IniFileName = m_env.SettingsFile;
    Shared().FlavourDbFile = m_env.FlavourDbFile;
    ReadSetup();
    // A failed connection ends Start before the record writer exists, and Links then leaves the
    // database line out.
    if (!Cbase() || !Cbase()->IsConnected()) {
        const QString problem = connectionProblem();
        qCCritical(lcApp).noquote() << "Unable to open Connection to MySQL Database:" << problem;
        if (why) *why = QStringLiteral("Unable to open Connection to MySQL Database!!!\r\n\r\n") + problem;
        return false;
    }
    // Records wait in their file whenever the server cannot take them.
    m_records = std::make_unique<TRecordWriter>();
    // The warning size is in megabytes, shifted into bytes: 50 gives 52428800, and a negative
    // value becomes 0.
    m_records->Open(m_env.RecordsFile, qint64(std::max(0, Shared().Setup.QueueSpaceWarnMB)) << 20);
    m_records->AddTarget(Cbase()->Settings());
    // Flavour batch records of an earlier run still waiting go to their own server.
    if (Profile().HasFlavourBatching()) {
        const TMySqlSettings flavour = ReadFlavourDbSettings(m_env.FlavourDbFile);
        // The flavour server becomes a target only while this station's queue still holds records
        // for its key.
        if (m_records->Queue().Waiting(TargetKey(flavour)) > 0) m_records->AddTarget(flavour);
    }
    SetRecordWriter(m_records.get());
    m_passwordNote = ReadPasswordSite().Note;
    LoadActions();
    // InitStation sets the action to type 'E' and prepares ports and labellers; ResetOperator then
    // ends any run and clears the operator, so every start begins logged out.
    InitStation();
    ResetOperator();
    if (Profile().HasSessionDbf())
        m_dbf = std::make_unique<TdbfServ>(Shared().Setup.ServerName, Shared().Setup.ServerPort);
    if (Profile().HasPlc()) m_plc = std::make_unique<TplcServ>(ReadPlcGateway(), ReadPlcPort());
    // m_started is set after the timers, so downloadFinished cannot start Timer1 before this
    // point; refreshLinks fills the link line at once instead of after the first second.
    EnableTimers(true);
    m_started = true;
    refreshLinks();
    m_linkTimer.start();
    qCInfo(lcApp) << "station started after" << sinceStart().elapsed() << "ms";
    return true;
}

void TStation::Activated() {
    // The login is started from the event loop, not inside the activation: its dialogs
    // hand the activation back when they close, and one login runs at a time.
    if (m_env.LoginOnActivation && !m_inLogin && !m_closing && Workflow().OperatorInitials.isEmpty() &&
        !m_loginQueued) {
        // Stays set until the queued login runs, so repeated activations queue only one login.
        m_loginQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_loginQueued = false;
            // Not over a message or dialog still open (the midnight logout's questions):
            // the activation after it brings the login.
            if (m_inLogin || QGuiApplication::modalWindow()) return;
            // A declined safety check leaves nobody logged in: the login comes again.
            while (!m_closing && Workflow().OperatorInitials.isEmpty())
                if (!LoginOperator()) break;
        });
    }
    // A chart reset asked for elsewhere is carried out on the next activation, then cleared.
    if (Weighing().ChartResetPending) {
        ResetChart();
        Weighing().ChartResetPending = false;
    }
}

bool TStation::LoginOperator() {
    // A nested call while a login runs reports success without starting a second login.
    if (m_inLogin) return true;
    m_inLogin = true;
    const bool loggedIn = loginSteps();
    m_inLogin = false;
    return loggedIn;
}

bool TStation::CheckForUpdate() {
    // Any answer other than GoOn stores this program's own path in m_restartProgram as the program
    // to start once this one ends.
    if (::CheckForUpdate(DataFolder(), m_env.Program, QStringLiteral(VORN_VERSION_TEXT),
                         ReadUpdatePublicKey()) == TUpdateCheck::GoOn)
        return true;
    m_restartProgram = m_env.Program;
    return false;
}

bool TStation::loginSteps() {
    qCInfo(lcApp) << "login after" << sinceStart().elapsed() << "ms";
    TLoginRequest login;
    // A cancelled login dialog asks the window to close and returns false, which also stops the
    // login loop in Activated.
    if (!RunDialog(login)) {
        emit closeRequested(); // the window asks whether to end the program
        return false;
    }
    m_passwordNote = ReadPasswordSite().Note;
    if (Profile().ClosesDumpGates()) SendPlantCommand(PkgCmd::Close401DumpGates());
    // The tool check is recorded on every login, before the update check, so it is logged even
    // when the station then ends for an update.
    ToolCheckQuestion(
        ShowMessageBox(QStringLiteral("Are all your tools (scissors, ballpoint pen, wire brush, "
                                      "brooms and dust pan) present and accounted for?"),
                       TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes);
    if (!CheckForUpdate()) {
        emit endRequested();
        return false;
    }
    // The PLC login mark (1) is sent only after the update check passes, so a login that ends in
    // an update is not marked.
    logLoginToPlc(1);
    Workflow().CurrentAction = FindActionByType(' ');
    Workflow().QcReleasedThisSession = true;
    const TSetup& setup = Shared().Setup;
    const bool safe = setup.WebSafetyCheck ? ShowWebSafety(setup.URL, false) : ShowSafety();
    // A declined safety check logs the operator out again, yet the method still returns true and
    // writes the login destination.
    if (!safe) ShiftLogout();
    WriteLoginDestination();
    return true;
}

void TStation::FlavourKey() {
    if (Profile().HasFlavourBatching()) ShowWBFlavour();
}

void TStation::ShowHelpPage() {
    ShowWebSafety(HelpPageAddress(), true);
    display().SetLampVisible(false);
    LampOn = false;
}

void TStation::WriteLoginDestination() {
    const TLoginDestination dest = Profile().LoginDestination();
    // Nothing is written for a profile without a destination, or when there is no DBF session.
    if (dest.When == TDestWrite::None || !m_dbf) return;
    TStringListDbf rec;
    m_dbf->ReadRecord(QStringLiteral("pkgst14"), 1, rec); // its result is not looked at
    // With WhenDifferent the write is skipped when record 1 of pkgst14 already holds the value;
    // otherwise MACH_DEST is set and the whole record written back.
    if (dest.When == TDestWrite::WhenDifferent && DbfInt(rec, QStringLiteral("MACH_DEST")) == dest.Value)
        return;
    DbfAddInt(rec, QStringLiteral("MACH_DEST"), dest.Value);
    m_dbf->WriteRecord(QStringLiteral("pkgst14"), 1, rec);
}

void TStation::ToolCheckQuestion(bool answer) {
    // Date and time come from one StationNow reading, so they cannot fall on either side of
    // midnight.
    const QDateTime now = StationNow();
    TActionLine line;
    line.Machine = Shared().Setup.MachineNo;
    line.Date = now.date();
    line.Time = TimeAsHhmm(now.time());
    const QString op = display().Text(TStationDisplay::Operator);
    // Yes records the operator shown on screen. No asks whether the supervisor was told; if not,
    // the name holds "Supervisor NOT Informed" in place of the operator.
    if (answer) {
        line.Answer = QStringLiteral("Yes");
        line.OperatorName = op;
    } else {
        const bool told = ShowMessageBox(QStringLiteral("Have you informed your supervisor?"),
                                         TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes;
        line.Answer = QStringLiteral("No");
        line.OperatorName = told ? op : QStringLiteral("Supervisor NOT Informed");
    }
    line.SaveToolCheck();
}

void TStation::ShiftLogout() {
    // Every logout ends the run (the end of the shift, midnight, a declined check).
    EndRun(StationNow());
    display().EnterSession(TSessionEntry::LoggedOut);
    TWorkflowState& w = Workflow();
    w.CurrentAction = FindActionByType('E');
    display().SetText(TStationDisplay::Mode, ModeText(ActionName(w.CurrentAction), 99));
    display().SetText(TStationDisplay::Operator, QStringLiteral("Press F2 to Login"));
    logLoginToPlc(0); // under the initials of the operator who leaves
    w.OperatorInitials.clear();
    // The dump gate question comes after the logout, and only on profiles that close those gates.
    if (Profile().ClosesDumpGates() &&
        ShowMessageBox(QStringLiteral("Do you want to close the 401 bin 1-3 dump gates?"),
                       TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes)
        SendPlantCommand(PkgCmd::Close401DumpGates());
}

void TStation::SendPlantCommand(const TPkgCmd& cmd) {
    // Without a DBF session the command is dropped and the caller is not told.
    if (!m_dbf) return;
    // The notification timer's own reads of the plant wait meanwhile.
    SendCmd(*m_dbf, timerNotification, cmd);
}

void TStation::ShowMessageForYou() {
    TMessageForYouRequest message;
    RunDialog(message);
    display().SetLampVisible(false);
    LampOn = false;
}

void TStation::InitStation() {
    Workflow().CurrentAction = FindActionByType('E');
    display().SetChart(SetupSeries());
    ResetSamples();
    ClearStatusDisplay();
    Workflow().ActionDescription.clear();
    if (Profile().OpensScalePort()) OpenScalePort(*Comm1);
    // The label poll interval comes from [Printer Settings] Timer, 100 ms when missing.
    Timer1->setInterval(ReadPrinterTimerInterval());
    // Both labeller statuses start at -1, which Links shows as "does not answer" until a poll
    // brings a real status.
    for (int port : {0, 1})
        m_labeller->Port(port).PrinterStatus = -1;
    m_labeller->InitLabellerPorts();
    if (Profile().HasZebra()) m_labeller->InitZebraPort();
    display().SetCommandEnabled(TCommand::Zebra, Profile().HasZebra());
    display().SetCommandEnabled(TCommand::GlAck, Profile().HasGlAckCommand());
    // The toggle mode is read again from the settings file, and the Head command is shown only in
    // manual mode.
    ReadAutoToggle();
    const bool autoToggle = Weighing().AutoToggle;
    display().SetText(TStationDisplay::ToggleMode,
                      autoToggle ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    display().SetCommandVisible(TCommand::Head, !autoToggle);
    display().SetCommandChecked(TCommand::AutoToggle, autoToggle);
    Weighing().AvgWgt.Clear();
    ScaleLink->Reset();
    Weighing().AverageSum = 0;
    Weighing().AverageCount = 0;
}

void TStation::ClearStatusDisplay() {
    TStationDisplay& d = display();
    d.SetText(TStationDisplay::ProductCode, QStringLiteral("None Selected"));
    for (TStationDisplay::Field f : {TStationDisplay::ProductDescription, TStationDisplay::PackSize,
                                     TStationDisplay::PStatus0, TStationDisplay::PStatus1})
        d.SetText(f, QString());
    d.SetText(TStationDisplay::Scanner, QStringLiteral("Off"));
    d.SetText(TStationDisplay::Mode, QStringLiteral("End of Shift"));
    d.SetText(TStationDisplay::Operator, QStringLiteral("F2 to Login"));
    // The mode the heads are really in: "Manual" while they toggle by themselves
    // would tell the operator that Space changes the head.
    d.SetText(TStationDisplay::ToggleMode,
              Weighing().AutoToggle ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    d.SetText(TStationDisplay::Head, QStringLiteral("LEFT 3"));
}

void TStation::ResetOperator() {
    // The end of the shift ends the run.
    EndRun(StationNow());
    TWorkflowState& w = Workflow();
    w.ActionDescription.clear();
    w.OperatorInitials.clear();
    ResetSamples();
    w.CurrentAction = FindActionByType('E');
    w.CaseCount = 0;
    w.CaseCountEntered = false;
    Weighing().ProductionSamples = 0;
    display().SetText(TStationDisplay::Samples, QStringLiteral("0"));
    w.Fon = 0;
    w.SampleSaved = false;
    ClearStatusDisplay();
    // Empties the operator field after ClearStatusDisplay has set it to "F2 to Login"; the later
    // text wins.
    display().SetText(TStationDisplay::Operator, QString());
    // Nobody logged in, no product: labels and bags wait for the next operator's product.
    display().EnterSession(TSessionEntry::LoggedOut);
    w.CurrentSpec.ClearSpec();
}

// Off stops both repeating timers but leaves tmMidnight running. On zeroes NotifyTicks, so the
// periodic checks count from the start again; Timer1 stays off when Labeller is 2.
void TStation::EnableTimers(bool on) {
    if (!on) {
        timerNotification->stop();
        Timer1->stop();
        return;
    }
    timerNotification->start();
    if (Shared().Setup.Labeller != 2) Timer1->start();
    NotifyTicks = 0;
}

void TStation::ClosePorts() {
    // Closed even when not open: a port whose device went away stops being retried.
    for (TComPort* p : {Comm1, Comm2, Comm3})
        p->Close();
    // Comm4 is closed only when the second labeller port is in use.
    if (Shared().Setup.PrintPort2) Comm4->Close();
}

void TStation::ToggleAutoMode() {
    TWeighingState& g = Weighing();
    // The mode flips in memory before the save, so a failed save still leaves the new mode in
    // force for this run.
    g.AutoToggle = !g.AutoToggle;
    display().SetCommandChecked(TCommand::AutoToggle, g.AutoToggle);
    QString why;
    if (!WriteAutoToggle(&why))
        ShowMessageBox(QStringLiteral("The toggle mode could not be saved: it holds until the station is "
                                      "restarted.\r\n\r\n") +
                           why,
                       TMsgKind::Error, TMsgButtons::Ok);
    display().SetText(TStationDisplay::ToggleMode,
                      g.AutoToggle ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    display().SetCommandVisible(TCommand::Head, !g.AutoToggle);
}

void TStation::ChangeHead() {
    // The head does not change while no product runs.
    if (!display().ProductRunning()) return;
    TWeighingState& g = Weighing();
    const int n = ReadNumberOfAvgs();
    // A head changes only after a whole set: with 3 averages and 7 valid samples on this head, r
    // is 1 and the operator is told to weigh 2 more. ReadNumberOfAvgs returns at least 1, so this
    // never divides by zero.
    const int r = ValidCount(g.CurrentHead) % n;
    if (r != 0) {
        ShowMessageBox(QString::asprintf("Sample Size of %d weighings must be completed before changing the "
                                         "head.\r\nPlease weigh %d more samples to complete the set.",
                                         n, n - r),
                       TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    // Heads are 0 (left) and 1 (right); subtracting from 1 flips between them.
    g.CurrentHead = 1 - g.CurrentHead;
    display().SetCommandCaption(TCommand::Head,
                                g.CurrentHead == 1 ? QStringLiteral("&Right") : QStringLiteral("&Left"));
    RedrawChart();
    ShowHeadCounter();
}

void TStation::SpaceKey() {
    // With auto toggle the heads change by themselves, so Space only beeps.
    if (Weighing().AutoToggle)
        display().Beep();
    else
        ChangeHead();
}

bool TStation::QueryClose() {
    // A second call once closing has begun agrees at once.
    if (m_closing) return true;
    // Without a database connection the station closes without asking, and timers and ports are
    // left for the destructor.
    if (Cbase() && Cbase()->IsConnected()) {
        if (ShowMessageBox(QStringLiteral("This will end the graph program.\r\n\r\nExit Vorn ?"),
                           TMsgKind::Confirmation, TMsgButtons::OkCancel) != TMsgResult::Ok)
            return false;
        // A kiosk's operator cannot end the station alone.
        if (Shared().Setup.ExitNeedsSupervisor) {
            TSupervisorRequest supervisor;
            if (!RunDialog(supervisor)) return false;
        }
        EnableTimers(false);
        ClosePorts();
        // Head counters are reset only when the current action is of type 'P'.
        if (!Workflow().ActionList.isEmpty() &&
            ActionTypeAt(Workflow().ActionList, Workflow().CurrentAction) == 'P')
            ResetHeadCounters();
    }
    return true;
}

void TStation::Close() {
    // The run ends before m_closing is set. From then on Timer1, the notification timer and
    // tmMidnight no longer restart themselves, and the DBF and PLC clients are destroyed.
    EndRun(StationNow());
    m_closing = true;
    m_linkTimer.stop();
    m_dbf.reset();
    m_plc.reset();
}

void TStation::ShowLineMessage(const QString& text) {
    display().SetText(TStationDisplay::Message, text);
}

void TStation::Timer1Timer() {
    // Stopped while it runs: a message from a label command must not be met by the
    // next tick.
    Timer1->stop();
    // Port 1 is polled only when PrintPort2 is set, matching the second labeller on the link line.
    m_labeller->PollPrinter(0);
    if (Shared().Setup.PrintPort2) m_labeller->PollPrinter(1);
    // The stop-watch field shows the clock's seconds, so it changes each time a poll crosses a
    // second.
    display().SetText(TStationDisplay::StopWatch, QTime::currentTime().toString(QStringLiteral("ss")));
    if (!m_closing) Timer1->start();
}

void TStation::timerNotificationTimer() {
    timerNotification->stop();
    // Read without waiting: the lamp follows when the answer comes.
    if (TTimerReader* reads = timerReads())
        reads->Read(TNotifyMsg::PendingQuery(Shared().Setup.MachineNo),
                    [this](const TTimerReader::TRow& row) {
                        // A row that shows no pending message leaves the lamp as it is.
                        if (!TNotifyMsg::PendingIn(row)) return;
                        // Lit and dark in turn: a blink of four seconds while the message waits.
                        display().SetLampVisible(!LampOn);
                        LampOn = !LampOn;
                    });
    // At 2 s a tick: GlAck every 6 ticks (12 s), the machine-empty and PLC checks every 3 ticks (6
    // s), and the QC release once the count passes 30, about 62 s.
    NotifyTicks += 1;
    const TMachineProfile profile = Profile();
    if (profile.PollsGlAck() && NotifyTicks % 6 == 0) CheckGlAck();
    if (profile.ChecksMachineEmpty() && NotifyTicks % 3 == 0) CheckMachineEmpty();
    // The link of the machine the station started as, until it starts again.
    if (m_plc && NotifyTicks % 3 == 0) PollPlc();
    if (NotifyTicks > 30) {
        // The notification's read may still wait: then the release is read next tick.
        TTimerReader* reads = timerReads();
        // NotifyTicks goes back to 0 only when Read accepts the query; a refused read keeps the
        // count above 30, so the release is tried again on each tick.
        if (reads && reads->Read(QcReleaseQuery(), [](const TTimerReader::TRow& row) {
                display().SetQaVisible(QcReleasedIn(row));
            }))
            NotifyTicks = 0;
    }
    if (!m_closing) timerNotification->start();
}

TTimerReader* TStation::timerReads() {
    // Without a shared connection there are no reads this tick.
    TCbase* db = Cbase();
    if (!db) return nullptr;
    // Follows the shared connection (the flavour screen moves it to the central server).
    if (!m_timerReads || TargetKey(m_timerReads->Settings()) != TargetKey(db->Settings()))
        m_timerReads = std::make_unique<TTimerReader>(db->Settings());
    return m_timerReads.get();
}

void TStation::PollPlc() {
    if (m_plc) m_plc->PollPlc();
}

// Both PLC calls do nothing on machines without a PLC client.
void TStation::logLoginToPlc(int value) {
    if (m_plc) m_plc->LogLogin(value);
}

void TStation::CheckMachineEmpty() {
    // Skipped without a DBF session or while it is not connected.
    if (!m_dbf || !m_dbf->IsDbfConnected()) return;
    TStringListDbf rec;
    // The client may go while it waits (the station closing): then nothing more.
    QPointer<TdbfServ> client(m_dbf.get());
    if (!m_dbf->ReadRecord(QStringLiteral("pkgstat"), 5, rec) || !client) return;
    // The message shows while bit 0x10 of vacoff401 in record 5 of pkgstat is clear.
    display().SetMessageVisible((DbfInt(rec, QStringLiteral("vacoff401")) & 0x10) == 0);
}

void TStation::tmMidnightTimer() {
    TWorkflowState& w = Workflow();
    const QDateTime now = StationNow();
    if (now.toString(QStringLiteral("hh:mm")) == QLatin1String("23:58") && w.CurrentAction == 1) {
        // Stopped for the tick: a tick while the case count of this one is still open
        // would log out a second time and record the run's end twice.
        tmMidnight->stop();
        // The case count dialog runs only on the first match in a row; MidnightCount grows on each
        // later match and returns to 0 on the first tick outside 23:58 or action 1.
        if (MidnightCount == 0) {
            TCaseEntryRequest cases;
            RunDialog(cases);
        }
        MidnightCount += 1;
        // The run's end is recorded as its pseudo action, then action 17 with a case count of 0,
        // before the logout.
        w.CurrentAction = PseudoAction::EndOfRun;
        RecordAction();
        w.CaseCount = 0;
        w.CurrentAction = 17;
        RecordAction();
        ShiftLogout();
        ShowMessage(QStringLiteral("You have been Logged Out Automatically at [") +
                    StationNow().toString(QStringLiteral("hh:mm:ss")) +
                    QStringLiteral("]. Please Log Back In at 12:00 AM. Thanks."));
        if (!m_closing) tmMidnight->start();
    } else {
        MidnightCount = 0;
    }
    // Every 20 s tick refreshes the action field, as refreshLinks does every second.
    showAction();
}

void TStation::showAction() {
    // The action by its list number and short name ("01 Prod"; the mode field beside it
    // has the long name), current within a second of every change, whoever made it.
    const TWorkflowState& w = Workflow();
    const int current = w.CurrentAction;
    QString text;
    // Within the list: the first three characters of the long name plus the short name, so long
    // name "01 Production" with short name "Prod" gives "01 Prod". Numbers past the list use
    // ActionName, and a negative number leaves the field empty.
    if (current >= 0 && current < w.ActionList.size())
        text = w.ActionList[current].LongName.left(3) + w.ActionList[current].ShortName;
    else if (current >= 0)
        text = ActionName(current);
    display().SetText(TStationDisplay::Action, text);
}

QList<TLinkState> TStation::Links() const {
    QList<TLinkState> links;
    // Only the settings file's name, without its folder, goes into the hints.
    const QString ini = QFileInfo(Shared().IniFileName).fileName();
    // The scale.
    const TScaleSettings& scale = Weighing().ScaleSettings;
    // A profile without a scale port, or a port of 0 or less, counts as working and shows "none".
    if (!Profile().OpensScalePort() || scale.Port <= 0) {
        links.append({QStringLiteral("Scale"), true, QStringLiteral("none")});
    } else {
        const QString port = QStringLiteral("COM%1").arg(scale.Port);
        const QString device = SerialDeviceForPort(scale.Port);
        if (!Comm1->IsOpen()) {
            links.append(
                {QStringLiteral("Scale"), false,
                 QStringLiteral("%1 (%2) is not open: check the scale's cable and COM%3= in [Serial Ports] "
                                "of %4%5")
                     .arg(port, device)
                     .arg(scale.Port)
                     .arg(ini,
                          Comm1->IsRetrying() ? QStringLiteral("; trying it every second") : QString())});
        } else {
            // The age picks the text: negative gives "no reading yet", 0 or 1 gives "reading now",
            // 45 gives "last reading 45 s ago", and 150 gives "last reading 2 min ago" in whole
            // minutes rounded down.
            const qint64 age = ScaleLink->SecondsSinceLastData();
            const QString when = age < 0    ? QStringLiteral("no reading yet")
                                 : age < 2  ? QStringLiteral("reading now")
                                 : age < 60 ? QStringLiteral("last reading %1 s ago").arg(age)
                                            : QStringLiteral("last reading %1 min ago").arg(age / 60);
            links.append({QStringLiteral("Scale"), true, QStringLiteral("%1: %2").arg(port, when)});
        }
    }
    // The database and the records waiting for it.
    if (m_records) {
        // Records wait while the first connection is made: nothing is wrong yet.
        const bool ok = ((m_records->IsUp() && m_records->Waiting() == 0) || m_records->IsConnecting()) &&
                        !m_records->QueueTrouble();
        // The writer's state text loses its "Database: " prefix, and a hint naming the connection
        // file is added when the writer is neither up nor connecting.
        QString text = m_records->StateText();
        text.remove(QStringLiteral("Database: "));
        if (!m_records->IsUp() && !m_records->IsConnecting())
            text += QStringLiteral(" — check the database server and ") +
                    QFileInfo(m_env.ConnectionFile).fileName();
        // What the plant's database lacks, and the script that gives it.
        QStringList notes = m_records->Notes();
        if (!m_passwordNote.isEmpty()) notes << m_passwordNote;
        for (const QString& note : notes)
            text += QStringLiteral(" — ") + note;
        links.append({QStringLiteral("Database"), ok, text});
    }
    // The bag labellers.
    const TSetup& setup = Shared().Setup;
    if (setup.Labeller != 2) {
        // One labeller, or two when PrintPort2 is set; the first is on COM2, the second on COM4,
        // and a Labeller setting of 2 leaves both out.
        for (int port = 0; port < (setup.PrintPort2 ? 2 : 1); ++port) {
            const int com = port == 0 ? 2 : 4;
            const QString name = QStringLiteral("Labeller %1").arg(port + 1);
            const TComPort* c = port == 0 ? Comm2 : Comm4;
            const int status = m_labeller->Port(port).PrinterStatus;
            const QString where = QStringLiteral("COM%1 (%2)").arg(com).arg(SerialDeviceForPort(com));
            // A closed port is reported first, then a status still at -1 as not answering; only a
            // real status goes through the status table.
            if (!c->IsOpen())
                links.append({name, false,
                              QStringLiteral("%1 is not open: check the labeller's cable and COM%2= in "
                                             "[Serial Ports] of %3%4")
                                  .arg(where)
                                  .arg(com)
                                  .arg(ini, c->IsRetrying() ? QStringLiteral("; trying it every second")
                                                            : QString())});
            else if (status < 0)
                links.append(
                    {name, false,
                     QStringLiteral("%1 does not answer: check the labeller's power and cable").arg(where)});
            else
                links.append(labellerLink(name, com, status));
        }
    }
    // The plant's DBF server, on the machines that keep a session with it.
    if (m_dbf) {
        const TSetup& s = Shared().Setup;
        const bool up = m_dbf->IsDbfConnected();
        const QString where = QStringLiteral("%1:%2").arg(s.ServerName).arg(s.ServerPort);
        // Connected and answering counts as working; connected but silent, and not connected, each
        // get their own hint.
        if (up && m_dbf->IsAnswering())
            links.append({QStringLiteral("DBF server"), true, where + QStringLiteral(" connected")});
        else if (up)
            links.append({QStringLiteral("DBF server"), false,
                          where + QStringLiteral(" connected but not answering: check the DBF server")});
        else
            links.append(
                {QStringLiteral("DBF server"), false,
                 where +
                     QStringLiteral(" not connected: check the DBF server and [DBF Server] of %1").arg(ini)});
    }
    return links;
}

void TStation::refreshLinks() {
    // Runs every second from m_linkTimer and once at Start; the action field is refreshed along
    // with the links.
    display().SetLinks(Links());
    showAction();
}

void TStation::CheckGlAck() {
    // Called every sixth notification tick on profiles that poll it.
    GlBinAck(false);
}
