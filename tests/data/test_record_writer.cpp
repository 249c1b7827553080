// The record writer: every operator's record is delivered once, in order, whatever
// happens to the server and the connection on the way.
#include "Database.h"
#include "TcpProxy.h"
#include "TestEnv.h"

#include "data/uMyAsync.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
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

TEST_F(RecordWriter, RecordsArriveOnceAndInOrderUnderOneMarkerPerQueue) {
    QStringList expected;
    for (int i = 0; i < 450; ++i) {
        // Some end in a ';' of their own, and go in the same batches.
        write(QString::number(i), i % 3 ? QString() : QStringLiteral(";\n"));
        expected << QString::number(i);
    }
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_EQ(rows(), expected);
    // One row per queue: the last batch, all a replay needs.
    const QStringList markers = Rows("select count(*), max(last_seq) from vorn_delivered where queue_id = '" +
                                     m_writer->Queue().QueueId() + "'");
    EXPECT_EQ(markers, QStringList{"1\t450"});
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

namespace {
// The three one-row-per-machine tables as a plant may have made them: no keys.
const char kTablesWithoutKeys[] =
    "CREATE TABLE qc_prod (machine_no INT NOT NULL, product VARCHAR(20) NOT NULL DEFAULT '', avg_wgt DOUBLE "
    "NOT NULL DEFAULT 0, samp_cnt INT NOT NULL DEFAULT 0, qc_date DATETIME NULL);\n"
    "CREATE TABLE action_det (machine INT NOT NULL, act_ion INT NOT NULL DEFAULT 0, operator VARCHAR(30) NOT "
    "NULL DEFAULT '');\n"
    "CREATE TABLE avgwgt (mach_no INT NOT NULL, average DOUBLE NOT NULL DEFAULT 0, prod_code INT NOT NULL "
    "DEFAULT 0, decl_wt DOUBLE NOT NULL DEFAULT 0);\n";

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// A plant database whose one-row-per-machine tables have no unique key: the station
// says so on its link line with the script to run, and still keeps one row per
// machine. The script adds the keys (and a second run changes nothing); from then on
// the station finds them at its next connection.
TEST_F(RecordWriter, TablesWithoutTheirKeyStillGetOneRowPerMachine) {
    const QString plant = Schema() + "_nokeys";
    QTemporaryDir dir;
    QFile old(dir.filePath("old.sql"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kTablesWithoutKeys);
    old.close();
    ASSERT_TRUE(Server().Load(plant, {old.fileName()}));
    const auto rows = [&](const QString& sql) { return Server().Query(plant, sql); };
    const auto writeRows = [&](TRecordWriter& w, int round) {
        TCbase holder(Server().Settings(plant));
        TCbase* shared = SetCbase(&holder);
        TRecordWriter* installed = ::RecordWriter();
        SetRecordWriter(&w);
        for (int machine : {5, 8}) {
            TSql qc, det, avg;
            qc.Add("product", QString::number(500 + round), true);
            qc.Add("qc_date", "sysdate()", false);
            qc.AddFloat("avg_wgt", 340.5 + round);
            qc.AddInt("samp_cnt", round);
            qc.AddInt("machine_no", machine);
            RunRecordRow(qc, "qc_prod");
            det.AddInt("act_ion", round);
            det.Add("operator", "Jane Doe", true);
            det.AddInt("machine", machine);
            RunRecordRow(det, "action_det");
            avg.AddInt("mach_no", machine);
            avg.AddFloat("average", 341 + round);
            RunRecordRow(avg, "avgwgt");
        }
        SetRecordWriter(installed);
        SetCbase(shared);
        EXPECT_TRUE(WaitFor([&] { return w.Waiting() == 0; }, std::chrono::seconds(10)));
    };
    {
        TRecordWriter w;
        w.Open(dir.filePath("q.sqlite"));
        w.AddTarget(Server().Settings(plant));
        ASSERT_TRUE(WaitFor([&] { return w.IsUp(); }));
        EXPECT_EQ(w.Notes(),
                  QStringList{"no unique key on qc_prod (machine_no), action_det (machine), avgwgt "
                              "(mach_no): run db/upgrade/0004-row-keys.sql"});
        for (int round : {1, 2, 3})
            writeRows(w, round);
        EXPECT_EQ(w.SetAsideCount(), 0);
    }
    EXPECT_EQ(rows("select machine_no, product, avg_wgt, samp_cnt from qc_prod order by machine_no"),
              (QStringList{"5	503	343.5	3", "8	503	343.5	3"}));
    EXPECT_EQ(rows("select machine, act_ion from action_det order by machine"), (QStringList{"5	3", "8	3"}));
    EXPECT_EQ(rows("select mach_no, average from avgwgt order by mach_no"),
              (QStringList{"5	344", "8	344"}));

    const QByteArray script = fileBytes(SourceDir() + "/" + RowKeysScript());
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(Server().Run({plant}, script));
    ASSERT_TRUE(Server().Run({plant}, script)) << "a second run changes nothing";
    EXPECT_EQ(rows("select table_name, index_name, column_name from information_schema.statistics where "
                   "table_schema = database() and non_unique = 0 and table_name <> 'vorn_delivered' order by "
                   "table_name"),
              (QStringList{"action_det	action_det_machine	machine", "avgwgt	avgwgt_machine	mach_no",
                           "qc_prod	qc_prod_machine	machine_no"}));
    {
        TRecordWriter w;
        w.Open(dir.filePath("q.sqlite"));
        w.AddTarget(Server().Settings(plant));
        ASSERT_TRUE(WaitFor([&] { return w.IsUp(); }));
        EXPECT_TRUE(w.Notes().isEmpty()) << w.Notes().join(' ').toStdString();
        writeRows(w, 4);
    }
    EXPECT_EQ(rows("select machine_no, product from qc_prod order by machine_no"),
              (QStringList{"5	504", "8	504"}));
}

// The markers earlier stations left, a row per batch: the script keeps each queue's
// last one, and a second run changes nothing.
TEST_F(RecordWriter, TheMarkersScriptKeepsEachQueuesLastBatch) {
    const QString plant = Schema() + "_markers";
    ASSERT_TRUE(Server().Load(plant, {SourceDir() + "/db/schema.sql"}));
    Server().Query(plant, "insert into vorn_delivered (queue_id, first_seq, last_seq) values ('a', 1, 200), "
                          "('a', 201, 400), ('a', 401, 410), ('b', 1, 3), ('c', 7, 7)");
    const QByteArray script = fileBytes(SourceDir() + "/db/upgrade/0005-delivered-markers.sql");
    ASSERT_FALSE(script.isEmpty());
    for (int run : {1, 2}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Server().Run({plant}, script));
        EXPECT_EQ(
            Server().Query(plant, "select queue_id, first_seq, last_seq from vorn_delivered order by 1"),
            (QStringList{"a\t401\t410", "b\t1\t3", "c\t7\t7"}));
    }
}

// Machines that already share rows: the script lists them and adds no key.
TEST_F(RecordWriter, TheKeysScriptRefusesMachinesThatShareRows) {
    const QString plant = Schema() + "_shared";
    QTemporaryDir dir;
    QFile old(dir.filePath("old.sql"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(kTablesWithoutKeys) + "INSERT INTO qc_prod (machine_no) VALUES (5), (5), (8);\n"
                                               "INSERT INTO avgwgt (mach_no) VALUES (11), (11), (11);\n");
    old.close();
    ASSERT_TRUE(Server().Load(plant, {old.fileName()}));
    QByteArray out, err;
    EXPECT_FALSE(Server().Run({plant}, fileBytes(SourceDir() + "/" + RowKeysScript()), &out, &err));
    EXPECT_EQ(out, "avgwgt\tmach_no\t11\t3\nqc_prod\tmachine_no\t5\t2\n");
    EXPECT_TRUE(err.contains("Rows share a machine (listed above)")) << err.constData();
    EXPECT_EQ(Server().Query(plant, "select count(*) from information_schema.statistics where table_schema = "
                                    "database() and non_unique = 0"),
              QStringList{"0"});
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

namespace {
// A file system of its own for the queue, small enough to fill: a 1 MiB tmpfs.
class SmallDisk {
public:
    SmallDisk() {
        m_ok = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", m_dir.path()}) == 0;
    }
    ~SmallDisk() {
        if (m_ok) QProcess::execute("umount", {"-l", m_dir.path()});
    }
    bool Mounted() const { return m_ok; }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    // Takes all but `leave` bytes of the free space.
    void Fill(qint64 leave) {
        QFile f(FilePath("filler"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        const QByteArray block(4096, 'x');
        while (QStorageInfo(m_dir.path()).bytesAvailable() > leave && f.write(block) == block.size())
            f.flush();
    }
    void Free() { QFile::remove(FilePath("filler")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

QString pad(int i) {
    return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + QString(1500, QLatin1Char('p'));
}
} // namespace

// The queue's disk fills up while the server answers, and while it does not: every
// record still arrives once and in order. Held records are in memory under their own
// identity, the state says so, and once there is room again they go into the file
// with that identity, so a station restarted then still delivers them once.
TEST_F(RecordWriter, AFullDiskLosesNoRecord) {
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
    ASSERT_TRUE(
        RunSql("create table if not exists rwpad (id int auto_increment primary key, v varchar(8) not "
               "null, pad text not null)"));
    ASSERT_TRUE(RunSql("truncate table rwpad"));
    const QString file = disk.FilePath("q.sqlite");
    const auto record = [](int i) {
        return QStringLiteral("insert into rwpad (v, pad) values ('%1', '%2')").arg(i).arg(pad(i));
    };
    QStringList expected;
    {
        // Up: each record goes at once, from memory when the file has no room for it.
        TRecordWriter w;
        w.Open(file);
        EXPECT_TRUE(w.Queue().SpaceLow()) << "1 MiB is below the 64 MiB warning";
        EXPECT_TRUE(w.StateText().contains("the disk is nearly full")) << w.StateText().toStdString();
        EXPECT_TRUE(w.QueueTrouble());
        w.AddTarget(Server().Settings(Schema()));
        ASSERT_TRUE(WaitFor([&] { return w.IsUp(); }));
        disk.Fill(64 << 10);
        bool sawFull = false;
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(w.Write(record(i), QDateTime::currentDateTime()));
            sawFull = sawFull || w.StateText().contains("the disk is full");
            expected << QString::number(i);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(sawFull);
        EXPECT_TRUE(w.Queue().DiskFull());
        ASSERT_TRUE(WaitFor([&] { return w.Waiting() == 0; }, std::chrono::seconds(20)))
            << w.StateText().toStdString();
        EXPECT_EQ(Rows("select v from rwpad order by id"), expected);
        disk.Free();
        w.Queue().Maintain();
        EXPECT_FALSE(w.Queue().DiskFull()) << "room again";
    }
    ASSERT_TRUE(RunSql("truncate table rwpad"));
    expected.clear();

    // Away: the records wait in memory, and go into the file when it has room.
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TMySqlSettings away = Server().Settings(Schema());
    away.Host = "127.0.0.1";
    away.Port = port;
    QString heldId;
    {
        TRecordWriter w;
        w.Open(file);
        w.AddTarget(away);
        for (int i = 0; i < 120; ++i) {
            if (i == 10) disk.Fill(16 << 10);
            ASSERT_TRUE(w.Write(record(i), QDateTime::currentDateTime()));
            expected << QString::number(i);
        }
        ASSERT_TRUE(w.Queue().DiskFull());
        ASSERT_GT(w.Queue().Held(), 0);
        EXPECT_EQ(w.Queue().Waiting(TargetKey(away)), 120);
        EXPECT_TRUE(w.StateText().contains(
            QStringLiteral("the disk is full: %1 records held in memory").arg(w.Queue().Held())))
            << w.StateText().toStdString();
        const QList<TQueuedRecord> last = w.Queue().Peek(w.DefaultTarget(), 200);
        ASSERT_FALSE(last.isEmpty());
        EXPECT_EQ(last.first().QueueId, w.Queue().QueueId()) << "the file's records go first";

        disk.Free();
        w.Queue().Maintain();
        EXPECT_FALSE(w.Queue().DiskFull());
        EXPECT_EQ(w.Queue().Held(), 0);
        EXPECT_EQ(w.Queue().Waiting(TargetKey(away)), 120);
        EXPECT_FALSE(w.StateText().contains("the disk is full")) << w.StateText().toStdString();
        // Records made from now on go into the file after them.
        for (int i = 120; i < 125; ++i) {
            ASSERT_TRUE(w.Write(record(i), QDateTime::currentDateTime()));
            expected << QString::number(i);
        }
        EXPECT_FALSE(w.Queue().DiskFull()) << w.StateText().toStdString();
        EXPECT_EQ(w.Queue().Waiting(TargetKey(away)), 125);
        // The file now holds them under the identity they had in memory.
        heldId = w.Queue().OtherIdentities(w.DefaultTarget()).value(0);
        EXPECT_EQ(heldId.size(), 32);
        EXPECT_NE(heldId, w.Queue().QueueId());
    }
    // Restarted on that file with the server back: each record once, in order.
    TcpProxy proxy("127.0.0.1", Server().Port, port);
    {
        TRecordWriter w;
        w.Open(file);
        EXPECT_EQ(w.Queue().Waiting(TargetKey(away)), 125);
        w.AddTarget(away);
        ASSERT_TRUE(
            WaitFor([&] { return w.Queue().Waiting(TargetKey(away)) == 0; }, std::chrono::seconds(20)))
            << w.StateText().toStdString();
    }
    EXPECT_EQ(Rows("select v from rwpad order by id"), expected);
    EXPECT_EQ(Rows("select count(*) from vorn_delivered where queue_id = '" + heldId + "'"),
              QStringList{"1"});
}

namespace {
void overwrite(const QString& file, qint64 at, qint64 size) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    QByteArray junk(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char(0xA5 ^ (i * 7));
    ASSERT_EQ(f.write(junk), size);
}
} // namespace

// A queue file damaged while the station was away (a page overwritten, cut short, its
// header garbled): it is set aside whole, what can be read of it is delivered once and
// in order, the state says how many records were recovered and how many were not, and
// new records go on at once.
TEST_F(RecordWriter, ADamagedQueueIsSetAsideAndWhatCanBeReadGoesOn) {
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
        int fewest, most; // records recovered
        bool allCounted;  // recovered + lost == every record
    } cases[] = {
        {"a page overwritten", [](const QString& f) { overwrite(f, 40 * 4096, 4096); }, 250, 299, true},
        {"cut short", [](const QString& f) { QFile::resize(f, QFileInfo(f).size() / 2); }, 100, 200, false},
        // The header is mended on a copy; the pages behind it are whole.
        {"header garbled", [](const QString& f) { overwrite(f, 0, 100); }, 300, 300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunSql("truncate table rw"));
        QTemporaryDir dir;
        const QString file = dir.filePath("q.sqlite");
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
            TRecordWriter w;
            w.Open(file);
            w.AddTarget(s);
            // Long enough that the records fill many pages.
            for (int i = 0; i < 300; ++i)
                w.Write(
                    QStringLiteral("insert into rw (v, at) values ('%1', now()) /* %2 */").arg(i).arg(pad(i)),
                    QDateTime::currentDateTime());
        }
        ASSERT_FALSE(QFile::exists(file + "-wal")) << "all in the file itself";
        c.damage(file);

        TcpProxy proxy("127.0.0.1", Server().Port, port);
        TRecordWriter w;
        w.Open(file);
        const QString note = w.Queue().DamageNote();
        EXPECT_TRUE(note.startsWith("the record queue was damaged: ")) << note.toStdString();
        EXPECT_TRUE(w.StateText().contains(note));
        EXPECT_TRUE(w.QueueTrouble());
        EXPECT_TRUE(w.Queue().IsOnDisk()) << "a new file, not memory";
        const QStringList aside = QDir(dir.path()).entryList({"q.sqlite.damaged-*"});
        EXPECT_FALSE(aside.isEmpty()) << "the damaged file is kept";
        const int recovered = w.Waiting();
        EXPECT_GE(recovered, c.fewest);
        EXPECT_LE(recovered, c.most);
        if (c.allCounted) {
            const QString count = recovered == 300 ? QStringLiteral("300 records recovered, none lost")
                                                   : QStringLiteral("%1 records recovered, %2 could not be")
                                                         .arg(recovered)
                                                         .arg(300 - recovered);
            EXPECT_TRUE(note.contains(count)) << note.toStdString();
        }
        w.AddTarget(s);
        w.Write("insert into rw (v) values ('new')", QDateTime::currentDateTime());
        ASSERT_TRUE(WaitFor([&] { return w.Waiting() == 0; }, std::chrono::seconds(20)))
            << w.StateText().toStdString();
        const QStringList got = Rows("select v from rw order by id");
        ASSERT_EQ(got.size(), recovered + 1);
        EXPECT_EQ(got.last(), "new");
        // What was recovered arrives in order, each once.
        for (int i = 1; i + 1 < got.size(); ++i)
            EXPECT_LT(got.at(i - 1).toInt(), got.at(i).toInt());
    }
}
