// The machine table through its questions: what each machine number has and does,
// and that the station's profile follows its number when the number changes.
#include "base/uMachine.h"
#include "base/uShared.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Every number up to past the highest listed one, a few beyond, and the numbers
// below 1 that a missing or damaged setting gives.
std::vector<int> sweep() {
    // Two numbers below zero, 0 to 130, then four far beyond: 2 + 131 + 4 = 137 numbers, none
    // twice, and every case is checked on each of them.
    std::vector<int> all{-7, -1};
    for (int m = 0; m <= 130; ++m)
        all.push_back(m);
    for (int m : {199, 999, 1000, 113113})
        all.push_back(m);
    return all;
}

// The station's number for one test, put back afterwards.
class Machine : public ::testing::Test {
protected:
    // The tests below write the station's shared machine number, and expectBoth leaves it at -999,
    // so the number is saved here and put back in TearDown; otherwise a later test would run as
    // whatever machine the last check set.
    void SetUp() override { m_saved = Shared().Setup.MachineNo; }
    void TearDown() override { Shared().Setup.MachineNo = m_saved; }
    // Only the shared setting changes: a profile made without a number reads it again at each
    // question, which TheStationsProfileFollowsItsNumber relies on.
    static void become(int m) { Shared().Setup.MachineNo = m; }

private:
    int m_saved = 0;
};

using TYesNo = bool (TMachineProfile::*)() const;

// A machine in `machines` must answer `listed`, every other swept number the opposite; for
// OpensScalePort with {99} and false, machine 99 answers false and machine 11 true.
struct TYesNoCase {
    const char* question;
    TYesNo ask;
    std::set<int> machines; // where the answer is `listed`
    bool listed = true;     // the answer elsewhere is the opposite
};

// One value per group of machines, `otherwise` for every other number.
template <class T> struct TValueCase {
    const char* question;
    std::function<T(const TMachineProfile&)> ask;
    std::vector<std::pair<T, std::set<int>>> values;
    T otherwise;

    // The first group holding m gives the answer, else `otherwise`; for NetWeightWindow, m = 12
    // gives 7 from its group and m = 4 gives 7 as well, from `otherwise`.
    T expected(int m) const {
        for (const auto& [value, machines] : values)
            if (machines.count(m)) return value;
        return otherwise;
    }
};

// The same question asked of the station's profile and of a profile of that number.
template <class T, class Ask> void expectBoth(int m, const char* question, Ask ask, const T& expected) {
    // Set to m first so that Profile() answers for m; then set to -999, a number unlike m, so a
    // profile built with m that still read the shared setting would answer as for -999 and be
    // caught.
    Shared().Setup.MachineNo = m;
    EXPECT_EQ(ask(Profile()), expected) << question << " on machine " << m;
    Shared().Setup.MachineNo = -999;
    EXPECT_EQ(ask(TMachineProfile(m)), expected) << question << " of a profile of machine " << m;
}

// Each case costs 137 numbers times two profiles, so a missing or extra machine in any group fails
// on that number by name.
template <class T> void checkValues(const std::vector<TValueCase<T>>& cases) {
    for (const TValueCase<T>& c : cases)
        for (int m : sweep())
            expectBoth(m, c.question, c.ask, c.expected(m));
}

// Enum answers go through checkValues<int> as plain numbers, so one template serves every choice
// question and a failure prints the number.
template <class E> int asInt(E e) {
    return static_cast<int>(e);
}
} // namespace

