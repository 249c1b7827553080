// The action list on the real database: which table a machine reads it from.
#include "Database.h"
#include "TestEnv.h"

#include "base/uShared.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
class Actions : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(RunSql("insert into actions (LONG_NAM, SHRT_NAM, ACT_TYPE, CALIBRATE) values "
                           "('01 Production', 'Prod', 'P', 0), ('00 Start of Shift', 'Start', 'S', 0), "
                           "('02 Change Over', 'CO', 'C', 1)"));
        ASSERT_TRUE(RunSql("insert into canacts (LONG_NAM, SHRT_NAM, ACT_TYPE, CALIBRATE) values "
                           "('01 Can Production', 'Prod', 'P', 0), ('00 Can Start', 'Start', 'S', 0)"));
    }
    static QStringList loaded() {
        LoadActions();
        QStringList names;
        for (const ActionEntry& e : Workflow().ActionList)
            names << e.LongName;
        return names;
    }
    StationFixture fx;
};
} // namespace

TEST_F(Actions, CanMachinesReadCanactsTheOthersActions) {
    const QStringList plant{"00 Start of Shift", "01 Production", "02 Change Over"};
    const QStringList cans{"00 Can Start", "01 Can Production"};
    const struct {
        int machine;
        QStringList names;
    } cases[] = {{14, cans}, {18, cans}, {0, plant}, {7, plant}, {10, plant}, {21, plant}, {99, plant}};
    for (const auto& c : cases) {
        Shared().Setup.MachineNo = c.machine;
        EXPECT_EQ(loaded(), c.names) << "machine " << c.machine;
    }
}

TEST_F(Actions, ALoadAfterTheNumberChangedReadsTheNewMachinesTable) {
    Shared().Setup.MachineNo = 10;
    ASSERT_EQ(loaded().size(), 3);
    Shared().Setup.MachineNo = 14;
    EXPECT_EQ(loaded(), (QStringList{"00 Can Start", "01 Can Production"}));
    EXPECT_EQ(Workflow().ActionList.at(1).ActionType, 'P');
}
