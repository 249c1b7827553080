#include "scaleframes.h"

#include "weighing/uScaleDefs.h"

#include <cstdio>

namespace plant {
namespace {
// The weight right-aligned in `width` characters, with as many decimals as fit.
QByteArray fitWeight(double grams, int width, bool comma) {
    QByteArray text;
    for (int decimals = 2; decimals >= 0; --decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, grams);
        text = buf;
        if (text.size() <= width) break;
    }
    if (comma) text.replace('.', ',');
    return text.right(width);
}
} // namespace

int ScaleTypeByName(const QString& name) {
    for (size_t i = 0; i < ScaleTypes.size(); ++i)
        if (name.compare(QLatin1String(ScaleTypes[i].Name), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QByteArray MakeScaleFrame(int scaleType, double grams, const TFrameOptions& opt) {
    if (scaleType < 0 || scaleType >= int(ScaleTypes.size())) return {};
    const TScaleDefs& d = ScaleTypes[size_t(scaleType)];
    const QByteArray crlf = opt.LineFeed ? QByteArray("\r\n") : QByteArray("\r");
    if (d.CheckWeigher) {
        QByteArray status;
        if (opt.ValidChar == '2')
            status = opt.StatusOk ? "012" : "01X";
        else if (opt.ValidChar != '9')
            status = QByteArray(1, opt.StatusOk ? opt.ValidChar : (opt.ValidChar == 'X' ? 'Y' : 'X'));
        return "\x02" + status + fitWeight(grams, 8, opt.DecimalComma) + "g\x03";
    }
    if (d.FrameLength == 0) // Denver: the weight follows STX
        return "\x02  " + fitWeight(grams, 8, opt.DecimalComma).trimmed() + "\x03";
    const QByteArray weight = fitWeight(grams, d.WeightLength, opt.DecimalComma);
    if (d.LatchMode) {
        // 3 + weight + 3 = 14 characters; the 13th is the motion flag.
        return "ST " + weight + " " + (opt.Settled ? " " : "M") + "g" + crlf;
    }
    // The weight sits frame-length characters before the end, followed by the unit.
    QByteArray tail = " g";
    tail = tail.leftJustified(d.FrameLength - d.WeightLength, ' ', true);
    return "N +" + weight + tail + crlf;
}

QByteArray MakeBadFrame(int scaleType, unsigned variant) {
    switch (variant % 4) {
    case 0: // too short for most types, and never a number
        return "\x02 --.-\r\n";
    case 1: // not a number where the weight should be
        return MakeScaleFrame(scaleType, 0).replace('0', 'x');
    case 2: // noise without a terminator
        return QByteArray("\x7f\xfe garbage ", 11);
    default: // out of range
        return MakeScaleFrame(scaleType, -50.0);
    }
}

} // namespace plant
