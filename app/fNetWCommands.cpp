// The main window's behaviour: start-up, the station's initialisation and
// operator reset, heads, keys, commands, timers and closing.
#include "app/fAbout.h"
#include "app/fNetW.h"
#include "base/uComPort.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "weighing/fScale.h"
#include "weighing/fTrendChart.h"
#include "weighing/uGraph.h"
#include "weighing/uScale.h"
#include "weighing/uStats.h"
#include "workflow/fMspec.h"
#include "workflow/uAction.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTime>
#include <QTimer>

namespace {
// Shorthand for the shared StationDisplay(), which every handler in this file writes its fields
// through.
TStationDisplay& display() {
    return StationDisplay();
}

// True only for machines 10, 14, 18 and 21. FormShow creates the dbf server link only for these,
// so on any other machine m_dbf stays empty and CheckMachineEmpty returns at once.
bool dbfMachine(int m) {
    return m == 10 || m == 14 || m == 18 || m == 21;
}

// A function-local static exists before g_started's initializer uses it, whatever order the static
// initialisers of different files run in.
QElapsedTimer& sinceStart() {
    static QElapsedTimer t;
    return t;
}
// Starts the clock during static initialisation, so the time logged at the end of FormShow covers
// the whole start-up and not only the window's.
const bool g_started = (sinceStart().start(), true);
} // namespace

void TfrmNetW::connectCommands() {
    // Exit goes through close(), so the menu gets the same confirmation and shutdown steps in
    // closeEvent as any other close.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuToggleMode, &QAction::triggered, this, &TfrmNetW::ToggleAutoMode);
    connect(mnuHead, &QAction::triggered, this, &TfrmNetW::ChangeHead);
    connect(mnuAbout, &QAction::triggered, this, [this] { ShowAbout(this); });
    // On machine 21 the spec screen does not open at all.
    connect(mnuMspec, &QAction::triggered, this, [this] {
        if (Shared().Setup.MachineNo == 21) return;
        TfrmMspec screen(this);
        screen.exec();
    });
    // The scale port is opened again once the setup dialog returns.
    connect(mnuScale, &QAction::triggered, this, [this] {
        ShowScaleSetup(this);
        OpenScalePort(*Comm1);
    });
    connect(mnuAction, &QAction::triggered, this, [this] {
        // The action dialog comes with the operator session; with nobody logged in
        // the activation handler starts the login.
        FormActivate();
    });
    // This is allowed only when the current action has type 'P' and at least five production
    // samples exist; then it returns quietly. With 4 samples, for example, the refusal appears in
    // the Message field rather than in a dialog.
    connect(mnuCaseEntry, &QAction::triggered, this, [] {
        if (ActionTypeAt(Workflow().ActionList, Workflow().CurrentAction) == 'P' && Weighing().ProductionSamples >= 5)
            return; // the case count dialog comes with the change-over
        display().SetText(TStationDisplay::Message,
                          QStringLiteral("Case Entry NOT allowed. You have NOT weighed enough bags."));
    });
    // Only a message: machines 10 and 21 get nothing from this handler either.
    connect(mnuIcaBagger, &QAction::triggered, this, [] {
        const int m = Shared().Setup.MachineNo;
        if (m != 10 && m != 21) ShowMessage(QStringLiteral("For PM 10/21 ICA Bagger ONLY."));
    });
    // The product check comes first. With ProdCode below 1 the change-over message is shown even
    // on machine 10 or 21.
    connect(mnuLogDownTime, &QAction::triggered, this, [] {
        const int m = Shared().Setup.MachineNo;
        if (Workflow().CurrentSpec.ProdCode < 1)
            ShowMessage(QStringLiteral("Product Code Needed. Change Over Required!"));
        else if (m != 10 && m != 21)
            ShowMessage(QStringLiteral("For PM 10/21 ICA Bagger ONLY."));
    });
    // Machines 14 and 18 return without any check. Otherwise a declared weight of exactly 12 on
    // machine 5 shows the message, and so does any weight on machine 99, which lies outside 1 to
    // 22.
    connect(mnuSampleEntry, &QAction::triggered, this, [] {
        const int m = Shared().Setup.MachineNo;
        if (m == 14 || m == 18) return;
        if (!(Workflow().CurrentSpec.DeclWt > 12 && m >= 1 && m <= 22))
            ShowMessage(QStringLiteral("Invalid Declared Weight..."));
    });
}

