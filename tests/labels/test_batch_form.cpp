// The batch label dialog, driven by keys: which format file it sends for a typed
// code, to which labellers, and the labels it commands.
#include "FakeLabeller.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uShared.h"
#include "labels/fBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
class BatchForm : public ::testing::Test {
protected:
    // Each test gets a new fixture. The station path points at the fixture's folder, where a
    // labels folder is made, and BatchFormatFile looks for format files in that folder.
    void SetUp() override {
        Shared().Setup.Path = fx.Dir();
        ASSERT_TRUE(QDir(fx.Dir()).mkpath("labels"));
    }
    // A format file in the station's labels folder.
    QString makeFormat(const QString& name) {
        const QString path = QDir(fx.Dir()).filePath("labels/" + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the file's path and presence are checked by these tests, never its bytes.
        f.write("\x02\x1b"
                "C\x03");
        return path;
    }
    // Types into the three boxes as an operator does and presses Enter.
    void fill(TfrmBatch& dlg, const QString& code, const QString& machine, const QString& quantity) {
        // Tab moves from box to box as an operator does, so each text goes in through key events,
        // which the boxes filter. Focus ends in the quantity box, and the callers send Return
        // themselves.
        QTest::keyClicks(dlg.txtProductCode, code);
        QTest::keyClick(dlg.txtProductCode, Qt::Key_Tab);
        QTest::keyClicks(dlg.txtMachineNo, machine);
        QTest::keyClick(dlg.txtMachineNo, Qt::Key_Tab);
        QTest::keyClicks(dlg.txtQuantity, quantity);
    }
    // Each recorded call becomes "What Port", so call order and ports compare as one vector.
    std::vector<QString> calls() const {
        std::vector<QString> out;
        for (const auto& c : engine.Calls)
            out.push_back(QStringLiteral("%1 %2").arg(c.What).arg(c.Port));
        return out;
    }

    StationFixture fx;
    ScriptedPrompter prompts;
    FakeLabeller engine;
};
} // namespace

TEST_F(BatchForm, CaptionsAndControls) {
    // Hooks() without a timer records TimerRan as false, and the null second argument gives the
    // dialog no printer timer.
    TfrmBatch dlg(engine.Hooks(), nullptr);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Batch Label Print ...");
    EXPECT_EQ(dlg.cursor().shape(), Qt::BlankCursor) << "worked from the keyboard";
    const struct {
        const char* Edit;
        const char* Caption;
    } boxes[] = {
        {"txtProductCode", "Product Code"}, {"txtMachineNo", "Machine No"}, {"txtQuantity", "Quantity"}};
    for (const auto& b : boxes) {
        auto* edit = dlg.findChild<QLineEdit*>(b.Edit);
        ASSERT_NE(edit, nullptr) << b.Edit;
        bool captioned = false;
        for (QLabel* l : dlg.findChildren<QLabel*>())
            captioned = captioned || (l->buddy() == edit && l->text() == b.Caption);
        EXPECT_TRUE(captioned) << b.Edit << " under " << b.Caption;
    }
    EXPECT_EQ(dlg.findChild<QPushButton*>("cmdOK")->text(), "&Ok");
    EXPECT_TRUE(dlg.cmdOK->isDefault());
    EXPECT_EQ(dlg.findChild<QPushButton*>("cmdCancel")->text(), "&Cancel");
    EXPECT_EQ(dlg.focusWidget(), dlg.txtProductCode) << "the first box takes the keys";
}

TEST_F(BatchForm, BoxesTakeDigitsAndBackspaceOnly) {
    const struct {
        const char* Keys;
        const char* Result;
    } cases[] = {
        {"123456", "123456"},
        {"12a3 4-5.6", "123456"},
        {"x+/*", ""},
        {"0042", "0042"},
    };
    // The same keys go into all three boxes of a fresh dialog; each box keeps only the digits,
    // leading zeros included.
    for (const auto& c : cases) {
        TfrmBatch dlg(engine.Hooks(), nullptr);
        dlg.show();
        for (QLineEdit* box : {dlg.txtProductCode, dlg.txtMachineNo, dlg.txtQuantity}) {
            QTest::keyClicks(box, QString::fromLatin1(c.Keys));
            EXPECT_EQ(box->text(), c.Result) << box->objectName().toStdString() << " typed " << c.Keys;
        }
    }
    TfrmBatch dlg(engine.Hooks(), nullptr);
    dlg.show();
    QTest::keyClicks(dlg.txtQuantity, "125");
    QTest::keyClick(dlg.txtQuantity, Qt::Key_Backspace);
    EXPECT_EQ(dlg.txtQuantity->text(), "12") << "backspace works";
    // Keys that type a letter or a digit of another script.
    for (const QString& typed : {QString("\u00e9"), QString("\u0663"), QString("\u00bd")}) {
        // Key_unknown with a text sends a character with no key code, so the filter must judge the
        // character itself; none of these three may change the text.
        QTest::sendKeyEvent(QTest::Click, dlg.txtQuantity, Qt::Key_unknown, typed, Qt::NoModifier);
        EXPECT_EQ(dlg.txtQuantity->text(), "12") << "typed U+" << std::hex << int(typed.at(0).unicode());
    }
    dlg.txtQuantity->clear();
    // insert puts text in without key events, so this checks the box's own validation; "4x" is
    // refused whole rather than cut to "4".
    dlg.txtQuantity->insert("4x");
    EXPECT_EQ(dlg.txtQuantity->text(), "") << "no letter comes in by pasting either";
    // No case pressed Return, so no hook was called.
    EXPECT_TRUE(engine.Calls.empty());
}

