/*
 * The Shift Efficiency dialog: the shared efficiency dialog run with the Shift kind, its own
 * object name and its own title.
 */
#include "workflow/fOEEProdGraph.h"

TfrmOEEProdGraph::TfrmOEEProdGraph(const QString& operatorInitials, QWidget* parent)
    : TfrmOEEGraphBase(TOeeKind::Shift, operatorInitials, parent) {
    setObjectName(QStringLiteral("frmOEEProdGraph"));
    setWindowTitle(QStringLiteral("Shift Efficiency"));
}
