#include "labels/uZLabel.h"

#include "base/uComPort.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uWait.h"
#include "data/uExpress.h"
#include "workflow/uWorkState.h"

#include <QPointer>

#include <cstdlib>

namespace {
// Widths of the characters 32 to 127 in the Zebra's font 0, in 1/8782 of the font
// width; every other character is as wide as a blank.
constexpr int kFullWidth = 8782;
constexpr int kCharWidths[96] = {
    2602, 2602, 4228, 4228, 4228, 7969, 5367, 2602, // 32-39
    2602, 2602, 4228, 7969, 2602, 2602, 4228, 4228, // 40-47
    4228, 4228, 4228, 4228, 4228, 4228, 4228, 4228, // 48-55
    4228, 4228, 2602, 2602, 8782, 7969, 8782, 3903, // 56-63
    4066, 4879, 4879, 4716, 5204, 4391, 4391, 5204, // 64-71
    5367, 2439, 3903, 4879, 4228, 6668, 5367, 5042, // 72-79
    4879, 5042, 5204, 4716, 4391, 5367, 4716, 7156, // 80-87
    4879, 4879, 4391, 4066, 2602, 4228, 4391, 4391, // 88-95
    4228, 4066, 4391, 3903, 4391, 4228, 2439, 4391, // 96-103
    4391, 2277, 2277, 3903, 2277, 6668, 4391, 4228, // 104-111
    4391, 4391, 2927, 3740, 2439, 4391, 3903, 5855, // 112-119
    3903, 3903, 3415, 4228, 4391, 4228, 4391, 8782, // 120-127
};

// The label is 1100 dots across the bag; a centred line keeps 30 dots clear of its
// start.
constexpr int kLabelWidth = 1100;
constexpr int kLeadingClear = 30;

// The printer drops its queued formats after "~JA" before it takes a new one.
constexpr int kCancelSettleMs = 500;

// An escape and the letter after it stand for one accented letter: its code page 850
// byte on the Zebra wire, and the letter itself on a page drawn as text. Acute O goes
// as 0xF4 although code page 850 has it at 0xE0: deliberately, that is the byte the GL
// bag printers are sent.
struct TAccent {
    char16_t Escape;
    char16_t Letter;
    unsigned char Byte;
    char16_t Accented;
};
constexpr TAccent kAccents[] = {
    {u'/', u'a', 0xA0, u'á'},  {u'/', u'A', 0xB5, u'Á'},  {u'/', u'e', 0x82, u'é'},
    {u'/', u'E', 0x90, u'É'},  {u'/', u'o', 0xA2, u'ó'},  {u'/', u'O', 0xF4, u'Ó'},
    {u'/', u'u', 0xA3, u'ú'},  {u'/', u'U', 0xE9, u'Ú'},  {u'/', u'c', 0x87, u'ç'},
    {u'/', u'C', 0x80, u'Ç'},  {u'\\', u'a', 0x85, u'à'}, {u'\\', u'A', 0xB7, u'À'},
    {u'\\', u'e', 0x8A, u'è'}, {u'\\', u'E', 0xD4, u'È'}, {u'\\', u'o', 0x95, u'ò'},
    {u'\\', u'O', 0xE3, u'Ò'}, {u'\\', u'u', 0x97, u'ù'}, {u'\\', u'U', 0xEB, u'Ù'},
    {u'\\', u'c', 0x87, u'ç'}, {u'\\', u'C', 0x80, u'Ç'}, {u'^', u'a', 0x83, u'â'},
    {u'^', u'A', 0xB6, u'Â'},  {u'^', u'e', 0x88, u'ê'},  {u'^', u'E', 0xD2, u'Ê'},
    {u'^', u'o', 0x93, u'ô'},  {u'^', u'O', 0xE2, u'Ô'},  {u'^', u'u', 0x96, u'û'},
    {u'^', u'U', 0xEA, u'Û'},  {u'^', u'c', 0x87, u'ç'},  {u'^', u'C', 0x80, u'Ç'},
    {u'~', u'c', 0x87, u'ç'},  {u'~', u'C', 0x80, u'Ç'},
};

bool isEscape(QChar c) {
    return c == u'/' || c == u'\\' || c == u'^' || c == u'~';
}

const TAccent* findAccent(QChar escape, QChar letter) {
    for (const TAccent& a : kAccents)
        if (a.Escape == escape.unicode() && a.Letter == letter.unicode()) return &a;
    return nullptr;
}

// Walks the text as the escapes read: `visit(accent, c)` once for every character
// that stands for itself (accent null) and once for every escape pair (its letter in
// c; accent null when the pair stands for nothing but that letter). An escape that
// ends the text stands for itself.
template <class Visit> void walkAccents(const QString& text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isEscape(c) || i + 1 == text.size()) {
            visit(nullptr, c);
            continue;
        }
        const QChar letter = text.at(++i);
        visit(findAccent(c, letter), letter);
    }
}

