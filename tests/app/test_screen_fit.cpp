// The operator's screen at the sizes plants have: every figure and name fits its
// place with the widest text it shows in service, in a font readable from a distance.
#include "ScriptedPrompter.h"
#include "StationWindow.h"
#include "TestEnv.h"

#include "base/uForms.h"
#include "base/uShared.h"

#include "base/uColours.h"
#include "base/uPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Fixture that opens the station window over the demo plant; prompts is the scripted prompter the
// tolerance test puts back after using the station's own boxes.
class ScreenFit : public StationWindowTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so the settings file and plant data exist before anything is
        // written to them.
        StationWindowTest::SetUp();
        LoadDemoPlant();
        files.Settings().WriteInteger("Setup", "Machine", 5);
        // update=1 marks the scale port as already converted, so the Port=0 written next is kept
        // as it stands.
        files.Settings().WriteInteger("Scale Settings", "update", 1);
        files.Settings().WriteInteger("Scale Settings", "Port", 0);
    }
    ScriptedPrompter prompts;
};

// Pairs a display field with the smallest font it may shrink to while it fits its text.
struct TField {
    TStationDisplay::Field Field;
    int LeastPerMille; // the least font size it may fall to, in thousandths of the screen's height
};
// Figures read from two metres; the verdict from the line; names and states from
// closer by.
const TField kFields[] = {
    {TStationDisplay::Average, 50},     {TStationDisplay::Decl, 50},
    {TStationDisplay::OffTarget, 50},   {TStationDisplay::Wgt, 50},
    {TStationDisplay::ProdMin, 50},     {TStationDisplay::Samples, 50},
    {TStationDisplay::NetVerdict, 30},  {TStationDisplay::Waiting, 30},
    {TStationDisplay::NetFigures, 20},  {TStationDisplay::Capability, 24},
    {TStationDisplay::ProductCode, 21}, {TStationDisplay::ProductDescription, 21},
    {TStationDisplay::PackSize, 21},    {TStationDisplay::BlendNo, 21},
    {TStationDisplay::Mode, 21},        {TStationDisplay::Operator, 21},
    {TStationDisplay::ToggleMode, 21},  {TStationDisplay::Head, 21},
    {TStationDisplay::PStatus0, 21},    {TStationDisplay::PStatus1, 21},
    {TStationDisplay::Scanner, 21},     {TStationDisplay::StopWatch, 21},
    {TStationDisplay::Action, 18},      {TStationDisplay::Message, 23},
};
// The heights 768, 1024 and 1080 set each field's minimum pixel size through the per-mille values
// above.
const QSize kScreens[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};

// The colour a label's text is drawn on: its own when it fills its background, else
// that of the nearest parent that does.
QColor backgroundUnder(const QWidget* w) {
    // A label that does not fill its own background shows its parent's colour, so the walk goes up
    // until a widget fills its background or is a window.
    for (; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
    // Reached only when the chain ends without such a widget, for example when w is null.
    return Qt::black;
}
} // namespace

