// The station's commands, as its menu and keys give them. A command whose screen the
// station has opens it through the dialog host; the others do what they do today.
#include "app/fAbout.h"
#include "app/fMachine.h"
#include "app/uStation.h"
#include "base/uComPort.h"
#include "base/uDialogs.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/fBins.h"
#include "bins/fGlAck.h"
#include "labels/fBatch.h"
#include "labels/fTest.h"
#include "labels/uPrint.h"
#include "labels/uSatoLabel.h"
#include "labels/uZLabel.h"
#include "records/fBarCode.h"
#include "records/fDownTime.h"
#include "records/fIcaBagger.h"
#include "records/fProcd.h"
#include "weighing/fBagWgt.h"
#include "weighing/fNetWgt.h"
#include "weighing/fScale.h"
#include "weighing/uScale.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fLogin.h"
#include "workflow/fMspec.h"
#include "workflow/fOEEGraph.h"
#include "workflow/fPassw.h"
#include "workflow/fVorn.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

namespace {
// Shorthand for the station display, the object the main window draws; the Formats command asks it
// whether someone is logged in and records the session entry on it.
TStationDisplay& display() {
    return StationDisplay();
}

// Shown in a box by the Formats command when the current specification has no product code, that
// is, a code below 1.
const QString kNoProductRunning =
    QStringLiteral("No product is running: start one with a change-over (F2, Change Over) before its label "
                   "format is sent.");
} // namespace

void TStation::notYetBuilt(const QString& what) {
    // Said on the message line rather than in a box: the operator loses nothing.
    ShowLineMessage(what + QStringLiteral(": this screen is not in this version of the station yet."));
}