TEST_F(BatchForm, FormatFileOfTheTypedCode) {
    const struct {
        const char* Typed;
        const char* File;
    } cases[] = {
        {"123456", "12345.dwn"},
        {"1234567", "1234567.dwn"},
        {"42", "00004.dwn"},
        {"0042", "00004.dwn"},
        {"999999", "99999.dwn"},
        {"1000000", "1000000.dwn"},
        {"5120", "00512.dwn"},
        {"", "00000.dwn"},
        {"00001234567", "1234567.dwn"},
        {"98765432109876543210", "98765432109876543210.dwn"},
    };
    // The cases give the name rule: a code below 1000000 names its value divided by ten, padded to
    // five digits (42 gives 4, so 00004.dwn; 5120 gives 00512.dwn). A code of 1000000 or more
    // names itself without leading zeros, even past 64-bit range, and an empty code names
    // 00000.dwn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Only the file the code names is there: another name would be missing.
        QDir(QDir(fx.Dir()).filePath("labels")).removeRecursively();
        ASSERT_TRUE(QDir(fx.Dir()).mkpath("labels"));
        const QString path = makeFormat(c.File);
        // The name rule is checked directly, then through the dialog, which must send that same
        // path to port 0.
        EXPECT_EQ(BatchFormatFile(c.Typed), path);
        engine.Calls.clear();
        TfrmBatch dlg(engine.Hooks(), nullptr);
        dlg.show();
        fill(dlg, c.Typed, "11", "3");
        QTest::keyClick(dlg.txtQuantity, Qt::Key_Return);
        ASSERT_EQ(engine.Calls.size(), 2u);
        EXPECT_EQ(engine.Calls[0].What, "DownloadFormat");
        EXPECT_EQ(engine.Calls[0].Path, path);
        EXPECT_EQ(engine.Calls[0].Port, 0);
        EXPECT_EQ(engine.Calls[1].What, "PrintLabel");
        // Return in the quantity box sends the format and the labels, then accepts and closes the
        // dialog.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST_F(BatchForm, PathSettingWrittenTheWindowsWay) {
    // The setting is written with backslashes. Comparing canonical paths shows that both name the
    // same file, since 5123 gives 512, that is 00512.dwn.
    Shared().Setup.Path = QDir::toNativeSeparators(fx.Dir()).replace('/', '\\');
    const QString path = makeFormat("00512.dwn");
    EXPECT_EQ(QFileInfo(BatchFormatFile("5123")).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
}

TEST_F(BatchForm, MissingFormatSaysSoAndEmptiesTheCode) {
    makeFormat("00512.dwn");
    TfrmBatch dlg(engine.Hooks(), nullptr);
    dlg.show();
    // Code 620 is looked up as 00062.dwn, which was never made; only 00512.dwn exists.
    prompts.Expect("Label format 620 does NOT exist");
    fill(dlg, "620", "11", "5");
    QTest::keyClick(dlg.txtQuantity, Qt::Key_Return);
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_EQ(prompts.Seen()[0].Text, "Label format 620 does NOT exist") << "the code as typed";
    EXPECT_EQ(prompts.Seen()[0].Kind, TMsgKind::Error);
    EXPECT_EQ(prompts.Seen()[0].Buttons, TMsgButtons::Ok);
    EXPECT_TRUE(engine.Calls.empty()) << "nothing sent";
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays for a new try";
    // Only the product code is emptied. Machine and quantity stay, so a new code and Return are
    // enough for the retry.
    EXPECT_EQ(dlg.txtProductCode->text(), "");
    EXPECT_EQ(dlg.txtMachineNo->text(), "11");
    EXPECT_EQ(dlg.txtQuantity->text(), "5");

    // The new try.
    QTest::keyClicks(dlg.txtProductCode, "5125");
    // Return in the code box sends at once with the kept machine and quantity; 5125 gives
    // 00512.dwn, which exists.
    QTest::keyClick(dlg.txtProductCode, Qt::Key_Return);
    EXPECT_EQ(calls(), (std::vector<QString>{"DownloadFormat 0", "PrintLabel 0"}));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(BatchForm, MachineAndQuantityAsTyped) {
    makeFormat("00512.dwn");
    const struct {
        const char* Machine;
        const char* Quantity;
    } cases[] = {{"11", "25"}, {"", "25"}, {"5", "25"}, {"07", ""}, {"", ""}, {"99", "1000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("machine '") + c.Machine + "' quantity '" + c.Quantity + "'");
        engine.Calls.clear();
        TfrmBatch dlg(engine.Hooks(), nullptr);
        dlg.show();
        fill(dlg, "5120", c.Machine, c.Quantity);
        QTest::keyClick(dlg.txtQuantity, Qt::Key_Return);
        // Every case sends, even with an empty machine or quantity; the dialog refuses neither.
        ASSERT_EQ(calls(), (std::vector<QString>{"DownloadFormat 0", "PrintLabel 0"}));
        // An empty machine number goes as it is: the engine writes it as machine 0.
        EXPECT_EQ(engine.Calls[1].Machine, c.Machine);
        EXPECT_EQ(engine.Calls[1].Quantity, c.Quantity) << "an empty quantity goes as an empty field";
        EXPECT_EQ(dlg.txtQuantity->text(), "") << "the quantity is emptied";
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

TEST_F(BatchForm, TwoLabellersTakeTheFormatTheFirstTheLabels) {
    const QString path = makeFormat("04711.dwn");
    for (const bool twoLabellers : {false, true}) {
        SCOPED_TRACE(twoLabellers ? "PrintPort2" : "one labeller");
        // The shared PrintPort2 setting decides whether port 1 also gets the format; the labels go
        // only to port 0 in both cases.
        Shared().Setup.PrintPort2 = twoLabellers;
        engine.Calls.clear();
        TfrmBatch dlg(engine.Hooks(), nullptr);
        dlg.show();
        fill(dlg, "47110", "13", "40");
        QTest::keyClick(dlg.txtQuantity, Qt::Key_Return);
        const std::vector<QString> expected =
            twoLabellers ? std::vector<QString>{"DownloadFormat 0", "DownloadFormat 1", "PrintLabel 0"}
                         : std::vector<QString>{"DownloadFormat 0", "PrintLabel 0"};
        EXPECT_EQ(calls(), expected);
        for (const auto& c : engine.Calls) {
            if (c.What == "DownloadFormat") {
                EXPECT_EQ(c.Path, path) << "the .dwn name; the engine takes .swn for SATO";
            }
        }
    }
}

TEST_F(BatchForm, PrinterTimerHeldWhileTheLabelsAreCommanded) {
    makeFormat("00512.dwn");
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "timer running" : "timer stopped");
        QTimer timer;
        timer.setInterval(60000);
        if (running) timer.start();
        engine.Calls.clear();
        // The same timer goes to the fake, which records whether it runs at each call, and to the
        // dialog, which must stop it around the commands and start it again only if it was
        // running.
        TfrmBatch dlg(engine.Hooks(&timer), &timer);
        dlg.show();
        fill(dlg, "5120", "11", "2");
        QTest::keyClick(dlg.txtQuantity, Qt::Key_Return);
        ASSERT_EQ(calls(), (std::vector<QString>{"DownloadFormat 0", "PrintLabel 0"}));
        EXPECT_FALSE(engine.Calls[1].TimerRan) << "no poll between the label commands";
        EXPECT_EQ(timer.isActive(), running) << "running again only if it ran";
    }
}

TEST_F(BatchForm, LabelsFollowTheDownloadWhateverItGave) {
    // A download the operator skipped or cancelled leaves the labeller's old format;
    // the batch is still commanded, as from the menu.
    makeFormat("00512.dwn");
    // The fake's DownloadFormat hook now returns false, as for a skipped or cancelled download.
    engine.DownloadResult = false;
    TfrmBatch dlg(engine.Hooks(), nullptr);
    dlg.show();
    fill(dlg, "5120", "11", "2");
    QTest::keyClick(dlg.txtQuantity, Qt::Key_Return);
    EXPECT_EQ(calls(), (std::vector<QString>{"DownloadFormat 0", "PrintLabel 0"}));
}

TEST_F(BatchForm, CancelSendsNothing) {
    makeFormat("00512.dwn");
    const struct {
        const char* How;
        std::function<void(TfrmBatch&)> Press;
    } ways[] = {
        {"Alt+C", [](TfrmBatch& d) { QTest::keyClick(d.txtQuantity, Qt::Key_C, Qt::AltModifier); }},
        {"Esc", [](TfrmBatch& d) { QTest::keyClick(d.txtQuantity, Qt::Key_Escape); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.How);
        TfrmBatch dlg(engine.Hooks(), nullptr);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg)) << "shortcuts act in the active window";
        fill(dlg, "5120", "11", "2");
        w.Press(dlg);
        // A button's shortcut clicks it a moment later, as it shows it pressed.
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        // Both shortcuts reject the dialog rather than accept it.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    // This is checked after both ways: neither Alt+C nor Esc sent any call, though a format
    // existed and all boxes were filled.
    EXPECT_TRUE(engine.Calls.empty());
}
