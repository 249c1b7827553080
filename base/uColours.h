#pragma once
// The plant's named colours, as its screens and procedures name them: "green" is the
// dark green of a traffic light, "lime" the bright one. Qt's own Qt::green is lime.
#include <QColor>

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
} // namespace PlantColour
