// The plant controller simulator against our real DBF server: each command of the
// stations' vocabulary changes the plant tables as the plant does, what it cannot do
// is refused and posted, its control channel holds, posts and reports, and it stops
// cleanly and finds a restarted server again.
#include "DbfServer.h"
#include "DeviceSim.h"
#include "TestEnv.h"

#include "data/uDbfServ.h"

#include <QJsonObject>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One field of one record in a plant table, and the integer it is set to or expected to hold.
struct TField {
    const char* Table;
    int Record;
    const char* Name;
    int Value;
};

// Each test gets its own server started from the seed file, a client of its own, and a plant
// simulator that polls every 20 ms. Setup waits for the simulator's "connected" line, so the
// commands find it ready.
class PlantSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        m_client = std::make_unique<TdbfServ>(QStringLiteral("127.0.0.1"), m_server.Port());
        ASSERT_TRUE(m_client->WaitConnected(5000));
        m_sim =
            std::make_unique<DeviceSim>(QStringLiteral("plant"),
                                        QStringList{"--port", QString::number(m_server.Port()), "--systems",
                                                    "3,5,7,8,14", "--poll-ms", "20", "--run-ms", "0"},
                                        DeviceSim::TNoLine{});
        ASSERT_TRUE(m_sim->Ok());
        ASSERT_FALSE(m_sim->WaitLine(QStringLiteral("connected")).isEmpty());
    }

    // An ASSERT failure inside this void helper only leaves the helper; the test carries on.
    void set(const std::vector<TField>& values) {
        for (const TField& f : values) {
            TStringListDbf l;
            // One write per field, so each TField updates a single column of its record.
            DbfAddInt(l, f.Name, f.Value);
            ASSERT_TRUE(m_client->WriteRecord(f.Table, f.Record, l)) << f.Table << " " << f.Name;
        }
    }

    void expect(const std::vector<TField>& values, const char* what, const char* when) {
        for (const TField& f : values) {
            TStringListDbf r;
            ASSERT_TRUE(m_client->ReadRecord(f.Table, f.Record, r));
            EXPECT_EQ(DbfInt(r, f.Name), f.Value)
                << what << ", " << when << ": " << f.Table << " " << f.Record << " " << f.Name;
        }
    }

    // A failed read is reported, and the result is whatever DbfInt makes of the empty record.
    int value(const char* table, int record, const char* name) {
        TStringListDbf r;
        EXPECT_TRUE(m_client->ReadRecord(table, record, r));
        return DbfInt(r, name);
    }
    QString text(const char* table, int record, const char* name) {
        TStringListDbf r;
        EXPECT_TRUE(m_client->ReadRecord(table, record, r));
        return DbfValue(r, name);
    }

    // Writes a command as a station does and waits until the controller has taken it;
    // its line in the log.
    QJsonObject command(int record, const char* letter, int data1, int data2) {
        // DATA_3 is always written as 0. The letter goes in the same write as the data, so the
        // controller never sees a command without its data.
        TStringListDbf l;
        DbfAddInt(l, "DATA_1", data1);
        DbfAddInt(l, "DATA_2", data2);
        DbfAddInt(l, "DATA_3", 0);
        DbfAdd(l, "PKG_CMD", letter);
        EXPECT_TRUE(m_client->WriteRecord("pkgcmd", record, l));
        // The controller empties PKG_CMD once it takes a command, and that is the signal waited
        // for here.
        EXPECT_TRUE(WaitFor([&] { return text("pkgcmd", record, "PKG_CMD").isEmpty(); }))
            << letter << " on " << record << " was never taken";
        // m_commands counts the command lines expected so far. Each call waits for its own line,
        // so every command in a test has to go through here.
        return m_sim->WaitLine(QStringLiteral("command"), ++m_commands);
    }

    // The server starts from the seed file's tables, so each test begins from the same plant.
    DbfServerProcess m_server{QString(), SourceDir() + QStringLiteral("/plant/demo-plant.seed")};
    std::unique_ptr<TdbfServ> m_client;
    std::unique_ptr<DeviceSim> m_sim;
    qsizetype m_commands = 0;
};

} // namespace

