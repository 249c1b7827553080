/*
 * Tests the base helpers: zero padding, the key filters of entry boxes, the parity letter,
 * replacing a file by copy or by rename, reading the version of a Windows version resource, and
 * the pointer shape of a message box. Most tests run a table of cases through one free function.
 * The file tests share a fixture whose temporary folder is new for each test. The last test swaps
 * the scripted prompter for real message boxes and restores it at the end.
 */
#include "TestEnv.h"

#include "base/uHelpers.h"
#include "base/uPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// The sign is not counted in the width, so -5 at width 3 gives "-005". A number already wider than
// the width, such as 123 at 2, is kept whole, and a width of 0 pads nothing.
TEST(Helpers, ZeroPad) {
    const struct {
        int value, width;
        const char* text;
    } cases[] = {{5, 2, "05"}, {7, 2, "07"}, {123, 2, "123"}, {0, 2, "00"}, {-5, 3, "-005"}, {42, 0, "42"}};
    for (const auto& c : cases)
        EXPECT_EQ(ZeroPad(c.value, c.width), QString::fromLatin1(c.text)) << c.value << " " << c.width;
}

// The filter returns the key it lets through and a null QChar for a key it drops. A point passes
// only while the text has none: after "12" it passes, after "1.2" it is dropped. A digit after a
// point still passes.
TEST(Helpers, NumericKeyFilter) {
    const struct {
        char key;
        const char* text;
        char result;
    } cases[] = {{'7', "", '7'}, {'\b', "12", '\b'}, {'.', "12", '.'}, {'.', "1.2", 0},
                 {'a', "", 0},   {'-', "", 0},       {' ', "", 0},     {'0', "3.", '0'}};
    for (const auto& c : cases)
        EXPECT_EQ(NumericKeyFilter(QLatin1Char(c.key), QString::fromLatin1(c.text)), QChar(c.result))
            << "key " << int(c.key) << " text " << c.text;
    EXPECT_EQ(NumericKeyFilter(QChar(0x0663), QString()), QChar(0)) << "only ASCII digits";
}

