// The Zebra label's text handling: accent escapes to code page 850 bytes (and to the
// letters they stand for), text widths in the printer's font, centring, ZPL lines.
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "labels/uZLabel.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}
} // namespace

TEST(ConvertAccents, EveryEscapeWithEveryLetter) {
    // Per escape, the byte and the letter for a, A, e, E, o, O, u, U, c, C; 0 and
    // QChar() where the pair stands for the plain letter alone.
    const QString letters = QStringLiteral("aAeEoOuUcC");
    const struct {
        QChar Escape;
        int Bytes[10];
        const char16_t* Text;
    } rows[] = {
        {u'/', {0xA0, 0xB5, 0x82, 0x90, 0xA2, 0xF4, 0xA3, 0xE9, 0x87, 0x80}, u"áÁéÉóÓúÚçÇ"},
        {u'\\', {0x85, 0xB7, 0x8A, 0xD4, 0x95, 0xE3, 0x97, 0xEB, 0x87, 0x80}, u"àÀèÈòÒùÙçÇ"},
        {u'^', {0x83, 0xB6, 0x88, 0xD2, 0x93, 0xE2, 0x96, 0xEA, 0x87, 0x80}, u"âÂêÊôÔûÛçÇ"},
        {u'~', {0, 0, 0, 0, 0, 0, 0, 0, 0x87, 0x80}, u"aAeEoOuUçÇ"},
    };
    for (const auto& row : rows) {
        for (int i = 0; i < letters.size(); ++i) {
            const QString pair = QString(row.Escape) + letters.at(i);
            const QByteArray wire = row.Bytes[i] ? bytes({row.Bytes[i]}) : letters.mid(i, 1).toLatin1();
            EXPECT_EQ(ConvertAccents(pair), wire) << pair.toStdString();
            EXPECT_EQ(ConvertAccentsToText(pair), QString(QChar(row.Text[i]))) << pair.toStdString();
        }
    }
}

TEST(ConvertAccents, TextsAroundTheEscapes) {
    const struct {
        QString Text;
        QByteArray Wire;
        QString Letters;
    } cases[] = {
        {"Caf/e", QByteArray("Caf") + bytes({0x82}), QStringLiteral("Café")},
        // An escape at the end has nothing to combine with: it stays.
        {"Cr^", "Cr^", "Cr^"},
        {"^", "^", "^"},
        // An escape before a letter it has no accent for leaves the letter alone.
        {"/x", "x", "x"},
        {"~n", "n", "n"},
        {"//", "/", "/"},
        {"a/^e", QByteArray("a") + "^e", "a^e"},
        {"\\\\e", "\\e", "\\e"},
        {"/O/o", bytes({0xF4, 0xA2}), QStringLiteral("Óó")},
        {"CR^EME BR/UL/EE",
         QByteArray("CR") + bytes({0xD2}) + "ME BR" + bytes({0xE9}) + "L" + bytes({0x90}) + "E",
         QStringLiteral("CRÊME BRÚLÉE")},
        {"Fran^cais 100% ~C", QByteArray("Fran") + bytes({0x87}) + "ais 100% " + bytes({0x80}),
         QStringLiteral("Français 100% Ç")},
        {"", "", ""},
        // A letter typed with its accent goes as its Latin-1 byte; past Latin-1, '?'.
        {QStringLiteral("Ü 5€"), bytes({0xDC}) + " 5?", QStringLiteral("Ü 5€")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertAccents(c.Text), c.Wire) << c.Text.toStdString();
        EXPECT_EQ(ConvertAccentsToText(c.Text), c.Letters) << c.Text.toStdString();
    }
}

TEST(ZebraText, WidthsInDotsAtAFontWidth) {
    const struct {
        QString Text;
        int W;
        int Dots;
    } cases[] = {
        {"", 9, 0},
        {"Caf/e", 32, 56}, // the escape counts nothing, its letter its own width
        {"COFFEE", 32, 99},
        {"Espresso Roast 1kg", 26, 206},
        // 4391/8782 x 9 is 4.5 exactly: halves go to the even neighbour, down here...
        {"E", 9, 4},
        {"EE", 9, 8},
        // ... and up here (7.5).
        {"b", 15, 8},
        // Below 32 and past 127: the width of a blank.
        {"\t", 9, 3},
        {QStringLiteral("Café"), 9, 14},
        {"/^~\\", 50, 0},
        {QString(40, u'<'), 26, 1040},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZebraTextWidth(c.Text, c.W), c.Dots) << c.Text.toStdString() << " at " << c.W;
}

TEST(ZebraText, CentreOffsetWarnsOnlyPast1040Dots) {
    const QString exactly1040 = QStringLiteral("MOULU FIN - CAF/E DE COLOMBIE 100% ARABICA - TORR/EFAC");
    const QString dots1041 = QStringLiteral("MOULU FIN - CAF/E DE COLOMBIE 100% ARAB");
    ASSERT_EQ(ZebraTextWidth(exactly1040, 41), 1040);
    ASSERT_EQ(ZebraTextWidth(dots1041, 55), 1041);
    const struct {
        QString Text;
        int W;
        int Offset;
        bool Warned;
    } cases[] = {
        {"", 9, 520, false},         {"Caf/e", 32, 492, false}, {QString(40, u'<'), 26, 0, false},
        {exactly1040, 41, 0, false}, {dots1041, 55, 0, true},   {QString(41, u'<'), 26, 0, true},
    };
    for (const auto& c : cases) {
        ScriptedPrompter prompts;
        if (c.Warned) prompts.Expect("Warning, Zebra Label Text " + c.Text + " too long");
        EXPECT_EQ(CentreOffset(c.Text, c.W), c.Offset) << c.Text.toStdString();
        prompts.VerifyAllShown();
        for (const TPromptRecord& p : prompts.Seen()) {
            EXPECT_EQ(p.Text, "Warning, Zebra Label Text " + c.Text + " too long");
            EXPECT_EQ(p.Kind, TMsgKind::Warning);
            EXPECT_EQ(p.Buttons, TMsgButtons::Ok);
        }
    }
}

TEST(ZebraText, OneLineOfZpl) {
    const struct {
        int Line;
        int Size;
        QString Text;
        QByteArray Zpl;
    } cases[] = {
        {100, 4, "Caf/e", QByteArray("^FO100,492^A0,46,32^FDCaf") + bytes({0x82}) + "^FS\r"},
        // Size 0: h 14, w 9. Empty lines are fields too.
        {0, 0, "", "^FO0,520^A0,14,9^FD^FS\r"},
        {250, 7, "X", "^FO250,506^A0,70,49^FDX^FS\r"},
        // 350 x 0.7 is 245, not the 244 floating point would give.
        {10, 42, "", "^FO10,520^A0,350,245^FD^FS\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZebraTextLine(c.Line, c.Size, c.Text), c.Zpl) << c.Text.toStdString();
}

TEST(ZebraText, ATooLongLineStartsAtZeroAfterTheWarning) {
    const QString text(41, u'<');
    ScriptedPrompter prompts;
    prompts.Expect("Warning, Zebra Label Text " + text + " too long");
    EXPECT_EQ(ZebraTextLine(300, 3, text), "^FO300,0^A0,38,26^FD" + text.toLatin1() + "^FS\r");
    prompts.VerifyAllShown();
}