// Dispatches one menu command or key. Each case checks its own conditions (a logged-in operator, a
// product code, the machine's profile) and then opens a request through RunDialog, calls a station
// or module routine, or says why not on the message line or in a box. Several commands that the
// profile does not offer simply do nothing.
void TStation::Execute(TCommand command) {
    const TWorkflowState& w = Workflow();
    switch (command) {
    // Only emits the signal; the station itself does not close here.
    case TCommand::Exit:
        emit closeRequested();
        break;
    case TCommand::AutoToggle:
        ToggleAutoMode();
        break;
    case TCommand::Head:
        ChangeHead();
        break;
    case TCommand::About: {
        TAboutRequest about;
        RunDialog(about);
        break;
    }
    case TCommand::MachineSpecs: {
        if (!Profile().HasProductCommands()) break;
        TProductScreenRequest screen;
        RunDialog(screen);
        break;
    }
    case TCommand::ScaleSetup: {
        TScaleSetupRequest setup;
        RunDialog(setup);
        // OpenScalePort runs on Comm1 after the setup form returns, whatever the operator did in
        // it.
        OpenScalePort(*Comm1);
        break;
    }
    case TCommand::Action:
        // Without an operator the action form is skipped and control goes straight to the login
        // check below.
        if (!w.OperatorInitials.isEmpty()) {
            TActionRequest action;
            RunDialog(action);
            // The end-of-shift action logs the operator out.
            if (ActionTypeAt(w.ActionList, w.CurrentAction) == 'E') {
                // The PLC link is told of the logout (0) before the operator is reset.
                logLoginToPlc(0);
                ResetOperator();
            }
        }
        Activated(); // with nobody logged in it has the login ready
        // No login is started while one is already queued, nor while an operator is still logged
        // in.
        if (w.OperatorInitials.isEmpty() && !m_loginQueued) LoginOperator();
        break;
    case TCommand::Messages:
        ShowMessageForYou();
        break;
    case TCommand::Passwords: {
        TPasswordsRequest users;
        RunDialog(users);
        break;
    }
    case TCommand::CaseEntry:
        // Case entry needs the production action ('P') current and at least five production
        // samples. With 4 samples weighed, or with any other action current, the operator gets the
        // refusal on the message line.
        if (ActionTypeAt(w.ActionList, w.CurrentAction) == 'P' && Weighing().ProductionSamples >= 5) {
            TCaseEntryRequest cases;
            RunDialog(cases);
        } else {
            ShowLineMessage(QStringLiteral("Case Entry NOT allowed. You have NOT weighed enough bags."));
        }
        break;
    case TCommand::Product:
        if (Profile().HasProductCommands()) {
            TSpecCheckRequest check;
            RunDialog(check);
        }
        break;
    case TCommand::IcaBagger:
        if (!Profile().HasIcaBagger())
            ShowMessage(QStringLiteral("For PM 10/21 ICA Bagger ONLY."));
        else
            ShowIcaBagger();
        break;
    case TCommand::LogDownTime:
        // Checked in order: a product first, then the ICA bagger, then initials of at least two
        // characters after trimming. Only the first failure is shown. Initials " J " trim to one
        // character and are refused.
        if (w.CurrentSpec.ProdCode < 1)
            ShowMessage(QStringLiteral("Product Code Needed. Change Over Required!"));
        else if (!Profile().HasIcaBagger())
            ShowMessage(QStringLiteral("For PM 10/21 ICA Bagger ONLY."));
        else if (w.OperatorInitials.trimmed().size() < 2)
            // The log is written under the operator's initials: without them nothing
            // typed there could be saved.
            ShowMessage(QStringLiteral("Operator initials missing. Please Log In."));
        else {
            TDownTimeRequest log;
            // The form is given the machine number, the product and the operator before it opens,
            // since the log is written under them.
            log.Machine = Shared().Setup.MachineNo;
            log.Product = w.CurrentSpec.ProdCode;
            log.OperatorInitials = w.OperatorInitials;
            RunDialog(log);
        }
        break;
    case TCommand::Bins: {
        // The profile names the bin screen this machine uses; a screen not built yet is reported
        // on the message line instead of opened.
        const TBinScreen screen = Profile().BinScreen();
        if (!BinScreenBuilt(screen)) {
            notYetBuilt(QStringLiteral("Bins"));
            break;
        }
        TBinScreenRequest bins;
        bins.Screen = screen;
        RunDialog(bins);
        break;
    }
    case TCommand::GlAck:
        GlBinAck(true);
        break;
    case TCommand::BarCode:
        if (Profile().HasBarCodeCheck()) ShowBarCodeCheck();
        break;
    case TCommand::MachineSetup: {
        TMachineSetupRequest setup;
        RunDialog(setup);
        break;
    }
    case TCommand::ProcList:
        ShowProcedureEditor();
        break;
    case TCommand::OperatorEfficiency:
        ShowOperatorEfficiency(QString());
        break;
    case TCommand::ShiftEfficiency:
        ShowShiftEfficiency(QString());
        break;
    case TCommand::SampleEntry:
        if (!Profile().HasNetWeightCheck()) break;
        // The declared weight must be above 12 and the profile must have spec columns. A declared
        // weight of exactly 12 gets the "Invalid Declared Weight" box.
        if (w.CurrentSpec.DeclWt > 12 && Profile().HasSpecColumns()) {
            TNetWeightRequest net;
            RunDialog(net);
        } else {
            ShowMessage(QStringLiteral("Invalid Declared Weight..."));
        }
        break;
    case TCommand::BagWeight: {
        TBagTareRequest tare;
        RunDialog(tare);
        break;
    }
    case TCommand::Formats: {
        const int code = w.CurrentSpec.ProdCode;
        // Without a product there is no format to send, and nothing may start: an empty
        // specification would refuse every bag.
        if (code < 1) {
            ShowMessage(kNoProductRunning);
            break;
        }
        // The product's format goes to labeller 0, and to labeller 1 as well when the setup has a
        // second print port; both get the same file name from FormatFileName(code).
        m_labeller->DownloadFormat(FormatFileName(code), 0);
        if (Shared().Setup.PrintPort2) m_labeller->DownloadFormat(FormatFileName(code), 1);
        // The product runs for an operator only: nobody logged in, nothing is recorded.
        if (display().LoggedIn())
            display().EnterSession(TSessionEntry::Formats);
        else
            ShowLineMessage(QStringLiteral("Formats sent. Nobody is logged in: no product is running."));
        break;
    }
    case TCommand::Label:
        // The same arguments go to labeller 0 and, with PrintPort2 set, to labeller 1.
        m_labeller->PrintLabel(Shared().Setup.Machine, QStringLiteral("1"), 0);
        if (Shared().Setup.PrintPort2) m_labeller->PrintLabel(Shared().Setup.Machine, QStringLiteral("1"), 1);
        break;
    case TCommand::Reprint1:
        m_labeller->Reprint(0);
        break;
    case TCommand::Reprint2:
        m_labeller->Reprint(1);
        break;
    case TCommand::FormFeed:
        m_labeller->SendFormFeed();
        break;
    case TCommand::Zebra:
        if (Profile().HasZebra()) PrintZebraLabel(*Comm3);
        break;
    case TCommand::SatoMatrix:
        if (Profile().PrintsGlLabels()) PrintSatoLabel();
        break;
    case TCommand::Batch: {
        TBatchRequest batch;
        // The batch form is handed the station's labeller and Timer1, so it works with those
        // objects directly.
        batch.Engine = m_labeller;
        batch.PrinterTimer = Timer1;
        RunDialog(batch);
        break;
    }
    case TCommand::TestBarcode: {
        TTestBarcodeRequest test;
        RunDialog(test);
        break;
    }
    // SA and every command not listed fall through to default and do nothing.
    case TCommand::SA: // a command that does nothing
    default:
        break;
    }
}