TEST_F(PlantSim, EachCommandActsOnThePlantTables) {
    const struct {
        const char* what;
        int record;
        const char* letter;
        int data1, data2;
        // The values written before the command, those expected once it is taken, and those
        // expected after "finish". An empty `finished` means the taken values still hold.
        std::vector<TField> before, taken, finished;
    } cases[] = {
        {"dump the bin at gate 6 of system 5",
         5,
         "P",
         6,
         2,
         {{"pkgstat", 5, "PMSTEP2", 0}, {"pkgstat", 5, "PMSTART2", 1}},
         {{"pkgstat", 5, "PMSTEP2", 1}, {"pkgstat", 5, "PMSTART2", 1 | 4}, {"pkgstat", 5, "LASTBIN2", 6}},
         {{"pkgstat", 5, "PMSTEP2", 1}, {"pkgstat", 5, "PMSTART2", 1}, {"grinder5", 7, "WEIGHT", 0}}},
        {"close the dump gate: the bin keeps its coffee",
         3,
         "V",
         1,
         1,
         {{"pkgstat", 3, "PMSTEP1", 1}, {"pkgstat", 3, "PMSTART1", 2}, {"grinder3", 2, "WEIGHT", 225}},
         {{"pkgstat", 3, "PMSTEP1", 0}, {"pkgstat", 3, "PMSTART1", 0}, {"grinder3", 2, "WEIGHT", 225}},
         {}},
        {"end the dump: the bin is emptied, the other dump goes on",
         3,
         "V",
         0,
         0,
         {{"pkgstat", 3, "PMSTEP1", 1}, {"pkgstat", 3, "PMSTART1", 3}, {"grinder3", 1, "REF_FRSH", 4}},
         {{"pkgstat", 3, "PMSTEP1", 1},
          {"pkgstat", 3, "PMSTART1", 2},
          {"grinder3", 1, "WEIGHT", 0},
          {"grinder3", 1, "REF_FRSH", 5}},
         {}},
        {"vibrate a flavour ground bin", 8, "H", 2, 1, {}, {{"pkgstat", 8, "PMSTART1", 0}}, {}},
        {"dump filler bin A to the ICA hopper",
         14,
         "D",
         0,
         0,
         {{"pkgst14", 1, "DT_207", 4 | 8}},
         {{"pkgst14", 1, "DT_207", 4 | 8 | 512 | 128}},
         {{"pkgst14", 1, "DT_207", 128}}},
        {"cancel the dump of filler bin A",
         14,
         "E",
         0,
         0,
         {{"pkgst14", 1, "DT_207", 512 | 8}},
         {{"pkgst14", 1, "DT_207", 8}},
         {}},
        {"end the dump of filler bin B and empty it",
         14,
         "E",
         1,
         1,
         {{"pkgst14", 1, "DT_207", 2048 | 16 | 32 | 128}},
         {{"pkgst14", 1, "DT_207", 128}},
         {}},
        {"fill filler bin B from 401 bin 3",
         14,
         "F",
         2,
         1,
         {{"pkgst14", 1, "STEP", 0}, {"pkgst14", 1, "DT_212", 64}, {"pkgst14", 1, "DT_207", 0}},
         {{"pkgst14", 1, "STEP", 1},
          {"pkgst14", 1, "SRC_BIN", 2},
          {"pkgst14", 1, "DEST_BIN", 1},
          {"pkgst14", 1, "DT_212", 64 | 4}},
         {{"pkgst14", 1, "STEP", 0}, {"pkgst14", 1, "DT_212", 64}, {"pkgst14", 1, "DT_207", 16 | 32}}},
        {"cancel the fill from 401 bin 2",
         14,
         "C",
         1,
         0,
         {{"pkgst14", 1, "STEP", 1}, {"pkgst14", 1, "SRC_BIN", 1}, {"pkgst14", 1, "DT_212", 2}},
         {{"pkgst14", 1, "STEP", 0}, {"pkgst14", 1, "DT_212", 0}},
         {}},
        {"batch from whole-bean bin 31",
         8,
         "B",
         31,
         12,
         {{"pkgstat", 8, "SWIFLG", 2},
          {"pkgstat", 8, "TOTWT", 6},
          {"grinder8", 6, "WEIGHT", 210},
          {"roaster", 31, "WEIGHT", 1260}},
         {{"pkgstat", 8, "GSTEP", 1}, {"pkgstat", 8, "SWIFLG", 2 | 4}, {"pkgstat", 8, "TOTWT", 0}},
         {{"pkgstat", 8, "GSTEP", 0},
          {"pkgstat", 8, "SWIFLG", 2},
          {"pkgstat", 8, "TOTWT", 1},
          {"roaster", 31, "WEIGHT", 1050}}},
        {"cancel batching",
         8,
         "C",
         0,
         0,
         {{"pkgstat", 8, "GSTEP", 3}, {"pkgstat", 8, "SWIFLG", 1 | 4}, {"pkgstat", 8, "TOTWT", 7}},
         {{"pkgstat", 8, "GSTEP", 0}, {"pkgstat", 8, "SWIFLG", 1}, {"pkgstat", 8, "TOTWT", 7}},
         {}},
        {"close the 401 bin 1-3 dump gates",
         7,
         "G",
         1,
         1,
         {{"pkgst14", 1, "STEP", 1}, {"pkgst14", 1, "DT_212", 64 | 2 | 4}},
         {{"pkgst14", 1, "STEP", 0}, {"pkgst14", 1, "DT_212", 64}},
         {}},
    };
    // The cases share one plant, so each one writes every field it depends on before it runs.
    for (const auto& c : cases) {
        set(c.before);
        const QJsonObject line = command(c.record, c.letter, c.data1, c.data2);
        EXPECT_EQ(line.value("result").toString(), "done") << c.what;
        EXPECT_EQ(line.value("system").toInt(), c.record) << c.what;
        EXPECT_EQ(line.value("command").toString(), c.letter) << c.what;
        expect(c.taken, c.what, "taken");
        // Whatever it started runs until told to finish (--run-ms 0).
        m_sim->Control(QStringLiteral("finish"));
        // In the first case, PMSTART2 goes from 1 to 1|4 = 5 while the dump runs and back to 1
        // once it is finished.
        expect(c.finished.empty() ? c.taken : c.finished, c.what, "finished");
    }
    m_sim->Control(QStringLiteral("report"));
    // The count shows that every case was taken: twelve.
    EXPECT_EQ(m_sim->WaitLine(QStringLiteral("counts")).value("taken").toInt(), int(std::size(cases)));
}

