// The batch dialog on the station's labeller engine. Kept apart from the form, so that
// the form and its tests need nothing of the engine but what TBatchLabeller names.
#include "base/uPrompts.h"
#include "labels/fBatch.h"
#include "labels/uPrint.h"

void RegisterBatchDialog() {
    RegisterDialog<TBatchRequest>([](TBatchRequest& r) {
        if (!r.Engine) return false;
        TLabeller* engine = r.Engine;
        TBatchLabeller labeller;
        labeller.DownloadFormat = [engine](const QString& path, int port) {
            return engine->DownloadFormat(path, port);
        };
        labeller.PrintLabel = [engine](const QString& machine, const QString& quantity, int port) {
            engine->PrintLabel(machine, quantity, port);
        };
        TfrmBatch dlg(std::move(labeller), r.PrinterTimer, DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
