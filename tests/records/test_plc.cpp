// Machine 18's PLC link against the controller simulator on loopback: the signals it
// is given become can603 rows under the logged-in operator's initials; and the
// simulator speaks the protocol as a controller's network interface does.
#include "Database.h"
#include "DeviceSim.h"
#include "TestEnv.h"

#include "base/uShared.h"
#include "mewtocol.h"
#include "records/uPLCServ.h"
#include "workflow/uWorkState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(PlcWords, FourHexDigitsTheLowByteFirst) {
    const struct {
        const char* text;
        int word;
    } cases[] = {{"0500", 0x0005}, {"0700", 0x0007}, {"0001", 0x0100}, {"1234", 0x3412},
                 {"FFFF", 0xFFFF}, {"0a00", 0x000A}, {"0F0e", 0x0E0F}};
    for (const auto& c : cases)
        EXPECT_EQ(TplcServ::HexWord(c.text), c.word) << c.text;
}

TEST(PlcProtocol, TheSimulatorAnswersAsTheControllersInterface) {
    const QHash<int, int> registers{{700, 0x0005}, {701, 0x1234}};
    const struct {
        const char* what;
        QByteArray request;
        QByteArray reply; // without its check code and CR
    } cases[] = {
        {"the station's read, check code left out", "%01#RDD0070000700**\r", "%01$RD0500"},
        {"with its check code", "%01#RDD007000070055\r", "%01$RD0500"},
        {"two registers", "%01#RDD0070000701**\r", "%01$RD05003412"},
        {"a register nobody set", "%01#RDD0000100001**\r", "%01$RD0000"},
        {"a wrong check code", "%01#RDD007000070056\r", "%01!40"},
        {"malformed", "%01#RDX**\r", "%01!41"},
        {"not a request", "hello\r", "%01!41"},
        {"a command it does not know (the documented check code 1D)", "%01#RCSX00001D\r", "%01!42"},
        {"a range backwards", "%01#RDD0070100700**\r", "%01!61"},
    };
    for (const auto& c : cases) {
        const QByteArray reply = plant::MewtocolReply(c.request, registers);
        EXPECT_EQ(reply, c.reply + plant::MewtocolBcc(c.reply) + '\r') << c.what;
    }
    EXPECT_EQ(plant::MewtocolBcc("%01#RCSX0000"), "1D");
}

namespace {
class PlcLink : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
        ASSERT_TRUE(plc.Ok());
        const QList<QJsonObject> start = plc.Lines("start");
        ASSERT_FALSE(start.isEmpty());
        link = std::make_unique<TplcServ>("127.0.0.1", start.first().value("port").toInt());
    }
    void TearDown() override {
        link.reset();
        Shared().reset();
        DbTest::TearDown();
    }
    // One poll to its end; whether a reply was taken.
    bool poll() {
        QSignalSpy done(link.get(), &TplcServ::pollFinished);
        link->PollPlc();
        if (!WaitFor([&] { return done.count() > 0; }, std::chrono::milliseconds(TplcServ::kReplyMs + 2000)))
            return false;
        return done.first().first().toBool();
    }
    QStringList rows() { return Rows("select inits, input, value from can603 order by id"); }

    DeviceSim plc{"plc", {"--port", "0", "--word", "5"}, DeviceSim::TNoLine{}};
    std::unique_ptr<TplcServ> link;
};
} // namespace

TEST_F(PlcLink, SignalsAreRecordedUnderTheOperatorLoggedIn) {
    // Nobody logged in: read, nothing recorded, the word not taken.
    EXPECT_TRUE(poll());
    EXPECT_EQ(plc.Lines("request").first().value("bytes").toString(), "%01#RDD0070000700**\r");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(link->LastWord(), -1);

    // A login is marked at once; the next reply records all four signals (0x0005).
    Workflow().OperatorInitials = "JD";
    link->LogLogin(1);
    EXPECT_EQ(rows(), (QStringList{"JD\tL\t1"}));
    EXPECT_TRUE(poll());
    EXPECT_EQ(rows(), (QStringList{"JD\tL\t1", "JD\tF\t1", "JD\tS\t0", "JD\tC\t1", "JD\tN\t0"}));

    // One bit changes: one row. The same word again: none.
    plc.Control("word 7");
    EXPECT_TRUE(poll());
    EXPECT_TRUE(poll());
    EXPECT_EQ(rows().mid(5), (QStringList{"JD\tS\t1"}));

    // The logout is marked under the operator who leaves.
    link->LogLogin(0);
    EXPECT_EQ(rows().last(), "JD\tL\t0");
    EXPECT_FALSE(link->ForceAll());
}

TEST_F(PlcLink, AReplyInPiecesIsTakenWholeAndAPollWithoutOneRecordsNothing) {
    Workflow().OperatorInitials = "AB";
    EXPECT_TRUE(poll()); // 0x0005 against -1: the bits that are 0 (S, N)
    EXPECT_EQ(rows(), (QStringList{"AB\tS\t0", "AB\tN\t0"}));

    // The reply in two TCP segments, 100 ms apart, the word cut in two ("%01$RD0D"):
    // read at the first piece this poll would record nothing; framed by the CR, the
    // whole reply gives the word.
    plc.Control("split 8");
    plc.Control("word 0x000D");
    EXPECT_TRUE(poll());
    EXPECT_EQ(rows().mid(2), (QStringList{"AB\tN\t1"}));
    plc.Control("split off");

    // No answer, and a connection closed without one: nothing recorded, nothing lost.
    plc.Control("silent on");
    plc.Control("word 0x000F");
    EXPECT_FALSE(poll());
    plc.Control("silent off");
    plc.Control("close on");
    EXPECT_FALSE(poll());
    plc.Control("close off");
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(link->LastWord(), 0x000D);
    // The next poll that gets through records the change.
    EXPECT_TRUE(poll());
    EXPECT_EQ(rows().mid(3), (QStringList{"AB\tS\t1"}));
}

TEST_F(PlcLink, NoControllerThereRecordsNothing) {
    Workflow().OperatorInitials = "AB";
    TplcServ nowhere("127.0.0.1", 1); // nothing listens on port 1
    QSignalSpy done(&nowhere, &TplcServ::pollFinished);
    nowhere.PollPlc();
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0; }));
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_TRUE(rows().isEmpty());
}
