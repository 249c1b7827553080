// The DBF client against our real server, and against a scripted peer for the
// replies our server never sends (trailing TAB, DONE to a read, late replies).
#include "DbfServer.h"
#include "TestEnv.h"

#include "data/uDbfServ.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

#include <gtest/gtest.h>

namespace {
// A peer that records each request line and answers from a script.
class ScriptedPeer : public QObject {
public:
    // One scripted reply: the bytes are written as given, with no line end added, DelayMs after
    // the request line that uses them has been parsed.
    struct TAnswer {
        QByteArray Bytes;
        int DelayMs = 0;
    };
    // Port 0 lets the system pick a free port, which Port() then reports. Each accepted socket is
    // counted and bound to onData. A later connection overwrites m_socket, so replies go to
    // whichever socket delivered the request.
    ScriptedPeer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                m_socket = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }
    int Port() const { return m_server.serverPort(); }
    // Replies are used first in, first out, one per complete request line. A reply must be queued
    // before its request arrives, because a line that finds the script empty is recorded but gets
    // no reply.
    void Answer(const QByteArray& bytes, int delayMs = 0) { m_script.push_back(TAnswer{bytes, delayMs}); }

    // requests holds each complete line with its '\n'. raw holds every byte received, including
    // any unfinished line, which is why the refusal test checks raw.
    QList<QByteArray> requests;
    QByteArray raw;
    int connections = 0;

private:
    // A request may come split over several reads, so bytes gather in m_pending until a '\n'
    // closes a line. For example, "R\tpk" then "gstat\t5\n" make one request, and the leftover
    // after the last '\n' waits for the next read.
    void onData(QTcpSocket* s) {
        const QByteArray bytes = s->readAll();
        raw += bytes;
        m_pending += bytes;
        qsizetype lf;
        while ((lf = m_pending.indexOf('\n')) >= 0) {
            requests << m_pending.left(lf + 1);
            m_pending.remove(0, lf + 1);
            if (m_script.empty()) continue;
            const TAnswer a = m_script.front();
            m_script.pop_front();
            // The QPointer lets a delayed reply whose socket has been destroyed in the meantime be
            // dropped instead of written.
            QPointer<QTcpSocket> target(s);
            QTimer::singleShot(a.DelayMs, this, [target, a] {
                if (target) target->write(a.Bytes);
            });
        }
    }
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_pending;
    std::deque<TAnswer> m_script;
};

// Builds a record from Latin-1 literals, one entry per string, in the given order.
TStringListDbf entries(std::initializer_list<const char*> list) {
    TStringListDbf out;
    for (const char* e : list)
        out << QString::fromLatin1(e);
    return out;
}
} // namespace

// A read ends right after the record number. A write puts a TAB after every entry and then the
// '\n', so an empty write still ends "12\t\n".
TEST(DbfWire, RequestTextsByteForByte) {
    EXPECT_EQ(DbfReadRequest("pkgstat", 5), QByteArray("R\tpkgstat\t5\n"));
    EXPECT_EQ(DbfWriteRequest("pkgst14", 1, {"LOG_603=F"}), QByteArray("W\tpkgst14\t1\tLOG_603=F\t\n"));
    EXPECT_EQ(DbfWriteRequest("pkgcmd", 12, {}), QByteArray("W\tpkgcmd\t12\t\n"));
}

// Only the exact words DONE and ERROR are keywords, so "done" or "DONE " is data. An empty line
// counts as an error, and a trailing TAB yields an empty last entry.
TEST(DbfWire, Replies) {
    const struct {
        QByteArray line;
        TDbfReply::TKind kind;
        QStringList entries;
    } cases[] = {
        {"DONE", TDbfReply::Done, {}},
        {"ERROR", TDbfReply::Error, {}},
        {"", TDbfReply::Error, {}},
        {"NAME1=a\tNAME2=b", TDbfReply::Data, {"NAME1=a", "NAME2=b"}},
        {"NAME1=a\tNAME2=b\t", TDbfReply::Data, {"NAME1=a", "NAME2=b", ""}},
        {"done", TDbfReply::Data, {"done"}},
        {"DONE ", TDbfReply::Data, {"DONE "}},
    };
    for (const auto& c : cases) {
        const TDbfReply r = ParseDbfReply(c.line);
        EXPECT_EQ(r.Kind, c.kind) << c.line.constData();
        EXPECT_EQ(r.Entries, c.entries) << c.line.constData();
    }
}