TEST_F(ScreenFit, EveryFieldFitsItsWidestTextAtEachScreenSize) {
    ASSERT_TRUE(Open());
    // Each size is checked on its own: the window is resized and every field refilled before any
    // check.
    for (const QSize size : kScreens) {
        window->setGeometry(QRect(QPoint(0, 0), size));
        for (const TField& f : kFields) {
            // Each field label supplies the widest text it shows in service.
            TFitLabel* label = window->FieldLabel(f.Field);
            ASSERT_NE(label, nullptr) << f.Field;
            StationDisplay().SetText(f.Field, label->Widest());
        }
        // The condition never holds, so the wait always lasts its full 50 ms.
        WaitFor([] { return false; }, std::chrono::milliseconds(50)); // layouts settle
        for (const TField& f : kFields) {
            TFitLabel* label = window->FieldLabel(f.Field);
            // The message reports the text's pixel width against the label's content width, so a
            // failure shows by how much it misses.
            EXPECT_TRUE(label->Fits(label->Widest()))
                << label->objectName().toStdString() << " at " << size.width() << "x" << size.height()
                << ": \"" << label->Widest().toStdString() << "\" is "
                << label->fontMetrics().horizontalAdvance(label->Widest()) << " px in "
                << label->contentsRect().width() << " px";
            // Integer division rounds down: the Action field's 18 at 768 px gives 18*768/1000 = 13
            // px, and a figure's 50 at 1080 px gives 54 px.
            const int least = f.LeastPerMille * size.height() / 1000;
            // Fitting by shrinking the font below this floor does not count as fitting.
            EXPECT_GE(label->font().pixelSize(), least)
                << label->objectName().toStdString() << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST_F(ScreenFit, TheTextsOfTheTrialFitWholeAtTheReadmesSize) {
    ASSERT_TRUE(Open());
    // The 1280x1024 size, the one the trial texts below are checked at.
    window->setGeometry(0, 0, 1280, 1024);
    const struct {
        TStationDisplay::Field field;
        const char* text;
    } cases[] = {
        {TStationDisplay::Average, "340.35"},
        {TStationDisplay::Decl, "340.00"},
        {TStationDisplay::Wgt, "340.35"},
        {TStationDisplay::ProdMin, "331.00"},
        {TStationDisplay::ProductCode, "None Selected"},
        {TStationDisplay::Mode, "End of Shift"},
        {TStationDisplay::ProductDescription, "House Blend Ground"},
        {TStationDisplay::Action, "18"},
    };
    // All texts are set first and checked only after one wait, so every label lays out with its
    // neighbours already filled.
    for (const auto& c : cases)
        StationDisplay().SetText(c.field, c.text);
    WaitFor([] { return false; }, std::chrono::milliseconds(50));
    for (const auto& c : cases)
        EXPECT_TRUE(window->FieldLabel(c.field)->Fits(c.text)) << c.text;
}

TEST_F(ScreenFit, ADescriptionLongerThanItsPlaceIsShortenedNotCut) {
    ASSERT_TRUE(Open());
    // The smallest screen, where the description has the least room.
    window->setGeometry(0, 0, 1024, 768);
    // Eighty copies of 'W', a wide letter, so the text is surely longer than the label.
    const QString longest(80, QLatin1Char('W'));
    StationDisplay().SetText(TStationDisplay::ProductDescription, longest);
    TFitLabel* label = window->FieldLabel(TStationDisplay::ProductDescription);
    // Any shortening happens only when drawn; the stored text is unchanged.
    EXPECT_EQ(label->text(), longest) << "the text itself stays whole";
    // Grabbing renders the label, so a null image would mean it could not be painted.
    const QImage shot = label->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Confirms the text really overflows, so the label is tested in the shortened case.
    EXPECT_FALSE(label->Fits(longest));
}

// Every text of the main window on the colours the weighing gives it, in each state a
// shift brings: at least 4.5:1, so it reads from two metres and to weak eyes.
TEST_F(ScreenFit, EveryTextOnEveryColourOfTheWindowReadsAtFourAndAHalfToOne) {
    ASSERT_TRUE(Open());
    window->setGeometry(0, 0, 1280, 1024);
    // Waiting, message, links and QA mark get text so their labels are visible and are included in
    // the checks.
    StationDisplay().SetText(TStationDisplay::Waiting, "3 bags waiting — answer the message");
    StationDisplay().SetText(TStationDisplay::Message, "Case Entry NOT allowed.");
    StationDisplay().SetLinks({{"Scale", true, "COM1: reading now"},
                               {"Database", false, "not connected — check the database server"}});
    StationDisplay().SetQaVisible(true);
    using C = TStationDisplay::Colours;
    // Per state, the foreground and background pairs set on the figures, the verdict and the head.
    const struct {
        const char* state;
        C figures;
        C verdict;
        C head;
    } states[] = {
        {"average short",
         {PlantColour::Yellow, PlantColour::RedUnderText},
         {PlantColour::White, PlantColour::RedUnderText},
         {PlantColour::Black, PlantColour::White}},
        {"average on target",
         {PlantColour::Yellow, PlantColour::Green},
         {PlantColour::White, PlantColour::Green},
         {PlantColour::Black, PlantColour::Yellow}},
        {"average over",
         {PlantColour::Yellow, PlantColour::OliveUnderText},
         {PlantColour::Black, PlantColour::Yellow},
         {PlantColour::Black, PlantColour::Yellow}},
        {"a bag out of tolerance", {PlantColour::White, PlantColour::RedUnderText}, {}, {}},
    };
    for (const auto& st : states) {
        // The four figure fields always share one pair of colours.
        for (TStationDisplay::Field f : {TStationDisplay::Average, TStationDisplay::Decl,
                                         TStationDisplay::OffTarget, TStationDisplay::Wgt})
            StationDisplay().SetColours(f, st.figures);
        StationDisplay().SetColours(TStationDisplay::NetVerdict, st.verdict);
        StationDisplay().SetColours(TStationDisplay::Capability, {PlantColour::Yellow, QColor()});
        StationDisplay().SetColours(TStationDisplay::Head, st.head);
        WaitFor([] { return false; }, std::chrono::milliseconds(20));
        // Every label in the window, not just the fields listed above, so labels added later are
        // checked as well.
        for (QLabel* l : window->findChildren<QLabel*>()) {
            // Hidden or empty labels show no text, so their colours are not checked.
            if (!l->isVisible() || l->text().isEmpty()) continue;
            const QColor text = l->palette().color(l->foregroundRole());
            // The label's text colour is compared with what lies under it, its own or an
            // ancestor's background.
            const QColor under = backgroundUnder(l);
            EXPECT_GE(ContrastRatio(text, under), kLeastTextContrast)
                << st.state << ": " << l->objectName().toStdString() << " \"" << l->text().toStdString()
                << "\" " << text.name().toStdString() << " on " << under.name().toStdString();
        }
    }
}

// The colours the station writes text in or on, wherever it does: each pair reads.
TEST(StationColours, EveryNamedPairReadsAtFourAndAHalfToOne) {
    // The grey that the pairs drawn on forms below are checked against.
    const QColor form(0xEF, 0xEF, 0xEF); // the dialogs' own grey
    const struct {
        const char* where;
        QColor text, under;
    } pairs[] = {
        {"run average short", PlantColour::Yellow, PlantColour::RedUnderText},
        {"run average on target", PlantColour::Yellow, PlantColour::Green},
        {"run average over", PlantColour::Yellow, PlantColour::OliveUnderText},
        {"bag out of tolerance", PlantColour::White, PlantColour::RedUnderText},
        {"verdict meets", PlantColour::White, PlantColour::Green},
        {"verdict at risk", PlantColour::Black, PlantColour::Yellow},
        {"verdict fails", PlantColour::White, PlantColour::RedUnderText},
        {"left head", PlantColour::Black, PlantColour::White},
        {"right head", PlantColour::Black, PlantColour::Yellow},
        {"capability low", PlantColour::Yellow, PlantColour::Black},
        {"QA mark", PlantColour::Black, PlantColour::Lime},
        {"short-weight alarm", PlantColour::White, PlantColour::RedUnderText},
        {"over-weight alarm", PlantColour::White, PlantColour::AmberUnderText},
        {"a form's red words", PlantColour::RedText, form},
        {"a form's blue words", PlantColour::BlueText, form},
    };
    // The message prints the ratio reached, so a failure shows how far short it falls.
    for (const auto& p : pairs)
        EXPECT_GE(ContrastRatio(p.text, p.under), kLeastTextContrast)
            << p.where << ": " << ContrastRatio(p.text, p.under);
}

// The tolerance message from two metres at each size: its headline's line a tenth of
// the screen's height, the whole message on the screen and above the figures, so the
// bag's cells and the line of bags waiting stay in sight.
TEST_F(ScreenFit, TheToleranceMessageIsLargeAndLeavesTheFiguresInSight) {
    ASSERT_TRUE(Open());
    // With no prompter the real alarm box is shown, so its size and position can be measured.
    SetPrompter(nullptr); // the station's own boxes
    for (const QSize size : kScreens) {
        window->setGeometry(QRect(QPoint(0, 0), size));
        // The waiting line must have text to be visible, since the box has to stay above it.
        StationDisplay().SetText(TStationDisplay::Waiting, "2 bags waiting — answer the message");
        WaitFor([] { return false; }, std::chrono::milliseconds(30));
        bool seen = false;
        // A zero-delay timer fires inside the alarm's own modal loop, while the box is up; if no
        // box is found, seen stays false and the check after ShowAlarm fails.
        QTimer::singleShot(0, [&] {
            QDialog* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            auto* headline = box->findChild<QLabel*>("lblHeadline");
            auto* detail = box->findChild<QLabel*>("lblDetail");
            EXPECT_EQ(box->windowTitle(), "Warning");
            ASSERT_TRUE(headline && detail);
            EXPECT_EQ(headline->text(), "Sample is below Minimum tolerance.");
            // The headline's line height must reach a tenth of the screen, less 2 px: at least 74
            // px at 768 and 106 px at 1080.
            EXPECT_GE(headline->fontMetrics().height(), size.height() / 10 - 2) << size.width();
            // Wrapped whole: every line of it within the box.
            EXPECT_GE(headline->height(), headline->heightForWidth(headline->width())) << size.width();
            EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << size.width();
            const QRect r = box->frameGeometry();
            // frameGeometry includes the window frame, so the whole box, title bar included, must
            // lie on the screen.
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(r)) << size.width();
            const QLabel* weight = window->FieldLabel(TStationDisplay::Wgt);
            const QLabel* waiting = window->FieldLabel(TStationDisplay::Waiting);
            EXPECT_TRUE(waiting->isVisible());
            // The window is at the origin, so the field tops mapped into it can be compared with
            // the box's screen coordinates; the box must end above them.
            EXPECT_LE(r.bottom(), weight->mapTo(window.get(), QPoint(0, 0)).y()) << size.width();
            EXPECT_LE(r.bottom(), waiting->mapTo(window.get(), QPoint(0, 0)).y()) << size.width();
            // Accepting closes the box so ShowAlarm returns and the next size can be checked.
            box->accept();
        });
        ShowAlarm(
            "Sample is below Minimum tolerance.",
            "Left head, 300.00 g (min 331.00 g): re-weigh this bag; if it is light again, raise the left "
            "head's fill.",
            PlantColour::RedUnderText);
        EXPECT_TRUE(seen) << size.width();
    }
    // Puts back the fixture's scripted prompter for the tests that follow.
    SetPrompter(&prompts);
}

// The link line's reasons, whole, a key away: the foot line names the key.
TEST_F(ScreenFit, TheLinksKeyShowsEveryLinkWhole) {
    ASSERT_TRUE(Open());
    // The smallest screen, where a long reason is most likely to be cut.
    window->setGeometry(0, 0, 1024, 768);
    const QString reason =
        "COM1 (/dev/ttyUSB0) is not open: check the scale's cable and COM1= in [Serial Ports] "
        "of vorn.ini; trying it every second";
    // Only Scale is down, so its line must carry the word FAULT along with the whole reason.
    StationDisplay().SetLinks({{"Scale", false, reason}, {"Database", true, "connected"}});
    WaitFor([] { return false; }, std::chrono::milliseconds(30));
    auto* key = window->findChild<QLabel*>("lblLinksKey");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVisible());
    EXPECT_EQ(key->text(), "Ctrl+L: links");
    // The foot line's text and the menu's shortcut must name the same key.
    EXPECT_EQ(window->mnuLinks->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    bool seen = false;
    // The zero-delay timer runs inside the links dialog's modal loop, once trigger has opened the
    // dialog.
    QTimer::singleShot(0, [&] {
        QDialog* links = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!links) return;
        seen = true;
        auto* scale = links->findChild<QLabel*>("lnkScale");
        ASSERT_NE(scale, nullptr);
        // The fault must be named in words, so it does not rest on colour alone.
        EXPECT_TRUE(scale->text().contains("FAULT")) << "not by colour alone";
        EXPECT_TRUE(scale->text().endsWith(reason)) << scale->text().toStdString();
        EXPECT_GE(scale->height(), scale->heightForWidth(scale->width())) << "wrapped, not cut";
        EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(links->frameGeometry()));
        links->accept();
    });
    // trigger opens the dialog modally and returns only after the timer accepts it, so seen can be
    // checked right away.
    window->mnuLinks->trigger();
    EXPECT_TRUE(seen);
}
