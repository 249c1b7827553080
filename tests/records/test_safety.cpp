// The text safety check, driven by keys: what it shows from safemsg.txt, how it is
// answered, and the answer time it records as the "Safety Wait" pseudo-action.
#include "Database.h"
#include "TestEnv.h"

#include "base/uClock.h"
#include "base/uDisplay.h"
#include "base/uShared.h"
#include "records/fSafety.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class SafetyCheck : public DemoPlantTest {
protected:
    void SetUp() override {
        DemoPlantTest::SetUp();
        Workflow().OperatorInitials = "JD";
        StationDisplay().SetText(TStationDisplay::Operator, "Jane Doe");
        StationDisplay().SetText(TStationDisplay::Mode, "Start of Shift");
        Workflow().CurrentAction = FindActionByType(' ');
        Workflow().ActionDescription = "kept";
        // The station clock reads `m_now`, so the recorded answer time is exactly how far the test
        // moves `m_now`, never wall time.
        SetStationClock([this] { return m_now; });
    }
    void TearDown() override {
        // The clock is cleared before the base tear-down, so nothing reads it through the lambda
        // that holds this fixture once the fixture is gone.
        SetStationClock(nullptr);
        DemoPlantTest::TearDown();
    }
    QDateTime m_now{QDate(2024, 2, 29), QTime(6, 0)};
    // A scratch folder: each case points `Setup.Path` into it, and the last case uses its `netw`
    // subfolder.
    QTemporaryDir m_data;
};
} // namespace

TEST_F(SafetyCheck, TheTextIsShownAnsweredByKeysAndItsAnswerTimeRecorded) {
    ASSERT_TRUE(QDir(m_data.path()).mkdir("netw"));
    const struct {
        const char* name;
        const char* folder; // the `Path` setting under the scratch folder
        const char* file;   // nullptr: no safemsg.txt
        const char* keys;   // as QTest names them, one after the other
        bool accepted;
        int answerMs;
        const char* shown; // nullptr: the missing-file line
    } cases[] = {
        {"three lines run together", "", "Wear your goggles.\r\nMind the belt.\nNo loose sleeves.\r\n",
         "Return", true, 2500, "Wear your goggles.Mind the belt.No loose sleeves."},
        {"declined by its key", "", "Wear your goggles.", "Alt+D", false, 700, "Wear your goggles."},
        {"declined after Tab", "", "Caf\xc3\xa9 floor is wet.", "Tab,Space", false, 61000,
         "Café floor is wet."},
        {"a Latin-1 file", "", "Caf\xe9 floor is wet.", "Alt+A", true, 0, "Café floor is wet."},
        {"missing, folder written the Windows way", "\\netw", nullptr, "Return", true, 1200, nullptr},
    };
    QStringList expectedRows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `Path` keeps the folder text as written, backslash included, while the expected file
        // name turns backslashes into slashes: for "\\netw" both come to
        // <scratch>/netw/safemsg.txt.
        Shared().Setup.Path = m_data.path() + QString::fromLatin1(c.folder);
        const QString file =
            QDir(m_data.path() + QString::fromLatin1(c.folder).replace('\\', '/')).filePath("safemsg.txt");
        // Removing the file left by the case before makes a case with no `file` see safemsg.txt
        // missing.
        QFile::remove(file);
        if (c.file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        EXPECT_EQ(SafetyFileName(), file);
        const QString shown =
            c.shown ? QString::fromUtf8(c.shown) : "Safety Check File " + file + " is missing.";

        // The dialog reads the clock when it is shown and again when it is answered, so the
        // recorded time is `answerMs` (for example 2500 ms from 06:00).
        const QDateTime start = m_now;
        TfrmSafety dlg;
        dlg.show();
        // Its mnemonics answer only in the active window, as on the station.
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_EQ(dlg.windowTitle(), "Safety");
        EXPECT_EQ(dlg.memMsg->toPlainText(), shown);
        // Line breaks, whether CRLF or LF, are dropped, so the three lines of the first case
        // become one memo line.
        EXPECT_EQ(dlg.memMsg->document()->blockCount(), 1) << "one memo line";
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible()) << "only an answer closes the check";
        m_now = start.addMSecs(c.answerMs);
        // Keys are given as a comma-separated list: "Tab,Space" moves the focus to Decline and
        // then presses it.
        for (const QString& key : QString::fromLatin1(c.keys).split(',')) {
            const QKeySequence seq(key);
            // Each key goes to the widget that holds the focus, so Space presses the button that
            // Tab reached.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg,
                            Qt::Key(seq[0].key()), seq[0].keyboardModifiers());
        }
        // A mnemonic presses its button as a click the eye can see: a moment later.
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        EXPECT_EQ(dlg.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        // A declined check is recorded too: its row still carries action 96, its answer time and
        // the initials JD.
        expectedRows << QStringLiteral("96\t%1\tJD").arg(c.answerMs);
    }
    EXPECT_EQ(Workflow().CurrentAction, FindActionByType(' ')) << "the current action is put back";
    EXPECT_EQ(Workflow().ActionDescription, "kept");
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Mode), "Start of Shift") << "the mode field stays";
    ASSERT_TRUE(RecordsDelivered());
    // All five checks give rows in case order, with answer times of 2500, 700, 61000, 0 and 1200.
    EXPECT_EQ(Rows("select act_ion, des_cr, op_init from action order by rec_num"), expectedRows);
    // The detail table holds a single row, and its time is 1200, the last case's answer.
    EXPECT_EQ(Rows("select act_ion, act_desc, des_cr from action_det"),
              (QStringList{"96\tSafety Wait\t1200"}));
}