int charWidth(QChar c) {
    const char16_t code = c.unicode();
    return code >= 32 && code <= 127 ? kCharWidths[code - 32] : kCharWidths[0];
}

// width × w ÷ 8782 to the nearest integer, in exact arithmetic. A term exactly half
// way (a 4391-wide character at an odd font width) goes to the even neighbour, as
// floating-point rounding to nearest does by default.
int scaledWidth(int width, int w) {
    const qint64 q = qint64(width) * w;
    const qint64 whole = q / kFullWidth;
    const qint64 twiceRest = 2 * std::llabs(q % kFullWidth);
    const bool up = twiceRest > kFullWidth || (twiceRest == kFullWidth && whole % 2 != 0);
    return int(up ? whole + (q < 0 ? -1 : 1) : whole);
}

const QString kSelect = QStringLiteral("SELECT * from zlabel WHERE Prod_Code=%1");
} // namespace

bool TZLabel::Load(int productCode) {
    TSQLStatement st(Cbase());
    if (!st.Execute(kSelect.arg(productCode))) {
        Clear();
        return false;
    }
    ProdCode = st.FieldAsInteger(QStringLiteral("PROD_CODE"));
    ProdDesc = st.FieldAsText(QStringLiteral("PROD_DESC"));
    for (int n = 1; n <= kLines; ++n) {
        Text[size_t(n - 1)] = st.FieldAsText(QStringLiteral("TEXT_%1").arg(n));
        Line[size_t(n - 1)] = st.FieldAsInteger(QStringLiteral("LINE_%1").arg(n));
        Size[size_t(n - 1)] = st.FieldAsInteger(QStringLiteral("SIZE_%1").arg(n));
    }
    return true;
}

QByteArray ConvertAccents(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    walkAccents(text, [&](const TAccent* accent, QChar c) {
        if (accent)
            out += char(accent->Byte);
        else
            out += c.unicode() < 256 ? char(c.unicode()) : '?';
    });
    return out;
}

QString ConvertAccentsToText(const QString& text) {
    QString out;
    out.reserve(text.size());
    walkAccents(text, [&](const TAccent* accent, QChar c) { out += accent ? QChar(accent->Accented) : c; });
    return out;
}

int ZebraTextWidth(const QString& text, int w) {
    int width = 0;
    for (const QChar c : text)
        if (!isEscape(c)) width += scaledWidth(charWidth(c), w);
    return width;
}

int CentreOffset(const QString& text, int w) {
    const int offset = (kLabelWidth - ZebraTextWidth(text, w)) / 2 - kLeadingClear;
    if (offset >= 0) return offset;
    ShowMessageBox(QStringLiteral("Warning, Zebra Label Text ") + text + QStringLiteral(" too long"),
                   TMsgKind::Warning, TMsgButtons::Ok);
    return 0;
}

QByteArray ZebraTextLine(int line, int size, const QString& text) {
    const int h = size * 8 + 14;
    // 0.7 × h truncated, in integers: 350 × 0.7 in floating point falls just short of 245.
    const int w = h * 7 / 10;
    return "^FO" + QByteArray::number(line) + ',' + QByteArray::number(CentreOffset(text, w)) + "^A0," +
           QByteArray::number(h) + ',' + QByteArray::number(w) + "^FD" + ConvertAccents(text) + "^FS\r";
}

void PrintZebraLabel(TComPort& zebra) {
    if (!zebra.IsOpen()) return;
    // The port belongs to the station, which may go while a wait or a message is up.
    QPointer<TComPort> port(&zebra);
    port->Write("~JA");
    TWaitLoop settle(port);
    if (settle.Run(kCancelSettleMs, [] { return false; }) == TWait::OwnerGone) return;

    const int code = Workflow().CurrentSpec.ProdCode;
    TZLabel label;
    if (!label.Load(code)) {
        ShowMessageBox(QString::asprintf("PC: %d - Label NOT FOUND for GL Bag Printer", code),
                       TMsgKind::Error, TMsgButtons::Ok);
        return;
    }
    if (!port) return;
    port->Write("^XA^PRD^FWR");
    for (size_t i = 0; i < TZLabel::kLines; ++i) {
        // A line too long for the label asks the operator first.
        const QByteArray field = ZebraTextLine(label.Line[i], label.Size[i], label.Text[i]);
        if (!port) return;
        port->Write(field);
    }
    // The quantity is the most the printer makes of one format; the next GL bag
    // label's "~JA" drops whatever is left of it.
    port->Write("^PQ" + QByteArray::number(Profile().ZebraQuantity()) + ",0,1,Y^XZ");
}
