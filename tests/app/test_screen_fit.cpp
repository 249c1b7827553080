// The operator's screen at the sizes plants have: every figure and name fits its
// place with the widest text it shows in service, in a font readable from a distance.
#include "ScriptedPrompter.h"
#include "StationWindow.h"
#include "TestEnv.h"

#include "base/uForms.h"
#include "base/uShared.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {
class ScreenFit : public StationWindowTest {
protected:
    void SetUp() override {
        StationWindowTest::SetUp();
        LoadDemoPlant();
        files.Settings().WriteInteger("Setup", "Machine", 5);
        files.Settings().WriteInteger("Scale Settings", "update", 1);
        files.Settings().WriteInteger("Scale Settings", "Port", 0);
    }
    ScriptedPrompter prompts;
};

struct TField {
    TStationDisplay::Field Field;
    int LeastPx; // the least font size it may fall to at 1024x768
};
// Figures read from the operator's place; names and states from closer by.
const TField kFields[] = {
    {TStationDisplay::Average, 24},     {TStationDisplay::Decl, 24},
    {TStationDisplay::OffTarget, 24},   {TStationDisplay::Wgt, 24},
    {TStationDisplay::ProdMin, 24},     {TStationDisplay::Samples, 24},
    {TStationDisplay::ProductCode, 16}, {TStationDisplay::ProductDescription, 16},
    {TStationDisplay::PackSize, 16},    {TStationDisplay::BlendNo, 16},
    {TStationDisplay::Mode, 16},        {TStationDisplay::Operator, 16},
    {TStationDisplay::ToggleMode, 16},  {TStationDisplay::Head, 16},
    {TStationDisplay::PStatus0, 16},    {TStationDisplay::PStatus1, 16},
    {TStationDisplay::Scanner, 16},     {TStationDisplay::StopWatch, 16},
    {TStationDisplay::Action, 14},      {TStationDisplay::Message, 18},
};
} // namespace

TEST_F(ScreenFit, EveryFieldFitsItsWidestTextAtEachScreenSize) {
    ASSERT_TRUE(Open());
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)}) {
        window->setGeometry(QRect(QPoint(0, 0), size));
        for (const TField& f : kFields) {
            TFitLabel* label = window->FieldLabel(f.Field);
            ASSERT_NE(label, nullptr) << f.Field;
            StationDisplay().SetText(f.Field, label->Widest());
        }
        WaitFor([] { return false; }, std::chrono::milliseconds(50)); // layouts settle
        for (const TField& f : kFields) {
            TFitLabel* label = window->FieldLabel(f.Field);
            EXPECT_TRUE(label->Fits(label->Widest()))
                << label->objectName().toStdString() << " at " << size.width() << "x" << size.height()
                << ": \"" << label->Widest().toStdString() << "\" is "
                << label->fontMetrics().horizontalAdvance(label->Widest()) << " px in "
                << label->contentsRect().width() << " px";
            const int least = f.LeastPx * size.height() / 768;
            EXPECT_GE(label->font().pixelSize(), least)
                << label->objectName().toStdString() << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST_F(ScreenFit, TheTextsOfTheTrialFitWholeAtTheReadmesSize) {
    ASSERT_TRUE(Open());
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
    for (const auto& c : cases)
        StationDisplay().SetText(c.field, c.text);
    WaitFor([] { return false; }, std::chrono::milliseconds(50));
    for (const auto& c : cases)
        EXPECT_TRUE(window->FieldLabel(c.field)->Fits(c.text)) << c.text;
}

TEST_F(ScreenFit, ADescriptionLongerThanItsPlaceIsShortenedNotCut) {
    ASSERT_TRUE(Open());
    window->setGeometry(0, 0, 1024, 768);
    const QString longest(80, QLatin1Char('W'));
    StationDisplay().SetText(TStationDisplay::ProductDescription, longest);
    TFitLabel* label = window->FieldLabel(TStationDisplay::ProductDescription);
    EXPECT_EQ(label->text(), longest) << "the text itself stays whole";
    const QImage shot = label->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_FALSE(label->Fits(longest));
}