// Digits and backspace pass either way. Letters and the space pass only when the letters flag is
// set, and '-' or '.' never pass.
TEST(Helpers, CodeKeyFilter) {
    const struct {
        char key;
        bool letters;
        char result;
    } cases[] = {{'4', false, '4'}, {'\b', false, '\b'}, {'A', false, 0}, {'A', true, 'A'}, {'z', true, 'z'},
                 {' ', true, ' '},  {' ', false, 0},     {'-', true, 0},  {'.', true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CodeKeyFilter(QLatin1Char(c.key), c.letters), QChar(c.result))
            << "key " << c.key << " letters " << c.letters;
}

TEST(Helpers, ParityCode) {
    EXPECT_EQ(ParityCode('E'), TParity::Even);
    EXPECT_EQ(ParityCode('O'), TParity::Odd);
    EXPECT_EQ(ParityCode('N'), TParity::None);
    // The match is case-sensitive: lower-case 'e' is no code and falls to None.
    EXPECT_EQ(ParityCode('e'), TParity::None);
}

// Google Test builds a new fixture for each test, so each test gets an empty folder of its own.
// read gives "<missing>" for a file it cannot open, so a file that is gone fails any comparison
// with real contents.
class FileReplace : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
    void write(const char* name, const QByteArray& text) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const char* name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(FileReplace, CopyReplacesAReadOnlyTarget) {
    write("new.exe", "new");
    write("vorn.exe", "old");
    // Only the owner may read the target, yet the copy must still replace it and leave the source
    // in place.
    QFile::setPermissions(path("vorn.exe"), QFileDevice::ReadOwner);
    EXPECT_TRUE(ReplaceByCopy(path("new.exe"), path("vorn.exe")));
    EXPECT_EQ(read("vorn.exe"), "new");
    EXPECT_EQ(read("new.exe"), "new");
}

TEST_F(FileReplace, RenameMovesTheSource) {
    write("new.exe", "new");
    write("vorn.exe", "old");
    EXPECT_TRUE(ReplaceByRename(path("new.exe"), path("vorn.exe")));
    EXPECT_EQ(read("vorn.exe"), "new");
    EXPECT_FALSE(QFile::exists(path("new.exe")));
}

TEST_F(FileReplace, SameFileIsSuccessWithoutTouchingIt) {
    write("vorn.exe", "keep");
    // Blanks round the target name here, and a "/./" step below, still name the source itself:
    // success is reported and the contents stay as they are.
    EXPECT_TRUE(ReplaceByCopy(path("vorn.exe"), "  " + path("vorn.exe") + " "));
    EXPECT_TRUE(ReplaceByRename(path("vorn.exe"), path("vorn.exe")));
    EXPECT_TRUE(ReplaceByCopy(path("vorn.exe"), dir.path() + "/./vorn.exe"));
    EXPECT_EQ(read("vorn.exe"), "keep");
}

TEST_F(FileReplace, NamesDifferingInCaseAreTwoFilesHere) {
    // On a case-sensitive file system "Vorn.exe" is another file: it is replaced,
    // and the source survives.
    write("vorn.exe", "src");
    write("Vorn.exe", "other");
    EXPECT_TRUE(ReplaceByCopy(path("vorn.exe"), path("Vorn.exe")));
    EXPECT_EQ(read("Vorn.exe"), "src");
    EXPECT_EQ(read("vorn.exe"), "src");
}

TEST_F(FileReplace, MissingSourceFailsAndKeepsNothingHalfDone) {
    write("vorn.exe", "old");
    EXPECT_FALSE(ReplaceByCopy(path("absent.exe"), path("target.exe")));
    EXPECT_FALSE(QFile::exists(path("target.exe")));
}

TEST(FileVersion, TheStationCarriesItsVersion) {
    const QString exe = StationPath();
    ASSERT_FALSE(exe.isEmpty());
    const QString padded = FileVersionText(exe, true);
    const QString plain = FileVersionText(exe, false);
    EXPECT_EQ(padded, "004.000.000.001.");
    EXPECT_EQ(plain, "4.0.0.1.");
}

TEST(FileVersion, AVersionResourceOfAWindowsFileIsRead) {
    // The start of a VS_VERSIONINFO block at an odd place in a file, version 1.2.3.4.
    QByteArray blob(37, 'x');
    QByteArray block;
    auto le16 = [&](quint16 v) { block.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](quint32 v) {
        le16(quint16(v & 0xFFFF));
        le16(quint16(v >> 16));
    };
    // A total length of 92 is 6 bytes of header, 32 of the UTF-16 key with its terminator, 2 of
    // padding and the 52 of the fixed part. It is followed by a value length of 52 and type 0.
    le16(92);
    le16(52);
    le16(0);
    for (char c : QByteArray("VS_VERSION_INFO"))
        le16(quint16(c));
    le16(0);
    le16(0); // padding to a 32-bit boundary
    le32(0xFEEF04BD);
    le32(0x00010000);
    // Each double word holds two parts, high half first: (1 << 16) | 2 carries 1 and 2, and (3 <<
    // 16) | 4 carries 3 and 4.
    le32((1u << 16) | 2u);
    le32((3u << 16) | 4u);
    blob += block;
    // Only 16 of the 52 fixed bytes are written; the zeros keep the lengths in the header inside
    // the file.
    blob += QByteArray(64, '\0');
    QTemporaryDir dir;
    const QString f = dir.filePath("setup.exe");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(blob);
    out.close();
    EXPECT_EQ(FileVersionText(f, true), "001.002.003.004.");
    EXPECT_EQ(FileVersionText(f, false), "1.2.3.4.");
}

TEST(FileVersion, FilesWithoutAVersionGiveEmptyText) {
    QTemporaryDir dir;
    const QString f = dir.filePath("plain.txt");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The key in one-byte characters is not the UTF-16 key the reader looks for.
    out.write("VS_VERSION_INFO but not in UTF-16");
    out.close();
    EXPECT_EQ(FileVersionText(f, true), "");
    EXPECT_EQ(FileVersionText(dir.filePath("absent.exe"), false), "");
    EXPECT_EQ(FileVersionText(dir.path(), false), "");
}

namespace {
// Shows a real message box over `over` and returns the pointer shape it had.
Qt::CursorShape boxCursorOver(QWidget& over) {
    over.show();
    over.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&over));
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The lambda expects the box to be the active modal widget by the time it fires. It reads the
    // pointer shape and then accepts the box so that ShowMessageBox returns. If no box is found,
    // the arrow is returned.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        EXPECT_NE(box, nullptr);
        if (!box) return;
        shape = box->cursor().shape();
        box->accept();
    });
    ShowMessageBox("Sample is below Minimum tolerance.", TMsgKind::Warning, TMsgButtons::Ok);
    over.hide();
    return shape;
}
} // namespace

TEST(Prompts, AMessageHidesThePointerOverAScreenThatHidesIt) {
    // SetPrompter returns the prompter it replaces, and that prompter is put back at the end.
    TPrompter* scripted = SetPrompter(nullptr); // the station's own, real message boxes
    QWidget station;
    station.setCursor(Qt::BlankCursor);
    SetPromptParent(&station);
    EXPECT_EQ(boxCursorOver(station), Qt::BlankCursor);
    // The prompt parent is still the station widget here; only the window under the box differs.
    QWidget productScreen; // a screen that shows the default pointer keeps it under its messages
    EXPECT_EQ(boxCursorOver(productScreen), Qt::ArrowCursor);
    SetPromptParent(nullptr);
    SetPrompter(scripted);
}