// A show event comes each time the window is shown. m_shown limits FormShow's start-up to the
// first one.
void TfrmNetW::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The base handling runs first. Activation work is skipped before the first show and once closing
// has begun, so a failed start never reaches FormActivate.
bool TfrmNetW::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate && m_shown && !m_closing) FormActivate();
    return handled;
}

void TfrmNetW::FormShow() {
    // The cursor is hidden because the station is worked from the keyboard alone.
    setCursor(Qt::BlankCursor);
    // No window manager is assumed: cover the primary screen ourselves.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    TSharedState& g = Shared();
    Weighing().ProductionSamples = 0;
    Workflow().LineClearanceDone = false;
    Workflow().NetWeightDone = false;
    MidnightCount = 0;
    // The file name must be set before ReadSetup, which reads the settings from it.
    g.IniFileName = DefaultIniFileName();
    ReadSetup();
    // Without a database, start-up stops here: no record writer, actions, station set-up or
    // timers.
    if (!Cbase() || !Cbase()->IsConnected()) {
        closeSplash();
        ShowMessageBox(QStringLiteral("Unable to open Connection to MySQL Database!!!"), TMsgKind::Error,
                       TMsgButtons::Ok);
        // Closing the only window ends the program once the event loop runs.
        m_closing = true;
        // Queued because this runs inside a show event. The close happens once control is back in
        // the event loop.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // Records wait in a file beside the settings while the server is away.
    m_records = std::make_unique<TRecordWriter>();
    const QFileInfo ini(g.IniFileName);
    m_records->Open(ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-records.sqlite")));
    m_records->AddTarget(Cbase()->Settings());
    SetRecordWriter(m_records.get());
    // Every bag changes the count for a moment: the line is redrawn a few times a
    // second at most, never once per record.
    m_databaseStateTimer.setSingleShot(true);
    m_databaseStateTimer.setInterval(250);
    connect(&m_databaseStateTimer, &QTimer::timeout, this, &TfrmNetW::showDatabaseState);
    connect(m_records.get(), &TRecordWriter::changed, this, [this] {
        if (!m_databaseStateTimer.isActive()) m_databaseStateTimer.start();
    });
    // Drawn once now so the line is right before the first record changes.
    showDatabaseState();
    // The actions must be loaded before InitStation and ResetOperator look up the type-'E' action
    // in them.
    LoadActions();
    InitStation();
    ResetOperator();
    if (dbfMachine(g.Setup.MachineNo))
        m_dbf = std::make_unique<TdbfServ>(g.Setup.ServerName, g.Setup.ServerPort);
    closeSplash();
    // The timers start last, so their first ticks find the station and operator state already
    // reset.
    EnableTimers(true);
    qCInfo(lcApp) << "main window shown after" << sinceStart().elapsed() << "ms";
}

void TfrmNetW::showDatabaseState() {
    // Light grey only while the writer is up and nothing waits. A single queued record or a lost
    // server turns it red.
    const bool ok = m_records->IsUp() && m_records->Waiting() == 0;
    lblDatabase->setText(m_records->StateText());
    QPalette p = lblDatabase->palette();
    p.setColor(QPalette::WindowText, ok ? QColor(Qt::lightGray) : QColor(255, 80, 80));
    lblDatabase->setPalette(p);
}

// Calling this again does nothing, because m_splash is cleared. deleteLater leaves the deletion to
// the event loop.
void TfrmNetW::closeSplash() {
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}

// This runs at each activation, for example after a dialog closes. A chart reset requested
// meanwhile is done here once, then its flag is cleared.
void TfrmNetW::FormActivate() {
    // The login with nobody logged in comes with the operator session.
    if (Weighing().ChartResetPending) {
        ResetChart();
        Weighing().ChartResetPending = false;
    }
}

void TfrmNetW::InitStation() {
    TSharedState& g = Shared();
    Workflow().CurrentAction = FindActionByType('E');
    display().SetChart(SetupSeries());
    ResetSamples();
    ClearStatusDisplay();
    Workflow().ActionDescription.clear();
    // Machine 99 never opens the scale port here.
    if (g.Setup.MachineNo != 99) OpenScalePort(*Comm1);
    Timer1->setInterval(ReadPrinterTimerInterval());
    const int m = g.Setup.MachineNo;
    // Z printing is enabled only on machines 11, 13 and 15, and the GL acknowledgement only on 11
    // and 99.
    mnuZPrint->setEnabled(m == 11 || m == 13 || m == 15);
    mnuGLAck->setEnabled(m == 11 || m == 99);
    // The mode must be read before the display field, the Head menu and the check mark are set
    // from it. Head is hidden in auto mode.
    ReadAutoToggle();
    display().SetText(TStationDisplay::ToggleMode,
                      Weighing().AutoToggle ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    mnuHead->setVisible(!Weighing().AutoToggle);
    mnuToggleMode->setChecked(Weighing().AutoToggle);
    // The averages are cleared together with the scale link, so the first average counts only new
    // weighings.
    Weighing().AvgWgt.Clear();
    ScaleLink->Reset();
    Weighing().AverageSum = 0;
    Weighing().AverageCount = 0;
}

void TfrmNetW::ClearStatusDisplay() {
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

void TfrmNetW::ResetOperator() {
    Workflow().ActionDescription.clear();
    Workflow().OperatorInitials.clear();
    ResetSamples();
    Workflow().CurrentAction = FindActionByType('E');
    Workflow().CaseCount = 0;
    Workflow().CaseCountEntered = false;
    Weighing().ProductionSamples = 0;
    display().SetText(TStationDisplay::Samples, QStringLiteral("0"));
    Workflow().Fon = 0;
    Workflow().SampleSaved = false;
    // ClearStatusDisplay writes "F2 to Login", which the next line blanks, so the Operator field
    // ends up empty.
    ClearStatusDisplay();
    display().SetText(TStationDisplay::Operator, QString());
    mnuMspec->setEnabled(false);
    mnuPBatch->setEnabled(false);
    mnuPasswords->setEnabled(false);
    mnuSettings->menuAction()->setEnabled(false);
    mnuAdmin->menuAction()->setEnabled(false);
    Workflow().CurrentSpec.ClearSpec();
}

void TfrmNetW::EnableTimers(bool on) {
    // Off stops both timers. On restarts the notification timer, and Timer1 too unless Labeller is
    // 2.
    if (!on) {
        timerNotification->stop();
        Timer1->stop();
        return;
    }
    timerNotification->start();
    if (Shared().Setup.Labeller != 2) Timer1->start();
    // The tick count restarts, so the machine-10 checks fall on every third tick from this start.
    NotifyTicks = 0;
}

void TfrmNetW::ClosePorts() {
    // Comm1 to Comm3 are closed when open. Comm4 is closed only when PrintPort2 is set.
    for (TComPort* p : {Comm1, Comm2, Comm3})
        if (p->IsOpen()) p->Close();
    if (Comm4->IsOpen() && Shared().Setup.PrintPort2) Comm4->Close();
}

void TfrmNetW::ToggleAutoMode() {
    // The action is checkable: triggering it has flipped the mark already.
    Weighing().AutoToggle = mnuToggleMode->isChecked();
    QString why;
    // If saving fails, the new mode still holds for this run, and the message adds the reason
    // returned in why.
    if (!WriteAutoToggle(&why))
        ShowMessageBox(QStringLiteral("The toggle mode could not be saved: it holds until the station is "
                                      "restarted.\r\n\r\n") +
                           why,
                       TMsgKind::Error, TMsgButtons::Ok);
    display().SetText(TStationDisplay::ToggleMode,
                      Weighing().AutoToggle ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    mnuHead->setVisible(!Weighing().AutoToggle);
}

void TfrmNetW::ChangeHead() {
    if (!display().ProductRunning()) return;
    const int n = ReadNumberOfAvgs();
    // The head changes only after full sets. With n = 5 and 13 valid weighings, r = 3, so the
    // operator is asked for 2 more; at 15, r = 0 and the head flips.
    const int r = ValidCount(Weighing().CurrentHead) % n;
    if (r != 0) {
        ShowMessageBox(QString::asprintf("Sample Size of %d weighings must be completed before changing the "
                                         "head.\r\nPlease weigh %d more samples to complete the set.",
                                         n, n - r),
                       TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    // The heads are 0 and 1, and 1 - head swaps them. The menu text follows the new head: 1 gives
    // "&Right", 0 gives "&Left".
    Weighing().CurrentHead = 1 - Weighing().CurrentHead;
    mnuHead->setText(Weighing().CurrentHead == 1 ? QStringLiteral("&Right") : QStringLiteral("&Left"));
    RedrawChart();
    ShowHeadCounter();
}

void TfrmNetW::keyPressEvent(QKeyEvent* e) {
    // Only exactly Shift goes straight to the base handler. Shift combined with another modifier
    // reaches the switch.
    if (e->modifiers() == Qt::ShiftModifier) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    // In manual mode Space changes the head; in auto mode it beeps. It is accepted either way so
    // it goes no further.
    case Qt::Key_Space:
        if (Weighing().AutoToggle)
            QApplication::beep();
        else
            ChangeHead();
        e->accept();
        return;
    // F1 and F5 are consumed without any action.
    case Qt::Key_F1:
    case Qt::Key_F5:
        // The help page comes with the safety pages.
        e->accept();
        return;
    default:
        QMainWindow::keyPressEvent(e);
    }
}

void TfrmNetW::closeEvent(QCloseEvent* e) {
    // The confirmation is asked only while the database is up and no close is already under way.
    // Cancel ignores the event, and the window stays open.
    if (Cbase() && Cbase()->IsConnected() && !m_closing) {
        if (ShowMessageBox(QStringLiteral("This will end the graph program.\r\n\r\nExit Vorn ?"),
                           TMsgKind::Confirmation, TMsgButtons::OkCancel) != TMsgResult::Ok) {
            e->ignore();
            return;
        }
        EnableTimers(false);
        ClosePorts();
        // The empty check comes before ActionTypeAt reads the list.
        if (!Workflow().ActionList.isEmpty() && ActionTypeAt(Workflow().ActionList, Workflow().CurrentAction) == 'P')
            ResetHeadCounters();
    }
    // Set for every accepted close: the notification timer stops re-arming, and activation no
    // longer runs FormActivate.
    m_closing = true;
    m_dbf.reset();
    e->accept();
}

void TfrmNetW::Timer1Timer() {
    // The labeller polling comes with the labeller engine; the seconds show the
    // station is alive.
    Timer1->stop();
    display().SetText(TStationDisplay::StopWatch, QString::number(QTime::currentTime().second()));
    Timer1->start();
}

void TfrmNetW::timerNotificationTimer() {
    timerNotification->stop();
    // The count runs 1 to 31, then wraps to 0. On machine 10 the check runs at 3, 6, … 30.
    NotifyTicks += 1;
    if (Shared().Setup.MachineNo == 10 && NotifyTicks % 3 == 0) CheckMachineEmpty();
    if (NotifyTicks > 30) NotifyTicks = 0;
    // Re-armed by hand each tick, so the notification timer stops for good once closing begins.
    if (!m_closing) timerNotification->start();
}

void TfrmNetW::CheckMachineEmpty() {
    // Without a connected dbf link, or if record 5 of "pkgstat" cannot be read, the Message field
    // keeps its visibility.
    if (!m_dbf || !m_dbf->IsDbfConnected()) return;
    TStringListDbf rec;
    if (!m_dbf->ReadRecord(QStringLiteral("pkgstat"), 5, rec)) return;
    // The field is shown only while bit 0x10 of vacoff401 is clear. For example, 0x12 hides it and
    // 0x02 shows it.
    FieldLabel(TStationDisplay::Message)->setVisible((DbfInt(rec, QStringLiteral("vacoff401")) & 0x10) == 0);
}

void TfrmNetW::tmMidnightTimer() {
    // Shows the current action's index in the Action field.
    display().SetText(TStationDisplay::Action, QString::number(Workflow().CurrentAction));
}
