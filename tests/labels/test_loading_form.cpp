// The download notice: up from the engine's downloadStarted to its downloadFinished,
// and never in the way of the keys.
#include "FakeLabeller.h"
#include "TestEnv.h"

#include "labels/fLoading.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

// Runs the form on its own, without an engine, to check its static setup: it is not modal, and
// WA_ShowWithoutActivating leaves keyboard focus on the window beneath.
TEST(LoadingNotice, CaptionAndText) {
    TfrmLoading dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Label Download ...");
    EXPECT_EQ(dlg.findChild<QLabel*>("lblComment")->text(), "Loading Label Format, Please Wait ...");
    EXPECT_FALSE(dlg.isModal()) << "the download goes on under it";
    EXPECT_TRUE(dlg.testAttribute(Qt::WA_ShowWithoutActivating)) << "the keys stay with the window beneath";
    EXPECT_EQ(dlg.cursor().shape(), Qt::BlankCursor);
}

// Attach returns a notice parented to the engine. Form() stays null until downloadStarted. The
// loop runs twice to show that after a form is freed, the next start makes a new one. QPointer
// turns null when the form is deleted, which is how freeing is observed.
TEST(LoadingNotice, UpWhileAFormatIsSent) {
    FakeLabeller engine;
    TLoadingNotice* notice = TLoadingNotice::Attach(&engine);
    EXPECT_EQ(notice->parent(), &engine) << "it goes with its engine";
    EXPECT_EQ(notice->Form(), nullptr);
    for (int download = 0; download < 2; ++download) {
        SCOPED_TRACE(download);
        emit engine.downloadStarted();
        QPointer<TfrmLoading> form = notice->Form();
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(form->isVisible());
        emit engine.downloadStarted();
        EXPECT_EQ(notice->Form(), form.data()) << "one notice, however often it is asked for";
        emit engine.downloadFinished();
        EXPECT_TRUE(form.isNull()) << "freed when the download ends";
        EXPECT_EQ(notice->Form(), nullptr);
    }
    emit engine.downloadFinished(); // without a start: nothing to close
    EXPECT_EQ(notice->Form(), nullptr);
}

// Resetting the unique_ptr destroys the engine. Because the notice is its child it goes too, and
// the QPointer shows the form was deleted with it.
TEST(LoadingNotice, GoesWithItsEngine) {
    auto engine = std::make_unique<FakeLabeller>();
    TLoadingNotice* notice = TLoadingNotice::Attach(engine.get());
    emit engine->downloadStarted();
    QPointer<TfrmLoading> form = notice->Form();
    ASSERT_FALSE(form.isNull());
    engine.reset();
    EXPECT_TRUE(form.isNull()) << "no notice left on screen by a station that ends mid-download";
}
