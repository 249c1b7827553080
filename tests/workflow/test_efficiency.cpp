// The efficiency graphs: minutes across midnight, and both computations run on a small
// hand-made action history whose figures are worked out by hand below.
#include "Database.h"
#include "ScriptedDialogs.h"

#include "base/uColours.h"
#include "base/uShared.h"
#include "workflow/fOEEGraph.h"
#include "workflow/uOee.h"
#include "workflow/uWorkState.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(Efficiency, MinutesOfDayAndDurationsAcrossMidnight) {
    const struct {
        int hhmm, minutes;
    } days[] = {{0, 0}, {30, 30}, {100, 60}, {1000, 600}, {1410, 850}, {2359, 1439}};
    for (const auto& d : days)
        EXPECT_EQ(MinutesOfDay(d.hhmm), d.minutes) << d.hhmm;
    const struct {
        int from, to, minutes;
    } spans[] = {{1410, 30, 60}, {480, 720, 240}, {600, 600, 0}, {1439, 0, 1}, {0, 1439, 1439}};
    for (const auto& s : spans)
        EXPECT_EQ(MinutesBetween(s.from, s.to), s.minutes) << s.from << " to " << s.to;
}

TEST(Efficiency, TheMarkersAreFoundInTheFirst19Actions) {
    TActionArray list(25);
    list[1].ActionType = 'S';
    list[4].ActionType = 'S';
    list[2].ActionType = 'C';
    list[6].ActionType = 'C';
    list[3].ActionType = 'P';
    list[7].ActionType = 'P';
    list[20].ActionType = 'P'; // beyond the first 19
    const TOeeMarkers op = OeeMarkers(TOeeKind::Operator, list);
    EXPECT_EQ(op.Login, 1);
    EXPECT_EQ(op.RunStart, 2);
    const TOeeMarkers shift = OeeMarkers(TOeeKind::Shift, list);
    EXPECT_EQ(shift.Login, 4);
    EXPECT_EQ(shift.RunStart, 7);
    const TOeeMarkers none = OeeMarkers(TOeeKind::Operator, TActionArray(3));
    EXPECT_EQ(none.Login, -1);
    EXPECT_EQ(none.RunStart, 0);
}

namespace {
// Actions: 0 login (S), 1 production (P), 2 pause, 3 change-over (C), 4 end of shift.
TActionArray actionList() {
    TActionArray list;
    for (const auto& [name, type] : {std::pair{"00 Start of Shift", 'S'},
                                     {"01 Production", 'P'},
                                     {"02 Pause", ' '},
                                     {"03 Change Over", 'C'},
                                     {"04 End of Shift", 'E'}})
        list.push_back({name, name, type, false});
    return list;
}

class EfficiencyHistory : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        Shared().Setup.MachineNo = 10;
        Workflow().ActionList = actionList();
        // Bags a minute on machine 10, bags a case. 512 has no row; 620's cases are empty.
        Server().Query(Schema(), "insert into effic (prod_code, M10, pack_count) values (4711, 10, 12), "
                                 "(907, 8, 6), (620, 9, 0)");
        // Another machine's figures for the same product are its own.
        Server().Query(Schema(), "insert into oeegraph values (5, 4711, 1, 1)");
    }
    void TearDown() override {
        Shared().reset();
        DbTest::TearDown();
    }
    static void act(int machine, const char* initials, int hhmm, int action, int product = 0, int cases = 0) {
        Server().Query(Schema(),
                       QStringLiteral("insert into action (machine, dat_e, tim_e, act_ion, op_init, "
                                      "cas_es, pro_duct) values (%1, curdate(), %2, %3, '%4', %5, %6)")
                           .arg(machine)
                           .arg(hhmm)
                           .arg(action)
                           .arg(QLatin1String(initials))
                           .arg(cases)
                           .arg(product));
    }
    // JD's shifts on machine 10 (times hhmm).
    static void history() {
        // An earlier shift: before the latest login, so not counted.
        act(10, "JD", 700, 0);
        act(10, "JD", 710, 3);
        act(10, "JD", 800, 99, 4711, 500);
        // The shift measured.
        act(10, "JD", 2300, 0);
        act(10, "JD", 2330, 3);             // run 1: 4711 from 23:30
        act(10, "JD", 2335, 1);             // production from 23:35
        act(10, "JD", 2340, 98);            // a bad weight: not read
        act(10, "MK", 2345, 99, 4711, 999); // another operator: not read
        act(10, "JD", 30, 99, 4711, 40);    // end at 00:30: 60 minutes
        act(10, "JD", 800, 3);              // run 2: 907 from 08:00
        act(10, "JD", 805, 1);
        act(10, "JD", 1000, 2); // a pause 10:00 to 10:20
        act(10, "JD", 1020, 1);
        act(10, "JD", 1200, 99, 907, 400); // 220 net minutes
        act(10, "JD", 1210, 3);            // run 3: 512, no effic row
        act(10, "JD", 1215, 1);
        act(10, "JD", 1300, 99, 512, 30);
        act(10, "JD", 1310, 3); // run 4: 620, no bags in a case
        act(10, "JD", 1315, 1);
        act(10, "JD", 1400, 99, 620, 20);
        act(10, "JD", 1410, 3); // run 5: 4711 again, 60 minutes
        act(10, "JD", 1415, 1);
        act(10, "JD", 1510, 99, 4711, 10);
    }
    static QStringList graph() {
        return Rows("select machine, prod_code, cases, oee from oeegraph order by machine");
    }
};
} // namespace

