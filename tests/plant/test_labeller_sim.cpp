// The labeller and Zebra simulators on real pseudo-terminals, driven with the bytes the
// station sends: their answers on the line, and the log that tests and benchmarks
// count labels from.
#include "DeviceSim.h"
#include "Pty.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Single-byte control codes, named so that the byte strings below read as the framing they build.
// Each is a char, so it appends to a QByteArray as exactly one byte.
constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, FF = 0x0C, CR = 0x0D, SI = 0x0F, XON = 0x11,
               XOFF = 0x13, ETB = 0x17, CAN = 0x18, ESC = 0x1B, US = 0x1F;

// Copies exactly list.size() bytes. Because the size is passed explicitly, control bytes in the
// list are kept, and the copy is not cut short the way a C string would be.
QByteArray bytes(std::initializer_list<char> list) {
    return QByteArray(list.begin(), qsizetype(list.size()));
}

// The label commands as the station builds them.
const QByteArray kIntermecLabel = bytes({STX, ESC, 'E', '2', CAN}) + "6346  11 0457" + CR + "2027-06-10" +
                                  CR + "10JUN2027" + CR + US + "1" + ETB + ETX;
// The lot and date prefixes are kept apart from kSatoLabel because the SATO label log is expected
// to carry each field together with the position prefix in front of it.
const QByteArray kSatoLotPrefix = bytes({ESC}) + "V100" + ESC + "H200" + ESC + "XM";
const QByteArray kSatoDatePrefix = bytes({ESC}) + "V150" + ESC + "H200" + ESC + "XM";
const QByteArray kSatoLabel = bytes({ESC, 'A', ESC, '0'}) + kSatoLotPrefix + "6346  11 0457" + ESC + "%1" +
                              kSatoDatePrefix + "2027-06-10" + ESC + "Q1" + ESC + "Z";

QByteArray latin1(const QJsonValue& v) {
    return v.toString().toLatin1();
}

