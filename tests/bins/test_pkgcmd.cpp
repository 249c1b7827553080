// The plant command queue: addressing across machines and gates, the command
// vocabulary, and the queue against our real DBF server with the plant controller
// simulator taking (or not taking) the commands, posting errors, and the screens'
// prompts answered from a script.
#include "DbfServer.h"
#include "DeviceSim.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uMachine.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"

#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Passes a client's bytes to the real server and back, keeping what the client sent:
// the requests exactly as they went over the wire.
class RecordingRelay : public QObject {
public:
    // Listens on a free local port chosen by the system. Each accepted connection gets its own
    // socket to the real server, parented to the accepted socket so both go away together.
    explicit RecordingRelay(int serverPort) {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this, serverPort] {
            // The loop drains every pending connection, since one newConnection signal can stand
            // for several.
            while (QTcpSocket* in = m_listener.nextPendingConnection()) {
                auto* out = new QTcpSocket(in);
                out->connectToHost(QHostAddress::LocalHost, quint16(serverPort));
                // Only bytes from the client are recorded, appended as they arrive, so a request
                // split over several reads still ends up whole in m_sent; replies pass back
                // unrecorded.
                connect(in, &QTcpSocket::readyRead, out, [this, in, out] {
                    const QByteArray b = in->readAll();
                    m_sent += b;
                    out->write(b);
                });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                // The client hanging up closes the server side too.
                connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
            }
        });
    }
    int Port() const { return m_listener.serverPort(); }
    // Each request with its line end.
    QList<QByteArray> Requests() const {
        // Splitting on '\n' drops the line ends, so they are put back; the empty piece after the
        // final '\n' is skipped. For example, "R\tpkgcmd\t6\nW…\n" gives two requests.
        QList<QByteArray> out;
        for (const QByteArray& l : m_sent.split('\n'))
            if (!l.isEmpty()) out << l + '\n';
        return out;
    }
    // Lets a test record one phase on its own.
    void Clear() { m_sent.clear(); }

private:
    QTcpServer m_listener;
    QByteArray m_sent;
};

// Passes a station's requests to the server, but right after the station's write of
// `pkgcmd` lets another station's write of the same record reach the server first,
// holding the station's next request until that one is answered: two stations that
// both found the record free, the other one writing last.
class OverwritingRelay : public QObject {
public:
    // m_other is the second station's own connection to the server; otherWrite goes over it at
    // most once.
    OverwritingRelay(int serverPort, QByteArray otherWrite) : m_otherWrite(std::move(otherWrite)) {
        m_other.connectToHost(QHostAddress::LocalHost, quint16(serverPort));
        // The server's answer to the other station's write releases the station: holding stops and
        // whatever the station sent meanwhile goes on in one write.
        connect(&m_other, &QTcpSocket::readyRead, this, [this] {
            m_other.readAll();
            m_held = false;
            // m_out is a QPointer, so a station socket already deleted along with its client is
            // not written to.
            if (m_out) m_out->write(m_pending);
            m_pending.clear();
        });
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this, serverPort] {
            while (QTcpSocket* in = m_listener.nextPendingConnection()) {
                auto* out = new QTcpSocket(in);
                // Only the latest station connection is remembered; the test opens one.
                m_out = out;
                out->connectToHost(QHostAddress::LocalHost, quint16(serverPort));
                connect(in, &QTcpSocket::readyRead, out, [this, in, out] {
                    const QByteArray b = in->readAll();
                    // While held, the station's requests are queued rather than forwarded, so the
                    // other write reaches the server first.
                    if (m_held) {
                        m_pending += b;
                        return;
                    }
                    out->write(b);
                    // m_done makes this fire for the first pkgcmd write only.
                    if (!m_done && b.startsWith("W\tpkgcmd")) m_done = m_writeSent = true;
                });
                connect(out, &QTcpSocket::readyRead, in, [this, in, out] {
                    const QByteArray reply = out->readAll();
                    // This runs on the reply to that write, so the station's write is already
                    // applied when the other one is sent.
                    if (m_writeSent) {
                        // The station's write is in: the other station's comes after it,
                        // before the station reads the record back.
                        m_writeSent = false;
                        // Holding starts before the reply is passed on, so the station's next
                        // request, its read-back, cannot overtake the other station's write.
                        m_held = true;
                        m_other.write(m_otherWrite);
                    }
                    in->write(reply);
                });
            }
        });
    }
    int Port() const { return m_listener.serverPort(); }

