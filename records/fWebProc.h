#pragma once
// The procedure page: the page of a catalogue entry, shown by the page program
// (records/uPage.h) with the procedure's title as its caption and an Ok button. The
// browser exists only while the page is shown, and reads the page without a cache.
#include "base/uDialogs.h"

#include <QString>

struct TProcedurePageRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("ProcedurePage")
    QString Title;
    QString Address; // empty: an empty page
};
void RegisterProcedurePageDialog();

// The station's current procedure title and address: what the page shows next.
QString CurrentProcedureTitle();
QString CurrentProcedureAddress();
void SetCurrentProcedure(const QString& title, const QString& address);

// Shows the current procedure's page, modal.
void ShowProcedurePage();
