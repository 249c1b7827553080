#pragma once
// Scale frame layouts and the scale port settings.
#include <QChar>
#include <QString>

#include <array>

struct TScaleDefs {
    const char* Name;
    int FrameLength;  // the weight starts this many characters before the frame end; 0 = after STX
    int WeightLength; // characters of weight text
    bool LatchMode;
    bool CheckWeigher;
};

// The stored `Scale` setting is the position in this table.
inline constexpr std::array<TScaleDefs, 8> ScaleTypes = {{
    {"Sartorius", 11, 8, false, false},
    {"Mettler", 9, 7, false, false},
    {"Ishida", 6, 5, false, false},
    {"Denver", 0, 0, false, false},
    {"Bizerba", 11, 6, false, false},
    {"AND", 12, 9, false, false},
    {"UMC600", 11, 8, true, false},
    {"Chk Weight", 0, 0, false, true},
}};

struct TScaleSettings {
    int ScaleType = 0;
    int Port = 1; // 1..5 = COM1..COM5, 0 = none
    int Baud = 9600;
    int Parity = 0;   // 0 none, 1 even, 2 odd
    int StopBits = 0; // 0 one, 1 two
    int DataBits = 1; // 0 seven, 1 eight
    int FrameLength = 11;
    int WeightLength = 8;
    QChar ValidChar = QLatin1Char('O'); // QChar() = none
    int NoAvgs = 10;
    bool LatchMode = false;
    bool CheckWeigher = false;
    bool ManualCheck = false;

    // Copies frame length, weight length and the two flags from the type's row;
    // a type outside the table leaves them as they are.
    void TakeTypeDefs();
};

inline void TScaleSettings::TakeTypeDefs() {
    if (ScaleType < 0 || ScaleType >= int(ScaleTypes.size())) return;
    const TScaleDefs& d = ScaleTypes[size_t(ScaleType)];
    FrameLength = d.FrameLength;
    WeightLength = d.WeightLength;
    LatchMode = d.LatchMode;
    CheckWeigher = d.CheckWeigher;
}
