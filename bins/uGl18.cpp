/*
 * Reads one record of the plant table `gl18` into a TGl18 and writes back only its empty and zero
 * flags. Load must run before SaveFlags, because SaveFlags writes to the record number that Load
 * kept.
 */
#include "bins/uGl18.h"

#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"

void TGl18::Clear() {
    Record = 0;
    Blend = 0;
    Weight = 0;
    Description.clear();
    GasTimer = 0;
    StatusP.clear();
    StatusR.clear();
    Empty = false;
    Zeroed = false;
    Refresh = 0;
}

bool TGl18::Load(int record, TdbfServ& server) {
    TStringListDbf r;
    const bool read = server.ReadRecord(QStringLiteral("gl18"), record, r);
    // Clearing comes after the read, not before, so a failed read leaves every field cleared while
    // Record below still keeps the number asked for.
    Clear();
    Record = record;
    if (!read) return false;
    Blend = DbfInt(r, QStringLiteral("BLND_G1"));
    Weight = DbfFloat(r, QStringLiteral("WGT_G1"));
    Description = DbfValue(r, QStringLiteral("DESC_G1"));
    GasTimer = DbfInt(r, QStringLiteral("GAS_TIMR"));
    StatusP = DbfValue(r, QStringLiteral("STA_TUSP"));
    StatusR = DbfValue(r, QStringLiteral("STA_TUSR"));
    Empty = DbfInt(r, QStringLiteral("EMPTY_FLG")) != 0;
    Zeroed = DbfInt(r, QStringLiteral("ZERO_FLG")) != 0;
    Refresh = DbfInt(r, QStringLiteral("REF_FRSH"));
    return true;
}

bool TGl18::SaveFlags(TdbfServ& server) const {
    TStringListDbf f;
    DbfAddInt(f, QStringLiteral("EMPTY_FLG"), Empty ? 1 : 0);
    DbfAddInt(f, QStringLiteral("ZERO_FLG"), Zeroed ? 1 : 0);
    return WriteFields(server, QStringLiteral("gl18"), Record, f);
}