// Names match without regard to case, the first matching entry wins, and the value is everything
// after the first '=' ("House=Blend"). DbfInt gives 0 for "12.5" and DbfFloat gives 0 for text.
// The Add helpers append after the five original entries, so BLEND_NO still reads 101.
TEST(DbfFields, HelpersOnARecord) {
    TStringListDbf r = entries({"WEIGHT=12.5", "BLEND_NO=101", "desc=House=Blend", "BLEND_NO=7", "EMPTY="});
    EXPECT_EQ(DbfValue(r, "blend_no"), "101") << "the first entry counts";
    EXPECT_EQ(DbfValue(r, "DESC"), "House=Blend");
    EXPECT_EQ(DbfValue(r, "missing"), "");
    EXPECT_EQ(DbfInt(r, "WEIGHT"), 0);
    EXPECT_EQ(DbfInt(r, "missing"), 0);
    EXPECT_DOUBLE_EQ(DbfFloat(r, "WEIGHT"), 12.5);
    EXPECT_DOUBLE_EQ(DbfFloat(r, "desc"), 0);
    DbfAddInt(r, "BLEND_NO", 9);
    DbfAddBool(r, "LOG_14", true);
    DbfAddBool(r, "LOG_WB", false);
    EXPECT_EQ(r.mid(5), (QStringList{"BLEND_NO=9", "LOG_14=T", "LOG_WB=F"}));
    EXPECT_EQ(DbfInt(r, "BLEND_NO"), 101);
}

// Each test gets its own real server process. The ASSERT in SetUp stops the test if that server
// does not start.
class DbfClient : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    DbfServerProcess server;
};