// The station's end of the line, raw, as the station's port is.
class StationEnd {
public:
    // The port is opened with O_NOCTTY so it never becomes the test's controlling terminal, and
    // with O_NONBLOCK so Send and Read do their own waiting. cfmakeraw turns off echo, CR
    // translation and XON/XOFF handling, so those bytes arrive as data. If open fails, m_fd stays
    // negative and Ok() reports it.
    explicit StationEnd(const QString& path) {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (m_fd >= 0 && tcgetattr(m_fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~StationEnd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    // A non-blocking write can take part of the buffer, so `done` moves forward by what was
    // written. EAGAIN, EINTR or a zero write waits 1 ms through a poll with no descriptors and
    // then tries again. Any other error drops the rest of the buffer.
    void Send(const QByteArray& b) const {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(m_fd, b.constData() + done, size_t(b.size() - done));
            if (n > 0) done += n;
            if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            if (n <= 0) ::poll(nullptr, 0, 1);
        }
    }
    // Reads until `count` bytes came or, far beyond any answer's time, gives up.
    QByteArray Read(qsizetype count) {
        // Bytes read past `count` stay in m_in for the next call, so an answer that arrives
        // together with the next one is never lost.
        QDeadlineTimer deadline(5000);
        while (m_in.size() < count && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout is at least 1 ms. A 0 would make poll return at once, so the loop would
            // spin; a negative value would block with no limit.
            if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) m_in.append(buf, n);
        }
        // On timeout this returns fewer than `count` bytes, possibly none, which callers treat as
        // "nothing came".
        const QByteArray got = m_in.left(count);
        m_in.remove(0, got.size());
        return got;
    }
    // One SATO status frame: STX, its bytes, ETX; empty when none came whole.
    QByteArray ReadFrame() {
        // A first byte that is not STX is consumed and discarded, and the result is empty. A gap
        // of 5 s between the frame's bytes also gives an empty result, not a partial frame.
        QByteArray frame = Read(1);
        if (frame != bytes({STX})) return {};
        while (!frame.endsWith(ETX)) {
            const QByteArray b = Read(1);
            if (b.isEmpty()) return {};
            frame += b;
        }
        return frame;
    }

private:
    int m_fd = -1;
    // Bytes already read but not yet handed out by Read.
    QByteArray m_in;
};

// A simulator on the device's end of its own pty pair, and the test at the station's end.
class Sim : public DeviceSim {
public:
    // The station's end is opened only after the simulator started, at the path that DeviceSim
    // reports for it.
    Sim(const QString& device, const QStringList& args) : DeviceSim(device, args) {
        if (DeviceSim::Ok()) m_station = std::make_unique<StationEnd>(StationPath());
    }
    // All three checks must hold. Station() dereferences m_station without checking, so each test
    // asserts Ok() before it uses it.
    bool Ok() const { return DeviceSim::Ok() && m_station && m_station->Ok(); }
    StationEnd& Station() { return *m_station; }

private:
    std::unique_ptr<StationEnd> m_station;
};

// What each protocol answers and how it frames it.
struct TProtocol {
    // Name is both the --protocol argument and the key that Ask and the tests compare against.
    // Ready, Busy and Taken are the status answers that Ask returns. For SATO, Busy and Taken are
    // the same letter.
    const char* Name;
    QByteArray Label;
    char Ready, Busy, Taken;
};
// The order matters: index 0 is Intermec and index 1 is SATO. Tests below pick a protocol by
// index.
const TProtocol kProtocols[] = {
    {"intermec", kIntermecLabel, 17, 21, 28},
    {"sato", kSatoLabel, 'A', 'G', 'G'},
};

// Sends an ENQ (after `before`, in the same write) and reads the answer: the Intermec
// byte, or the letter of a SATO frame, which must have at least four bytes between
// STX and ETX. 0 when nothing came.
char Ask(Sim& sim, const TProtocol& proto, const QByteArray& before = {}) {
    // `before` and the ENQ go out in a single write, so the poll reaches the simulator right
    // behind whatever precedes it.
    sim.Station().Send(before + ENQ);
    // Name is a const char*, so it is wrapped in std::string to compare text rather than pointers.
    if (proto.Name == std::string("intermec")) {
        const QByteArray b = sim.Station().Read(1);
        return b.isEmpty() ? 0 : b[0];
    }
    const QByteArray frame = sim.Station().ReadFrame();
    // At least six bytes means STX, four bytes and ETX.
    EXPECT_GE(frame.size(), 6) << "a SATO status frame holds at least four bytes: "
                               << frame.toHex().constData();
    // Index 3 is the third byte after STX. In STX b1 b2 b3 b4 ETX, it is b3.
    return frame.size() >= 6 ? frame[3] : 0;
}
} // namespace

