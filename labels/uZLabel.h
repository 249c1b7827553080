#pragma once
// The GL bag label of the Zebra printer: up to six text lines per product, kept in
// `zlabel` (maintained outside the station), sent in ZPL on the Zebra port. The line
// texts carry accents as two-character escapes ("Caf/e"); the printer takes them as
// code page 850 bytes.
#include <QByteArray>
#include <QString>

#include <array>

class TComPort;

class TZLabel {
public:
    static constexpr int kLines = 6;

    TZLabel() = default;

    // Product code -1, every text empty, every number 0.
    void Clear() { *this = TZLabel(); }
    // The layout of the product; false (and cleared) when there is none or the
    // database could not say.
    bool Load(int productCode);

    int ProdCode = -1;
    QString ProdDesc; // not printed
    // Line n of the label is index n - 1.
    std::array<QString, kLines> Text{};
    std::array<int, kLines> Line{}; // the field's first coordinate, in printer dots
    std::array<int, kLines> Size{}; // size step of the line's font
};

// The text with its accent escapes turned into the Zebra's code page 850 bytes. Any
// other character goes as its Latin-1 byte; one beyond Latin-1 (none is expected in
// a layout) becomes '?'.
QByteArray ConvertAccents(const QString& text);
// The same escapes turned into the letters they stand for, for a page drawn as text.
// Every other character stays as it is.
QString ConvertAccentsToText(const QString& text);

// Width in dots of the text in the Zebra's font 0 at font width w.
int ZebraTextWidth(const QString& text, int w);
// Where a line of that width starts so that it sits in the middle of the label; 0,
// after a warning to the operator, when it does not fit.
int CentreOffset(const QString& text, int w);
// The ZPL field of one line: origin, font, data, CR.
QByteArray ZebraTextLine(int line, int size, const QString& text);

// Cancels what the printer still has queued, then sends the label of the current
// product with the machine's quantity. Nothing when the port is not open; a message
// when the product has no layout.
void PrintZebraLabel(TComPort& zebra);
