#include "workflow/uAcDet.h"

#include "data/uRecWriter.h"
#include "data/uSql.h"

void TActionDetail::Clear() {
    Machine = -1;
    Date = QDate();
    Time = 0;
    Operator.clear();
    Action = 0;
    ActionDescription.clear();
    Cases = 0;
    Product = 0;
    Description.clear();
}

void TActionDetail::SaveActionDetail() const {
    if (Operator.trimmed().isEmpty()) return;
    // One statement for both cases (the row there or not): read first, a record made
    // while the server is away could not choose between the insert and the update.
    TSql s;
    s.Add(QStringLiteral("dat_e"), Date.toString(QStringLiteral("yyyy-MM-dd")), true);
    s.AddInt(QStringLiteral("tim_e"), Time);
    s.Add(QStringLiteral("operator"), Operator, true);
    s.AddInt(QStringLiteral("act_ion"), Action);
    s.Add(QStringLiteral("act_desc"), ActionDescription, true);
    s.AddInt(QStringLiteral("cas_es"), Cases);
    s.AddInt(QStringLiteral("pro_duct"), Product);
    s.Add(QStringLiteral("des_cr"), Description, true);
    s.AddInt(QStringLiteral("machine"), Machine);
    RunRecordRow(s, QStringLiteral("action_det"));
}