private:
    QTcpServer m_listener;
    QTcpSocket m_other;
    QPointer<QTcpSocket> m_out;
    QByteArray m_otherWrite, m_pending;
    bool m_held = false, m_done = false, m_writeSent = false;
};

// Builds a field list from NAME=value strings, as the tables below use.
TStringListDbf fields(std::initializer_list<const char*> entries) {
    TStringListDbf l;
    for (const char* e : entries)
        l << QString::fromLatin1(e);
    return l;
}

} // namespace

// ---- Addressing and vocabulary: no server needed ------------------------------------

TEST(PlantAddressing, SystemSideAndGateFollowTheMachine) {
    // In every row the system is the machine number halved and rounded up (15 and 16 both give 8).
    // The gate is position − 1 + 4 × side: machine 12 is on side 1, so bin 3 gives 3 − 1 + 4 = 6.
    // The side is not the machine's parity, since machine 16 is on side 0.
    const struct {
        int machine;
        int system, side;
        int position; // the bin the operator selected, 1..4
        int gate;     // what DATA_1 carries
    } cases[] = {
        {1, 1, 0, 1, 0},  {2, 1, 1, 1, 4},  {9, 5, 0, 4, 3},    {11, 6, 0, 3, 2},   {12, 6, 1, 3, 6},
        {15, 8, 0, 2, 1}, {16, 8, 0, 2, 1}, {113, 57, 0, 1, 0}, {114, 57, 1, 4, 7},
    };
    for (const auto& c : cases) {
        // The address comes from the machine profile alone; the gate also needs the selected
        // position.
        const TPlantAddress a = PlantAddress(TMachineProfile(c.machine));
        EXPECT_EQ(a.System, c.system) << "machine " << c.machine;
        EXPECT_EQ(a.PmIndex, c.side) << "machine " << c.machine;
        const TPkgCmd dump = PkgCmd::DumpBin(a.System, GateIndex(c.position, a.PmIndex));
        EXPECT_EQ(dump.Data1(), c.gate) << "machine " << c.machine << " bin " << c.position;
        EXPECT_EQ(dump.System, c.system) << "machine " << c.machine;
    }
    // Position and block as the queue takes them: gate 3 on side 1.
    EXPECT_EQ((TPkgCmd{QStringLiteral("P"), 3, 1, 4, 2, 0}).Data1(), 7);
}

// DATA_3 is 0 in every row. Several commands go to a fixed record whatever their arguments: the
// filler ones to 14, the flavour batching ones to 8, and the 401 gates to 7.
TEST(PkgCmdVocabulary, EachRequestCarriesItsLetterArgumentsAndRecord) {
    const struct {
        const char* what;
        TPkgCmd cmd;
        const char* letter;
        int data1, data2, record;
    } cases[] = {
        {"dump to packaging", PkgCmd::DumpBin(6, 6), "P", 6, 2, 6},
        {"close the dump gate", PkgCmd::CloseDumpGate(6, 5), "V", 5, 1, 6},
        {"end the dump", PkgCmd::EndDump(3, 0), "V", 0, 0, 3},
        {"vibrate", PkgCmd::VibrateBin(8, 3), "H", 3, 1, 8},
        {"filler dump from PM21", PkgCmd::FillerDump(0, false), "D", 0, 0, 14},
        {"filler dump from PM22", PkgCmd::FillerDump(1, true), "D", 1, 1, 14},
        {"cancel dump", PkgCmd::CancelFillerDump(1), "E", 1, 0, 14},
        {"end dump and empty", PkgCmd::EndFillerDump(0), "E", 0, 1, 14},
        {"fill from 401 bin 3 into B", PkgCmd::FillFillerBin(2, 1), "F", 2, 1, 14},
        {"auto fill from 401 bin 1 into A", PkgCmd::AutoFillFillerBin(0, 0), "A", 0, 0, 14},
        {"cancel fill", PkgCmd::CancelFill(1), "C", 1, 0, 14},
        {"flavour batch", PkgCmd::StartFlavourBatch(31, 127), "B", 31, 12, 8},
        {"cancel batching", PkgCmd::CancelBatching(), "C", 0, 0, 8},
        {"close the 401 dump gates", PkgCmd::Close401DumpGates(), "G", 1, 1, 7},
    };
    // The letter alone does not identify a command. Close gate and end dump are both V and differ
    // in DATA_2 (1 and 0); cancel and end filler dump are both E with DATA_1 and DATA_2 swapped.
    // The flavour batch carries the flavour in tens with the remainder dropped, so 127 gives 12.
    for (const auto& c : cases) {
        EXPECT_EQ(c.cmd.Command, QLatin1String(c.letter)) << c.what;
        EXPECT_EQ(c.cmd.Data1(), c.data1) << c.what;
        EXPECT_EQ(c.cmd.Data2, c.data2) << c.what;
        EXPECT_EQ(c.cmd.Data3, 0) << c.what;
        EXPECT_EQ(c.cmd.System, c.record) << c.what;
    }
}

