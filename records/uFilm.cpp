/*
 * Builds one `pkgmat` INSERT for the packaging materials entered on a machine. A fixed table gives
 * each material layout the column names of up to eight TFilm fields, in TSlot order. InsertSql
 * writes the common columns and looks up the layout of the machine it is given. It then adds only
 * the slots that layout names, as text or as numbers. Save reads the station clock once, and that
 * moment serves both the row's time and date and the writer. FilmBoxAccepted is a separate length
 * test for entry boxes.
 */
#include "records/uFilm.h"

#include "base/uClock.h"
#include "base/uMachine.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"

namespace {
// The fields of a TFilm in the order the columns below name them.
enum TSlot { Code1, Code1Box1, Code1Box2, Code2, Code2Box1, Code2Box2, Code3, Code3Box1, SlotCount };

// Names is indexed by TSlot, so its eight entries line up with the arrays InsertSql builds.
struct TMaterialColumns {
    TMaterialLayout Layout;
    const char* Names[SlotCount]; // nullptr: the field is not written
};

// clang-format off
constexpr TMaterialColumns kColumns[] = {
    {TMaterialLayout::FilmLeftRight,
     {"lfilm_icode", "lfilm_box1", "lfilm_box2", "rfilm_icode", "rfilm_box1", "rfilm_box2", nullptr, nullptr}},
    {TMaterialLayout::FilmValve,
     {"lfilm_icode", "lfilm_box1", "lfilm_box2", "valve_icode", "valve_serial", nullptr, nullptr, nullptr}},
    {TMaterialLayout::Film,
     {"lfilm_icode", "lfilm_box1", "lfilm_box2", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {TMaterialLayout::CanEndOvercap,
     {"can_icode", "can_bcode", nullptr, "metalend_icode", "metalend_bcode", nullptr, "overcap_icode",
      "overcap_shpord"}},
    {TMaterialLayout::FilmFilter,
     {"lfilm_icode", "lfilm_box1", "lfilm_box2", "filter_icode", "filter_rrb", "filter_pos", nullptr, nullptr}},
};
// clang-format on

const TMaterialColumns* columnsOf(TMaterialLayout layout) {
    // A layout with no entry gives nullptr, and InsertSql then writes no material columns at all.
    for (const TMaterialColumns& c : kColumns)
        if (c.Layout == layout) return &c;
    return nullptr;
}
} // namespace

void TFilm::Clear() {
    Machine = 0;
    Supplier.clear();
    Code1 = 0;
    Code1Box1.clear();
    Code1Box2.clear();
    Code2 = 0;
    Code2Box1.clear();
    Code2Box2.clear();
    Code3 = 0;
    Code3Box1.clear();
    Product = 0;
    Operator.clear();
}

QString TFilm::InsertSql(int machine, const QDateTime& at) const {
    TSql s;
    s.AddInt(QStringLiteral("mach_no"), machine);
    // The time is four digits with no separator, for example 14:05 becomes "1405".
    s.Add(QStringLiteral("tim_e"), at.toString(QStringLiteral("HHmm")), true);
    s.Add(QStringLiteral("dat_e"), at.toString(QStringLiteral("yyyyMMdd")), true);
    s.Add(QStringLiteral("supp_lier"), Supplier, true);
    // The layout comes from the `machine` argument, not from the Machine member.
    if (const TMaterialColumns* columns = columnsOf(TMachineProfile(machine).MaterialLayout())) {
        // These arrays run in parallel by slot. A slot with a pointer in `texts` is written as
        // quoted text, and any other slot as its number in `codes`. The zeros sit at text slots
        // and are never read.
        const int codes[SlotCount] = {Code1, 0, 0, Code2, 0, 0, Code3, 0};
        const QString* texts[SlotCount] = {nullptr,    &Code1Box1, &Code1Box2, nullptr,
                                           &Code2Box1, &Code2Box2, nullptr,    &Code3Box1};
        for (int i = 0; i < SlotCount; ++i) {
            const char* name = columns->Names[i];
            if (!name) continue;
            if (texts[i])
                s.Add(QLatin1String(name), *texts[i], true);
            else
                s.AddInt(QLatin1String(name), codes[i]);
        }
    }
    s.AddInt(QStringLiteral("pro_duct"), Product);
    s.Add(QStringLiteral("op_name"), Operator, true);
    return s.InsertText(QStringLiteral("INSERT INTO pkgmat"), QStringLiteral("Values"), QString());
}

void TFilm::Save(int machine) const {
    // One reading of the clock, so the row's time and date match the moment given to the writer.
    const QDateTime now = StationNow();
    RunRecordSql(InsertSql(machine, now), now);
}

bool FilmBoxAccepted(const QString& text, int maxLength) {
    // With a maximum of 10, nine or more characters pass and eight fail. A maximum of zero or less
    // passes any text, including empty.
    return maxLength <= 0 || text.size() >= maxLength - 1;
}
