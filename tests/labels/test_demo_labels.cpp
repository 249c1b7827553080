// The demo plant's labels: a format file for each labeller family and a layout for each
// GL bag printer, for every product of db/demo.sql, and each of them fit to print.
#include "Database.h"
#include "TestEnv.h"

#include "base/uHelpers.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {
const char* const kKeywords[] = {"TIMDT", "TIM45", "TIM60", "MADATE", "PULLDT", "USEBY", "BESTBY", "BB"};

QString labelsDir() {
    return SourceDir() + QStringLiteral("/plant/demo-labels");
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The records of an Intermec format: STX up to and including ETX. `between` gets the
// bytes outside them; `unclosed` is set when the file ends inside a record.
QList<QByteArray> records(const QByteArray& file, QByteArray* between, bool* unclosed) {
    QList<QByteArray> out;
    qsizetype at = 0;
    *unclosed = false;
    while (at < file.size()) {
        const qsizetype stx = file.indexOf('\x02', at);
        if (stx < 0) {
            *between += file.mid(at);
            break;
        }
        *between += file.mid(at, stx - at);
        const qsizetype etx = file.indexOf('\x03', stx);
        if (etx < 0) {
            *unclosed = true;
            out << file.mid(stx);
            break;
        }
        out << file.mid(stx, etx - stx + 1);
        at = etx + 1;
    }
    return out;
}

// The date keywords a format announces: the text just after a record's first comma.
QSet<QString> keywords(const QList<QByteArray>& recs) {
    QSet<QString> out;
    for (const QByteArray& r : recs) {
        const qsizetype comma = r.indexOf(',');
        if (comma < 0) continue;
        for (const char* k : kKeywords)
            if (r.mid(comma + 1).startsWith(k)) out.insert(QLatin1String(k));
    }
    return out;
}

// Widths of the Zebra's scalable font for codes 32 to 127, in 1/8782 of the font width.
const int kZebraWidths[96] = {
    2602, 2602, 4228, 4228, 4228, 7969, 5367, 2602, 2602, 2602, 4228, 7969, 2602, 2602, 4228, 4228,
    4228, 4228, 4228, 4228, 4228, 4228, 4228, 4228, 4228, 4228, 2602, 2602, 8782, 7969, 8782, 3903,
    4066, 4879, 4879, 4716, 5204, 4391, 4391, 5204, 5367, 2439, 3903, 4879, 4228, 6668, 5367, 5042,
    4879, 5042, 5204, 4716, 4391, 5367, 4716, 7156, 4879, 4879, 4391, 4066, 2602, 4228, 4391, 4391,
    4228, 4066, 4391, 3903, 4391, 4228, 2439, 4391, 4391, 2277, 2277, 3903, 2277, 6668, 4391, 4228,
    4391, 4391, 2927, 3740, 2439, 4391, 3903, 5855, 3903, 3903, 3415, 4228, 4391, 4228, 4391, 8782,
};

bool isEscape(QChar c) {
    return c == '/' || c == '\\' || c == '^' || c == '~';
}

int zebraWidth(const QString& text, int fontWidth) {
    int dots = 0;
    for (QChar ch : text) {
        if (isEscape(ch)) continue;
        const int code = ch.unicode() < 32 || ch.unicode() > 127 ? 32 : ch.unicode();
        dots += qRound(double(kZebraWidths[code - 32]) / 8782 * fontWidth);
    }
    return dots;
}

// Every accent escape is followed by a letter it accents: one that is not loses its
// escape on the label.
QString badEscape(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!isEscape(text[i])) continue;
        const QString letters = text[i] == '~' ? QStringLiteral("cC") : QStringLiteral("aAeEoOuUcC");
        if (!letters.contains(text[i + 1])) return text.mid(i, 2);
        ++i;
    }
    return {};
}

// A row of the admin client's batch output, its escapes undone.
QStringList columns(const QString& row) {
    QStringList out = row.split('\t');
    for (QString& c : out)
        c.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return out;
}