TEST(PkgCmdTexts, QuestionsAndErrorFieldNames) {
    // The default style ends with three dots and two spaces; the Filler style ends with two dots
    // and one space.
    EXPECT_EQ(VeriActText(QStringLiteral("Dump this Bin to Packaging")),
              QStringLiteral("Dump this Bin to Packaging...  Are you sure?"));
    EXPECT_EQ(VeriActText(QStringLiteral("Cancel Dump"), TVeriActStyle::Filler),
              QStringLiteral("Cancel Dump.. Are you sure?"));
    const struct {
        int system;
        QString infix, ref, text;
    } names[] = {
        {4, QStringLiteral("D"), QStringLiteral("ERR_REFD4"), QStringLiteral("PKG_ERRD4")},
        {57, QStringLiteral("D"), QStringLiteral("ERR_REFD57"), QStringLiteral("PKG_ERRD57")},
        {8, QString(), QStringLiteral("ERR_REF8"), QStringLiteral("PKG_ERR8")},
    };
    // With the infix "D" the name is prefix, infix, then system number (ERR_REFD57); an empty
    // infix gives the prefix and number alone (ERR_REF8).
    for (const auto& n : names) {
        EXPECT_EQ(PkgErrRefField(n.system, n.infix), n.ref);
        EXPECT_EQ(PkgErrTextField(n.system, n.infix), n.text);
    }
    // The side counts from 0 but the field suffix from 1: side 0 gives PMSTEP1 and side 1 gives
    // LASTBIN2.
    EXPECT_EQ(SideField(QStringLiteral("PMSTEP"), 0), QStringLiteral("PMSTEP1"));
    EXPECT_EQ(SideField(QStringLiteral("LASTBIN"), 1), QStringLiteral("LASTBIN2"));
}