TEST_F(Machine, YesNoQuestionsOnEveryNumber) {
    // HasSpecColumns is true on every machine from 1 to 22 and false on all the rest, so the group
    // is built by loop.
    std::set<int> oneTo22;
    for (int m = 1; m <= 22; ++m)
        oneTo22.insert(m);
    const std::vector<TYesNoCase> cases = {
        {"HasSessionDbf", &TMachineProfile::HasSessionDbf, {10, 14, 18, 21}},
        {"ChecksMachineEmpty", &TMachineProfile::ChecksMachineEmpty, {10}},
        {"HasPlc", &TMachineProfile::HasPlc, {18}},
        {"WritesPlantDowntime", &TMachineProfile::WritesPlantDowntime, {18}},
        {"OpensScalePort", &TMachineProfile::OpensScalePort, {99}, false},
        {"SubtractsTare", &TMachineProfile::SubtractsTare, {14, 18}, false},
        {"HasNetWeightCheck", &TMachineProfile::HasNetWeightCheck, {14, 18}, false},
        {"HasSpecColumns", &TMachineProfile::HasSpecColumns, oneTo22},
        {"HasZebra", &TMachineProfile::HasZebra, {11, 13, 15}},
        {"PrintsGlLabels", &TMachineProfile::PrintsGlLabels, {11, 13, 15, 99}},
        {"HasGlAckCommand", &TMachineProfile::HasGlAckCommand, {11, 99}},
        {"PollsGlAck", &TMachineProfile::PollsGlAck, {11}},
        {"HasBarCodeCheck", &TMachineProfile::HasBarCodeCheck, {10, 11, 21}},
        {"HasIcaBagger", &TMachineProfile::HasIcaBagger, {10, 21}},
        {"HasProductCommands", &TMachineProfile::HasProductCommands, {21}, false},
        {"HasFlavourBatching", &TMachineProfile::HasFlavourBatching, {15}},
        {"ClosesDumpGates", &TMachineProfile::ClosesDumpGates, {14, 21}},
        {"PmFixedOnBothRows", &TMachineProfile::PmFixedOnBothRows, {10}},
        {"HasFlavourSacks", &TMachineProfile::HasFlavourSacks, {10}},
    };
    // The lambda calls the member function through its pointer, so one loop serves every yes-no
    // question.
    for (const TYesNoCase& c : cases)
        for (int m : sweep())
            expectBoth(
                m, c.question, [&](const TMachineProfile& p) { return (p.*c.ask)(); },
                c.machines.count(m) ? c.listed : !c.listed);
}

// value_or maps an empty answer to a number no listed group uses: -1 for FixedBagTare and 0 for
// ChartSpanFactor stand for no value. NetWeightWindow's `otherwise` of 7 equals the group {10, 12,
// 14}, so machine 0 also answers 7.
TEST_F(Machine, NumbersOnEveryNumber) {
    using P = const TMachineProfile&;
    checkValues<double>({
        {"NetWeightWindow",
         [](P p) { return p.NetWeightWindow(); },
         {{3, {1, 2, 3, 5, 16, 17}}, {7, {10, 12, 14}}, {15, {11, 13, 15, 18, 21}}},
         7},
        {"FixedBagTare", [](P p) { return p.FixedBagTare().value_or(-1); }, {{1, {14, 18}}}, -1},
    });
    checkValues<int>({
        {"ChartSpanFactor",
         [](P p) { return p.ChartSpanFactor().value_or(0); },
         {{4, {1, 3, 5, 7, 10, 14, 16, 17, 18, 21}}, {2, {11, 12, 13, 15}}},
         0},
        {"NetWeightTolerance",
         [](P p) { return p.NetWeightTolerance(); },
         {{3, {1, 2, 3, 5, 7, 16, 17}}, {12, {10, 12, 14}}, {15, {11, 13, 15, 18, 21}}},
         0},
        {"ZebraQuantity", [](P p) { return p.ZebraQuantity(); }, {{3, {99}}}, 20000},
        {"PullDateShelfLifeDays",
         [](P p) { return p.PullDateShelfLifeDays(); },
         {{270, {10, 14, 18}}, {365, {13, 15}}},
         180},
        {"FirstRoaster",
         [](P p) { return p.FirstRoaster(); },
         {{1, {1, 3}}, {5, {5}}, {7, {7}}, {8, {10}}},
         0},
        {"LastRoaster", [](P p) { return p.LastRoaster(); }, {{5, {1}}, {7, {3, 5}}, {10, {7, 10}}}, 0},
        {"PmToggle", [](P p) { return p.PmToggle(); }, {{7, {5}}, {5, {7}}}, 0},
        {"CanlineNo", [](P p) { return p.CanlineNo(); }, {{401, {14}}}, 603},
    });
}

