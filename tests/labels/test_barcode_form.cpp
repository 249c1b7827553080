// The bar-code test window: a typed number shown as a Code 39 bar code that reads back
// as that number.
#include "TestEnv.h"

#include "labels/fTest.h"
#include "labels/uBarcode.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Code 39 characters as bar-space widths (n narrow, w wide), bar first.
const QMap<QString, QChar>& code39() {
    // The table holds only the start and stop character, the digits and A to D, which is every
    // character these tests read back; any other pattern decodes as '?' in decode.
    static const QMap<QString, QChar> table = {
        {"nwnnwnwnn", '*'}, {"nnnwwnwnn", '0'}, {"wnnwnnnnw", '1'}, {"nnwwnnnnw", '2'}, {"wnwwnnnnn", '3'},
        {"nnnwwnnnw", '4'}, {"wnnwwnnnn", '5'}, {"nnwwwnnnn", '6'}, {"nnnwnnwnw", '7'}, {"wnnwnnwnn", '8'},
        {"nnwwnnwnn", '9'}, {"wnnnnwnnw", 'A'}, {"nnwnnwnnw", 'B'}, {"wnwnnwnnn", 'C'}, {"nnnnwwnnw", 'D'},
    };
    return table;
}

// Reads runs of bars and spaces as a scanner does: each character is nine elements,
// three of them wide; characters are parted by a narrow space.
QString decode(const std::vector<int>& runs) {
    // No runs means no dark pixel was met, so the result is a marker text that can never equal a
    // "*...*" expectation.
    if (runs.empty()) return QStringLiteral("<no bars>");
    // The narrowest run sets the narrow width, and a run is wide only when it is more than one and
    // a half times that, in integer arithmetic: with narrow 2 a run of 3 is still narrow (2 * 3 /
    // 2 = 3, not greater), and a run of 4 is wide.
    const int narrow = *std::min_element(runs.begin(), runs.end());
    QString out;
    // Steps ten runs at a time: nine elements of a character and the narrow space after it. A last
    // group shorter than nine runs is dropped, so a cut-off character adds no '?'.
    for (size_t at = 0; at + 9 <= runs.size(); at += 10) {
        QString pattern;
        for (size_t i = at; i < at + 9; ++i)
            pattern += runs[i] > narrow * 3 / 2 ? 'w' : 'n';
        out += code39().value(pattern, QChar('?'));
    }
    return out;
}

// The runs of dark and light across the middle of the bars of a drawn edit, from the
// first bar to the last.
std::vector<int> runsOf(QWidget* w) {
    const QImage img = w->grab().toImage();
    const int y = img.height() / 3; // in the bars, above the text
    std::vector<int> runs;
    bool dark = false;
    int length = 0;
    for (int x = 2; x < img.width() - 2; ++x) {
        // A gray level below 100 counts as dark, so every pixel falls into a bar or a space and no
        // third kind of run appears.
        const bool d = qGray(img.pixel(x, y)) < 100;
        // Light pixels before the first dark one are skipped, so the first run is always a bar, as
        // decode expects.
        if (runs.empty() && length == 0 && !d) continue; // quiet zone
        // length is 0 only at the first dark pixel, which starts the first run whatever dark held
        // before.
        if (d == dark || length == 0) {
            dark = d;
            ++length;
        } else {
            runs.push_back(length);
            dark = d;
            length = 1;
        }
    }
    // A light run at the end is never pushed, so the runs end on the last bar; a bar that reaches
    // the end of the scan is still kept.
    if (dark && length) runs.push_back(length);
    return runs;
}

// Turns modules into a string of '1' and '0', so two symbols compare as text and a failure shows
// where they differ.
QString modulesText(const QVector<bool>& modules) {
    QString s;
    for (bool m : modules)
        s += m ? '1' : '0';
    return s;
}
} // namespace

TEST(BarcodeForm, CaptionsAndControls) {
    TfrmTest dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "PM Bin");
    EXPECT_EQ(dlg.cursor().shape(), Qt::BlankCursor);
    ASSERT_NE(dlg.findChild<QLineEdit*>("txtNumber"), nullptr);
    EXPECT_EQ(dlg.findChild<QPushButton*>("btnBarcode")->text(), "Barcode");
    ASSERT_NE(dlg.findChild<QLineEdit*>("txtTest"), nullptr);
    const struct {
        const char* Edit;
        const char* Caption;
    } rows[] = {{"txtBlendNo", "BLEND NUMBER:"},
                {"txtDesc", "BLEND DESCRIPTION:"},
                {"txtWeight", "BIN WEIGHT:"},
                {"txtGrind", "GRIND:"},
                {"txtFeedBin", "FEED BIN:"}};
    for (const auto& r : rows) {
        auto* edit = dlg.findChild<TBarcodeEdit*>(r.Edit);
        ASSERT_NE(edit, nullptr) << r.Edit;
        EXPECT_EQ(edit->text(), "") << "nothing fills it";
        // runsOf gives no runs only when no pixel on its line was dark, so an empty edit must draw
        // nothing there.
        EXPECT_TRUE(runsOf(edit).empty()) << r.Edit << " draws no bars when empty";
        QLabel* caption = nullptr;
        // If more than one label has the edit as buddy, the last one found is the one checked.
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->buddy() == edit) caption = l;
        ASSERT_NE(caption, nullptr) << r.Edit;
        EXPECT_EQ(caption->text(), r.Caption);
        EXPECT_EQ(caption->font().family(), "Tahoma");
        EXPECT_TRUE(caption->font().bold());
    }
}

