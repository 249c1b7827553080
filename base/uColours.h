#pragma once
// The plant's named colours, as its screens and procedures name them: "green" is the
// dark green of a traffic light, "lime" the bright one. Qt's own Qt::green is lime.
#include <QColor>

#include <algorithm>
#include <cmath>

namespace PlantColour {
inline const QColor Black{0x00, 0x00, 0x00};
inline const QColor White{0xFF, 0xFF, 0xFF};
inline const QColor Red{0xFF, 0x00, 0x00};
inline const QColor Green{0x00, 0x80, 0x00};
inline const QColor Lime{0x00, 0xFF, 0x00};
inline const QColor Olive{0x80, 0x80, 0x00};
inline const QColor Yellow{0xFF, 0xFF, 0x00};
inline const QColor Blue{0x00, 0x00, 0xFF};
inline const QColor Aqua{0x00, 0xFF, 0xFF};

// The same hues where text is written on them, or where they are the text on a light
// form: pure red and olive are too light under yellow or white text, and pure red too
// light on a grey form, to be read from two metres (less than 4.5:1).
inline const QColor RedUnderText{0xC0, 0x00, 0x00};
inline const QColor OliveUnderText{0x6B, 0x6B, 0x00};
inline const QColor RedText{0xC0, 0x00, 0x00};
inline const QColor BlueText{0x00, 0x00, 0xC0};
// Above the maximum is giveaway, not a short weight: amber, not red.
inline const QColor AmberUnderText{0x8A, 0x4B, 0x00};
} // namespace PlantColour

// Contrast of two colours as the accessibility guidelines reckon it, from 1 (none) to 21
// (black on white).
inline double RelativeLuminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
inline double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The least contrast of any text the station shows on its colours.
inline constexpr double kLeastTextContrast = 4.5;