TEST_F(PlantSim, ABatchOrderRunsItsBatchesOneAfterAnotherAndEmptiesTheBin) {
    set({{"grinder8", 6, "WEIGHT", 420},
         {"roaster", 30, "WEIGHT", 420},
         {"pkgstat", 8, "SWIFLG", 1},
         {"pkgstat", 8, "GSTEP", 0},
         {"pkgstat", 8, "TOTWT", 5}});
    // The bin holds 420 and the roaster record 30 holds 420, so the order is run as two batches.
    EXPECT_EQ(command(8, "B", 30, 123).value("result").toString(), "done");
    expect({{"pkgstat", 8, "GSTEP", 1}, {"pkgstat", 8, "TOTWT", 0}, {"pkgstat", 8, "SWIFLG", 1 | 4}},
           "two batches", "taken");
    m_sim->Control(QStringLiteral("finish"));
    // After the first batch, TOTWT is 1, GSTEP is 2, and the roaster record has gone from 420 to
    // 210.
    expect({{"pkgstat", 8, "GSTEP", 2},
            {"pkgstat", 8, "TOTWT", 1},
            {"pkgstat", 8, "SWIFLG", 1 | 4},
            {"roaster", 30, "WEIGHT", 210}},
           "two batches", "the first done");
    m_sim->Control(QStringLiteral("finish"));
    // The second batch brings the roaster record to 0 and TOTWT to 2, and SWIFLG is cleared.
    expect({{"pkgstat", 8, "GSTEP", 0},
            {"pkgstat", 8, "TOTWT", 2},
            {"pkgstat", 8, "SWIFLG", 0},
            {"roaster", 30, "WEIGHT", 0}},
           "two batches", "both done: the bin is empty and its level switch off");
}

TEST_F(PlantSim, AnAutomaticFillWaitsForRoomInTheFillerBin) {
    set({{"pkgst14", 1, "STEP", 0}, {"pkgst14", 1, "DT_212", 0}, {"pkgst14", 1, "DT_207", 4 | 8}});
    // DT_207 is 4|8 at the start, and the fill parks at STEP 4 instead of starting.
    EXPECT_EQ(command(14, "A", 1, 0).value("result").toString(), "done");
    EXPECT_EQ(value("pkgst14", 1, "STEP"), 4) << "bin A is full: the fill waits";
    EXPECT_EQ(value("pkgst14", 1, "DT_212"), 0) << "the 401 gate stays shut while it waits";
    m_sim->Control(QStringLiteral("finish"));
    EXPECT_EQ(value("pkgst14", 1, "STEP"), 4) << "a waiting fill has nothing to finish";

    // Bin A dumped and emptied: the fill starts by itself.
    command(14, "E", 0, 1);
    ASSERT_TRUE(WaitFor([&] { return value("pkgst14", 1, "STEP") == 1; }));
    EXPECT_EQ(value("pkgst14", 1, "DT_212"), 2);
    m_sim->Control(QStringLiteral("finish"));
    EXPECT_EQ(value("pkgst14", 1, "STEP"), 0);
    EXPECT_EQ(value("pkgst14", 1, "DT_212"), 0);
    // Once the fill is finished, DT_207 is back to 4|8.
    EXPECT_EQ(value("pkgst14", 1, "DT_207"), 4 | 8);
}

