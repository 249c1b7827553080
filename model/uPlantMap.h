#pragma once
// Where the plant keeps each bin of a packaging system, as the bin screens, their gate
// log and the plant controller all read it: one table, so that the bin an operator
// dumps is the bin the plant empties and the bin the screen marks.
//
// A system's bins are addressed by their gate index g, 0..7: position p (1..4) on side
// q (0: the left row or the first PM, 1: the right row or the second) is
// g = (p - 1) + 4q. For gate g of system S:
//   - its record in the bin table (grinder + S) is g + 1: records 1..8, the left row
//     or first PM 1..4, the right row or second PM 5..8 (the canline's six bins 1..6);
//   - the dump fields of `pkgstat` record S that show it are PMSTEP<d>, PMSTART<d> and
//     LASTBIN<d>, where d is the side's own digit (g / 4 + 1), except on systems 3 and
//     4, whose two rows share the fields ending in 1, and on the canline (system 7),
//     whose bins are all on the fields ending in 2;
//   - its bit in PMSTART<d> is g mod 4 on a side's own fields and g where fields are
//     shared (bits 4..7 for the right row of systems 3 and 4);
//   - LASTBIN<d> holds the gate index g of the bin dumped last on those fields.
// Record 0 of a bin table holds no bin.
#include <QByteArray>

namespace PlantMap {

enum class TFields {
    PerSide, // each side its own fields, bits 0..3
    Shared1, // both rows on the fields ending in 1, bits 0..7
    Side2,   // every bin on the fields ending in 2 (the canline's six)
};

inline TFields FieldsOf(int system) {
    switch (system) {
    case 3:
    case 4:
        return TFields::Shared1;
    case 7:
        return TFields::Side2;
    default:
        return TFields::PerSide;
    }
}

inline int GateOf(int position, int side) {
    return (position - 1) + 4 * side;
}

inline int BinRecord(int /*system*/, int gate) {
    return gate + 1;
}

// The digit of the dump fields (PMSTEP1 or PMSTEP2) that show the bin.
inline int FieldDigit(int system, int gate) {
    switch (FieldsOf(system)) {
    case TFields::Shared1:
        return 1;
    case TFields::Side2:
        return 2;
    case TFields::PerSide:
        break;
    }
    return gate / 4 + 1;
}

// The bin's bit in PMSTART<digit>.
inline int StartBit(int system, int gate) {
    return FieldsOf(system) == TFields::PerSide ? gate % 4 : gate;
}

// What LASTBIN<digit> holds once the bin was the last one dumped.
inline int LastBinValue(int /*system*/, int gate) {
    return gate;
}

inline QByteArray FieldName(const char* stem, int system, int gate) {
    return QByteArray(stem) + QByteArray::number(FieldDigit(system, gate));
}

} // namespace PlantMap
