// The empty-labeller prompt: waits for the labeller of its port to report empty, closes
// by itself then, and lets the operator give up on a labeller that never will.
#include "FakeLabeller.h"
#include "TestEnv.h"

#include "labels/fEmpPtr.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
class EmptyLabellerPrompt : public ::testing::Test {
protected:
    // The callback reads engine.Status[port] each time it is called rather than copying it, so
    // later changes to Status reach the dialog. WakeOn hooks the dialog to the engine's statusText
    // signal, which lets a Reply close it without waiting for a tick. The lambda captures this, so
    // the dialog must not outlive the fixture; the tests keep it in a local that dies first.
    std::unique_ptr<TfrmEmptyPtr> prompt(int port) {
        auto dlg = std::make_unique<TfrmEmptyPtr>(port, [this, port] { return engine.Status[port]; });
        dlg->WakeOn(&engine, &FakeLabeller::statusText);
        return dlg;
    }
    // Until the prompt has finished; false when it has not (a test fails rather than
    // hang).
    static bool finished(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(10000); }

    // Declared after nothing the dialogs need, and every dialog is a local inside a test body, so
    // the engine is still alive whenever a prompt's callback or signal connection fires.
    FakeLabeller engine;
};
} // namespace

// Port 0 and port 1 share the caption but not the text, so both are built in turn from the same
// fixture.
TEST_F(EmptyLabellerPrompt, CaptionAndTextOfEachPort) {
    const struct {
        int Port;
        const char* Text;
    } cases[] = {{0, "Empty Labeller Please..."}, {1, "Empty 2nd Labeller Please..."}};
    for (const auto& c : cases) {
        auto dlg = prompt(c.Port);
        dlg->show();
        EXPECT_EQ(dlg->windowTitle(), "Label Format Download ...");
        EXPECT_EQ(dlg->findChild<QLabel*>("lblComment")->text(), c.Text);
        // Only the horizontal bits are masked out, so any vertical alignment on the label still
        // passes.
        EXPECT_EQ(dlg->lblComment->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_EQ(dlg->Port(), c.Port);
        EXPECT_EQ(dlg->cursor().shape(), Qt::BlankCursor) << "worked from the keyboard";
        // The timer is found by object name, so renaming Timer1 breaks this test even if the
        // dialog still works.
        auto* timer = dlg->findChild<QTimer*>("Timer1");
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), 100);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(dlg->findChild<QPushButton*>("cmdCancel")->text(), "&Cancel Download") << "the way out";
    }
}

// Both 17 and 18 count as empty. With either already in Status, the first 100 ms tick must accept,
// so the tick spy must show exactly 1 timeout and the timer must be stopped.
TEST_F(EmptyLabellerPrompt, ClosesAfterItsFirstTickWhenAlreadyEmpty) {
    for (const int status : {17, 18}) {
        SCOPED_TRACE(status);
        engine.Status[0] = status;
        auto dlg = prompt(0);
        QSignalSpy done(dlg.get(), &QDialog::finished);
        QSignalSpy ticks(dlg->Timer1, &QTimer::timeout);
        dlg->show();
        ASSERT_TRUE(finished(done));
        EXPECT_EQ(done.first().first().toInt(), QDialog::Accepted);
        EXPECT_EQ(ticks.size(), 1) << "closed on its first tick";
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_FALSE(dlg->Timer1->isActive());
    }
}