TEST_F(Machine, ChoicesOnEveryNumber) {
    using P = const TMachineProfile&;
    using S = TBinScreen;
    using L = TMaterialLayout;
    // Bins is the bin screen of every number not listed, including 0 and the negatives.
    checkValues<int>({
        {"BinScreen",
         [](P p) { return asInt(p.BinScreen()); },
         {{asInt(S::Bin10), {1, 3, 5, 10}},
          {asInt(S::Bin8), {8}},
          {asInt(S::Canline), {14, 18}},
          {asInt(S::FlavourGroundBins), {15, 16}},
          {asInt(S::Pm22Filler), {21, 22}},
          {asInt(S::Velteco), {113}}},
         asInt(S::Bins)},
        {"EndOfShiftScreen",
         [](P p) { return asInt(p.EndOfShiftScreen()); },
         {{asInt(S::Pm21Filler), {21}}, {asInt(S::Pm22Filler), {22}}},
         asInt(S::None)},
        {"BarCodeCheck",
         [](P p) { return asInt(p.BarCodeCheck()); },
         {{asInt(TBarCodeCheck::Scan), {10, 21}}, {asInt(TBarCodeCheck::OptionalScan), {11}}},
         asInt(TBarCodeCheck::None)},
        {"MaterialLayout",
         [](P p) { return asInt(p.MaterialLayout()); },
         {{asInt(L::FilmLeftRight), {1, 3, 5}},
          {asInt(L::FilmValve), {10, 11, 13, 15, 21}},
          {asInt(L::Film), {12, 16}},
          {asInt(L::CanEndOvercap), {14, 18}},
          {asInt(L::FilmFilter), {17}}},
         asInt(L::None)},
        // PM 7 takes PM 5's item codes, but not its captions or columns.
        {"MaterialCodes",
         [](P p) { return asInt(p.MaterialCodes()); },
         {{asInt(L::FilmLeftRight), {1, 3, 5, 7}},
          {asInt(L::FilmValve), {10, 11, 13, 15, 21}},
          {asInt(L::Film), {12, 16}},
          {asInt(L::CanEndOvercap), {14, 18}},
          {asInt(L::FilmFilter), {17}}},
         asInt(L::None)},
        {"LoginDestination",
         [](P p) {
             // When and Value are packed as When * 1000 + Value, which keeps pairs apart only
             // while Value stays from 0 to 999; machine 21 gives asInt(WhenDifferent) * 1000 + 15.
             const TLoginDestination d = p.LoginDestination();
             return asInt(d.When) * 1000 + d.Value;
         },
         {{asInt(TDestWrite::Always) * 1000 + 0, {14}}, {asInt(TDestWrite::WhenDifferent) * 1000 + 15, {21}}},
         asInt(TDestWrite::None) * 1000},
    });
}

TEST_F(Machine, TextsOnEveryNumber) {
    using P = const TMachineProfile&;
    checkValues<QString>({
        {"ActionTable", [](P p) { return p.ActionTable(); }, {{"canacts", {14, 18}}}, "actions"},
        {"ShiftLogFlag",
         [](P p) { return p.ShiftLogFlag(); },
         {{"LOG_14", {21}}, {"LOG_407", {14}}, {"LOG_603", {18}}},
         ""},
        {"SafetyPagePath", [](P p) { return p.SafetyPagePath(); }, {{"/single/index.html", {20}}}, ""},
    });
}

// Only PM 7 is moved; every other number, -7 and 113113 included, answers itself.
TEST_F(Machine, RecordsOfPm7GoUnderPm5) {
    for (int m : sweep())
        expectBoth(
            m, "RecordNo", [](const TMachineProfile& p) { return p.RecordNo(); }, m == 7 ? 5 : m);
}

