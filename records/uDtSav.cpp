/*
 * Builds the one `dtlogs` INSERT that records a shift's downtime on a machine. A table maps each
 * downtime group to its reason and number column names. InsertSql writes those columns in group
 * order, between the shift, machine and product columns and the operator's initials. Save runs
 * that text through the record writer with the station time.
 */
#include "records/uDtSav.h"

#include "base/uClock.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"

namespace {
// Indexed by TGroup, so the order must follow the enum; the last pair goes with a count column,
// not a time column.
constexpr TDownTimeColumns kColumns[TDownTimeSave::GroupCount] = {
    {"str_cod", "str_tim"},     {"mat_cod", "mat_tim"},   {"rst_cod", "rst_tim"},
    {"mech_cod", "mech_tim"},   {"qa_cod", "qa_tim"},     {"film_cod", "film_tim"},
    {"clean_cod", "clean_tim"}, {"co_cod", "co_tim"},     {"resto_cod", "resto_tim"},
    {"per_cod", "per_tim"},     {"down_cod", "down_tim"}, {"pro_cod", "pro_cnt"},
};
} // namespace

TDownTimeColumns DownTimeColumns(TDownTimeSave::TGroup group) {
    // `group` must be below GroupCount, since the table has no entry for GroupCount itself.
    return kColumns[group];
}

void TDownTimeSave::Clear() {
    Shift = -1;
    Machine = 0;
    Product = 0;
    for (TEntry& e : Entries)
        e = TEntry{};
    OperatorInitials.clear();
}

QString TDownTimeSave::InsertSql() const {
    // Initials that are under two characters after trimming give empty text, and Save then writes
    // nothing. For example, "J " becomes "J".
    if (OperatorInitials.trimmed().size() < 2) return QString();
    TSql s;
    s.AddInt(QStringLiteral("shif_t"), Shift);
    s.AddInt(QStringLiteral("mach_no"), Machine);
    s.AddInt(QStringLiteral("pro_duct"), Product);
    for (int g = 0; g < GroupCount; ++g) {
        s.Add(QLatin1String(kColumns[g].Reason), Entries[g].Reason, true);
        s.AddInt(QLatin1String(kColumns[g].Number), Entries[g].Number);
    }
    s.Add(QStringLiteral("op_init"), OperatorInitials.toUpper(), true);
    // Unlike the text columns, this one is added with `false`, so Now() goes in as written.
    s.Add(QStringLiteral("dat_tim"), QStringLiteral("Now()"), false);
    return s.InsertText(QStringLiteral("insert into dtlogs"), QStringLiteral("Values"), QString());
}

bool TDownTimeSave::Save() const {
    const QString sql = InsertSql();
    if (sql.isEmpty()) return false;
    RunRecordSql(sql, StationNow());
    return true;
}
