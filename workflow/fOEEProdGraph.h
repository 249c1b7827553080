#pragma once
// "Shift Efficiency": the minutes spent in the production action against the cases
// made, per product run (see fOEEGraph.h).
#include "workflow/fOEEGraph.h"

class TfrmOEEProdGraph : public TfrmOEEGraphBase {
    Q_OBJECT
public:
    explicit TfrmOEEProdGraph(const QString& operatorInitials, QWidget* parent = nullptr);
};