TEST(BarcodeForm, TheTypedNumberShowsAsItsBarCode) {
    const struct {
        const char* Keys;
        std::function<void(TfrmTest&)> Press;
    } ways[] = {
        {"Enter", [](TfrmTest& d) { QTest::keyClick(d.txtNumber, Qt::Key_Return); }},
        {"Barcode focused, Space",
         [](TfrmTest& d) {
             QTest::keyClick(d.txtNumber, Qt::Key_Tab);
             // Tab moves focus to the widget after txtNumber, taken here to be the Barcode button,
             // and Space clicks that focused button.
             QTest::keyClick(d.focusWidget(), Qt::Key_Space);
         }},
    };
    for (const auto& w : ways) {
        for (const char* number : {"40123", "7", "1234567890"}) {
            SCOPED_TRACE(std::string(w.Keys) + " " + number);
            // A fresh dialog for each way and number, so focus and text from one case cannot carry
            // into the next.
            TfrmTest dlg;
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            QTest::keyClicks(dlg.txtNumber, number);
            EXPECT_EQ(dlg.txtTest->text(), "") << "not before the button";
            w.Press(dlg);
            EXPECT_EQ(dlg.txtTest->text(), number);
            // The read-back includes the start and stop '*' that the symbol adds around the typed
            // number.
            EXPECT_EQ(decode(runsOf(dlg.txtTest)), QString("*%1*").arg(number))
                << "a scanner reads the number";
            EXPECT_TRUE(dlg.isVisible());
        }
    }
}

TEST(BarcodeForm, EscCloses) {
    TfrmTest dlg;
    dlg.show();
    QTest::keyClick(dlg.txtNumber, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(Code39, Symbols) {
    const struct {
        const char* Text;
        bool Ok;
        const char* Shown;
    } cases[] = {
        {"40123", true, "*40123*"},
        {"*40123*", true, "*40123*"},
        {"ABC-12", true, "*ABC-12*"},
        {"ab12", true, "*AB12*"},
        {"", false, ""},
        {"**", false, ""},
        {"12!4", false, ""},
        {"12\xc3\xa9", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TBarcodeSymbol s = Code39Symbol(QString::fromUtf8(c.Text));
        EXPECT_EQ(s.Ok(), c.Ok) << s.Error.toStdString();
        if (!c.Ok) {
            EXPECT_FALSE(s.Error.isEmpty());
            continue;
        }
        EXPECT_EQ(s.Text, c.Shown);
        // Both ends of the module list must be bar modules.
        EXPECT_TRUE(s.Modules.first() && s.Modules.last()) << "from the start bar to the stop bar";
    }
    // The start and stop characters a font user types are the ones added here.
    EXPECT_EQ(modulesText(Code39Symbol("*40123*").Modules), modulesText(Code39Symbol("40123").Modules));
    // Here the runs are counted in modules straight from the symbol rather than from pixels, so
    // decode's narrow width is one module, and the encoding is checked apart from the drawing.
    for (const char* text : {"1", "0123456789", "ABCD"}) {
        std::vector<int> runs;
        const QVector<bool> m = Code39Symbol(text).Modules;
        // A change of value from the previous module starts a new run of 1, and an equal module
        // lengthens the last run: modules 1,1,0,1 give runs 2,1,1.
        for (int i = 0; i < m.size(); ++i)
            if (i == 0 || m[i] != m[i - 1])
                runs.push_back(1);
            else
                ++runs.back();
        EXPECT_EQ(decode(runs), QString("*%1*").arg(text));
    }
}

TEST(Code39, ATextItCannotCarryShowsAsText) {
    TBarcodeEdit edit(nullptr, "txtTest");
    edit.resize(edit.sizeHint());
    edit.show();
    edit.setText("12!4");
    EXPECT_FALSE(edit.Symbol().Ok());
    // Fewer than nine runs cannot hold even one character, so whatever is drawn for text that
    // cannot be encoded never decodes.
    EXPECT_TRUE(runsOf(&edit).size() < 9u) << "no bar code drawn for it";
    // The same edit draws a readable code as soon as its text can be encoded.
    edit.setText("124");
    EXPECT_EQ(decode(runsOf(&edit)), "*124*");
}
