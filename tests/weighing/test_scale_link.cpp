/*
 * Tests of how TScaleLink routes a reading. TakeChunk frames and parses a chunk using
 * Weighing().ScaleSettings. The reading goes to the first open weighing view held in Weighing().
 * If no view takes it, and it is above the tare with a product running, it becomes a statistics
 * sample whose net weight is written to the station display's Wgt field. The small view structs
 * record what each dialog would show. The fixture accepts every fill-adjust request, selects type
 * 0 and applies a product with a huge tolerance, so every reading counts. The tests reset each
 * dialog pointer they set, because Weighing() is shared.
 */
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "Station.h"
#include "TestEnv.h"
#include "scaleframes.h"

#include "base/uShared.h"
#include "weighing/fFilAdj.h"
#include "weighing/uScale.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <gtest/gtest.h>

namespace {
// These are the indexes of the scale type list, matching the enum in the frames test.
enum { Sartorius = 0, UMC600 = 6, ChkWeight = 7 };

// Views of the weighing dialogs as the scale link sees them.
struct BagWeight : TBagWeightView {
    QStringList texts;
    void SetBagActWgt(const QString& t) override { texts << t; }
};
struct Calibrate : TCalibrateView {
    QStringList texts;
    void SetScaleWeight(const QString& t) override { texts << t; }
};
struct NetWeight : TNetWeightView {
    QString left, right;
    bool LeftWeightEmpty() const override { return left.isEmpty(); }
    void SetLeftWeight(const QString& t) override { left = t; }
    void SetRightWeight(const QString& t) override { right = t; }
};
struct ScaleSetup : TScaleSetupView {
    QStringList texts;
    void SetScaleWgt(const QString& t) override { texts << t; }
};

class ScaleLink : public ::testing::Test {
protected:
    void SetUp() override {
        advice.AllowAny<TFillAdjustRequest>([](TFillAdjustRequest&) { return true; });
        use(Sartorius);
        RunningProduct product;
        product.Tolerance = 1e6; // every reading is a good sample here: this is about routing
        product.Apply();
    }
    void use(int type, char valid = 'O') {
        TScaleSettings& s = Weighing().ScaleSettings;
        s.ScaleType = type;
        s.ValidChar = QLatin1Char(valid);
        s.TakeTypeDefs();
    }
    // Sends one frame of the current scale type and returns the net weight shown,
    // or "" when no sample was taken.
    QString send(double gross, plant::TFrameOptions opt = {}) {
        // The simulator frame must carry the same status character the link expects. A
        // check-weigher frame then fails only when StatusOk is false.
        opt.ValidChar = char(Weighing().ScaleSettings.ValidChar.toLatin1());
        // Wgt is cleared first, so a frame that gives no sample returns "" instead of the previous
        // weight.
        StationDisplay().SetText(TStationDisplay::Wgt, QString());
        link.TakeChunk(plant::MakeScaleFrame(Weighing().ScaleSettings.ScaleType, gross, opt));
        return StationDisplay().Text(TStationDisplay::Wgt);
    }

    StationFixture fx;
    TScaleLink link;
    ScriptedDialogs advice;
};
} // namespace

TEST_F(ScaleLink, ASampleAboveTheTareWithAProductRunningReachesTheStatistics) {
    // The running product's tare is 12, so 354.5 gross minus 12 gives a net of 342.50, shown with
    // two decimals.
    EXPECT_EQ(send(354.5), "342.50");
}

TEST_F(ScaleLink, NoSampleAtOrBelowTheTareOrWithoutAProduct) {
    // A reading of 12.0 equals the tare and 5.0 is below it, so neither gives a sample.
    EXPECT_EQ(send(12.0), "");
    EXPECT_EQ(send(5.0), "");
    StationDisplay().SetProductRunning(false);
    EXPECT_EQ(send(354.5), "");
}