// Operator: net minutes from the change-over to the run's end, less the pause.
//   4711: 60 min x 10 / 12 = 50 expected, 40 made; again 60 min: 50, 10 made -> 50 of 100
//   907:  (240 - 20) x 8 / 6 = 293 (1760 / 6), 400 made -> 100 percent, not more
//   512:  no effic row, no point; 620: pack count 0, no point
TEST_F(EfficiencyHistory, TheOperatorsRunsFromChangeOverToEndLessPauses) {
    history();
    bool stored = false;
    QString error;
    ASSERT_TRUE(RefreshOee(TOeeKind::Operator, 10, "JD", Workflow().ActionList, &stored, &error))
        << error.toStdString();
    EXPECT_TRUE(stored);
    EXPECT_EQ(graph(), (QStringList{"5\t4711\t1\t1", "10\t4711\t50\t100", "10\t907\t400\t293"}));
    const QVector<TOeePoint> points = ReadOeePoints(10);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].X, 1);
    EXPECT_EQ(points[0].Label, "4711");
    EXPECT_DOUBLE_EQ(points[0].Percent, 50);
    EXPECT_EQ(points[1].Label, "907");
    EXPECT_DOUBLE_EQ(points[1].Percent, 100);
}

// Shift: the minutes spent in production (P) up to the next action.
//   4711: 23:35 to 00:30 = 55 min x 10 / 12 = 45; again 14:15 to 15:10 = 55: 45 -> 50 of 90
//   907:  08:05 to 10:00 = 115, 10:20 to 12:00 = 100: 215 x 8 / 6 = 286 -> 100 percent
//   512:  no effic row: its 45 minutes stay and go to 620, whose pack count of 0 ends them
TEST_F(EfficiencyHistory, TheShiftsMinutesInProduction) {
    history();
    bool stored = false;
    ASSERT_TRUE(RefreshOee(TOeeKind::Shift, 10, "JD", Workflow().ActionList, &stored, nullptr));
    EXPECT_EQ(graph(), (QStringList{"5\t4711\t1\t1", "10\t4711\t50\t90", "10\t907\t400\t286"}));
    const QVector<TOeePoint> points = ReadOeePoints(10);
    ASSERT_EQ(points.size(), 2);
    EXPECT_NEAR(points[0].Percent, 55.5556, 1e-3);
}

TEST_F(EfficiencyHistory, AMachineWithoutARateColumnGetsNoExpectationAndASingleRunIsALevelLine) {
    Shared().Setup.MachineNo = 30;
    act(30, "JD", 900, 0);
    act(30, "JD", 905, 3);
    act(30, "JD", 1005, 99, 4711, 40);
    bool stored = false;
    ASSERT_TRUE(RefreshOee(TOeeKind::Operator, 30, "JD", Workflow().ActionList, &stored, nullptr));
    EXPECT_EQ(graph(), (QStringList{"5\t4711\t1\t1", "30\t4711\t40\t0"}));
    const QVector<TOeePoint> points = ReadOeePoints(30);
    ASSERT_EQ(points.size(), 2) << "one product is drawn as a level line";
    EXPECT_EQ(points[1].X, 2);
    EXPECT_EQ(points[1].Label, "4711");
    EXPECT_EQ(points[0].Percent, 0);
    EXPECT_EQ(points[1].Percent, 0);
}

TEST_F(EfficiencyHistory, AnOperatorWhoNeverLoggedInHereHasNothingAndTheOldFiguresGo) {
    Server().Query(Schema(), "insert into oeegraph values (10, 907, 5, 5)");
    bool stored = true;
    QString error;
    ASSERT_TRUE(RefreshOee(TOeeKind::Operator, 10, "O'K", Workflow().ActionList, &stored, &error));
    EXPECT_FALSE(stored);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(graph(), QStringList{"5\t4711\t1\t1"});
}

TEST_F(EfficiencyHistory, TheWindowsDrawTheLatestOperatorAndF2OpensTheShiftWindow) {
    history();
    Workflow().OperatorInitials = "SV"; // a supervisor, who looks at JD's shift
    act(10, "SV", 1600, 0);
    TfrmOEE dlg{QString()};
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Operator Efficiency");
    EXPECT_EQ(dlg.cboOperator->currentText(), "JD");
    EXPECT_EQ(dlg.chart->Name(), "OEE");
    ASSERT_EQ(dlg.chart->Points(), (QList<QPointF>{{1, 50}, {2, 100}}));
    // Each run's red square where its point lands.
    const QImage drawn = dlg.chart->grab().toImage();
    for (const QPointF& p : dlg.chart->Points()) {
        const QPoint at = dlg.chart->ToScreen(p.x(), p.y()).toPoint() * drawn.devicePixelRatio();
        EXPECT_EQ(drawn.pixelColor(at), PlantColour::Red) << p.x() << ", " << p.y();
    }
    EXPECT_TRUE(dlg.lblMsg->text().isEmpty());

    dlg.cboOperator->setCurrentText("SV");
    EXPECT_TRUE(dlg.chart->Points().isEmpty());
    EXPECT_EQ(dlg.lblMsg->text(), "No finished product run of SV since the last login to show.");

    ScriptedDialogs dialogs;
    dialogs.Expect<TEfficiencyRequest>([](TEfficiencyRequest& r) {
        EXPECT_EQ(r.Kind, TOeeKind::Shift);
        EXPECT_EQ(r.OperatorInitials, "SV");
        return true;
    });
    QTest::keyClick(&dlg, Qt::Key_F2);
    dialogs.VerifyAllShown();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << "the operator window closes with OK";
}