class DemoLabels : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoadDemoPlant();
        // The products the stations pack and label: those with a case code (the flavour
        // station's products are batched, never bagged).
        for (const QString& row : Rows("SELECT prod_code FROM mspec WHERE crd_code <> '' ORDER BY prod_code"))
            products << row.toInt();
        ASSERT_EQ(products.size(), 5);
    }
    QList<int> products;
};
} // namespace

TEST_F(DemoLabels, EveryProductHasItsFormatFilesAndLayouts) {
    QStringList expected{".gitattributes"};
    for (int code : products) {
        SCOPED_TRACE(code);
        // The name the station asks for: "%.5d" of the code.
        const QString name = ZeroPad(code, 5);
        expected << name + ".dwn" << name + ".swn";
        EXPECT_TRUE(QFile::exists(labelsDir() + "/" + name + ".dwn"));
        EXPECT_TRUE(QFile::exists(labelsDir() + "/" + name + ".swn"));
        EXPECT_EQ(Rows(QString("SELECT count(*) FROM zlabel WHERE PROD_CODE=%1").arg(code)),
                  QStringList{"1"});
        EXPECT_EQ(Rows(QString("SELECT count(*) FROM satolabel WHERE PROD_CODE=%1").arg(code)),
                  QStringList{"1"});
    }
    QStringList present = QDir(labelsDir()).entryList(QDir::Files | QDir::Hidden);
    present.sort();
    expected.sort();
    EXPECT_EQ(present, expected) << "no format of a product the demo does not have";
}

TEST_F(DemoLabels, IntermecFormatsAreWholeRecordsWithTheirDates) {
    const QMap<int, QSet<QString>> dates = {
        {512, {"PULLDT", "BB"}},
        {620, {"PULLDT", "USEBY"}},
        {907, {"TIM60", "MADATE"}},
        {1000, {"PULLDT", "TIM45", "BB"}},
        {4711, {"PULLDT", "TIMDT", "BESTBY"}},
    };
    for (int code : products) {
        SCOPED_TRACE(code);
        QByteArray between;
        bool unclosed = false;
        const QList<QByteArray> recs =
            records(readFile(labelsDir() + "/" + ZeroPad(code, 5) + ".dwn"), &between, &unclosed);
        EXPECT_FALSE(unclosed) << "every record ends in ETX";
        EXPECT_GT(recs.size(), 3);
        EXPECT_EQ(QByteArray(between).replace("\r\n", ""), QByteArray()) << "only line ends between records";
        for (const QByteArray& r : recs)
            EXPECT_EQ(r.count('\x02'), 1) << "one STX a record: " << r.toStdString();
        EXPECT_EQ(keywords(recs), dates.value(code));
    }
}

TEST_F(DemoLabels, SatoFormatsCarryTheirPrefixes) {
    for (int code : products) {
        SCOPED_TRACE(code);
        const QByteArray file = readFile(labelsDir() + "/" + ZeroPad(code, 5) + ".swn");
        ASSERT_FALSE(file.isEmpty());
        const char flag = file[0];
        ASSERT_TRUE(flag == 'Y' || flag == 'N') << "the pull-date flag";
        QByteArray between;
        bool unclosed = false;
        const bool intermecPullDate =
            keywords(records(readFile(labelsDir() + "/" + ZeroPad(code, 5) + ".dwn"), &between, &unclosed))
                .contains("PULLDT");
        EXPECT_EQ(flag == 'Y', intermecPullDate) << "a pull date on either labeller or on neither";
        qsizetype at = 1;
        if (flag == 'Y') {
            const qsizetype end = file.indexOf('\x03', at);
            ASSERT_GT(end, at) << "a pull-date prefix up to ETX";
            EXPECT_TRUE(file.mid(at, end - at).startsWith('\x1b'));
            at = end + 1;
        }
        const qsizetype end = file.indexOf('\x03', at);
        ASSERT_GT(end, at) << "a lot-code prefix up to ETX";
        EXPECT_TRUE(file.mid(at, end - at).startsWith('\x1b'));
        const QByteArray body = file.mid(end + 1);
        EXPECT_TRUE(body.startsWith("\x02\x1b"
                                    "A"))
            << "the body starts a SATO job";
        EXPECT_TRUE(body.endsWith("\x1b"
                                  "Z\x03"))
            << "and ends it";
    }
}