TEST_F(Machine, SystemAndPmIndex) {
    const struct {
        int machine, system, pm;
    } cases[] = {
        {1, 1, 0},
        {2, 1, 1},
        {3, 2, 0},
        {4, 2, 1},
        {5, 3, 0},
        {7, 4, 0},
        {8, 4, 1},
        {9, 5, 0},
        {10, 5, 1},
        {11, 6, 0},
        {12, 6, 1},
        {14, 7, 1},
        {15, 8, 0},
        {16, 8, 0}, // the second machine of system 8 takes the first
                    // one's side
        {17, 9, 0},
        {18, 9, 1},
        {21, 11, 0},
        {22, 11, 1},
        {99, 50, 0},
        {113, 57, 0},
        {0, 0, 0},
        {-1, 0, 0}, // no machine set: no system
    };
    // The table pins the numbers below 1 and PM 16, where the formula in the loop below does not
    // hold.
    for (const auto& c : cases) {
        expectBoth(
            c.machine, "SystemNo", [](const TMachineProfile& p) { return p.SystemNo(); }, c.system);
        expectBoth(
            c.machine, "PmIndex", [](const TMachineProfile& p) { return p.PmIndex(); }, c.pm);
    }
    // Everywhere but PM 16 the formula holds.
    for (int m : sweep()) {
        // Below 1 the formula gives wrong numbers: m = 0 gives (0 - 1) / 2 + 1 = 1, since integer
        // division truncates toward zero, while the table expects 0.
        if (m < 1) continue;
        EXPECT_EQ(TMachineProfile(m).SystemNo(), (m - 1) / 2 + 1) << m;
        // For m = 16 the formula gives (16 - 1) % 2 = 1, but the profile answers 0; m = 113 gives
        // (113 - 1) / 2 + 1 = 57, as in the table.
        EXPECT_EQ(TMachineProfile(m).PmIndex(), m == 16 ? 0 : (m - 1) % 2) << m;
    }
}

