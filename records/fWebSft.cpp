/*
 * Shows the web safety check or the help page through the page program and turns its outcome into
 * the result of ShowWebSafety. The answer callback records the safety wait only in check mode. A
 * failure reaches the operator as a message box worded for the mode, and the request then returns
 * false.
 */
#include "records/fWebSft.h"

#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "records/fSafety.h"
#include "records/uPage.h"

QString HelpPageAddress() {
    return ReadWebServerHost() + QStringLiteral("/index.htm");
}

QString PageFailureMessage(const QString& failure, bool help) {
    if (help) return QStringLiteral("The help page could not be shown: %1.").arg(failure);
    return QStringLiteral("The safety page could not be shown: %1.\r\n\r\n"
                          "The safety check counts as declined. Reinstall the station's page program "
                          "(vorn-page, beside vorn) or set WebSafetyCheck=0 in [Setup] to use the "
                          "safety text file, then log in again.")
        .arg(failure);
}

namespace {
bool runWebSafety(const TWebSafetyRequest& request) {
    const TPageOutcome out =
        RunPageProgram(request.Address, request.Help, [&request](const TPageOutcome& answer) {
            // Runs from the page program's answer callback, with the shown and answered times it
            // reports, and records nothing when Help is set.
            if (!request.Help) RecordSafetyWait(answer.Shown, answer.Answered);
        });
    // Accepted and Left return true and Declined returns false without a message; Failed leaves
    // the switch, shows the message box and returns false.
    switch (out.Answer) {
    case TPageAnswer::Accepted:
    case TPageAnswer::Left:
        return true;
    case TPageAnswer::Declined:
        return false;
    case TPageAnswer::Failed:
        break;
    }
    ShowMessageBox(PageFailureMessage(out.Failure, request.Help), TMsgKind::Error, TMsgButtons::Ok);
    return false;
}
} // namespace

bool ShowWebSafety(const QString& address, bool help) {
    TWebSafetyRequest request;
    request.Address = address;
    request.Help = help;
    return RunDialog(request);
}

void RegisterWebSafetyDialog() {
    RegisterDialog<TWebSafetyRequest>(runWebSafety);
}
