/*
 * Tests of the two stages a scale reading passes through. TScaleFramer cuts a raw byte stream into
 * frames at their terminators and keeps the rest buffered. ParseScaleFrame then cuts the weight
 * text out of one frame according to the settings of its scale type, giving a TScaleReading with
 * too-short, unsettled and status flags and a value of -999.9 when the text is not a number.
 * InScaleRange decides whether a value goes on. The last test feeds frames made by the plant
 * simulator through both stages, for every type, with both decimal marks.
 */
#include "scaleframes.h"

#include "weighing/uScale.h"

#include <gtest/gtest.h>

namespace {
// The settings are built the same way the link fixture builds them: first the type and valid
// character are set, then TakeTypeDefs is called.
TScaleSettings settingsFor(int type, char valid = 'O') {
    TScaleSettings s;
    s.ScaleType = type;
    s.ValidChar = QLatin1Char(valid);
    s.TakeTypeDefs();
    return s;
}
// The enumerators are the scale type indexes in order, 0 to 7, the same numbers the link tests
// write as 0, 6 and 7.
enum { Sartorius, Mettler, Ishida, Denver, Bizerba, AND, UMC600, ChkWeight };
} // namespace

// The cases show the cutting rules. CR and ETX both end a frame. An ETX wins over an earlier CR in
// the same data, and that CR stays inside the frame. LF is removed inside frames, but an LF after
// the last terminator stays buffered, so the CR after an ETX opens the next frame.
TEST(ScaleFramer, CutsEveryFrameAtItsTerminator) {
    const struct {
        const char* name;
        std::vector<QByteArray> chunks;
        QList<QByteArray> frames; // those the last chunk completes
        QByteArray left;          // buffer afterwards
    } cases[] = {
        {"CR frame", {"  342.5\r"}, {"  342.5"}, ""},
        {"ETX wins over an earlier CR",
         {"a\rb\x03"
          "c"},
         {"a\rb"},
         "c"},
        {"waits for the terminator", {"  34", "2.5"}, {}, "  342.5"},
        {"completed by a later chunk", {"  34", "2.5\r"}, {"  342.5"}, ""},
        {"LF anywhere is removed", {"\n 34\n2.5\r\n"}, {" 342.5"}, "\n"},
        {"every frame of a chunk, in order", {"1\r2\r3"}, {"1", "2"}, "3"},
        {"a chunk ends a frame begun earlier and holds more",
         {"  34", "2.5\r  343.0\r\n  3"},
         {"  342.5", "  343.0"},
         "\n  3"},
        {"ETX frames with CR LF after them",
         {"\x02 1\x03\r\n\x02 2\x03\r\n"},
         {"\x02 1", "\r\x02 2"},
         "\r\n"},
    };
    // Each case starts with a fresh framer and keeps only what the last Feed returns. Earlier
    // chunks therefore count only through the bytes they leave in the buffer.
    for (const auto& c : cases) {
        TScaleFramer f;
        QList<QByteArray> frames;
        for (const QByteArray& chunk : c.chunks)
            frames = f.Feed(chunk);
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(f.Buffer(), c.left) << c.name;
    }
}

TEST(ScaleFramer, NoiseWithoutTerminatorIsCapped) {
    TScaleFramer f;
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(f.Feed(QByteArray(100, 'x')).isEmpty());
    // 100,000 bytes without a terminator never make a frame. The bound allows the buffer one
    // 100-byte chunk over kMaxPending.
    EXPECT_LE(f.Buffer().size(), TScaleFramer::kMaxPending + 100);
    // The scale recovers with its next good frame.
    const QList<QByteArray> frames = f.Feed(" 342.50\r");
    ASSERT_EQ(frames.size(), 1);
    // The check uses endsWith because capped noise may still sit in front of the good frame.
    EXPECT_TRUE(frames.first().endsWith(" 342.50"));
}

TEST(ScaleFramer, RemainderAfterTheTerminatorIsAtMost99Characters) {
    TScaleFramer f;
    // Only the frame before CR is returned. Of the 300 bytes after it, the buffer keeps 99.
    EXPECT_EQ(f.Feed("1\r" + QByteArray(300, 'y')).size(), 1);
    EXPECT_EQ(f.Buffer().size(), 99);
}

// The reading is dropped only when the frame is too short: type 0 needs at least 11 characters, so
// 10 is dropped and 11 is kept. Text that is not a number, including "inf", keeps its Weight text
// but gets the value -999.9. A decimal comma becomes a point in Weight.
TEST(ScaleFrame, WeightIsCutOutByScaleType) {
    const struct {
        const char* name;
        int type;
        QByteArray frame;
        bool dropped;
        QString weight;
        double value;
    } cases[] = {
        {"Sartorius 14 chars: chars 4..11", Sartorius, "N +  342.51 g ", false, "  342.51", 342.51},
        {"Sartorius 10 chars: too short", Sartorius, "  342.51 g", true, "", 0},
        {"Sartorius exactly 11", Sartorius, "  342.51 g ", false, "  342.51", 342.51},
        {"Mettler", Mettler, "S S  342.5 g", false, "  342.5", 342.5},
        {"Ishida", Ishida, "xx342.5 ", false, "342.5", 342.5},
        {"Bizerba", Bizerba, "W 342.5     ", false, " 342.5", 342.5},
        {"AND", AND, "ST,+000342.5  g", false, "+000342.5", 342.5},
        {"Denver with STX", Denver, "\x02   456.7", false, "   456.7", 456.7},
        {"Denver without STX", Denver, "456.7", false, "456.7", 456.7},
        {"decimal comma", Denver,
         "\x02"
         "12,5",
         false, "12.5", 12.5},
        {"not a number", Sartorius, "N +  3x2.51 g ", false, "  3x2.51", -999.9},
        {"empty weight", Denver, "\x02", false, "", -999.9},
        {"infinity is not a number", Denver, "inf", false, "inf", -999.9},
    };
    for (const auto& c : cases) {
        const TScaleReading r = ParseScaleFrame(c.frame, settingsFor(c.type));
        EXPECT_EQ(r.TooShort, c.dropped) << c.name;
        if (c.dropped) continue;
        EXPECT_EQ(r.Weight, c.weight) << c.name;
        EXPECT_DOUBLE_EQ(r.Value, c.value) << c.name;
    }
}

