#include "bins/uBinView.h"

#include "bins/uPkgCmd.h"

namespace {
constexpr TBinLabelNames kBinsNames{"txtBlendDesc", "txtBlend_Num", "txtWeight", "txtTime_Stat",
                                    "txtGrind_Num"};
constexpr TBinLabelNames kRowNames{"txtBlendDesc", "txtBlendNo", "txtWeight", "txtStat", "txtGrind"};
constexpr TBinLabelNames kVeltecoNames{"txtBlendDesc", "txtBlendNo", "txtWeight", "txtTimeStat",
                                       "txtGrindNo"};

// The two rows of eight-bin screens: records 1..4 left, 5..8 right.
void twoRows(TBinLayout& l, bool rightOwnFields) {
    for (int side = 0; side < 2; ++side)
        for (int p = 1; p <= 4; ++p) {
            const QString row = side ? QStringLiteral("R") : QStringLiteral("L");
            TBinPlace b;
            b.Caption = QStringLiteral("Bin %1%2").arg(p).arg(row);
            b.Names = row + QString::number(p);
            b.ShapeName = QStringLiteral("shpBin%1%2").arg(p).arg(row);
            b.Record = p + 4 * side;
            b.Position = p;
            b.Side = side;
            b.SideDigit = side && rightOwnFields ? 2 : 1;
            b.Bit = side && rightOwnFields ? p - 1 : b.Record - 1;
            b.Gate = GateIndex(p, side);
            b.ReadyAtRecord = p + 4 * side;
            // LASTBIN holds the bin's index within the fields' numbering: 0..3 in a row of
            // its own, 4..7 for the right row sharing the left's fields or in LASTBIN2.
            b.LastDumpValue = b.Record - 1;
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
        const bool bin8 = screen == TBinScreen::Bin8;
        if (bin8) {
            l.System = 4;
            l.Side = 0;
        }
        l.LabelNames = kBinsNames;
        l.FlavourDescriptions = !bin8 && l.System == 8;
        l.EmptyFlags = screen == TBinScreen::FlavourGroundBins;
        for (int n = 1; n <= 4; ++n) {
            TBinPlace b;
            b.Position = n;
            b.Side = l.Side;
            b.SideDigit = l.Side + 1;
            b.Bit = n - 1;
            b.ReadyAtRecord = n;
            b.LastDumpValue = n - 1;
            b.Names = QString::number(n);
            b.ShapeName = QStringLiteral("shpBin%1").arg(n);
            switch (screen) {
            case TBinScreen::Bins:
                b.Caption = QStringLiteral("Bin # %1").arg(n);
                b.Record = n - 1;
                b.Gate = GateIndex(n, l.Side);
                b.ShapeName.clear();
                break;
            case TBinScreen::FlavourGroundBins:
                b.Caption = QStringLiteral("Bin %1").arg(n);
                b.Record = l.Side == 0 ? n : n + 4;
                b.Gate = GateIndex(n, l.Side);
                b.LastDumpValue = -1; // the empty flags stand where "LD" would
                break;
            default: // Bin8: the right-hand bins 5..8 of system 4
                b.Caption = QStringLiteral("Bin %1R").arg(n);
                b.Names = QString::number(n + 4);
                b.ShapeName = QStringLiteral("shpBin%1").arg(n + 4);
                b.Record = n + 4;
                b.Position = n + 4; // its gate log names bins 5..8
                b.Bit = n + 3;
                b.Gate = n + 3;
                b.ReadyAtRecord = n + 4;
                b.LastDumpValue = n + 3; // LASTBIN1 of 4..7
                break;
            }
            l.Bins << b;
        }
        break;
    }
    case TBinScreen::Bin10:
        l.LabelNames = kRowNames;
        l.FirstRoaster = profile.FirstRoaster();
        l.LastRoaster = profile.LastRoaster();
        twoRows(l, profile.RightRowOwnFields());
        break;
    case TBinScreen::Velteco:
        l.LabelNames = kVeltecoNames;
        l.FirstRoaster = 1;
        l.LastRoaster = 7;
        twoRows(l, true);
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
            b.Record = n;
            b.Position = n;
            b.SideDigit = 2;
            b.Bit = n - 1;
            b.Gate = n - 1;
            b.ReadyAtRecord = n;
            b.LastDumpValue = n - 1;
            l.Bins << b;
        }
        break;
    case TBinScreen::WholeBeanTotes:
        l.LabelNames = kRowNames;
        l.TemperStatus = true;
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
        return l;
    default:
        break;
    }
    l.BinTable = QStringLiteral("grinder%1").arg(l.System);
    return l;
}

QString TemperText(int seconds) {
    if (seconds == 0) return QStringLiteral("Ready");
    return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

TBinShown ShowBin(const TBinLayout& layout, const TBinPlace& place, const TStringListDbf& bin,
                  const TStringListDbf& pkgstat, const QString& shown, int machine, const QString& flavour,
                  int icaStep, int icaSource) {
    TBinShown s;
    const int step = DbfInt(pkgstat, SideField(QStringLiteral("PMSTEP"), place.SideDigit - 1));
    const int start = DbfInt(pkgstat, SideField(QStringLiteral("PMSTART"), place.SideDigit - 1));
    QString dump = QStringLiteral("Dump");
    if (layout.CanlineDumps) {
        if (machine != 14 || place.Position >= 4)
            dump = QStringLiteral("603 Dump");
        else if (icaStep == 1 && icaSource == place.Position)
            dump = QStringLiteral("ICA Dump");
        else
            dump = QStringLiteral("401 Dump");
    }
    if (layout.TemperStatus)
        s.Status = DbfInt(bin, QStringLiteral("TEMPER")) != 0 ? DbfValue(bin, QStringLiteral("TEMPER"))
                                                              : QStringLiteral("Ready");
    else
        s.Status = BinStatusText(bin, step, start, place.Bit, shown, dump);
    s.Description = layout.FlavourDescriptions ? flavour : DbfValue(bin, QStringLiteral("BLEND_DESC"));
    s.BlendNo = DbfValue(bin, QStringLiteral("BLEND_NO"));
    s.Weight = DbfValue(bin, QStringLiteral("WEIGHT"));
    s.Grind = DbfValue(bin, QStringLiteral("GRIND_NO"));
    s.LastDump =
        place.LastDumpValue >= 0 &&
        DbfInt(pkgstat, SideField(QStringLiteral("LASTBIN"), place.SideDigit - 1)) == place.LastDumpValue;
    s.Empty =
        layout.EmptyFlags && (DbfInt(pkgstat, QStringLiteral("SWIFLG")) & Swiflg::BinEmpty(place.Position));
    return s;
}
