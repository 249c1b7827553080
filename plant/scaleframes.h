#pragma once
// Frames as the plant's check scales send them, one per reading, for each of the
// station's eight scale types. Used by the scale simulator and by the tests.
#include <QByteArray>
#include <QString>

namespace plant {

struct TFrameOptions {
    bool DecimalComma = false; // "342,50" instead of "342.50"
    bool Settled = true;       // latch scales: blank at the 13th character
    bool StatusOk = true;      // check weigher: status character matches the valid character
    char ValidChar = 'O';      // check weigher: the station's valid character
    bool LineFeed = true;      // LF after a CR terminator
};

// The scale type's position (0..7) by its name, -1 when unknown.
int ScaleTypeByName(const QString& name);

// One frame with its terminator; the weight in grams.
QByteArray MakeScaleFrame(int scaleType, double grams, const TFrameOptions& opt = {});

// Frames the station must drop: no terminator, too short, not a number.
QByteArray MakeBadFrame(int scaleType, unsigned variant);

} // namespace plant