// As the rows give them: a weight of 0 or below wins over everything, even with a gas flag and a
// time. GAS_FLG 1 is Batch, 2 is Hold and 3 leaves the shown text. A non-zero TIME is shown as
// stored, leading zero kept. Dump appears only with a non-zero step and, with start 4, bit 2 but
// not bit 1. Otherwise RDY_AT is shown untrimmed, or Ready when it is blank.
TEST(BinStatus, TheFirstRuleThatHoldsGivesTheText) {
    const QString shown = QStringLiteral("before");
    const struct {
        const char* what;
        TStringListDbf bin;
        int step, start, bit;
        QString expected;
    } cases[] = {
        {"no weight", fields({"WEIGHT=0", "GAS_FLG=1", "TIME=5"}), 1, 1, 0, "Empty"},
        {"negative weight", fields({"WEIGHT=-3"}), 0, 0, 0, "Empty"},
        {"batching", fields({"WEIGHT=10", "GAS_FLG=1", "TIME=5"}), 1, 1, 0, "Batch"},
        {"on hold", fields({"WEIGHT=10", "GAS_FLG=2"}), 0, 0, 0, "Hold"},
        {"a flag with no word keeps the text", fields({"WEIGHT=10", "GAS_FLG=3", "TIME=5"}), 1, 1, 0, shown},
        {"a time of its own", fields({"WEIGHT=10", "TIME=0745", "RDY_AT=08:00"}), 1, 1, 0, "0745"},
        {"being dumped", fields({"WEIGHT=10", "TIME=0", "RDY_AT=08:00"}), 1, 4, 2, "Dump"},
        {"no step, no dump", fields({"WEIGHT=10", "RDY_AT=08:00"}), 0, 4, 2, "08:00"},
        {"another bin dumped", fields({"WEIGHT=10", "RDY_AT=08:00"}), 1, 4, 1, "08:00"},
        {"ready at a time", fields({"WEIGHT=10", "RDY_AT= 08:00"}), 0, 0, 0, " 08:00"},
        {"ready", fields({"WEIGHT=10", "RDY_AT=   "}), 0, 0, 0, "Ready"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BinStatusText(c.bin, c.step, c.start, c.bit, shown), c.expected) << c.what;
    // The optional last argument takes the place of the word Dump.
    EXPECT_EQ(BinStatusText(fields({"WEIGHT=10"}), 1, 1, 0, shown, QStringLiteral("401 Dump")),
              QStringLiteral("401 Dump"));
}

// ---- Against the real DBF server --------------------------------------------------------

class PlantQueue : public ::testing::Test {
protected:
    // m_refresh is started so the tests can see SendCmd stop it while a send is under way and
    // start it again afterwards; nothing is connected to its timeout.
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        m_client = connectTo(m_server.Port());
        ASSERT_TRUE(m_client);
        m_refresh.start(5000);
    }

    // Returns null when no connection is made within 5 s, so callers ASSERT on the pointer.
    static std::unique_ptr<TdbfServ> connectTo(int port) {
        auto c = std::make_unique<TdbfServ>(QStringLiteral("127.0.0.1"), port);
        return c->WaitConnected(5000) ? std::move(c) : nullptr;
    }

    // The plant controller on systems 3, 5 and 8, answering fast.
    std::unique_ptr<DeviceSim> startPlant(const QStringList& extra = {}) {
        auto sim =
            std::make_unique<DeviceSim>(QStringLiteral("plant"),
                                        QStringList{"--port", QString::number(m_server.Port()), "--systems",
                                                    "3,5,8", "--poll-ms", "20", "--run-ms", "0"} +
                                            extra,
                                        DeviceSim::TNoLine{});
        EXPECT_TRUE(sim->Ok());
        EXPECT_FALSE(sim->WaitLine(QStringLiteral("connected")).isEmpty());
        return sim;
    }

    TStringListDbf read(const QString& table, int record) {
        TStringListDbf r;
        EXPECT_TRUE(m_client->ReadRecord(table, record, r)) << table.toStdString() << " " << record;
        return r;
    }

    // A command counts as taken once PKG_CMD on the system's record reads empty again, polled
    // through WaitFor.
    bool taken(int system) {
        return WaitFor([&] { return DbfValue(read(kPkgCmdTable, system), "PKG_CMD").isEmpty(); });
    }

    DbfServerProcess m_server{QString(), SourceDir() + QStringLiteral("/plant/demo-plant.seed")};
    std::unique_ptr<TdbfServ> m_client;
    QTimer m_refresh;
};

TEST_F(PlantQueue, AFreeRecordTakesTheCommandInOneFieldWriteAndABusyOneNothing) {
    RecordingRelay relay(m_server.Port());
    auto station = connectTo(relay.Port());
    ASSERT_TRUE(station);

    EXPECT_EQ(QueuePkgCmd(*station, QStringLiteral("P"), 3, 1, 6, 2), TPkgCmdResult::Queued);
    // The relay forwards asynchronously, so the test waits until all three requests have passed
    // it.
    ASSERT_TRUE(WaitFor([&] { return relay.Requests().size() == 3; }));
    // Read, write, and read back: the command is the one standing.
    EXPECT_EQ(
        relay.Requests(),
        (QList<QByteArray>{"R\tpkgcmd\t6\n", "W\tpkgcmd\t6\tDATA_1=7\tDATA_2=2\tDATA_3=0\tPKG_CMD=P\t\n",
                           "R\tpkgcmd\t6\n"}));
    // The write carries only the four command fields, each followed by a tab, and what is read
    // back matches them.
    const TStringListDbf written = read(kPkgCmdTable, 6);
    EXPECT_EQ(DbfValue(written, "PKG_CMD"), "P");
    EXPECT_EQ(DbfInt(written, "DATA_1"), 7);
    EXPECT_EQ(DbfInt(written, "DATA_2"), 2);

    // Nobody has taken it: the next command, for any gate, is read and refused.
    relay.Clear();
    // The record still holds P, so this command is only read and refused as Busy: there is a
    // single R request and the record is unchanged.
    EXPECT_EQ(QueuePkgCmd(*station, PkgCmd::EndDump(6, 1)), TPkgCmdResult::Busy);
    ASSERT_TRUE(WaitFor([&] { return relay.Requests().size() == 1; }));
    EXPECT_EQ(relay.Requests(), QList<QByteArray>{"R\tpkgcmd\t6\n"});
    EXPECT_EQ(read(kPkgCmdTable, 6), written);
    // Other systems have their own record.
    EXPECT_EQ(QueuePkgCmd(*station, PkgCmd::EndDump(5, 1)), TPkgCmdResult::Queued);
}

