#include "workflow/fAction.h"

#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/fBins.h"
#include "data/uDbfServ.h"
#include "records/fFilm.h"
#include "weighing/fNetWgt.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fProduct.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// The chosen action becomes the current one and is recorded, here and at the plant.
void recordChosen(int chosen, TdbfServ* dbf) {
    Workflow().CurrentAction = chosen;
    RecordAction();
    WriteDowntimeFields(dbf, chosen);
}

void endOfShift(int chosen, TdbfServ* dbf) {
    TWorkflowState& w = Workflow();
    TStationDisplay& d = StationDisplay();
    w.LineClearanceDone = false;
    if (Weighing().ProductionSamples > 4 && !w.CaseCountEntered) {
        TCaseEntryRequest cases;
        RunDialog(cases);
    }
    if (d.ProductRunning()) {
        // The run ends: its own record (99) before the end of shift's.
        const int current = w.CurrentAction;
        w.CurrentAction = PseudoAction::EndOfRun;
        w.PendingProductCode = 0;
        RecordAction();
        WriteDowntimeFields(dbf, PseudoAction::EndOfRun);
        w.CurrentAction = current;
        w.CaseCount = 0;
        Weighing().ProductionSamples = 0;
        w.SampleSaved = false;
        w.CaseCountEntered = false;
        d.SetCommandEnabled(TCommand::CaseEntry, false);
        d.SetCommandEnabled(TCommand::BagWeight, false);
    }
    const TMachineProfile profile = Profile();
    ClearShiftLogFlag(profile.Number());
    switch (profile.EndOfShiftScreen()) {
    case TBinScreen::Pm21Filler:
        ShowMessage(QStringLiteral("Please make sure to END Filling or Dumping on PM21 before logging out!"));
        break;
    case TBinScreen::Pm22Filler:
        ShowMessage(QStringLiteral("Please make sure to END Filling or Dumping on PM22 before logging out!"));
        break;
    default:
        break;
    }
    if (profile.EndOfShiftScreen() != TBinScreen::None) {
        TBinScreenRequest screen;
        screen.Screen = profile.EndOfShiftScreen();
        RunDialog(screen);
    }
    recordChosen(chosen, dbf);
    // Recorded with the product it ends; from now on no label and no bag is taken.
    StationDisplay().EnterSession(TSessionEntry::LoggedOut);
}
} // namespace

bool ChooseAction(int chosen, TdbfServ* dbf) {
    TWorkflowState& w = Workflow();
    w.ChosenActionIndex = chosen;
    if (chosen < 0 || chosen >= w.ActionList.size()) return true;
    const int previous = w.CurrentAction;
    if (chosen == 1 && !w.NetWeightDone && Profile().HasNetWeightCheck()) {
        TNetWeightRequest net;
        RunDialog(net);
    }
    if (ActionTypeAt(w.ActionList, previous) == 'P' && chosen != 1) ResetHeadCounters();
    const bool running = StationDisplay().ProductRunning();
    const char type = w.ActionList[chosen].ActionType;
    switch (type) {
    case 'R':
        // A packaging change belongs to a running product; without one nothing changes.
        if (running) {
            TPackagingMaterialsRequest materials;
            RunDialog(materials);
            recordChosen(chosen, dbf);
        }
        return true;
    case 'C':
        return ChangeOver(previous, chosen, dbf);
    case 'E':
        endOfShift(chosen, dbf);
        return true;
    default:
        // Production without a product running is not recorded.
        if (running || type != 'P') recordChosen(chosen, dbf);
        return true;
    }
}

TfrmAction::TfrmAction(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAction"));
    setWindowTitle(QStringLiteral("Action"));
    lbxAction = new QListWidget(this);
    lbxAction->setObjectName(QStringLiteral("lbxAction"));
    lbxAction->installEventFilter(this);
    SetPointSize(lbxAction, 14);
    cmdOK = NamedButton(this, "cmdOK", QStringLiteral("&Ok"), true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbxAction);
    lay->addLayout(ButtonRow({cmdOK, cmdCancel}));
    connect(cmdOK, &QPushButton::clicked, this, &TfrmAction::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbxAction, &QListWidget::itemDoubleClicked, this, &TfrmAction::cmdOKClick);
    // FormCreate: the dialog's own client of the plant's DBF server.
    const TSetup& s = Shared().Setup;
    m_dbf = std::make_unique<TdbfServ>(s.ServerName, s.ServerPort);
}

TfrmAction::~TfrmAction() = default;

void TfrmAction::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow(); // not again when the window system shows it back
}

void TfrmAction::FormShow() {
    setCursor(Qt::ArrowCursor);
    lbxAction->clear();
    for (const ActionEntry& a : Workflow().ActionList)
        lbxAction->addItem(a.LongName);
    // Every action of the plant in view; a plant with very many scrolls through them.
    FitListToItems(lbxAction, 20);
    // Nothing chosen yet: Enter at once changes nothing; the arrows choose.
    lbxAction->setCurrentRow(-1);
    lbxAction->setFocus();
}

bool TfrmAction::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbxAction && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdOKClick();
            return true;
        }
        // With nothing chosen yet the first arrow chooses the first action (the list
        // puts its cursor there unseen when it takes the focus).
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && lbxAction->selectedItems().isEmpty() &&
            lbxAction->count() > 0) {
            lbxAction->setCurrentRow(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAction::cmdOKClick() {
    if (!cmdOK->isEnabled()) return;
    cmdOK->setEnabled(false);
    const QList<QListWidgetItem*> selected = lbxAction->selectedItems();
    const int chosen = selected.isEmpty() ? -1 : lbxAction->row(selected.first());
    const bool close = ChooseAction(chosen, m_dbf.get());
    cmdOK->setEnabled(true);
    if (close) accept();
}

void RegisterActionDialog() {
    RegisterDialog<TActionRequest>([](TActionRequest&) {
        TfrmAction dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
