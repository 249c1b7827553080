/*
 * Writes a line clearance or tool check answer as a new row of lineclr or toolchk, using the
 * fields the caller has set and handing the insert to RunRecordSql; Clear gives the starting
 * values.
 */
#include "workflow/uAcLine.h"

#include "data/uRecWriter.h"
#include "data/uSql.h"

void TActionLine::Clear() {
    Machine = -1;
    Date = QDate();
    Time = 0;
    Answer.clear();
    OperatorName.clear();
    Product = 0;
    Fon = 0;
}

void TActionLine::SaveLineClearance() const {
    if (OperatorName.trimmed().isEmpty()) return;
    TSql s;
    s.Add(QStringLiteral("dat_e"), Date.toString(QStringLiteral("yyyy-MM-dd")), true);
    s.AddInt(QStringLiteral("tim_e"), Time);
    s.Add(QStringLiteral("op_name"), OperatorName, true);
    s.Add(QStringLiteral("line_clr"), Answer, true);
    s.AddInt(QStringLiteral("pro_duct"), Product);
    s.AddInt(QStringLiteral("f_o_n"), Fon);
    s.AddInt(QStringLiteral("mach_no"), Machine);
    // Date is sent as yyyy-MM-dd text and no server time is used, so the row keeps the moment the
    // caller took.
    RunRecordSql(s.InsertText(QStringLiteral("insert into lineclr"), QStringLiteral("Values"), QString()));
}

void TActionLine::SaveToolCheck() const {
    if (OperatorName.trimmed().isEmpty()) return;
    TSql s;
    s.Add(QStringLiteral("dat_e"), Date.toString(QStringLiteral("yyyy-MM-dd")), true);
    s.AddInt(QStringLiteral("tim_e"), Time);
    s.Add(QStringLiteral("op_name"), OperatorName, true);
    s.Add(QStringLiteral("tool_chk"), Answer, true);
    s.AddInt(QStringLiteral("mach_no"), Machine);
    // A tool check row carries neither Product nor Fon.
    RunRecordSql(s.InsertText(QStringLiteral("insert into toolchk"), QStringLiteral("Values"), QString()));
}