// A label time of 600000 ms is far longer than the test runs, so the first label stays busy until
// the control command ends it.
TEST(LabellerSim, LabelCycleIsBusyThenTakenOnceThenReady) {
    for (const TProtocol& proto : kProtocols) {
        SCOPED_TRACE(proto.Name);
        Sim sim("labeller", {"--protocol", proto.Name, "--label-ms", "600000"});
        ASSERT_TRUE(sim.Ok());
        EXPECT_EQ(Ask(sim, proto), proto.Ready);
        // The command and the next poll in one write: the label is under way.
        EXPECT_EQ(Ask(sim, proto, proto.Label), proto.Busy);
        EXPECT_EQ(Ask(sim, proto), proto.Busy);
        // The label time applies to the label under way: it is done now.
        sim.Control("label-ms 0");
        // Taken comes exactly once. The two Ready answers after it show that it is not repeated.
        EXPECT_EQ(Ask(sim, proto), proto.Taken);
        EXPECT_EQ(Ask(sim, proto), proto.Ready);
        EXPECT_EQ(Ask(sim, proto), proto.Ready);

        // The label time alone ends a cycle: busy for a while, taken once, ready.
        sim.Control("label-ms 300");
        // The first answer belongs to the poll that went out in the same write as the label.
        QByteArray answers(1, Ask(sim, proto, proto.Label));
        QDeadlineTimer deadline(20000);
        // Polls every 20 ms, for up to 20 s, until the answers end in Ready after a Taken.
        while (!deadline.hasExpired() && !(answers.endsWith(proto.Ready) && answers.contains(proto.Taken))) {
            ::usleep(20000);
            answers += Ask(sim, proto);
        }
        // With Intermec, answers such as 21,21,28,17 split at the 28 into all-Busy before it and a
        // single Ready after it. With SATO, Busy and Taken are both 'G', so lastIndexOf finds the
        // last 'G' and the check becomes "G…G then A".
        const qsizetype taken = answers.lastIndexOf(proto.Taken);
        ASSERT_GE(taken, 0) << answers.toHex().constData();
        EXPECT_EQ(answers.left(taken), QByteArray(taken, proto.Busy)) << answers.toHex().constData();
        EXPECT_EQ(answers.mid(taken + 1), QByteArray(1, proto.Ready)) << answers.toHex().constData();

        // Both cycles are logged, numbered 1 and 2. "while" records the state the simulator was in
        // when each label came.
        const QList<QJsonObject> labels = sim.Lines("label");
        ASSERT_EQ(labels.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(labels[i].value("label").toInt(), i + 1);
            EXPECT_EQ(labels[i].value("protocol").toString(), proto.Name);
            EXPECT_EQ(labels[i].value("quantity").toString(), "1");
            EXPECT_EQ(labels[i].value("while").toString(), "ready");
        }
        const QJsonArray dates = labels[0].value("dates").toArray();
        // Intermec splits the CR-ended lines into lot and dates and logs the digit after ESC E as
        // the form. SATO keeps each field's position prefix.
        if (proto.Name == std::string("intermec")) {
            EXPECT_EQ(labels[0].value("form").toString(), "2");
            EXPECT_EQ(latin1(labels[0].value("lot")), "6346  11 0457");
            ASSERT_EQ(dates.size(), 2);
            EXPECT_EQ(latin1(dates[0]), "2027-06-10");
            EXPECT_EQ(latin1(dates[1]), "10JUN2027");
        } else {
            EXPECT_EQ(latin1(labels[0].value("lot")), kSatoLotPrefix + "6346  11 0457");
            ASSERT_EQ(dates.size(), 1);
            EXPECT_EQ(latin1(dates[0]), kSatoDatePrefix + "2027-06-10");
        }
        QByteArray out;
        EXPECT_EQ(sim.Quit(&out), 0);
        // Both labels are counted as taken, and none is left queued.
        EXPECT_TRUE(out.contains("labels=2 taken=2 queued=0")) << out.constData();
    }
}

TEST(LabellerSim, LabelsThatComeDuringACycleWaitTheirTurn) {
    for (const TProtocol& proto : kProtocols) {
        SCOPED_TRACE(proto.Name);
        Sim sim("labeller", {"--protocol", proto.Name, "--label-ms", "0"});
        ASSERT_TRUE(sim.Ok());
        // Each label is reported taken once, in turn: none lost, none twice.
        EXPECT_EQ(Ask(sim, proto, proto.Label + proto.Label + proto.Label), proto.Taken);
        EXPECT_EQ(Ask(sim, proto), proto.Taken);
        EXPECT_EQ(Ask(sim, proto), proto.Taken);
        EXPECT_EQ(Ask(sim, proto), proto.Ready);
        EXPECT_EQ(sim.Lines("label").size(), 3);
        EXPECT_EQ(sim.Lines("label").last().value("label").toInt(), 3);
    }
}