TEST_F(DemoLabels, ZebraLayoutsFitA100By50Label) {
    // 203 dpi: 50 mm across the lines is 400 dots, 100 mm along them 799. The text is
    // centred on a 1100-dot line, 30 dots back.
    for (int code : products) {
        SCOPED_TRACE(code);
        const QStringList rows = Rows(QString("SELECT * FROM zlabel WHERE PROD_CODE=%1").arg(code));
        ASSERT_EQ(rows.size(), 1);
        const QStringList c = columns(rows[0]);
        ASSERT_EQ(c.size(), 2 + 6 * 3);
        QMap<int, int> across; // first coordinate -> font height
        for (int line = 0; line < 6; ++line) {
            const QString text = c[2 + line * 3];
            const int first = c[3 + line * 3].toInt();
            const int size = c[4 + line * 3].toInt();
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.isEmpty()) << "six lines";
            EXPECT_EQ(badEscape(text), "");
            const int height = size * 8 + 14;
            const int fontWidth = int(height * 0.7);
            const int width = zebraWidth(text, fontWidth);
            const int offset = (1100 - width) / 2 - 30;
            EXPECT_GE(offset, 0) << "no too-long warning";
            EXPECT_LE(offset + width, 799) << "on the label";
            EXPECT_GE(first, 0);
            EXPECT_LE(first + height, 400) << "on the label";
            across.insert(first, height);
        }
        ASSERT_EQ(across.size(), 6) << "each line in a place of its own";
        for (auto it = across.begin(); std::next(it) != across.end(); ++it)
            EXPECT_LE(it.key() + it.value(), std::next(it).key())
                << "line at " << it.key() << " overlaps the next";
    }
}

TEST_F(DemoLabels, SatoLayoutsFitA100By50PageAt300Dpi) {
    // Landscape 100 x 50 mm at 300 dpi: 1181 x 591 device units. A point is 300/72 of a
    // unit; Arial's characters average well under 0.75 of its size, its lines 1.2.
    for (int code : products) {
        SCOPED_TRACE(code);
        const QStringList rows = Rows(QString("SELECT * FROM satolabel WHERE PROD_CODE=%1").arg(code));
        ASSERT_EQ(rows.size(), 1);
        const QStringList c = columns(rows[0]);
        ASSERT_EQ(c.size(), 2 + 6 * 4);
        QMap<int, double> down; // top -> line height
        for (int line = 0; line < 6; ++line) {
            const QString text = c[2 + line * 4];
            const int x = c[3 + line * 4].toInt();
            const int y = c[4 + line * 4].toInt();
            const int points = c[5 + line * 4].toInt();
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.isEmpty()) << "six lines";
            EXPECT_FALSE(x == 0 && y == 0) << "a line at 0,0 is not printed";
            EXPECT_EQ(badEscape(text), "");
            const double em = points * 300.0 / 72.0;
            qsizetype shown = 0;
            for (QChar ch : text)
                shown += isEscape(ch) ? 0 : 1;
            EXPECT_GE(x, 0);
            EXPECT_LE(x + shown * em * 0.75, 1181) << "on the page";
            EXPECT_GE(y, 0);
            EXPECT_LE(y + em * 1.2, 591) << "on the page";
            down.insert(y, em * 1.2);
        }
        ASSERT_EQ(down.size(), 6);
        for (auto it = down.begin(); std::next(it) != down.end(); ++it)
            EXPECT_LE(it.key() + it.value(), std::next(it).key())
                << "line at " << it.key() << " overlaps the next";
    }
}