TEST_F(PlantQueue, ACommandAnotherStationReplacedAtTheSameMomentIsSaidToBeLost) {
    // The other station's write puts V with DATA_1 1 on record 6 right after this station's write.
    OverwritingRelay relay(m_server.Port(), "W\tpkgcmd\t6\tDATA_1=1\tDATA_2=0\tDATA_3=0\tPKG_CMD=V\t\n");
    auto station = connectTo(relay.Port());
    ASSERT_TRUE(station);
    ScriptedPrompter prompts;
    prompts.Expect("The command was NOT sent: another station sent a command for this system");
    // No timer is passed, so no refresh is held. The read-back after the write finds V, not P,
    // hence Overwritten and the prompt.
    EXPECT_EQ(SendCmd(*station, nullptr, PkgCmd::DumpBin(6, 7)), TPkgCmdResult::Overwritten);
    prompts.VerifyAllShown();
    const TStringListDbf standing = read(kPkgCmdTable, 6);
    EXPECT_EQ(DbfValue(standing, "PKG_CMD"), "V") << "the later write stands";
    EXPECT_EQ(DbfInt(standing, "DATA_1"), 1);
}

TEST_F(PlantQueue, UntilTheControllerTakesACommandEachAttemptIsWarnedOnce) {
    auto plant = startPlant({"--hold"});
    ScriptedPrompter prompts;
    bool refreshHeld = true;
    // Called while a prompt is up; refreshHeld stays true only if the timer was stopped at every
    // prompt.
    prompts.DuringAsk = [&](const QString&) { refreshHeld = refreshHeld && !m_refresh.isActive(); };

    // The plant runs with --hold, so the first command lands on a free record without a prompt and
    // stays there.
    EXPECT_EQ(SendCmd(*m_client, &m_refresh, PkgCmd::DumpBin(5, 2)), TPkgCmdResult::Queued);
    EXPECT_TRUE(prompts.Seen().empty());
    // Each Busy attempt brings exactly one warning, and the timer is running again afterwards.
    for (int attempt = 0; attempt < 2; ++attempt) {
        prompts.Expect(kPkgCmdBusy);
        EXPECT_EQ(SendCmd(*m_client, &m_refresh, PkgCmd::CloseDumpGate(5, 2)), TPkgCmdResult::Busy);
        EXPECT_TRUE(m_refresh.isActive()) << "the refresh runs again after the warning";
    }
    ASSERT_EQ(prompts.Seen().size(), 2u);
    for (const TPromptRecord& p : prompts.Seen()) {
        EXPECT_EQ(p.Text, QStringLiteral("Still processing the last command. Please Wait ..."));
        EXPECT_EQ(p.Kind, TMsgKind::Warning);
        EXPECT_EQ(p.Buttons, TMsgButtons::Ok);
    }
    EXPECT_TRUE(refreshHeld) << "no refresh between the read and the write, nor under the warning";
    EXPECT_EQ(DbfValue(read(kPkgCmdTable, 5), "PKG_CMD"), "P") << "the first command waits as it was";
    EXPECT_EQ(DbfInt(read(kPkgCmdTable, 5), "DATA_2"), 2);

    // The controller comes back and takes it; then commands go one after another.
    plant->Control(QStringLiteral("take"));
    ASSERT_TRUE(taken(5));
    for (const TPkgCmd& cmd :
         {PkgCmd::CloseDumpGate(5, 2), PkgCmd::VibrateBin(8, 1), PkgCmd::EndDump(5, 2)}) {
        EXPECT_EQ(SendCmd(*m_client, &m_refresh, cmd), TPkgCmdResult::Queued) << cmd.Command.toStdString();
        ASSERT_TRUE(taken(cmd.System));
    }
    EXPECT_EQ(prompts.Seen().size(), 2u) << "no warning once the controller takes them";
    // With 4 the call looks for the fourth command line. After P, V and H that is EndDump: V with
    // DATA_2 0, where CloseDumpGate carried 1.
    const QJsonObject last = plant->WaitLine(QStringLiteral("command"), 4);
    EXPECT_EQ(last.value("command").toString(), "V");
    EXPECT_EQ(last.value("data_2").toInt(), 0);
    EXPECT_EQ(last.value("result").toString(), "done");
}