TEST(LabellerSim, IntermecFormatRecordsAreAcknowledgedAndCommandsLogged) {
    Sim sim("labeller", {"--protocol", "intermec"});
    ASSERT_TRUE(sim.Ok());
    const QByteArray records[] = {bytes({STX, ESC}) + "C" + ETX, bytes({STX}) + "E2;F2;" + ETX,
                                  bytes({STX}) + "H0;o100,250;f3;c25;d0,30;" + ETX};
    // Bytes outside the records mean nothing to the station's downloads: they are
    // never sent. A form feed and a labeller command get no reply.
    sim.Station().Send(records[0] + records[1] + records[2] + bytes({STX, FF, ETX}) + STX + SI + "Z1" + ETX +
                       ENQ);
    // One ACK is expected for each of the three records, then the Ready status for the ENQ. A
    // reply to the form feed or to the SI command would come before that status, and the four
    // bytes would differ.
    EXPECT_EQ(sim.Station().Read(4), bytes({ACK, ACK, ACK, 17}));
    const QList<QJsonObject> logged = sim.Lines("record");
    ASSERT_EQ(logged.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(latin1(logged[i].value("bytes")), records[i]);
    EXPECT_EQ(sim.Lines("formfeed").size(), 1);
    ASSERT_EQ(sim.Lines("command").size(), 1);
    // The command's data is logged without its SI, STX and ETX.
    EXPECT_EQ(latin1(sim.Lines("command")[0].value("data")), "Z1");
    EXPECT_TRUE(sim.Lines("label").isEmpty());
}

TEST(LabellerSim, SatoFormatGetsNoReply) {
    Sim sim("labeller", {"--protocol", "sato"});
    ASSERT_TRUE(sim.Ok());
    const QByteArray format =
        bytes({ESC, 'A', ESC}) + "V100" + ESC + "H200" + ESC + "L0202" + ESC + "XM%0" + ESC + "Z";
    // The first thing back after the format is the poll's frame.
    EXPECT_EQ(Ask(sim, kProtocols[1], format), 'A');
    ASSERT_EQ(sim.Lines("record").size(), 1);
    EXPECT_EQ(latin1(sim.Lines("record")[0].value("bytes")), format);
}

namespace {
// Each state's name, as --state and the "state" control take it, and the status that each protocol
// answers with. SATO answers 'A' for ready, empty and notempty alike.
const struct {
    const char* State;
    char Intermec, Sato;
} kStates[] = {
    {"ready", 17, 'A'},  {"empty", 18, 'A'},  {"notempty", 4, 'A'}, {"out", 25, 'E'},
    {"takeup", 19, 'T'}, {"buffer", 20, 'C'}, {"format", 7, 'F'},
};
} // namespace

TEST(LabellerSim, EachStateAnswersItsStatusFromTheStart) {
    for (const TProtocol& proto : kProtocols)
        for (const auto& s : kStates) {
            SCOPED_TRACE(std::string(proto.Name) + " " + s.State);
            Sim sim("labeller", {"--protocol", proto.Name, "--state", s.State});
            ASSERT_TRUE(sim.Ok());
            // QList::value(0) gives an empty object when no start line was logged, so the
            // comparison fails instead of crashing.
            EXPECT_EQ(sim.Lines("start").value(0).value("state").toString(), s.State);
            EXPECT_EQ(Ask(sim, proto), proto.Name == std::string("intermec") ? s.Intermec : s.Sato);
        }
}

TEST(LabellerSim, ControlCommandsChangeTheStateWhileRunning) {
    for (const TProtocol& proto : kProtocols) {
        SCOPED_TRACE(proto.Name);
        Sim sim("labeller", {"--protocol", proto.Name});
        ASSERT_TRUE(sim.Ok());
        for (const auto& s : kStates) {
            // Every state is set in turn on one running simulator. This checks each change both in
            // the log and in the next answer.
            sim.Control(QStringLiteral("state ") + s.State);
            EXPECT_EQ(sim.Lines("state").last().value("state").toString(), s.State);
            EXPECT_EQ(Ask(sim, proto), proto.Name == std::string("intermec") ? s.Intermec : s.Sato)
                << s.State;
        }
        sim.Control("state");
        sim.Control("report");
        sim.Control("dance");
        EXPECT_EQ(sim.Lines("error").value(0).value("what").toString(), "unknown control command");
        QByteArray out;
        EXPECT_EQ(sim.Quit(&out), 0);
        // "state", "report" and the end each print the counts.
        const QList<QByteArray> lines = out.trimmed().split('\n');
        // Seven state changes plus the three lines named above make ten lines. The last line shows
        // "format", the final state that was set.
        ASSERT_EQ(lines.size(), qsizetype(std::size(kStates)) + 3) << out.constData();
        EXPECT_TRUE(lines.last().startsWith("labeller: state=format answer=format labels=0"))
            << out.constData();
        EXPECT_EQ(sim.Lines("counts").size(), qsizetype(std::size(kStates)) + 3);
        EXPECT_EQ(sim.Lines("end").value(0).value("why").toString(), "quit");
    }
}

TEST(LabellerSim, ALabelWaitsWhileAFaultLasts) {
    for (const TProtocol& proto : kProtocols) {
        SCOPED_TRACE(proto.Name);
        Sim sim("labeller", {"--protocol", proto.Name, "--label-ms", "0", "--state", "out"});
        ASSERT_TRUE(sim.Ok());
        // This is the "out" status from kStates for each protocol.
        const char out = proto.Name == std::string("intermec") ? 25 : 'E';
        EXPECT_EQ(Ask(sim, proto, proto.Label), out);
        EXPECT_EQ(Ask(sim, proto), out);
        // The label arrived during the fault and is logged with that state.
        EXPECT_EQ(sim.Lines("label").value(0).value("while").toString(), "out");
        // Labels are back: the label is taken, once, and not lost to the fault.
        sim.Control("state ready");
        EXPECT_EQ(Ask(sim, proto), proto.Taken);
        EXPECT_EQ(Ask(sim, proto), proto.Ready);
    }
}

TEST(LabellerSim, SilentAnswersNothingAndPrintsNothing) {
    for (const TProtocol& proto : kProtocols) {
        SCOPED_TRACE(proto.Name);
        Sim sim("labeller", {"--protocol", proto.Name, "--state", "silent", "--label-ms", "0"});
        ASSERT_TRUE(sim.Ok());
        const QByteArray record = proto.Name == std::string("intermec")
                                      ? bytes({STX}) + "E2;F2;" + ETX
                                      : bytes({ESC, 'A', ESC}) + "V100" + ESC + "Z";
        // Poll, record, label and poll go out in one write while the simulator is silent.
        sim.Station().Send(bytes({ENQ}) + record + proto.Label + ENQ);
        EXPECT_EQ(sim.WaitLine("ignored", 2).value("bytes").toString().toLatin1(), proto.Label);
        // Whatever it had answered would come before the answer to this poll.
        sim.Control("state ready");
        EXPECT_EQ(Ask(sim, proto), proto.Ready);
        EXPECT_TRUE(sim.Lines("label").isEmpty());
        EXPECT_TRUE(sim.Lines("record").isEmpty());
        QByteArray out;
        EXPECT_EQ(sim.Quit(&out), 0);
        // The spaces around the counts keep, for example, labels=0 from matching labels=0x or
        // xlabels=0.
        EXPECT_TRUE(out.contains(" labels=0 ")) << out.constData();
        EXPECT_TRUE(out.contains(" ignored=4")) << out.constData();
    }
}

TEST(LabellerSim, MalformedLabelCommandsAreLoggedAndPrintNothing) {
    const struct {
        // An index into kProtocols, compared with the loop's p.
        int Protocol; // in kProtocols
        QByteArray Bytes;
        const char* What;
    } cases[] = {
        {0, bytes({STX, ESC, 'E', CAN}) + "lot" + CR + US + "1" + ETB + ETX,
         "label command without a format number"},
        {0, bytes({STX, ESC, 'E', '2'}) + "lot" + CR + US + "1" + ETB + ETX, "label command without CAN"},
        {0, bytes({STX, ESC, 'E', '2', CAN}) + "lot" + CR + ETB + ETX,
         "label command without US and a quantity"},
        {0, bytes({STX, ESC, 'E', '2', CAN}) + "lot" + CR + US + "1" + ETX,
         "label command without ETB before ETX"},
        {0, bytes({STX, ESC, 'E', '2', CAN}) + "lot" + CR + US + "one" + ETB + ETX,
         "label command with a quantity that is not a number"},
        {0, bytes({STX, ESC, 'E', '2', CAN}) + "lot" + US + "1" + ETB + ETX,
         "label command with a line not ended by CR"},
        {0, bytes({STX, ESC, 'E', '2', CAN, US}) + "1" + ETB + ETX, "label command without a lot code"},
        {0, "stray", "bytes outside a record"},
        {1, bytes({ESC, 'A', ESC, '0'}) + "lot" + ESC + "Z", "label command without ESC Q"},
        {1, bytes({ESC, 'A', ESC, '0'}) + "lot" + ESC + "Qx" + ESC + "Z",
         "label command with a quantity that is not a number"},
        {1, "stray", "bytes outside a record"},
    };
    for (int p = 0; p < 2; ++p) {
        const TProtocol& proto = kProtocols[p];
        SCOPED_TRACE(proto.Name);
        Sim sim("labeller", {"--protocol", proto.Name, "--label-ms", "0"});
        ASSERT_TRUE(sim.Ok());
        // Counts the errors seen so far, so that each WaitLine waits for this case's new error
        // line and not an earlier one.
        qsizetype errors = 0;
        for (const auto& c : cases) {
            if (c.Protocol != p) continue;
            SCOPED_TRACE(c.What);
            // No label cycle begins, and no acknowledgement comes.
            EXPECT_EQ(Ask(sim, proto, c.Bytes), proto.Ready);
            const QJsonObject e = sim.WaitLine("error", ++errors);
            EXPECT_EQ(e.value("what").toString(), c.What);
            // The whole malformed command is logged, framing included.
            EXPECT_EQ(latin1(e.value("bytes")), c.Bytes);
        }
        EXPECT_TRUE(sim.Lines("label").isEmpty());
        EXPECT_TRUE(sim.Lines("record").isEmpty());
    }
}

TEST(ZebraSim, TheStationsLabelIsReadWithItsAccents) {
    Sim sim("zebra", {});
    ASSERT_TRUE(sim.Ok());
    // Byte 0x82 is a Latin-1 accent in the text, and the line ends in CR as the station sends it.
    const QByteArray line1 = "^FO100,250^A0,46,32^FDCaf\x82 au lait^FS\r";
    const QByteArray line2 = "^FO200,0^A0,14,9^FD^FS\r";
    // One write a piece, as the station sends them.
    for (const QByteArray& piece :
         {QByteArray("~JA"), QByteArray("^XA^PRD^FWR"), line1, line2, QByteArray("^PQ20000,0,1,Y^XZ")})
        sim.Station().Send(piece);
    const QJsonObject format = sim.WaitLine("format");
    ASSERT_FALSE(format.isEmpty());
    // The ~JA that went first is logged as a cancel. It is the second line of the log.
    EXPECT_EQ(sim.Lines().value(1).value("kind").toString(), "cancel");
    EXPECT_EQ(format.value("format").toInt(), 1);
    EXPECT_EQ(format.value("speed").toString(), "D");
    EXPECT_EQ(format.value("orientation").toString(), "R");
    EXPECT_EQ(format.value("quantity").toInt(), 20000);
    EXPECT_EQ(format.value("pause").toInt(), 0);
    EXPECT_EQ(format.value("replicates").toInt(), 1);
    EXPECT_EQ(format.value("override").toString(), "Y");
    // The logged format drops the CR that ends each line, so chopped(1) removes it from the
    // expected bytes.
    EXPECT_EQ(latin1(format.value("bytes")),
              "^XA^PRD^FWR" + line1.chopped(1) + line2.chopped(1) + "^PQ20000,0,1,Y^XZ");
    const QJsonArray fields = format.value("fields").toArray();
    ASSERT_EQ(fields.size(), 2);
    const struct {
        int X, Y, H, W;
        QByteArray Text;
    } want[] = {{100, 250, 46, 32, "Caf\x82 au lait"}, {200, 0, 14, 9, ""}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject f = fields[i].toObject();
        EXPECT_EQ(f.value("x").toInt(), want[i].X);
        EXPECT_EQ(f.value("y").toInt(), want[i].Y);
        EXPECT_EQ(f.value("font").toString(), "0");
        EXPECT_EQ(f.value("orientation").toString(), "R");
        EXPECT_EQ(f.value("h").toInt(), want[i].H);
        EXPECT_EQ(f.value("w").toInt(), want[i].W);
        EXPECT_EQ(latin1(f.value("text")), want[i].Text);
        // The hex form lets the field's bytes be checked without any text conversion, for example
        // "ok\x82" as 6f6b82.
        EXPECT_EQ(f.value("hex").toString().toLatin1(), want[i].Text.toHex());
    }
    // The log is ASCII: the accent is escaped, not passed through.
    const QByteArray raw = sim.RawLog();
    EXPECT_TRUE(raw.contains("Caf\\u0082 au lait")) << raw.constData();
    // Every byte of the raw log lies between 1 and 126, so no accent and no control byte passes
    // through unescaped.
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return c > 0 && c < 0x7f; }));
    QByteArray out;
    EXPECT_EQ(sim.Quit(&out), 0);
    EXPECT_EQ(out, "zebra: formats=1 fields=2 cancels=1 errors=0 xoffs=0 waiting=0\n");
}