TEST_F(PlantSim, WhatItCannotDoIsEmptiedAndPostedForItsSystem) {
    const struct {
        int record;
        const char* letter;
        int data1, data2;
        std::vector<TField> before;
        const char* error;
    } cases[] = {
        {5, "X", 0, 0, {}, "Unknown command X for system 5"},
        {5, "H", 0, 1, {}, "Unknown command H for system 5"},
        {5, "B", 30, 1, {}, "Unknown command B for system 5"},
        {5, "P", 9, 2, {}, "Gate 9 is not a bin of system 5"},
        {3, "P", 1, 2, {{"grinder3", 2, "WEIGHT", 0}}, "Bin at gate 1 is empty: nothing to dump"},
        {14, "D", 1, 0, {{"pkgst14", 1, "DT_207", 8}}, "Filler bin B is empty: nothing to dump"},
        {14,
         "F",
         0,
         0,
         {{"pkgst14", 1, "STEP", 1}, {"pkgst14", 1, "SRC_BIN", 1}},
         "A fill from 401 bin 2 is under way"},
        {14, "F", 3, 0, {{"pkgst14", 1, "STEP", 0}}, "No canline 401 bin 4"},
        {8, "B", 29, 1, {}, "No whole-bean bin 29"},
        {8, "B", 30, 1, {{"pkgstat", 8, "SWIFLG", 4}}, "Batching is already running"},
    };
    for (const auto& c : cases) {
        set(c.before);
        // The error fields are named after the command's record. For record 14 they are ERR_REFD14
        // and PKG_ERRD14.
        const QString ref = QStringLiteral("ERR_REFD%1").arg(c.record);
        const QString msg = QStringLiteral("PKG_ERRD%1").arg(c.record);
        // The count is read before the command, so any earlier posting in the seed or in an
        // earlier case does not matter.
        const int refBefore = value("pkgerrs", 1, ref.toLatin1().constData());
        const QJsonObject line = command(c.record, c.letter, c.data1, c.data2);
        EXPECT_EQ(line.value("result").toString(), "refused") << c.error;
        EXPECT_EQ(line.value("error").toString(), c.error);
        // Each refusal adds one to its record's count and puts the message beside it.
        EXPECT_EQ(value("pkgerrs", 1, ref.toLatin1().constData()), refBefore + 1) << c.error;
        EXPECT_EQ(text("pkgerrs", 1, msg.toLatin1().constData()), c.error);
    }
}

TEST_F(PlantSim, ItsControlHoldsPostsAndReports) {
    // The command is written directly, not through command(). While the simulator holds, no
    // command line is expected, and m_commands stays at 0.
    m_sim->Control(QStringLiteral("hold"));
    TStringListDbf l;
    DbfAdd(l, "PKG_CMD", "P");
    ASSERT_TRUE(m_client->WriteRecord("pkgcmd", 5, l));
    // Let it pass over the records a few times: the command stays.
    const auto scans = [&] {
        m_sim->Control(QStringLiteral("report"));
        return m_sim->Lines(QStringLiteral("counts")).constLast().value("scans").toInt();
    };
    const int from = scans();
    // Three more scans prove that the held command was seen, and left alone, several times.
    ASSERT_TRUE(WaitFor([&] { return scans() >= from + 3; }));
    EXPECT_EQ(text("pkgcmd", 5, "PKG_CMD"), "P");
    EXPECT_EQ(m_sim->Lines(QStringLiteral("command")).size(), 0);
    m_sim->Control(QStringLiteral("take"));
    ASSERT_TRUE(WaitFor([&] { return text("pkgcmd", 5, "PKG_CMD").isEmpty(); }));

    const int ref = value("pkgerrs", 1, "ERR_REFD5");
    m_sim->Control(QStringLiteral("error 5 Gate 2 stuck open"));
    EXPECT_EQ(value("pkgerrs", 1, "ERR_REFD5"), ref + 1);
    EXPECT_EQ(text("pkgerrs", 1, "PKG_ERRD5"), "Gate 2 stuck open");
    m_sim->Control(QStringLiteral("batch-error Bin 31 level low"));
    // The seed holds 0 here, so one batch error makes ERR_REF8 equal to 1.
    EXPECT_EQ(value("pkgerrs", 1, "ERR_REF8"), 1);
    EXPECT_EQ(text("pkgerrs", 1, "PKG_ERR8"), "Bin 31 level low");
    // The second posted line belongs to the batch error. The first belongs to "error 5".
    const QJsonObject posted = m_sim->WaitLine(QStringLiteral("posted"), 2);
    EXPECT_EQ(posted.value("field").toString(), "PKG_ERR8");
    EXPECT_EQ(posted.value("ref").toInt(), 1);

    // "five" is not a system number, so this is logged as one error line and nothing is posted.
    m_sim->Control(QStringLiteral("error five nothing"));
    EXPECT_EQ(m_sim->Lines(QStringLiteral("error")).size(), 1) << "an unknown control command is said so";

    QByteArray out;
    EXPECT_EQ(m_sim->Quit(&out), 0);
    // The held P is the one command taken. The two postings come from the control commands.
    EXPECT_TRUE(
        out.endsWith("plant: connected=yes taken=1 refused=0 finished=0 posted=2 running=1 holding=no\n"))
        << out.constData();
    EXPECT_EQ(m_sim->Lines(QStringLiteral("end")).constLast().value("why").toString(), "quit");
}

