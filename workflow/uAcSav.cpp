/*
 * Builds single-row inserts for the action, netwgt and gatelogs tables from the fields a caller
 * sets on a TActionSave, and hands each insert to RunRecordSql. TimeAsHhmm gives the hhmm number
 * the other record types store.
 */
#include "workflow/uAcSav.h"

#include "data/uRecWriter.h"
#include "data/uSql.h"

#include <QTime>

int TimeAsHhmm(const QTime& t) {
    // Example: 14:05 gives 1405 and 00:07 gives 7, so the number carries no leading zeros.
    return t.hour() * 100 + t.minute();
}

void TActionSave::Clear() {
    Machine = -1;
    Date = QDate();
    Action = 0;
    OpInit.clear();
    Time = 0;
    Cases = 0;
    Product = 0;
    Description.clear();
    Fon = 0;
    DeclWt = 0;
    LeftWt = 0;
    RightWt = 0;
    BagWt = 0;
    Shift = 0;
}

void TActionSave::SaveAction() const {
    if (OpInit.trimmed().isEmpty()) return;
    TSql s;
    // SaveAction never uses the Date and Time set on this object; the row takes the server's clock
    // instead.
    s.AddInt(QStringLiteral("machine"), Machine);
    // The server's date and time; a record that waits out an outage gets the moment it
    // was made in their place.
    s.Add(QStringLiteral("dat_e"), QStringLiteral("curdate()"), false);
    s.Add(QStringLiteral("tim_e"), QStringLiteral("date_format(now(),'%H%i')"), false);
    s.AddInt(QStringLiteral("act_ion"), Action);
    s.Add(QStringLiteral("op_init"), OpInit, true);
    s.AddInt(QStringLiteral("cas_es"), Cases);
    s.AddInt(QStringLiteral("pro_duct"), Product);
    s.Add(QStringLiteral("des_cr"), Description, true);
    s.AddInt(QStringLiteral("f_o_n"), Fon);
    RunRecordSql(s.InsertText(QStringLiteral("insert into action"), QStringLiteral("Values"), QString()));
}

void TActionSave::SaveNetWeight() const {
    if (OpInit.trimmed().isEmpty()) return;
    TSql s;
    s.AddInt(QStringLiteral("mach_no"), Machine);
    s.AddInt(QStringLiteral("prod_uct"), Product);
    s.AddFloat(QStringLiteral("decl_wt"), DeclWt);
    s.AddFloat(QStringLiteral("lt_wgt"), LeftWt);
    s.AddFloat(QStringLiteral("rt_wgt"), RightWt);
    s.AddFloat(QStringLiteral("bag_wgt"), BagWt);
    s.AddInt(QStringLiteral("shif_t"), Shift);
    s.Add(QStringLiteral("op_init"), OpInit, true);
    // The row's timestamp is the server's Now(), not a client time.
    s.Add(QStringLiteral("dat_tim"), QStringLiteral("Now()"), false);
    s.AddInt(QStringLiteral("f_o_n"), Fon);
    RunRecordSql(s.InsertText(QStringLiteral("insert into netwgt"), QStringLiteral("Values"), QString()));
}

void TActionSave::SaveGateLog(int bin, int open, const QString& readyAt, int blend) const {
    TSql s;
    s.AddInt(QStringLiteral("mach_no"), Machine);
    s.AddInt(QStringLiteral("pro_duct"), Product);
    s.AddInt(QStringLiteral("bin_no"), bin);
    s.AddInt(QStringLiteral("blend_no"), blend);
    // Only open 1 writes Open; 0 and every other value write Close.
    s.Add(QStringLiteral("com_ment"), open == 1 ? QStringLiteral("Open") : QStringLiteral("Close"), true);
    s.Add(QStringLiteral("rdy_at"), readyAt, true);
    s.Add(QStringLiteral("op_init"), OpInit, true);
    s.Add(QStringLiteral("dat_e"), QStringLiteral("Now()"), false);
    RunRecordSql(s.InsertText(QStringLiteral("insert into gatelogs"), QStringLiteral("Values"), QString()));
}