TEST_F(PlantQueue, ACommandThatCannotBeSentIsSaidSoAndLeavesNothingPending) {
    ScriptedPrompter prompts;
    // A record the server refuses to read: nothing is written.
    prompts.Expect(QStringLiteral("The command was not sent to the plant controller."));
    // Record 99999 is one the server refuses to read, so nothing is written and an error prompt
    // says so.
    EXPECT_EQ(SendCmd(*m_client, &m_refresh, PkgCmd::DumpBin(99999, 0)), TPkgCmdResult::NotSent);
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Error);

    // No server at all.
    const int port = m_server.Port();
    m_server.Stop();
    // Waiting until the client sees the disconnect makes the send below meet a dropped connection.
    ASSERT_TRUE(WaitFor([&] { return !m_client->IsDbfConnected(); }));
    prompts.Expect(QStringLiteral("The command was not sent to the plant controller."));
    EXPECT_EQ(SendCmd(*m_client, &m_refresh, PkgCmd::DumpBin(6, 0)), TPkgCmdResult::NotSent);
    // Even after a failed send the refresh timer is running again.
    EXPECT_TRUE(m_refresh.isActive());
    // QueuePkgCmd asks nothing; it only returns NotSent.
    EXPECT_EQ(QueuePkgCmd(*m_client, PkgCmd::DumpBin(6, 0)), TPkgCmdResult::NotSent);

    ASSERT_TRUE(m_server.Start(port));
    // A fresh connection on the same port reads record 6 back.
    auto later = connectTo(port);
    ASSERT_TRUE(later);
    TStringListDbf r;
    ASSERT_TRUE(later->ReadRecord(kPkgCmdTable, 6, r));
    EXPECT_EQ(DbfValue(r, "PKG_CMD"), "") << "the queue is free: the operator may simply try again";
}

