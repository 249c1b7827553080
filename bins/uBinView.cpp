/*
 * Lays out each bin screen and fills in what every bin on it shows. BinLayout picks, per screen
 * kind and machine, the system, side, label name set, the table read and each bin's caption,
 * widget names, position and gate. onPlant then looks up where the plant keeps that gate's data.
 * ShowBin later uses a bin's record, the package status record and those place fields to produce
 * its status, description, blend, weight, grind, last-dump and empty flags. TemperText formats a
 * temper countdown.
 */
#include "bins/uBinView.h"

#include "bins/uPkgCmd.h"
#include "model/uPlantMap.h"

namespace {
// Each set holds the label name stems of one screen family: the four-bin screens, the two-row,
// canline and tote screens, and Velteco.
constexpr TBinLabelNames kBinsNames{"txtBlendDesc", "txtBlend_Num", "txtWeight", "txtTime_Stat",
                                    "txtGrind_Num"};
constexpr TBinLabelNames kRowNames{"txtBlendDesc", "txtBlendNo", "txtWeight", "txtStat", "txtGrind"};
constexpr TBinLabelNames kVeltecoNames{"txtBlendDesc", "txtBlendNo", "txtWeight", "txtTimeStat",
                                       "txtGrindNo"};

// Where the plant keeps the bin of gate `b.Gate` (model/uPlantMap.h): its record, its
// dump fields and bit, what LASTBIN says of it. Its gate log's ready-at is its own.
void onPlant(TBinPlace& b, int system) {
    b.Record = PlantMap::BinRecord(system, b.Gate);
    // The ready-at record starts as the bin's own record, so later code can point it elsewhere
    // without touching Record.
    b.ReadyAtRecord = b.Record;
    b.SideDigit = PlantMap::FieldDigit(system, b.Gate);
    b.Bit = PlantMap::StartBit(system, b.Gate);
    b.LastDumpValue = PlantMap::LastBinValue(system, b.Gate);
}

// The two rows of eight-bin screens: left L1..L4 (gates 0..3), right R1..R4 (4..7).
void twoRows(TBinLayout& l) {
    for (int side = 0; side < 2; ++side)
        for (int p = 1; p <= 4; ++p) {
            // For example, side 1 and p 2 give caption "Bin 2R", names "R2" and shape "shpBin2R".
            const QString row = side ? QStringLiteral("R") : QStringLiteral("L");
            TBinPlace b;
            b.Caption = QStringLiteral("Bin %1%2").arg(p).arg(row);
            b.Names = row + QString::number(p);
            b.ShapeName = QStringLiteral("shpBin%1%2").arg(p).arg(row);
            b.Position = p;
            b.Side = side;
            b.Gate = GateIndex(p, side);
            onPlant(b, l.System);
            l.Bins << b;
        }
}
} // namespace

TBinLayout BinLayout(TBinScreen screen, int machine) {
    const TMachineProfile profile(machine);
    TBinLayout l;
    l.Screen = screen;
    l.System = profile.SystemNo();
    l.Side = profile.PmIndex();
    switch (screen) {
    case TBinScreen::Bins:
    case TBinScreen::FlavourGroundBins:
    case TBinScreen::Bin8: {
        // Bin8 ignores the machine profile and always uses system 4, side 0.
        const bool bin8 = screen == TBinScreen::Bin8;
        if (bin8) {
            l.System = 4;
            l.Side = 0;
        }
        l.LabelNames = kBinsNames;
        // On system 8 (not Bin8), ShowBin shows the passed flavour text instead of BLEND_DESC.
        l.FlavourDescriptions = !bin8 && l.System == 8;
        l.EmptyFlags = screen == TBinScreen::FlavourGroundBins;
        for (int n = 1; n <= 4; ++n) {
            TBinPlace b;
            b.Position = n;
            b.Side = l.Side;
            b.Names = QString::number(n);
            b.ShapeName = QStringLiteral("shpBin%1").arg(n);
            switch (screen) {
            case TBinScreen::Bins:
                b.Caption = QStringLiteral("Bin # %1").arg(n);
                b.Gate = GateIndex(n, l.Side);
                // The plain Bins screen has no bin shape.
                b.ShapeName.clear();
                break;
            case TBinScreen::FlavourGroundBins:
                b.Caption = QStringLiteral("Bin %1").arg(n);
                b.Gate = GateIndex(n, l.Side);
                break;
            default: // Bin8: the right-hand bins 5..8 of system 4
                b.Caption = QStringLiteral("Bin %1R").arg(n);
                b.Names = QString::number(n + 4);
                b.ShapeName = QStringLiteral("shpBin%1").arg(n + 4);
                b.Position = n + 4; // its gate log names bins 5..8
                // Positions 5..8 map to gates 4..7, the same right-hand gates twoRows uses.
                b.Gate = n + 3;
                break;
            }
            onPlant(b, l.System);
            // The flavour ground bins' empty flags stand where "LD" would.
            if (screen == TBinScreen::FlavourGroundBins) b.LastDumpValue = -1;
            l.Bins << b;
        }
        break;
    }
    case TBinScreen::Bin10:
        l.LabelNames = kRowNames;
        l.FirstRoaster = profile.FirstRoaster();
        l.LastRoaster = profile.LastRoaster();
        twoRows(l);
        break;
    case TBinScreen::Velteco:
        l.LabelNames = kVeltecoNames;
        l.FirstRoaster = 1;
        l.LastRoaster = 7;
        twoRows(l);
        break;
    case TBinScreen::Canline:
        l.System = 7;
        l.LabelNames = kRowNames;
        l.CanlineDumps = true;
        l.FirstRoaster = 10;
        l.LastRoaster = 14;
        for (int n = 1; n <= 6; ++n) {
            TBinPlace b;
            b.Caption = QStringLiteral("Bin %1").arg(n);
            b.Names = QString::number(n);
            b.ShapeName = QStringLiteral("shpBin%1").arg(n);
            b.Position = n;
            // Canline bins 1..6 use gates 0..5.
            b.Gate = n - 1;
            onPlant(b, l.System);
            l.Bins << b;
        }
        break;
    case TBinScreen::WholeBeanTotes:
        l.LabelNames = kRowNames;
        l.TemperStatus = true;
        // Totes 61..64 have no gate and no plant lookup. LastDumpValue -1 keeps ShowBin from ever
        // flagging a last dump, and TemperStatus means BinStatusText is not used for them.
        for (int n = 1; n <= 4; ++n) {
            TBinPlace b;
            b.Caption = QStringLiteral("Bin %1").arg(60 + n);
            b.Names = QString::number(n);
            b.ShapeName = QStringLiteral("shpBin%1").arg(n);
            b.Record = 60 + n;
            b.Position = n;
            b.Gate = -1;
            b.LastDumpValue = -1;
            l.Bins << b;
        }
        l.BinTable = QStringLiteral("roaster");
        // This returns early, so BinTable stays "roaster" and is not overwritten below.
        return l;
    default:
        break;
    }
    // For example, system 4 reads table "grinder4".
    l.BinTable = QStringLiteral("grinder%1").arg(l.System);
    return l;
}