// Before holds statuses that are not empty (-1, 4, 25, 28, 19). Both ports start with it, so the
// only change is the Reply to the port under test. The first Reply goes to the other port, 1 -
// Port, to show the prompt watches only its own.
TEST_F(EmptyLabellerPrompt, WaitsUntilItsLabellerReportsEmpty) {
    const struct {
        int Port;
        int Before;
        int After;
    } cases[] = {{0, -1, 18}, {0, 4, 17}, {0, 25, 18}, {0, 28, 17}, {1, 19, 18}, {1, -1, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.Port << ": " << c.Before << " then " << c.After);
        engine.Status[0] = engine.Status[1] = c.Before;
        auto dlg = prompt(c.Port);
        QSignalSpy done(dlg.get(), &QDialog::finished);
        QSignalSpy ticks(dlg->Timer1, &QTimer::timeout);
        dlg->show();
        // At 100 ms per tick this is about 300 ms of waiting, long enough to show that a status
        // that is not empty is polled and ignored.
        ASSERT_TRUE(WaitFor([&] { return ticks.size() >= 3; }));
        EXPECT_TRUE(done.isEmpty()) << "still waiting after some ticks";
        // The other labeller reporting empty is not this one.
        engine.Reply(1 - c.Port, c.After);
        ASSERT_TRUE(WaitFor([&] { return ticks.size() >= 5; }));
        EXPECT_TRUE(done.isEmpty());
        EXPECT_TRUE(dlg->isVisible());
        // A close request does not end the prompt.
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        // Its own does, at the engine's signal.
        engine.Reply(c.Port, c.After);
        // The size is checked right after Reply, with no event loop spin in between. So the dialog
        // must finish inside the signal handler itself, and not on a later timer tick.
        ASSERT_EQ(done.size(), 1) << "on the engine's signal, not a later tick";
        EXPECT_EQ(done.first().first().toInt(), QDialog::Accepted);
        EXPECT_FALSE(dlg->isVisible());
    }
}

// Status is changed directly rather than through Reply, so no statusText is emitted, and only the
// timer's call to the callback can see the 18.
TEST_F(EmptyLabellerPrompt, ATickFindsAStatusThatCameWithoutASignal) {
    engine.Status[0] = -1;
    auto dlg = prompt(0);
    QSignalSpy done(dlg.get(), &QDialog::finished);
    dlg->show();
    engine.Status[0] = 18;
    ASSERT_TRUE(finished(done));
    EXPECT_EQ(done.first().first().toInt(), QDialog::Accepted);
}

// Three routes to cancel, each from a fresh prompt on port 0 with an unplugged status (-1), so
// nothing but the keypress can end the dialog.
TEST_F(EmptyLabellerPrompt, TheOperatorMayGiveUp) {
    const struct {
        const char* How;
        std::function<void(TfrmEmptyPtr&)> Press;
    } ways[] = {
        {"Esc", [](TfrmEmptyPtr& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Alt+C", [](TfrmEmptyPtr& d) { QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier); }},
        {"Cancel Download focused, Space",
         [](TfrmEmptyPtr& d) {
             d.cmdCancel->setFocus();
             QTest::keyClick(d.cmdCancel, Qt::Key_Space);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.How);
        engine.Status[0] = -1; // unplugged
        auto dlg = prompt(0);
        QSignalSpy done(dlg.get(), &QDialog::finished);
        dlg->show();
        dlg->activateWindow();
        // Key clicks only reach the dialog once it is the active window; without this wait, Esc or
        // Alt+C could go elsewhere and the test would time out.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        w.Press(*dlg);
        ASSERT_TRUE(finished(done));
        ASSERT_EQ(done.size(), 1);
        EXPECT_EQ(done.first().first().toInt(), QDialog::Rejected) << "the download is cancelled";
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_FALSE(dlg->Timer1->isActive());
        // A reply after the cancel changes nothing.
        engine.Reply(0, 18);
        // A second finished would show the reply had re-accepted a dialog that was already
        // rejected.
        EXPECT_EQ(done.size(), 1);
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
    }
}

// On a QDialog, Return would normally press a default button. The dialog must stay open, so no
// default button may cancel.
TEST_F(EmptyLabellerPrompt, EnterDoesNotCancel) {
    engine.Status[0] = -1;
    auto dlg = prompt(0);
    QSignalSpy done(dlg.get(), &QDialog::finished);
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_TRUE(done.isEmpty()) << "only a deliberate cancel gives up the download";
    EXPECT_TRUE(dlg->isVisible());
}