TEST_F(PlantQueue, ShowPkgErrShowsEachNewMessageOnce) {
    auto plant = startPlant();
    // The label starts at a text no call sets, so a label left untouched is visible; sets counts
    // every call of setLabel.
    QString label = QStringLiteral("(design caption)");
    int sets = 0;
    const auto setLabel = [&](const QString& t) {
        label = t;
        ++sets;
    };
    // -1 means no message has been seen yet.
    int lastRef = -1;

    // The demo plant's system 3 has a message standing when the screen opens.
    EXPECT_FALSE(ShowPkgErr(*m_client, setLabel, 3, kPkgErrInfix, lastRef));
    EXPECT_EQ(lastRef, 1);
    EXPECT_EQ(label, "(design caption)");

    // The simulator's "error" posts a new message for system 3, raising the ref to 2; only then is
    // the message shown.
    plant->Control(QStringLiteral("error 3 Bin 2 jammed"));
    EXPECT_TRUE(ShowPkgErr(*m_client, setLabel, 3, kPkgErrInfix, lastRef));
    EXPECT_EQ(label, "Bin 2 jammed");
    EXPECT_EQ(lastRef, 2);

    // The operator moves the selection (Tab clears the label); refreshes without news
    // leave it as the operator last saw it.
    label.clear();
    // With the ref unchanged, setLabel is not called, so the cleared label stays empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ShowPkgErr(*m_client, setLabel, 3, kPkgErrInfix, lastRef));
    EXPECT_EQ(label, "");

    // A command the controller cannot carry out comes back as its message.
    ASSERT_TRUE(m_client->WriteRecord("grinder3", 2, fields({"WEIGHT=0"})));
    EXPECT_EQ(QueuePkgCmd(*m_client, PkgCmd::DumpBin(3, 1)), TPkgCmdResult::Queued);
    // Polled, because the refusal comes back only after the controller has read the command.
    ASSERT_TRUE(WaitFor([&] { return ShowPkgErr(*m_client, setLabel, 3, kPkgErrInfix, lastRef); }));
    EXPECT_EQ(label, "Bin at gate 1 is empty: nothing to dump");
    EXPECT_EQ(plant->WaitLine(QStringLiteral("command")).value("result").toString(), "refused");

    // Another system's message is not this screen's news.
    plant->Control(QStringLiteral("error 6 Gate 4 stuck"));
    // A message for system 6 leaves system 3's ref as it was, so nothing is shown.
    EXPECT_FALSE(ShowPkgErr(*m_client, setLabel, 3, kPkgErrInfix, lastRef));

    // The flavour batching screen reads the names without the infix.
    int batchRef = -1;
    // batchRef starts at -1 on its own, so the first call only records system 8's standing ref.
    EXPECT_FALSE(ShowPkgErr(*m_client, setLabel, 8, QString(), batchRef));
    plant->Control(QStringLiteral("batch-error Bin 30 level low"));
    EXPECT_TRUE(ShowPkgErr(*m_client, setLabel, 8, QString(), batchRef));
    EXPECT_EQ(label, "Bin 30 level low");

    // The server gone: nothing read is no news, the message stays on screen.
    const int setsBefore = sets, refBefore = lastRef;
    // With the server gone nothing is read: false is returned, and the label, the count of sets
    // and lastRef are all left as they were.
    m_server.Stop();
    EXPECT_FALSE(ShowPkgErr(*m_client, setLabel, 3, kPkgErrInfix, lastRef));
    EXPECT_EQ(label, "Bin 30 level low");
    EXPECT_EQ(sets, setsBefore);
    EXPECT_EQ(lastRef, refBefore);
}

TEST_F(PlantQueue, FieldAndFullRecordWritesSendWhatTheyShould) {
    RecordingRelay relay(m_server.Port());
    auto station = connectTo(relay.Port());
    ASSERT_TRUE(station);

    // WriteFields sends just the given fields, ending with a tab like every request.
    ASSERT_TRUE(WriteFields(*station, "pkgst14", 1, fields({"LOG_603=F"})));
    ASSERT_TRUE(WaitFor([&] { return relay.Requests().size() == 1; }));
    EXPECT_EQ(relay.Requests().constFirst(), "W\tpkgst14\t1\tLOG_603=F\t\n");

    TStringListDbf asRead;
    ASSERT_TRUE(station->ReadRecord("pkgst14", 1, asRead));
    ASSERT_EQ(DbfInt(asRead, "MACH_DEST"), 0);
    TStringListDbf changes;
    DbfAddInt(changes, "MACH_DEST", 15);
    DbfAddBool(changes, "LOG_WB", true);
    // FullRecord appends the changes after the fields as read, so MACH_DEST appears twice, first 0
    // and then 15.
    EXPECT_EQ(FullRecord(asRead, changes), asRead + changes);
    relay.Clear();
    // The request carries the whole record as read, followed by the changes; the boolean goes as
    // T.
    ASSERT_TRUE(WriteFullRecord(*station, "pkgst14", 1, asRead, changes));
    ASSERT_TRUE(WaitFor([&] { return relay.Requests().size() == 1; }));
    EXPECT_EQ(relay.Requests().constFirst(), "W\tpkgst14\t1\t" +
                                                 asRead.join(QStringLiteral("\t")).toLatin1() +
                                                 "\tMACH_DEST=15\tLOG_WB=T\t\n");
    const TStringListDbf after = read("pkgst14", 1);
    EXPECT_EQ(DbfInt(after, "MACH_DEST"), 15) << "the later of the two values counts";
    EXPECT_EQ(DbfValue(after, "LOG_WB"), "T");
    // Fields that were not changed go back with the values read.
    EXPECT_EQ(DbfInt(after, "DT_207"), DbfInt(asRead, "DT_207"));
}