TEST(ZebraSim, MalformedZplIsRefusedAndTheNextFormatStillRead) {
    const struct {
        QByteArray Bytes;
        const char* What; // the error's first words
    } cases[] = {
        {"^XA^FO1,2^A0,14,9^FDCaf\x82^XZ", "field without ^FS"},
        {"^XA^FO1,2^QQ^FDx^FS^XZ", "unknown command ^QQ"},
        {"^XA^FO1,2^FDCaf\x82^FS", "format without ^XZ"},
        {"^XZ", "^XZ without ^XA"},
        {"^FO1,2", "^FO outside a format"},
        {"^XA^FO1,-2^FDx^FS^XZ", "^FO needs x,y"},
        {"^XA^FO1^FDx^FS^XZ", "^FO needs x,y"},
        {"^XA^A0,abc,9^FDx^FS^XZ", "^A needs"},
        {"^XA^A0X,14,9^FDx^FS^XZ", "^A needs"},
        {"^XA^PQ0^XZ", "^PQ needs"},
        {"^XA^PQ1,0,1,Q^XZ", "^PQ needs"},
        {"^XA^FWX^XZ", "^FW needs"},
        {"^XA^PRZ^XZ", "^PR needs"},
        {"^XA^FS^XZ", "^FS without ^FD"},
        {"^XA^FDone^FDtwo^FS^XZ", "field without ^FS"},
        {"Caf\x82", "bytes outside a command"},
        {"^XA^FO1,2^FDx^FS junk ^XZ", "bytes outside a command"},
    };
    Sim sim("zebra", {});
    ASSERT_TRUE(sim.Ok());
    // After each bad piece, this good format goes out in the same write. Reading it proves the
    // parser finds its way back to the next ^XA.
    const QByteArray good = "^XA^FO1,2^A0,14,9^FDok\x82^FS^XZ";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes.constData());
        sim.Station().Send(c.Bytes + good);
        // The n-th format line is the good format that followed case n.
        const QJsonObject format = sim.WaitLine("format", ++n);
        ASSERT_FALSE(format.isEmpty());
        EXPECT_EQ(latin1(format.value("fields").toArray().at(0).toObject().value("text")), "ok\x82");
        const QList<QJsonObject> errors = sim.Lines("error");
        ASSERT_EQ(errors.size(), n);
        // startsWith, because some messages go on past the words listed in the case table.
        EXPECT_TRUE(errors.last().value("what").toString().startsWith(c.What))
            << errors.last().value("what").toString().toStdString();
        // What was refused is logged byte for byte, accents too (line ends aside).
        EXPECT_TRUE(c.Bytes.contains(latin1(errors.last().value("bytes"))))
            << latin1(errors.last().value("bytes")).constData();
    }
    QByteArray out;
    EXPECT_EQ(sim.Quit(&out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("formats=%1 ").arg(n).toLatin1())) << out.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("errors=%1 ").arg(n).toLatin1())) << out.constData();
}

