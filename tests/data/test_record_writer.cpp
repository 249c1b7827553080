// The record writer: every operator's record is delivered once, in order, whatever
// happens to the server and the connection on the way.
#include "Database.h"
#include "TcpProxy.h"
#include "TestEnv.h"

#include "data/uMyAsync.h"
#include "data/uRecWriter.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

TEST(RenderServerTime, TheServersClockBecomesTheEventsTime) {
    const QDateTime at(QDate(2026, 12, 13), QTime(9, 5, 7));
    const struct {
        const char* sql;
        const char* rendered;
    } cases[] = {
        {"insert into weight (dat_e, tim_e) Values (curdate(), date_format(now(),'%H%i'))",
         "insert into weight (dat_e, tim_e) Values ('2026-12-13', date_format('2026-12-13 "
         "09:05:07','%H%i'))"},
        {"update qc_prod set qc_date=sysdate() where machine_no = 12",
         "update qc_prod set qc_date='2026-12-13 09:05:07' where machine_no = 12"},
        {"insert into t values (Now(), NOW ( ), current_timestamp, CURRENT_DATE, curtime())",
         "insert into t values ('2026-12-13 09:05:07', '2026-12-13 09:05:07', '2026-12-13 09:05:07', "
         "'2026-12-13', '09:05:07')"},
        // Text and names are left alone, and so is what is not the clock.
        {"insert into action (des_cr) values ('it''s now() or never')",
         "insert into action (des_cr) values ('it''s now() or never')"},
        {"insert into t (`now`, snow, nowhere) values (now3(), snow(), 1)",
         "insert into t (`now`, snow, nowhere) values (now3(), snow(), 1)"},
        {"insert into t values (now(3))", "insert into t values (now(3))"},
        {"insert into t values (\"now()\")", "insert into t values (\"now()\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderServerTime(c.sql, at), QByteArray(c.rendered)) << c.sql;
}

TEST(IsSingleWrite, OnlyOneWriteStatementIsARecord) {
    const struct {
        const char* sql;
        bool single;
    } cases[] = {
        {"insert into weight (machine) Values (12)", true},
        {"  update avgwgt set average=1 WHERE mach_no=5", true},
        {"insert into action (des_cr) values ('a;b')", true},
        {"insert into action (des_cr) values ('x''; drop table weight; --')", true},
        {"insert into weight (machine) Values (12);", true},
        {"insert into weight (machine) Values (12) ; \r\n", true},
        {"insert into weight (machine) Values (12);;", false},
        {"update t set a=1; drop table weight", false},
        {"select * from weight", false},
        {"insert into t values ('unclosed)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSingleWrite(c.sql), c.single) << c.sql;
}

namespace {
class RecordWriter : public DbTest {
protected:
    QStringList rows() { return Rows("select v from rw order by id"); }
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(RunSql("create table if not exists rw (id int auto_increment primary key, v varchar(20) "
                           "not null, at datetime null)"));
        ASSERT_TRUE(RunSql("truncate table rw"));
    }
    void write(const QString& v, const QString& end = {}) {
        RunRecordSql("insert into rw (v, at) values ('" + v + "', now())" + end);
    }
};
} // namespace

TEST_F(RecordWriter, RecordsArriveOnceAndInOrderWithAMarkerPerBatch) {
    QStringList expected;
    for (int i = 0; i < 450; ++i) {
        // Some end in a ';' of their own, and go in the same batches.
        write(QString::number(i), i % 3 ? QString() : QStringLiteral(";\n"));
        expected << QString::number(i);
    }
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(rows(), expected);
    const QStringList markers =
        Rows("select count(*), min(first_seq), max(last_seq) from vorn_delivered where queue_id = '" +
             m_writer->Queue().QueueId() + "'");
    ASSERT_EQ(markers.size(), 1);
    EXPECT_TRUE(markers.first().endsWith("\t1\t450")) << markers.first().toStdString();
    EXPECT_EQ(m_writer->Delivered(), 450);
    EXPECT_TRUE(m_writer->IsUp());
    EXPECT_EQ(m_writer->StateText(), "Database: connected");
}

TEST_F(RecordWriter, ARecordSentToAnIdleServerLeavesTheQueueWhenItIsIn) {
    // One at a time, each to an idle server: a server on this machine often answers
    // before the writer is back, and no answer may find its record not yet kept.
    ASSERT_TRUE(WaitFor([&] { return m_writer->IsUp(); }));
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        write(QString::number(i));
        expected << QString::number(i);
        ASSERT_TRUE(RecordsDelivered(std::chrono::seconds(5))) << "record " << i << " still waits";
    }
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(m_writer->Delivered(), 30);
}

TEST_F(RecordWriter, ARecordTheServerRefusesIsSetAsideAndTheRestGoesOn) {
    // All five are queued before the connection is up, so they go as one batch.
    write("a");
    write("b");
    RunRecordSql("insert into no_such_table (v) values ('lost?')");
    write("d");
    RunRecordSql("insert into rw (v) values ('far too long for the column')");
    write("f");
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(rows(), (QStringList{"a", "b", "d", "f"}));
    ASSERT_EQ(m_writer->SetAsideCount(), 2);
    const QList<TSetAsideRecord> aside = m_writer->Queue().SetAsideRecords();
    EXPECT_TRUE(aside.at(0).Sql.contains("no_such_table"));
    EXPECT_TRUE(aside.at(0).Error.startsWith("1146")) << aside.at(0).Error.toStdString();
    EXPECT_TRUE(aside.at(1).Sql.contains("far too long"));
    EXPECT_TRUE(m_writer->StateText().contains("2 refused (kept aside)"));
}

// A marker for a number this file never sent: another file with the same identity
// (a copy on a second station) sent it. The record is not taken for delivered.
TEST_F(RecordWriter, AMarkerThisFileNeverSentIsNotTakenForItsRecord) {
    write("first");
    ASSERT_TRUE(RecordsDelivered());
    const QString id = m_writer->Queue().QueueId();
    Rows("insert into vorn_delivered (queue_id, first_seq, last_seq) values ('" + id + "', 2, 2)");
    write("second");
    write("third");
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(rows(), (QStringList{"first", "second", "third"}));
    EXPECT_NE(m_writer->Queue().QueueId(), id) << "it goes on under a new identity";
}

// The file put back from a backup (or left behind by a power cut) after the server
// had more of its records, and a station's folder copied to a second station that
// runs beside the first: every record made afterwards arrives, none twice.
TEST_F(RecordWriter, AQueueFilePutBackOrCopiedLosesNoRecordMadeAfterwards) {
    QTemporaryDir dir;
    const QString file = dir.filePath("q.sqlite"), other = dir.filePath("other.sqlite");
    const auto copyFile = [](const QString& from, const QString& to) {
        for (const char* ext : {"", "-wal", "-shm"}) {
            QFile::remove(to + ext);
            if (QFile::exists(from + ext)) QFile::copy(from + ext, to + ext);
        }
    };
    const TMySqlSettings s = Server().Settings(Schema());
    const auto run = [&](const QString& f, const QStringList& values) {
        TRecordWriter w;
        w.Open(f);
        w.AddTarget(s);
        for (const QString& v : values)
            w.Write(QStringLiteral("insert into rw (v) values ('%1')").arg(v), QDateTime::currentDateTime());
        EXPECT_TRUE(WaitFor([&] { return w.Waiting() == 0; }, std::chrono::seconds(10)));
        return w.Queue().QueueId();
    };
    const QString id = run(file, {"a"});
    copyFile(file, other); // the backup
    run(file, {"b", "c", "d"});
    copyFile(other, file); // put back
    EXPECT_NE(run(file, {"e", "f"}), id);
    EXPECT_EQ(rows(), (QStringList{"a", "b", "c", "d", "e", "f"}));

    // Two stations on copies of one folder, both running.
    copyFile(file, other);
    TRecordWriter first, second;
    first.Open(file);
    second.Open(other);
    first.AddTarget(s);
    second.AddTarget(s);
    ASSERT_TRUE(WaitFor([&] { return first.IsUp() && second.IsUp(); }));
    for (const char* v : {"p1", "p2"})
        first.Write(QStringLiteral("insert into rw (v) values ('%1')").arg(v), QDateTime::currentDateTime());
    ASSERT_TRUE(WaitFor([&] { return first.Waiting() == 0; }));
    for (const char* v : {"q1", "q2"})
        second.Write(QStringLiteral("insert into rw (v) values ('%1')").arg(v), QDateTime::currentDateTime());
    ASSERT_TRUE(WaitFor([&] { return second.Waiting() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(rows(), (QStringList{"a", "b", "c", "d", "e", "f", "p1", "p2", "q1", "q2"}));
    EXPECT_NE(first.Queue().QueueId(), second.Queue().QueueId());
}

// A station killed after its server took a batch but before it struck the batch off
// its file, restarted on that file (or on a copy of it, as a backup put back).
TEST_F(RecordWriter, AQueueFileThatOutlivesItsStationIsNotDeliveredTwice) {
    QTemporaryDir dir;
    const QString file = dir.filePath("q.sqlite"), copy = dir.filePath("copy.sqlite");
    // A server reached through a port where nothing listens yet.
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TMySqlSettings s = Server().Settings(Schema());
    s.Host = "127.0.0.1";
    s.Port = port;
    {
        TRecordWriter offline;
        offline.Open(file);
        offline.AddTarget(s);
        for (const char* v : {"x", "y", "z"})
            offline.Write(QStringLiteral("insert into rw (v) values ('%1')").arg(v),
                          QDateTime::currentDateTime());
        EXPECT_EQ(offline.Waiting(), 3);
        EXPECT_FALSE(offline.IsUp());
        // The count comes before the server's reason, which may not fit the screen.
        ASSERT_TRUE(WaitFor([&] { return offline.StateText().contains(" ("); }))
            << offline.StateText().toStdString();
        EXPECT_TRUE(offline.StateText().startsWith("Database: not connected, 3 records waiting ("))
            << offline.StateText().toStdString();
    }
    ASSERT_TRUE(QFile::copy(file, copy));
    TcpProxy proxy("127.0.0.1", Server().Port, port);
    ASSERT_EQ(proxy.Port(), port);
    for (const QString& f : {file, copy}) {
        TRecordWriter w;
        w.Open(f);
        EXPECT_EQ(w.Waiting(), 3) << f.toStdString();
        w.AddTarget(s);
        EXPECT_TRUE(WaitFor([&] { return w.Waiting() == 0; }, std::chrono::seconds(10))) << f.toStdString();
    }
    EXPECT_EQ(rows(), (QStringList{"x", "y", "z"}));
    // A new file has a new identity: its records are never taken for delivered ones.
    TRecordWriter fresh, reopened;
    fresh.Open(dir.filePath("new.sqlite"));
    reopened.Open(file);
    EXPECT_NE(fresh.Queue().QueueId(), reopened.Queue().QueueId());
    EXPECT_EQ(fresh.Queue().QueueId().size(), 32);
}

// A station comes up before its first connection is made: the database is said to be
// connecting, not away, until an attempt has failed.
TEST_F(RecordWriter, TheFirstConnectionIsConnectingUntilItFails) {
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TMySqlSettings s = Server().Settings(Schema());
    s.Host = "127.0.0.1";
    s.Port = silent.serverPort();
    TRecordWriter w;
    QTemporaryDir dir;
    w.Open(dir.filePath("q.sqlite"));
    w.AddTarget(s);
    w.Write("insert into rw (v) values ('waits')", QDateTime::currentDateTime());
    EXPECT_TRUE(w.IsConnecting());
    EXPECT_FALSE(w.IsUp());
    EXPECT_EQ(w.StateText(), "Database: connecting, 1 record waiting");
    ASSERT_TRUE(WaitFor([&] { return !w.IsConnecting(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(w.StateText().startsWith("Database: not connected, 1 record waiting ("))
        << w.StateText().toStdString();

    // Up at once: connected from the first look on.
    TRecordWriter up;
    up.Open(dir.filePath("up.sqlite"));
    up.AddTarget(Server().Settings(Schema()));
    ASSERT_TRUE(WaitFor([&] { return up.IsUp(); }));
    EXPECT_FALSE(up.IsConnecting());
    EXPECT_EQ(up.StateText(), "Database: connected");
}

// The window thread held up past a call's deadline (a password hash on a busy
// machine) while the server answered in time: the answer counts.
TEST_F(RecordWriter, AnAnswerThatWaitedWhileTheThreadWasHeldUpIsNoFailure) {
    const TMySqlSettings s = Server().Settings(Schema());
    TAsyncMySql my;
    std::optional<bool> connected, answered;
    my.Connect(s, s.Host, false, 3000, [&](bool ok) { connected = ok; });
    ASSERT_TRUE(WaitFor([&] { return connected.has_value(); }));
    ASSERT_TRUE(*connected) << my.Error().toStdString();
    my.Query("select 1", 500, [&](bool ok) { answered = ok; });
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(WaitFor([&] { return answered.has_value(); }));
    EXPECT_TRUE(*answered) << my.Error().toStdString();
    EXPECT_TRUE(my.IsConnected());
}

// The reply to a transaction the server applied is lost on the way back.
TEST_F(RecordWriter, ALostReplyNeverDoublesARecord) {
    TcpProxy proxy("127.0.0.1", Server().Port);
    TMySqlSettings s = Server().Settings(Schema());
    s.Host = "127.0.0.1";
    s.Port = proxy.Port();
    TRecordWriter w;
    QTemporaryDir dir;
    w.Open(dir.filePath("q.sqlite"));
    w.AddTarget(s);
    ASSERT_TRUE(WaitFor([&] { return w.IsUp(); }));
    proxy.LoseNextReply();
    w.Write("insert into rw (v) values ('once')", QDateTime::currentDateTime());
    ASSERT_TRUE(WaitFor([&] { return proxy.RepliesLost() == 1; }));
    w.Write("insert into rw (v) values ('after')", QDateTime::currentDateTime());
    EXPECT_TRUE(WaitFor([&] { return w.Waiting() == 0; }, std::chrono::seconds(15)));
    EXPECT_GE(proxy.Connections(), 2) << "it came back on a new connection";
    EXPECT_EQ(rows(), (QStringList{"once", "after"}));

    // The statement layer too: a write whose reply was lost is not sent again.
    TCbase holder(s);
    ASSERT_TRUE(holder.IsConnected());
    TCbase* before = SetCbase(&holder);
    proxy.LoseNextReply();
    EXPECT_FALSE(RunSql("insert into rw (v) values ('maybe')")) << "the outcome is unknown";
    SetCbase(before);
    EXPECT_EQ(Rows("select count(*) from rw where v = 'maybe'"), QStringList{"1"});
}

// A record delivered late carries the moment it happened; one delivered at once, the
// server's clock (both the same moment, to the second).
TEST_F(RecordWriter, ARecordCarriesTheTimeOfItsEvent) {
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    RunRecordSql("insert into rw (v, at) values ('late', now())", yesterday);
    write("prompt");
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(
        Rows("select v, at from rw order by id"),
        (QStringList{"late\t" + yesterday.toString("yyyy-MM-dd HH:mm:ss"),
                     "prompt\t" + Rows("select date_format(max(at), '%Y-%m-%d %H:%i:%s') from rw").first()}));
    const QStringList skew =
        Rows("select abs(timestampdiff(second, at, now())) < 5 from rw where v = 'prompt'");
    EXPECT_EQ(skew, QStringList{"1"});
}