TEST_F(DbfClient, WriteThenReadOnTheRealServer) {
    TdbfServ client("127.0.0.1", server.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    TStringListDbf rec;
    DbfAdd(rec, "BLEND_DESC", "House Blend");
    DbfAddInt(rec, "BLEND_NO", 101);
    DbfAddInt(rec, "WEIGHT", 250);
    ASSERT_TRUE(client.WriteRecord("grinder3", 2, rec));
    TStringListDbf back;
    ASSERT_TRUE(client.ReadRecord("grinder3", 2, back));
    EXPECT_EQ(DbfValue(back, "BLEND_DESC"), "House Blend");
    EXPECT_EQ(DbfInt(back, "BLEND_NO"), 101);
    EXPECT_EQ(DbfInt(back, "weight"), 250);
    // Writing record 2 makes record 0 exist, but with an empty BLEND_DESC, since only record 2 was
    // filled.
    ASSERT_TRUE(client.ReadRecord("grinder3", 0, back)) << "record 0 exists once the table has rows";
    EXPECT_EQ(DbfValue(back, "BLEND_DESC"), "");
    EXPECT_FALSE(client.ReadRecord("grinder3", 3, back)) << "past the end";
    EXPECT_TRUE(back.isEmpty()) << "a failed read leaves the target empty";
    // A write that names a field the table lacks fails as a whole.
    EXPECT_FALSE(client.WriteRecord("grinder3", 1, entries({"NO_SUCH=1"})));
}

// The record read back goes out whole, followed by the appended fields. PKG_CMD travels as "" and
// then "D", and the later entry is the one that sticks.
TEST_F(DbfClient, ReadExtendWriteSendsEveryFieldThenTheAddedOnesAndTheLastWins) {
    TdbfServ client("127.0.0.1", server.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    ASSERT_TRUE(client.WriteRecord("pkgcmd", 3, entries({"PKG_CMD=", "DATA_1=1"})));
    TStringListDbf rec;
    ASSERT_TRUE(client.ReadRecord("pkgcmd", 3, rec));
    DbfAdd(rec, "PKG_CMD", "D");
    DbfAddInt(rec, "DATA_1", 4);
    ASSERT_TRUE(client.WriteRecord("pkgcmd", 3, rec));
    TStringListDbf back;
    ASSERT_TRUE(client.ReadRecord("pkgcmd", 3, back));
    EXPECT_EQ(DbfValue(back, "PKG_CMD"), "D");
    EXPECT_EQ(DbfInt(back, "DATA_1"), 4);
}

// Records 0 to 3 get FLV_CODE 10 to 13. The scan starts at record 1, so 12 is found in record 2,
// while 10, held only by record 0, is not.
TEST_F(DbfClient, FindRecordScansFromRecordOne) {
    TdbfServ client("127.0.0.1", server.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    for (int r = 0; r <= 3; ++r)
        ASSERT_TRUE(client.WriteRecord(
            "flavour", r,
            entries({QByteArray("FLV_CODE=" + QByteArray::number(10 + r)).constData(), "FLV_DESC=x"})));
    TStringListDbf rec;
    EXPECT_TRUE(client.FindRecord("flavour", "FLV_CODE", rec, 12));
    EXPECT_EQ(DbfInt(rec, "FLV_CODE"), 12);
    EXPECT_FALSE(client.FindRecord("flavour", "FLV_CODE", rec, 10)) << "record 0 is not scanned";
    EXPECT_FALSE(client.FindRecord("flavour", "FLV_CODE", rec, 99));
}

TEST_F(DbfClient, ComesBackAfterAServerRestart) {
    TdbfServ client("127.0.0.1", server.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    ASSERT_TRUE(client.WriteRecord("roaster", 1, entries({"BLEND_NO=5"})));
    server.Stop();
    TStringListDbf rec;
    EXPECT_TRUE(WaitFor([&] { return !client.IsDbfConnected(); }));
    EXPECT_FALSE(client.ReadRecord("roaster", 1, rec)) << "not connected: false at once";
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(client.WaitConnected(5000)) << "reconnects by itself";
    ASSERT_TRUE(client.ReadRecord("roaster", 1, rec));
    EXPECT_EQ(DbfInt(rec, "BLEND_NO"), 5) << "the table file survived the restart";
}

// A TAB or a line end inside a value would break the framing, and the second value would even
// carry a read request. The 100 ms wait gives any stray bytes time to reach the peer before raw is
// checked.
TEST_F(DbfClient, ValuesThatCannotTravelAreRefusedAndNothingIsSent) {
    ScriptedPeer peer;
    TdbfServ client("127.0.0.1", peer.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    EXPECT_FALSE(client.WriteRecord("icass", 1, entries({"PROD_DESC=a\tb"})));
    EXPECT_FALSE(client.WriteRecord("icass", 1, entries({"PROD_DESC=a\nR\ticass\t1"})));
    WaitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(peer.raw.isEmpty());
}

TEST(DbfPeer, RepliesAsTheOriginalServerMaySendThem) {
    ScriptedPeer peer;
    TdbfServ client("127.0.0.1", peer.Port());
    TStringListDbf rec = entries({"untouched"});
    // A read refused before connecting leaves the target as it was, whereas a read that gets ERROR
    // empties it.
    EXPECT_FALSE(client.ReadRecord("pkgstat", 5, rec)) << "before the connection: false at once";
    EXPECT_EQ(rec, entries({"untouched"}));
    ASSERT_TRUE(client.WaitConnected(3000));
    EXPECT_TRUE(peer.raw.isEmpty()) << "nothing was sent before the connection";

    // The peer's request list grows in call order: reads of records 5, 5, 6 and 7, then the write
    // answered by an empty line, which is request 4.
    peer.Answer("NAME1=a\tNAME2=b\n");
    ASSERT_TRUE(client.ReadRecord("pkgstat", 5, rec));
    EXPECT_EQ(rec, entries({"NAME1=a", "NAME2=b"}));
    peer.Answer("NAME1=a\tNAME2=b\t\n");
    ASSERT_TRUE(client.ReadRecord("pkgstat", 5, rec));
    EXPECT_EQ(rec, entries({"NAME1=a", "NAME2=b", ""}));
    peer.Answer("DONE\n");
    ASSERT_TRUE(client.ReadRecord("pkgstat", 6, rec)) << "DONE to a read is success";
    EXPECT_EQ(rec, entries({"NAME1=a", "NAME2=b", ""})) << "with what the last data reply left";
    peer.Answer("ERROR\n");
    EXPECT_FALSE(client.ReadRecord("pkgstat", 7, rec));
    EXPECT_TRUE(rec.isEmpty());
    // An empty line parses as an error, so this write fails.
    peer.Answer("\n");
    EXPECT_FALSE(client.WriteRecord("pkgstat", 7, entries({"A=1"})));
    // A peer that sends its reply without a line end: the quiet gap ends it.
    peer.Answer("DONE");
    EXPECT_TRUE(client.WriteRecord("pkgstat", 7, entries({"A=1"})));
    peer.Answer("A=1\tB=");
    ASSERT_TRUE(client.ReadRecord("pkgstat", 7, rec));
    EXPECT_EQ(rec, entries({"A=1", "B="}));
    EXPECT_EQ(peer.requests.first(), QByteArray("R\tpkgstat\t5\n"));
    EXPECT_EQ(peer.requests.at(4), QByteArray("W\tpkgstat\t7\tA=1\t\n"));
}

// The first reply is scheduled 1400 ms after its request, past that request's 1000 ms limit. It
// must not satisfy the second read, which waits for its own reply 400 ms after being sent.
TEST(DbfPeer, ALateReplyIsNeverTakenForTheNextRequest) {
    ScriptedPeer peer;
    TdbfServ client("127.0.0.1", peer.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    peer.Answer("WHOSE=first\n", 1400); // after the first request's time is up
    TStringListDbf rec;
    EXPECT_TRUE(client.IsAnswering());
    EXPECT_FALSE(client.ReadRecord("grinder1", 1, rec)) << "no reply within 1000 ms";
    ASSERT_TRUE(client.WaitConnected(3000));
    // After the timeout the client reconnects, and IsAnswering stays false until a request is
    // answered again.
    EXPECT_FALSE(client.IsAnswering()) << "connected again, yet the last request went unanswered";
    // Sent about 1200 ms in, answered 400 ms later: the first request's reply
    // (1400 ms) arrives while this one waits, and must not be taken for it.
    WaitFor([] { return false; }, std::chrono::milliseconds(200));
    peer.Answer("WHOSE=second\n", 400);
    ASSERT_TRUE(client.ReadRecord("grinder1", 2, rec));
    EXPECT_EQ(DbfValue(rec, "WHOSE"), "second");
    EXPECT_TRUE(client.IsAnswering());
    // The pause lets traffic from the earlier requests pass before the connection is checked and a
    // third read is made.
    WaitFor([] { return false; }, std::chrono::milliseconds(500));
    ASSERT_TRUE(client.WaitConnected(3000));
    peer.Answer("WHOSE=third\n");
    ASSERT_TRUE(client.ReadRecord("grinder1", 3, rec));
    EXPECT_EQ(DbfValue(rec, "WHOSE"), "third");
}

// Request one is answered after 500 ms. Request two is answered 650 ms after it is sent, which is
// about 1150 ms after request one, so the write only succeeds if its time limit starts when it is
// sent.
TEST(DbfPeer, EveryRequestHasItsOwnSecond) {
    ScriptedPeer peer;
    TdbfServ client("127.0.0.1", peer.Port());
    ASSERT_TRUE(client.WaitConnected(3000));
    peer.Answer("DONE\n", 500);
    EXPECT_TRUE(client.WriteRecord("pkgcmd", 1, entries({"DATA_1=1"})));
    peer.Answer("DONE\n", 650); // over 1000 ms after the first request, 650 after its own
    EXPECT_TRUE(client.WriteRecord("pkgcmd", 1, entries({"DATA_1=2"})));
}

// A server that takes connections and drops them at once, as one restarting in a
// loop does: the client comes back at its steady pace, not in a tight loop.
TEST(DbfPeer, AServerThatDropsEveryConnectionIsRetriedAtAPace) {
    // The first connection is kept, so the client can connect and then time out. Once dropAll is
    // set, each new connection is aborted, and the counter measures how often the client retries.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    bool dropAll = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++connections;
            if (dropAll) s->abort();
            s->deleteLater();
        }
    });
    TdbfServ client("127.0.0.1", server.serverPort());
    ASSERT_TRUE(client.WaitConnected(3000));
    TStringListDbf rec;
    EXPECT_FALSE(client.ReadRecord("pkgstat", 1, rec)) << "no reply: the request times out";
    dropAll = true;
    const int before = connections;
    WaitFor([] { return false; }, std::chrono::milliseconds(2500));
    EXPECT_GE(connections - before, 1) << "it does come back";
    // The 2.5 s window allows a few retries at about one a second, but not the many a tight loop
    // would make.
    EXPECT_LE(connections - before, 5) << "about one attempt a second";
}

// The window that owns a client is closed while a request waits for its reply.
TEST(DbfPeer, AClientFreedWhileItsRequestWaitsEndsTheWaitQuietly) {
    // No reply is queued, so the read can only end through the client being deleted.
    ScriptedPeer peer; // never answers
    auto* client = new TdbfServ("127.0.0.1", peer.Port());
    ASSERT_TRUE(client->WaitConnected(3000));
    // The deletion is run by the event loop while ReadRecord waits. The test expects that wait to
    // end at once with false and an emptied target.
    QTimer::singleShot(100, [client] { delete client; });
    TStringListDbf rec{"left over"};
    EXPECT_FALSE(client->ReadRecord("pkgstat", 5, rec)) << "ends at once, as a failed read";
    EXPECT_TRUE(rec.isEmpty());
}