QString TemperText(int seconds) {
    if (seconds == 0) return QStringLiteral("Ready");
    // For example, 125 seconds gives "2:05".
    return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

TBinShown ShowBin(const TBinLayout& layout, const TBinPlace& place, const TStringListDbf& bin,
                  const TStringListDbf& pkgstat, const QString& shown, int machine, const QString& flavour,
                  int icaStep, int icaSource) {
    TBinShown s;
    // SideField picks the PMSTEP and PMSTART fields of this bin's side, using SideDigit - 1.
    const int step = DbfInt(pkgstat, SideField(QStringLiteral("PMSTEP"), place.SideDigit - 1));
    const int start = DbfInt(pkgstat, SideField(QStringLiteral("PMSTART"), place.SideDigit - 1));
    QString dump = QStringLiteral("Dump");
    // On canline screens, a machine other than 14, or positions 4 and up, show "603 Dump". Machine
    // 14 bins 1..3 show "ICA Dump" only while icaStep is 1 and icaSource equals the position;
    // otherwise they show "401 Dump".
    if (layout.CanlineDumps) {
        if (machine != 14 || place.Position >= 4)
            dump = QStringLiteral("603 Dump");
        else if (icaStep == 1 && icaSource == place.Position)
            dump = QStringLiteral("ICA Dump");
        else
            dump = QStringLiteral("401 Dump");
    }
    // A nonzero TEMPER shows the field's own text; zero shows "Ready".
    if (layout.TemperStatus)
        s.Status = DbfInt(bin, QStringLiteral("TEMPER")) != 0 ? DbfValue(bin, QStringLiteral("TEMPER"))
                                                              : QStringLiteral("Ready");
    else
        s.Status = BinStatusText(bin, step, start, place.Bit, shown, dump);
    s.Description = layout.FlavourDescriptions ? flavour : DbfValue(bin, QStringLiteral("BLEND_DESC"));
    s.BlendNo = DbfValue(bin, QStringLiteral("BLEND_NO"));
    s.Weight = DbfValue(bin, QStringLiteral("WEIGHT"));
    s.Grind = DbfValue(bin, QStringLiteral("GRIND_NO"));
    // This is true only when the place has a LASTBIN value (not -1) and that side's LASTBIN field
    // equals it.
    s.LastDump =
        place.LastDumpValue >= 0 &&
        DbfInt(pkgstat, SideField(QStringLiteral("LASTBIN"), place.SideDigit - 1)) == place.LastDumpValue;
    // The empty flag is read only on layouts with EmptyFlags, from the SWIFLG bit that
    // Swiflg::BinEmpty gives for this position.
    s.Empty =
        layout.EmptyFlags && (DbfInt(pkgstat, QStringLiteral("SWIFLG")) & Swiflg::BinEmpty(place.Position));
    return s;
}
