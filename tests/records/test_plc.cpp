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

TEST(PlcReplies, OnlyAWholeReplyToOurReadGivesItsWord) {
    using K = TPlcReply::TKind;
    const auto checked = [](const QByteArray& body) { return body + plant::MewtocolBcc(body) + '\r'; };
    const struct {
        const char* what;
        QByteArray reply;
        K kind;
        int value; // the word, or the error code
    } cases[] = {
        {"with its check code", "%01$RD050013\r", K::Word, 0x0005},
        {"without one (**)", "%01$RD0700**\r", K::Word, 0x0007},
        {"hexadecimal in lower case", checked("%01$RD0a0f"), K::Word, 0x0F0A},
        {"the check code in lower case", "%01$RD08001e\r", K::Word, 0x0008},
        {"an error reply", checked("%01!42"), K::Error, 42},
        {"an error reply without a check code", "%01!61**\r", K::Error, 61},
        {"a wrong check code", "%01$RD050012\r", K::Bad, -1},
        {"a check code that is no number", "%01$RD0500ZZ\r", K::Bad, -1},
        {"half a check code", "%01$RD05005*\r", K::Bad, -1},
        {"an error reply with a wrong check code", "%01!4204\r", K::Bad, -1},
        {"line noise ending in CR", "~line noise~\r", K::Bad, -1},
        {"another station", checked("%02$RD0500"), K::Bad, -1},
        {"another command", checked("%01$WD0500"), K::Bad, -1},
        {"a word more than asked for", checked("%01$RD05000000"), K::Bad, -1},
        {"half a word", checked("%01$RD05"), K::Bad, -1},
        {"a word that is no number", checked("%01$RD05G0"), K::Bad, -1},
        {"an error code that is no number", checked("%01!4A"), K::Bad, -1},
        {"no CR", "%01$RD0500**", K::Bad, -1},
        {"a CR inside", "%01$RD05\r0**\r", K::Bad, -1},
        {"nothing", "", K::Bad, -1},
    };
    for (const auto& c : cases) {
        const TPlcReply r = TplcServ::CheckReply(c.reply);
        EXPECT_EQ(r.Kind, c.kind) << c.what;
        EXPECT_EQ(c.kind == K::Word ? r.Word : c.kind == K::Error ? r.ErrorCode : -1, c.value) << c.what;
        EXPECT_EQ(c.kind == K::Bad, *r.Why != '\0') << c.what << ": " << r.Why;
    }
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
        {"a check code that is no number", "%01#RDD0070000700ZZ\r", "%01!41"},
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
// What the link says in its log (vorn.plc) while this lives.
class PlcLog {
public:
    PlcLog() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(take);
    }
    ~PlcLog() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& Lines() const { return m_lines; }

private:
    static void take(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (s_lines && context.category && QLatin1String(context.category) == QLatin1String("vorn.plc"))
            *s_lines << text;
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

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

TEST_F(PlcLink, RepliesThatLieRecordNothingAndAreLogged) {
    Workflow().OperatorInitials = "AB";
    EXPECT_TRUE(poll()); // 0x0005 against -1: S 0, N 0
    ASSERT_EQ(rows().size(), 2);
    // Every signal changes: a reply taken would record four rows.
    plc.Control("word 0x000A");
    const struct {
        const char* mode;
        const char* logged;
    } cases[] = {
        {"badcheck", "a wrong block check code"},
        {"garbage", "not a reply of station 01 to RD"}, // read as a word, four rows would come
        {"long", "the wrong length"},
        {"error", "answered with error 42"},
        {"error 61", "answered with error 61"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        plc.Control(QStringLiteral("reply ") + c.mode);
        PlcLog log;
        EXPECT_FALSE(poll());
        EXPECT_EQ(rows().size(), 2);
        EXPECT_EQ(link->LastWord(), 0x0005);
        ASSERT_EQ(log.Lines().size(), 1) << log.Lines().join('\n').toStdString();
        EXPECT_TRUE(log.Lines().first().contains(c.logged)) << log.Lines().first().toStdString();
    }
    // A reply that carries no check code is still taken, as one with the right one is.
    plc.Control("reply nocheck");
    EXPECT_TRUE(poll());
    EXPECT_EQ(rows().mid(2), (QStringList{"AB\tF\t0", "AB\tS\t1", "AB\tC\t0", "AB\tN\t1"}));
    plc.Control("reply good");
    plc.Control("word 0x000B");
    EXPECT_TRUE(poll());
    EXPECT_EQ(rows().mid(6), (QStringList{"AB\tF\t1"}));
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