// The lower bound excludes -20 but admits -19.9. The upper bound admits 100000 but not 100000.01.
// The not-a-number value -999.9 falls outside.
TEST(ScaleFrame, RangeLimits) {
    const struct {
        double v;
        bool routed;
    } cases[] = {{-20.0, false},   {-19.9, true},      {0, true},
                 {100000.0, true}, {100000.01, false}, {-999.9, false}};
    for (const auto& c : cases)
        EXPECT_EQ(InScaleRange(c.v), c.routed) << c.v;
}

// The thirteenth character is index 12. A blank there reads as settled and an 'M' as moving, as in
// "ST   352.50 Mg".
TEST(ScaleFrame, LatchModeReadsTheThirteenthCharacter) {
    const TScaleSettings s = settingsFor(UMC600);
    EXPECT_FALSE(ParseScaleFrame("ST   352.50  g", s).NotSettled);
    EXPECT_TRUE(ParseScaleFrame("ST   352.50 Mg", s).NotSettled);
    EXPECT_TRUE(ParseScaleFrame("X  352.50 g ", s).NotSettled) << "shorter than 13 counts as moving";
}

// The status position depends on the valid character. 'O' is checked right after STX, and '2' is
// checked as the third character, so the weight starts after that status. With '9' no status is
// read, and the weight starts right after STX. A wrong status keeps the weight text but gives the
// value -999.9. The weight ends at the first 'G', or else at 'g'.
TEST(ScaleFrame, CheckWeigherStatusCharacter) {
    const struct {
        const char* name;
        char valid;
        QByteArray frame;
        bool statusValid;
        QString weight;
        double value;
    } cases[] = {
        {"status O matches", 'O', "\x02O  352.5g", true, "  352.5", 352.5},
        {"status X does not", 'O', "\x02X  352.5g", false, "  352.5", -999.9},
        {"valid 2 is the third char", '2',
         "\x02"
         "012 352.5G",
         true, " 352.5", 352.5},
        {"valid 2, third char wrong", '2',
         "\x02"
         "021 352.5G",
         false, " 352.5", -999.9},
        {"valid 9 checks nothing", '9', "\x02 352.5g", true, " 352.5", 352.5},
        {"unit cut at G then g", 'O', "\x02O 1.5Gxg", true, " 1.5", 1.5},
        {"empty frame", 'O', "\x02", false, "", -999.9},
    };
    for (const auto& c : cases) {
        const TScaleReading r = ParseScaleFrame(c.frame, settingsFor(ChkWeight, c.valid));
        EXPECT_EQ(r.StatusValid, c.statusValid) << c.name;
        EXPECT_EQ(r.Weight, c.weight) << c.name;
        EXPECT_DOUBLE_EQ(r.Value, c.value) << c.name;
    }
}

// For every type and both decimal marks, a simulator frame of 352.5 must come out as exactly one
// frame. That frame must be long enough and settled, and must read back as 352.5.
TEST(ScaleFrame, SimulatorFramesReadBackForEveryType) {
    for (int type = 0; type < int(ScaleTypes.size()); ++type) {
        for (bool comma : {false, true}) {
            plant::TFrameOptions opt;
            opt.DecimalComma = comma;
            const QByteArray bytes = plant::MakeScaleFrame(type, 352.5, opt);
            TScaleFramer f;
            const QList<QByteArray> frames = f.Feed(bytes);
            ASSERT_EQ(frames.size(), 1) << ScaleTypes[size_t(type)].Name;
            const TScaleReading r = ParseScaleFrame(frames.first(), settingsFor(type));
            EXPECT_FALSE(r.TooShort) << ScaleTypes[size_t(type)].Name;
            EXPECT_FALSE(r.NotSettled) << ScaleTypes[size_t(type)].Name;
            EXPECT_DOUBLE_EQ(r.Value, 352.5) << ScaleTypes[size_t(type)].Name << " comma " << comma;
        }
        // Any frame that one of the four bad variants still yields must be dropped, either as too
        // short or as out of range.
        for (unsigned variant = 0; variant < 4; ++variant) {
            TScaleFramer f;
            // No terminator: never a frame.
            for (const QByteArray& frame : f.Feed(plant::MakeBadFrame(type, variant))) {
                const TScaleReading r = ParseScaleFrame(frame, settingsFor(type));
                EXPECT_TRUE(r.TooShort || !InScaleRange(r.Value))
                    << ScaleTypes[size_t(type)].Name << " bad variant " << variant;
            }
        }
    }
}
