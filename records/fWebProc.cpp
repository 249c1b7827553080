/*
 * Keeps the station's current procedure title and address in a shared state part and opens them in
 * the page viewer. SetCurrentProcedure stores them, ShowProcedurePage copies them into a request
 * and runs it through the dialog registry, and the registered runPage hands them to RunPageViewer.
 */
#include "records/fWebProc.h"

#include "base/uPrompts.h"
#include "base/uShared.h"
#include "records/uPage.h"

namespace {
struct TProcedurePageState final : TStatePart {
    QString Title, Address;
    // After a reset the next page has no title and an empty address.
    void reset() override {
        Title.clear();
        Address.clear();
    }
};

TProcedurePageState& pageState() {
    return StatePart<TProcedurePageState>();
}

bool runPage(const TProcedurePageRequest& request) {
    const TPageOutcome out = RunPageViewer(request.Address, request.Title);
    // Only leaving the page counts as success; every other outcome shows the failure text and
    // returns false.
    if (out.Answer == TPageAnswer::Left) return true;
    ShowMessageBox(QStringLiteral("The procedure page could not be shown: %1.").arg(out.Failure),
                   TMsgKind::Error, TMsgButtons::Ok);
    return false;
}
} // namespace

QString CurrentProcedureTitle() {
    return pageState().Title;
}

QString CurrentProcedureAddress() {
    return pageState().Address;
}

void SetCurrentProcedure(const QString& title, const QString& address) {
    pageState().Title = title;
    pageState().Address = address;
}

void ShowProcedurePage() {
    TProcedurePageRequest request;
    request.Title = CurrentProcedureTitle();
    request.Address = CurrentProcedureAddress();
    RunDialog(request);
}

void RegisterProcedurePageDialog() {
    RegisterDialog<TProcedurePageRequest>(runPage);
}
