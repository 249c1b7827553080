#pragma once
// The downtime log of the ICA bagger lines: for each cause group the reason picked
// and the minutes lost, and one production count; one `dtlogs` row a save.
#include <QString>

class TDownTimeSave {
public:
    TDownTimeSave() { Clear(); }

    // The cause groups (and the production count) in the order of their columns.
    enum TGroup {
        StartUp,
        Material,
        RoastGrind,
        Mechanical,
        Quality,
        Film,
        Cleaning,
        ChangeOver,
        ReStock,
        Personal,
        PlannedDown,
        ProductionCount,
        GroupCount
    };
    struct TEntry {
        QString Reason; // empty: none picked
        int Number = 0; // minutes, or the count
    };

    void Clear();
    // The INSERT of the log; empty when the initials are too short for a row.
    QString InsertSql() const;
    // Written through the station's record writer; false (nothing written) when the
    // operator initials, trimmed, are shorter than two characters.
    bool Save() const;

    int Shift;
    int Machine;
    int Product;
    TEntry Entries[GroupCount];
    QString OperatorInitials;
};

// The columns of a group's reason and number.
struct TDownTimeColumns {
    const char* Reason;
    const char* Number;
};
TDownTimeColumns DownTimeColumns(TDownTimeSave::TGroup group);