TEST_F(ScaleLink, EveryFrameIsASampleWithoutLatchMode) {
    EXPECT_EQ(send(354.5), "342.50");
    EXPECT_EQ(send(355.0), "343.00");
    EXPECT_FALSE(link.NewBagLatch());
}

// A moving frame is ignored. The first settled bag gives one sample and sets the latch. Later
// readings of the same bag are skipped until a reading at the tare clears the latch again.
TEST_F(ScaleLink, LatchModeTakesOneSamplePerBag) {
    use(UMC600);
    plant::TFrameOptions moving;
    moving.Settled = false;
    EXPECT_EQ(send(354.5, moving), "") << "a moving reading never counts";
    EXPECT_EQ(send(354.5), "342.50");
    EXPECT_EQ(send(354.6), "") << "the same bag, read again";
    EXPECT_TRUE(link.NewBagLatch());
    EXPECT_EQ(send(12.0), "") << "back to the tare re-arms";
    EXPECT_FALSE(link.NewBagLatch());
    EXPECT_EQ(send(356.0), "344.00");
}

TEST_F(ScaleLink, MachinesWithoutTareSubtractionShowTheGrossReading) {
    // On machines 14 and 18 the tare is not subtracted, so 354.5 is shown as it came.
    for (int m : {14, 18}) {
        Shared().Setup.MachineNo = m;
        EXPECT_EQ(send(354.5), "354.50") << m;
    }
}

// A bad status shows "?" in the setup view and gives no sample. A good status shows the weight
// text with its blanks, "  354.50", and the net 342.50 becomes a sample.
TEST_F(ScaleLink, CheckWeigherWithAWrongStatusIsShownAsQuestionMarkAndDropped) {
    use(ChkWeight);
    ScaleSetup setup;
    Weighing().ScaleSetupDialog = &setup;
    plant::TFrameOptions bad;
    bad.StatusOk = false;
    EXPECT_EQ(send(354.5, bad), "");
    EXPECT_EQ(setup.texts.last(), "?");
    EXPECT_EQ(send(354.5), "342.50");
    EXPECT_EQ(setup.texts.last(), "  354.50");
    Weighing().ScaleSetupDialog = nullptr;
}

TEST_F(ScaleLink, CheckWeigherBadStatusShowsTheWeightOnTheCalibrationDialog) {
    use(ChkWeight);
    Calibrate cal;
    Weighing().CalibrateDialog = &cal;
    plant::TFrameOptions bad;
    bad.StatusOk = false;
    send(354.5, bad);
    EXPECT_EQ(cal.texts, QStringList{"  354.50"}) << "the weight, then nothing routed: '?' is not a number";
    Weighing().CalibrateDialog = nullptr;
}

// Readings are checked against the open views in order: the bag-weight view is checked before the
// calibration view. The bag-weight view receives the text with its blanks removed. The calibration
// view gets the text with its blanks kept, and only once the bag-weight view is closed. While
// either view is open, no sample is taken.
TEST_F(ScaleLink, OpenDialogsTakeTheReadingFirstMatchWins) {
    BagWeight bag;
    Calibrate cal;
    Weighing().BagWeightDialog = &bag;
    Weighing().CalibrateDialog = &cal;
    EXPECT_EQ(send(24.5), "") << "no sample while a weighing dialog is open";
    EXPECT_EQ(bag.texts, QStringList{"24.50"}) << "blanks removed";
    EXPECT_TRUE(cal.texts.isEmpty());
    Weighing().BagWeightDialog = nullptr;
    send(24.5);
    EXPECT_EQ(cal.texts, QStringList{"   24.50"});
    Weighing().CalibrateDialog = nullptr;
}

// A check-weigher reading is not passed to the bag-weight view at all.
TEST_F(ScaleLink, BagTareTakesNothingFromACheckWeigher) {
    use(ChkWeight);
    BagWeight bag;
    Weighing().BagWeightDialog = &bag;
    EXPECT_EQ(send(24.5), "");
    EXPECT_TRUE(bag.texts.isEmpty());
    Weighing().BagWeightDialog = nullptr;
}