TEST(ZebraSim, AFullBufferSendsXoffAndItsDrainXon) {
    Sim sim("zebra", {"--slow", "400", "--xoff-at", "64", "--xon-at", "16"});
    ASSERT_TRUE(sim.Ok());
    QByteArray format = "^XA^PRD^FWR";
    for (int line = 1; line <= 6; ++line)
        format += QStringLiteral("^FO%1,100^A0,46,32^FDLine %1^FS\r").arg(line * 150).toLatin1();
    format += "^PQ20000,0,1,Y^XZ";
    // The format is more than twice the XOFF mark of 64, so the waiting bytes cross it even while
    // the simulator is reading.
    ASSERT_GT(format.size(), 64 * 2);
    sim.Station().Send(format);
    // Raw mode passes XOFF and XON through as data. Reading exactly two bytes shows that flow
    // control was sent once each way.
    EXPECT_EQ(sim.Station().Read(2), bytes({XOFF, XON}));
    const QJsonObject read = sim.WaitLine("format");
    EXPECT_EQ(read.value("fields").toArray().size(), 6);
    const QList<QJsonObject> flow = sim.Lines("flow");
    ASSERT_EQ(flow.size(), 2);
    EXPECT_EQ(flow[0].value("sent").toString(), "XOFF");
    // XOFF is sent only once at least 64 bytes are waiting. XON is sent only once the waiting
    // bytes have drained to 16 or fewer.
    EXPECT_GE(flow[0].value("waiting").toInt(), 64);
    EXPECT_EQ(flow[1].value("sent").toString(), "XON");
    EXPECT_LE(flow[1].value("waiting").toInt(), 16);
}
