#pragma once
// Code 39 bar codes, drawn by the station itself: the plant's screens show numbers as
// Code 39 the way its Windows stations did with a bar-code font, and Debian ships no
// such font.
#include <QString>
#include <QVector>

struct TBarcodeSymbol {
    // Module by module from the start character to the stop character, no quiet zone:
    // true for a bar, false for a space. Empty when the text cannot be encoded.
    QVector<bool> Modules;
    // What is printed under the bars ("*40123*").
    QString Text;
    // Why the text cannot be encoded.
    QString Error;
    bool Ok() const { return !Modules.isEmpty(); }
};

// The Code 39 symbol of the text. A '*' at either end is dropped first: with a bar-code
// font the operator types the start and stop characters, here they are added.
TBarcodeSymbol Code39Symbol(const QString& text);