// The window starts at declared weight plus tare, 340 + 12 = 352, and for machine 5 runs 3 g to
// 355. Accordingly, 351.9 and 355.1 are ignored. 352.0 fills the empty left field with the net
// 340, and 355.0 then fills the right field with 343.
TEST_F(ScaleLink, NetWeightReadingsInsideTheMachineWindowFillLeftThenRight) {
    Shared().Setup.MachineNo = 5; // window 3 g
    Workflow().CurrentSpec.ProdCode = 501;
    Workflow().CurrentSpec.DeclWt = 340;
    NetWeight net;
    Weighing().NetWeightDialog = &net;
    send(351.9); // below declared + tare
    EXPECT_EQ(net.left, "");
    send(355.1); // above the window
    EXPECT_EQ(net.left, "");
    send(352.0);
    EXPECT_EQ(net.left, "340");
    send(355.0);
    EXPECT_EQ(net.right, "343");
    Weighing().NetWeightDialog = nullptr;
}

// Product code 500 is not above 500, so the reading is not passed to the net-weight view.
TEST_F(ScaleLink, NetWeightNeedsAProductCodeAbove500) {
    Shared().Setup.MachineNo = 10;
    Workflow().CurrentSpec.ProdCode = 500;
    Workflow().CurrentSpec.DeclWt = 340;
    NetWeight net;
    Weighing().NetWeightDialog = &net;
    send(354.5);
    EXPECT_EQ(net.left, "");
    Weighing().NetWeightDialog = nullptr;
}

// The window is 3, 7 or 15 g depending on the machine. Machine 99 gets 7.
TEST(ScaleLinkTable, NetWeightWindowByMachine) {
    const struct {
        int machine;
        double window;
    } cases[] = {{1, 3},  {2, 3},   {3, 3},   {5, 3},   {16, 3},  {17, 3},  {10, 7}, {12, 7},
                 {14, 7}, {11, 15}, {13, 15}, {15, 15}, {18, 15}, {21, 15}, {99, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(NetWeightWindow(c.machine), c.window) << c.machine;
}

// With a tare of -30, net is gross plus 30. So -19.9 shows 10.10 and 100000 shows 100030.00, while
// -20, 100000.01 and nan fall outside the range and show nothing.
TEST_F(ScaleLink, ReadingsOutsideTheRangeAreDropped) {
    use(3); // Denver: the whole text after STX is the weight
    Weighing().WeighLimits.Tare = -30;
    const struct {
        QByteArray frame;
        const char* shown;
    } cases[] = {{"\x02-20\x03", ""},
                 {"\x02-19.9\x03", "10.10"},
                 {"\x02 100000 \x03", "100030.00"},
                 {"\x02 100000.01\x03", ""},
                 {"\x02nan\x03", ""}};
    for (const auto& c : cases) {
        StationDisplay().SetText(TStationDisplay::Wgt, QString());
        link.TakeChunk(c.frame);
        EXPECT_EQ(StationDisplay().Text(TStationDisplay::Wgt), c.shown) << c.frame.constData();
    }
}

// After mixed noise the buffer stays within kMaxPending. A lone CR then flushes whatever is
// pending, so the next frame starts clean and gives a sample.
TEST_F(ScaleLink, GarbageNeverCrashesAndTheNextGoodFrameCounts) {
    const QByteArray noise[] = {QByteArray(5000, '\0'), QByteArray("\x03\x03\x03"), QByteArray("\r\r\n\r"),
                                QByteArray(200, '\xff') + "\r", QByteArray("\x02\x02\x02\x03")};
    for (const QByteArray& n : noise)
        link.TakeChunk(n);
    EXPECT_LE(link.ScaleBuffer().size(), TScaleFramer::kMaxPending);
    link.TakeChunk("\r");
    EXPECT_EQ(send(354.5), "342.50");
}