// Only machines 10, 14, 18 and 21 have a percentage; every other machine answers nullopt, meaning
// the product's own tolerance in grams is used.
TEST_F(Machine, TolerancePercentByDeclaredWeightAndGrind) {
    const struct {
        int machine;
        double declared;
        int grind;
        // An empty optional means no percentage, so comparing optionals checks both whether there
        // is one and its value.
        std::optional<double> percent;
    } cases[] = {
        // PM 10, grind 1
        {10, 340, 1, 3.5},
        {10, 454, 1, 3.0},
        {10, 300, 1, 2.5},
        {10, 250, 1, 2.5},
        // PM 10, any other grind
        {10, 300, 2, 2.3},
        {10, 340, 2, 2.3},
        {10, 340, 0, 2.3},
        {10, 250, 2, 2.4},
        {10, 369, 2, 2.4},
        {10, 284, 3, 2.4},
        {10, 400, 2, 2.5},
        {10, 283, 2, 2.5},
        {10, 454, 2, 2.6},
        {10, 340.0001, 2, 2.6}, // declared weights match exactly or not at all
        {10, 340.0001, 1, 2.5},
        // one percentage whatever the product
        {14, 500, 1, 1.8},
        {14, 340, 2, 1.8},
        {18, 500, 2, 1.6},
        {18, 0, 0, 1.6},
        // PM 21 by declared weight alone
        {21, 680, 1, 2.3},
        {21, 907, 2, 2.4},
        {21, 1000, 2, 1.8},
        {21, 500, 2, 2.5},
        {21, 340, 1, 2.5},
        // the product's own tolerance in grams
        {0, 340, 1, std::nullopt},
        {1, 340, 1, std::nullopt},
        {5, 340, 1, std::nullopt},
        {7, 340, 1, std::nullopt},
        {11, 454, 1, std::nullopt},
        {16, 340, 2, std::nullopt},
        {22, 680, 2, std::nullopt},
        {57, 1000, 2, std::nullopt},
        {99, 340, 1, std::nullopt},
        {113, 340, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        // Setting 0 afterwards, a number with no percentage, makes a numbered profile that read
        // the shared setting fail for machines 10, 14, 18 and 21.
        Shared().Setup.MachineNo = c.machine;
        EXPECT_EQ(Profile().TolerancePercent(c.declared, c.grind), c.percent)
            << "machine " << c.machine << " declared " << c.declared << " grind " << c.grind;
        Shared().Setup.MachineNo = 0;
        EXPECT_EQ(TMachineProfile(c.machine).TolerancePercent(c.declared, c.grind), c.percent);
    }
}

// The text must equal a listed machine's text exactly: "5" is padded to "05" and gives 180, while
// "010", " 10" and "1O" are not "10" and also fall to 180.
TEST(PullDate, ShelfLifeByTheMachineTextOfTheLabel) {
    const struct {
        const char* text;
        int days;
    } cases[] = {
        {"10", 270},  {"14", 270},  {"18", 270},  {"13", 365},
        {"15", 365},  {"07", 180},  {"05", 180},  {"5", 180}, // one character is padded to two: 05
        {"11", 180},  {"21", 180},  {"99", 180},  {"113", 180},
        {"00", 180},  {"", 180},    {"010", 180}, // not machine 10's text
        {" 10", 180}, {"10 ", 180}, {"1O", 180},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PullDateShelfLifeDays(QString::fromLatin1(c.text)), c.days) << '"' << c.text << '"';
}

// One profile made without a number and one made for PM 5 are kept across the changes: the first
// must answer for each new number, the second must not move.
TEST_F(Machine, TheStationsProfileFollowsItsNumber) {
    become(5);
    const TMachineProfile station;
    const TMachineProfile pm5(5);
    EXPECT_EQ(station.Number(), 5);
    EXPECT_EQ(station.BinScreen(), TBinScreen::Bin10);
    EXPECT_EQ(station.PmToggle(), 7);
    EXPECT_EQ(station.NetWeightWindow(), 3);
    EXPECT_EQ(station.SystemNo(), 3);

    // The same object now answers for 7: PmToggle turns from 7 to 5 and RecordNo gives 5, PM 5's
    // number.
    become(7); // the bin screen's toggle
    EXPECT_EQ(station.Number(), 7);
    EXPECT_EQ(station.PmToggle(), 5);
    EXPECT_EQ(station.RecordNo(), 5);
    EXPECT_EQ(station.NetWeightWindow(), 7);
    EXPECT_EQ(station.SystemNo(), 4);
    EXPECT_EQ(station.BinScreen(), TBinScreen::Bins);
    EXPECT_EQ(Profile().RecordNo(), 5) << "a profile taken at any moment answers for the number now";
    EXPECT_EQ(pm5.Number(), 5) << "a profile of a given number keeps it";
    EXPECT_EQ(pm5.PmToggle(), 7);

    // pm5 still subtracts tare while the station, now 14, does not.
    become(14); // the machine setup dialog
    EXPECT_FALSE(station.SubtractsTare());
    EXPECT_EQ(station.ActionTable(), "canacts");
    EXPECT_EQ(station.TolerancePercent(500, 1), 1.8);
    EXPECT_TRUE(station.HasSessionDbf());
    EXPECT_TRUE(pm5.SubtractsTare());

    // On 99 the scale port stays shut and ZebraQuantity is 3; on 11 below, both return to the
    // values every other machine has.
    become(99);
    EXPECT_FALSE(station.OpensScalePort());
    EXPECT_EQ(station.ZebraQuantity(), 3);
    EXPECT_TRUE(station.PrintsGlLabels());
    EXPECT_FALSE(station.HasZebra());

    become(11);
    EXPECT_TRUE(station.OpensScalePort());
    EXPECT_EQ(station.ZebraQuantity(), 20000);
    EXPECT_TRUE(station.HasZebra());
    EXPECT_TRUE(station.PollsGlAck());

    // With no machine set, the optional answers are empty and RecordNo is 0 itself.
    become(0); // no machine set
    EXPECT_EQ(station.BinScreen(), TBinScreen::Bins);
    EXPECT_FALSE(station.HasSessionDbf());
    EXPECT_FALSE(station.HasPlc());
    EXPECT_EQ(station.TolerancePercent(340, 1), std::nullopt);
    EXPECT_EQ(station.ChartSpanFactor(), std::nullopt);
    EXPECT_EQ(station.RecordNo(), 0);
}