TEST_F(PlantSim, ALivePlantTempersAndFillsItsBinsAgain) {
    // The fixture's simulator is stopped first, so only the live one below works on the tables.
    m_sim.reset();
    m_sim = std::make_unique<DeviceSim>(QStringLiteral("plant"),
                                        QStringList{"--port", QString::number(m_server.Port()), "--systems",
                                                    "3", "--poll-ms", "20", "--live", "--refill-s", "1"},
                                        DeviceSim::TNoLine{});
    ASSERT_TRUE(m_sim->Ok());
    ASSERT_FALSE(m_sim->WaitLine(QStringLiteral("connected")).isEmpty());
    set({{"roaster", 5, "TEMPER", 3}, {"roaster", 6, "TEMPER", 0}, {"grinder3", 2, "WEIGHT", 0}});
    const int refresh = value("roaster", 5, "REF_FRSH");
    // Up to 8 s is allowed for record 5 to temper down from 3 to 0.
    EXPECT_TRUE(WaitFor([&] { return value("roaster", 5, "TEMPER") == 0; }, std::chrono::seconds(8)));
    EXPECT_GT(value("roaster", 5, "REF_FRSH"), refresh) << "each change is marked for the stations";
    EXPECT_EQ(value("roaster", 6, "TEMPER"), 0) << "a tempered bin stays as it is";
    // The emptied bin is filled again within 5 s, with --refill-s set to 1.
    EXPECT_TRUE(WaitFor([&] { return value("grinder3", 2, "WEIGHT") > 0; }, std::chrono::seconds(5)));
    EXPECT_FALSE(text("grinder3", 2, "RDY_AT").trimmed().isEmpty()) << "ready half an hour later";
}

TEST_F(PlantSim, ItFindsARestartedServerAgainAndStopsCleanlyOnSigterm) {
    const int port = m_server.Port();
    m_server.Stop();
    ASSERT_FALSE(m_sim->WaitLine(QStringLiteral("disconnected")).isEmpty());
    // The server restarts on the same port, so the simulator's --port still reaches it. The second
    // "connected" line shows that it found the server again.
    ASSERT_TRUE(m_server.Start(port));
    ASSERT_FALSE(m_sim->WaitLine(QStringLiteral("connected"), 2).isEmpty());
    // The old client's connection ended with the server, so a new one is made.
    m_client = std::make_unique<TdbfServ>(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(m_client->WaitConnected(5000));
    // A command that completes proves that the controller works on the tables again after
    // reconnecting.
    EXPECT_EQ(command(3, "V", 0, 1).value("result").toString(), "done");

    QByteArray out;
    // The summary is still printed when the simulator stops on a signal, and "end" records
    // "signal" as the reason.
    EXPECT_EQ(m_sim->Terminate(&out), 0);
    EXPECT_TRUE(out.startsWith("plant: connected=yes taken=1 ")) << out.constData();
    EXPECT_EQ(m_sim->Lines(QStringLiteral("end")).constLast().value("why").toString(), "signal");
}
