#pragma once
// The web safety check and the help page: the plant's page shown by the page program
// (records/uPage.h). In check mode the operator accepts or declines and the answer
// time is recorded as for the text check; in help mode nothing is answered and
// nothing is recorded. A page program that is missing or fails tells the operator so
// and, in check mode, counts as declined: a check nobody could read was not accepted.
#include "base/uDialogs.h"

#include <QString>

struct TWebSafetyRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("WebSafety")
    QString Address;
    bool Help = false;
};
void RegisterWebSafetyDialog();

// True when the operator accepted (check mode) or left the page (help mode).
bool ShowWebSafety(const QString& address, bool help);

// The plant's help page: "/index.htm" on the plant's web server.
QString HelpPageAddress();

// What the operator is told when the page could not be shown; `failure` says why.
QString PageFailureMessage(const QString& failure, bool help);
