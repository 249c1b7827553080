// The labeller engine: lot codes and dates at the moments that matter, the print
// commands byte for byte, the status replies, and the engine on real pseudo-terminals
// with the labeller's side played by the test.
#include "DeviceSim.h"
#include "Pty.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uClock.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "labels/uPrint.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Defaults to 04:57, so the time part of most lot codes below is "0457".
QDateTime at(int y, int m, int d, int h = 4, int min = 57) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Sets only the listed flags, indexed by the enum's integer value. Every other flag keeps
// TLabelFormat's default, which the TLabelFormat{} cases rely on having none set.
TLabelFormat withFields(std::initializer_list<TDateField> fields) {
    TLabelFormat f;
    for (TDateField d : fields)
        f.DateFields[size_t(d)] = true;
    return f;
}
} // namespace

// The lot code is the last year digit, the three-digit day of year, two spaces, the machine
// zero-padded to two digits, a space, then HHMM. For 12 December 2026 that gives 6, 346 (334 days
// to the end of November plus 12), "11" and 0457, so "6346  11 0457". The 2024 cases cover the
// leap year's day 60 and day 366.
TEST(LotCode, YearDigitDayOfYearMachineAndTime) {
    const struct {
        QDateTime now;
        const char* machine;
        const char* lot;
    } cases[] = {
        {at(2026, 12, 12), "11", "6346  11 0457"}, // the plant's own example
        {at(2026, 12, 12), "5", "6346  05 0457"},  // one character: a leading 0
        {at(2026, 12, 12), "", "6346  00 0457"},   // none: machine 0, two digits
        {at(2024, 2, 29, 23, 5), "10", "4060  10 2305"},
        {at(2024, 12, 31, 0, 0), "14", "4366  14 0000"}, // day 366
        {at(2027, 1, 1, 12, 30), "99", "7001  99 1230"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LotCode(c.now, c.machine), QByteArray(c.lot)) << c.machine;
}

// OneYearLater clamps 29 February to 28 February of the next year, and DayOfYear counts from 1.
TEST(LabelDates, OneYearLaterAndDayOfYear) {
    EXPECT_EQ(OneYearLater(QDate(2024, 2, 29)), QDate(2025, 2, 28));
    EXPECT_EQ(OneYearLater(QDate(2026, 12, 31)), QDate(2027, 12, 31));
    EXPECT_EQ(DayOfYear(QDate(2026, 1, 1)), 1);
    EXPECT_EQ(DayOfYear(QDate(2024, 12, 31)), 366);
}

// An Intermec command is the start bytes, the lot code and CR, then each requested date followed
// by CR, then 0x1F, the quantity, 0x17 and ETX. In the second case TIM45 and TIM60 are 45 and 60
// days on: 12 December plus 45 is 26 January, plus 15 more is 10 February.
TEST(PrintCommand, IntermecCarriesTheLotCodeAndEveryDateItsFormatAsksFor) {
    const QDateTime now = at(2026, 12, 12);
    const QByteArray start("\x02\x1B"
                           "E2\x18");
    const QByteArray end("\x1F"
                         "1\x17\x03");
    EXPECT_EQ(PrintCommand(0, withFields({TDateField::PULLDT, TDateField::USEBY}), now, "14", "1"),
              start + "6346  14 0457\r" + "2027-09-08\r" + "12DEC2027\r" + end)
        << "pull date 270 days on, use-by a year on";
    EXPECT_EQ(PrintCommand(0,
                           withFields({TDateField::TIMDT, TDateField::TIM45, TDateField::TIM60,
                                       TDateField::MADATE, TDateField::BB, TDateField::BESTBY}),
                           now, "11", "12"),
              start + "6346  11 0457\r2027-12-12\r2027-01-26\r2027-02-10\r2027-12-12\r20271212\r12/12/27\r" +
                  "\x1F"
                  "12\x17\x03");
    EXPECT_EQ(PrintCommand(0, TLabelFormat{}, now, "11", ""), start + "6346  11 0457\r" + "\x1F\x17\x03")
        << "no date fields, an empty quantity";
    // A leap day: a year on is 28 February.
    EXPECT_EQ(PrintCommand(0, withFields({TDateField::USEBY}), at(2024, 2, 29), "5", "1"),
              start + "4060  05 0457\r28FEB2025\r" + end);
}

// Pull-date shelf life follows the machine text. "10", "14" and "18" give 270 days (19 days to
// year end plus 251, so 8 September). "13" and "15" give a year. Any other text, including "5" and
// "", gives 180 days: 19+31+28+31+30+31 is 170, plus 10 gives 10 June.
TEST(PrintCommand, PullDateShelfLifeByMachineText) {
    const struct {
        const char* machine;
        const char* pull; // from 12 December 2026
    } cases[] = {{"10", "2027-09-08"}, {"14", "2027-09-08"}, {"18", "2027-09-08"}, {"13", "2027-12-12"},
                 {"15", "2027-12-12"}, {"07", "2027-06-10"}, {"5", "2027-06-10"},  {"", "2027-06-10"}};
    for (const auto& c : cases) {
        const QByteArray cmd =
            PrintCommand(0, withFields({TDateField::PULLDT}), at(2026, 12, 12), c.machine, "1");
        EXPECT_TRUE(cmd.contains(QByteArray("\r") + c.pull + "\r")) << c.machine << ": " << cmd.toStdString();
    }
}

// USEBY is set but absent from the output, since SATO gets only the pull date. Each field follows
// its own prefix, and the quantity "25" becomes a single ESC Q1. Machine "11" falls under the
// 180-day rule, hence 2027-06-10.
TEST(PrintCommand, SatoUsesItsPrefixesAndAsksForOneLabel) {
    TLabelFormat f = withFields({TDateField::PULLDT, TDateField::USEBY});
    f.LotCodePrefix = "\x1BV0100\x1BH0200\x1BL0202";
    f.PullDatePrefix = "\x1BV0300";
    EXPECT_EQ(PrintCommand(1, f, at(2026, 12, 12), "11", "25"), QByteArray("\x1B"
                                                                           "A\x1B"
                                                                           "0") +
                                                                    f.LotCodePrefix + "6346  11 0457" +
                                                                    "\x1B%1" + f.PullDatePrefix +
                                                                    "2027-06-10" + "\x1BQ1\x1BZ")
        << "only the pull date on a SATO label, one label whatever the quantity";
}

// The keyword must start exactly at the byte after the first comma, with the case matching. A
// leading space or lower case sets nothing, and BESTBY must not also set BB even though both begin
// with "B".
TEST(FormatRecords, TheKeywordAfterTheFirstCommaSetsItsDate) {
    const struct {
        QByteArray record;
        int field; // -1: none
    } cases[] = {
        {"\x02R1,TIMDT,0,1\x03", int(TDateField::TIMDT)},
        {"\x02R1,PULLDT\x03", int(TDateField::PULLDT)},
        {"\x02R1,BB;\x03", int(TDateField::BB)},
        {"\x02R1,BESTBY\x03", int(TDateField::BESTBY)}, // "BB" is not what it begins with
        {"\x02no comma TIMDT\x03", -1},
        {"\x02R1, TIMDT\x03", -1},
        {"\x02R1,timdt\x03", -1},
    };
    for (const auto& c : cases) {
        TLabelFormat f;
        DetectDateFields(c.record, f);
        for (int i = 0; i < kDateFieldCount; ++i)
            EXPECT_EQ(f.DateFields[size_t(i)], i == c.field) << c.record.toStdString() << " field " << i;
    }
}

// SatoReplyStatus keeps the partial frame in the port between calls, so chunks join up. Only the
// last chunk's return value is compared. A body of four bytes between STX and ETX carries the
// status letter, and three bytes yield -1.
TEST(StatusReplies, SatoFramesAndStatusTexts) {
    const struct {
        std::vector<QByteArray> chunks;
        int status; // of the last chunk
    } cases[] = {
        {{"\x02"
          "00A0\x03"},
         17},
        {{"\x02"
          "00G0\x03"},
         28},
        {{"\x02"
          "00M0\x03"},
         28},
        {{"\x02"
          "00E0\x03"},
         25},
        {{"\x02"
          "00A\x03"},
         -1}, // three bytes: no status
        {{"\x02"
          "00",
          "A0\x03"},
         17}, // split over two events
        {{"\x02"
          "00G0\x03\x02"
          "00A0\x03"},
         17}, // two frames: the last counts
        {{"\x02\x02"
          "0A0\x03"},
         17}, // an STX inside a frame is a byte
        {{"noise\x03\x02"
          "00A0"},
         -1}, // no frame closed yet
    };
    for (const auto& c : cases) {
        TLabellerPort port;
        int status = -1;
        for (const QByteArray& chunk : c.chunks)
            status = SatoReplyStatus(port, chunk);
        EXPECT_EQ(status, c.status) << c.chunks.back().toStdString();
    }
    // Unknown codes fall through to their number as text, so 99 reads "99". 20 and 29 share one
    // text, and so do 4, 17 and 18.
    const struct {
        int status;
        const char* text;
    } texts[] = {{4, "Ok"},
                 {17, "Ok"},
                 {18, "Ok"},
                 {7, "Format Problem"},
                 {19, "Take Up Full"},
                 {20, "Buffer Full"},
                 {29, "Buffer Full"},
                 {25, "Out of Labels"},
                 {28, "Label Ready"},
                 {99, "99"}};
    for (const auto& t : texts)
        EXPECT_EQ(StatusText(t.status), t.text) << t.status;
}

namespace {
// The engine on two pty pairs; the test plays the labellers at the other ends.
class Engine : public ::testing::Test {
protected:
    // The ini maps COM2 and COM4 to the station ends of the two pty pairs. The device ends are
    // opened here at 9600 8N1 so the test can answer as the labellers. The clock is fixed at
    // 2026-12-12 04:57 and FormFeedDelay is 0, so no countdown runs unless a test sets one.
    void SetUp() override {
        ASSERT_TRUE(pty0.Ok() && pty1.Ok());
        TIniFile ini(fx.Ini());
        ini.WriteString("Serial Ports", "COM2", pty0.StationEnd());
        ini.WriteString("Serial Ports", "COM4", pty1.StationEnd());
        Shared().Setup.Labeller = 0;
        Shared().Setup.Machine = "11";
        Shared().Setup.Path = fx.Dir();
        Shared().Setup.AddFormFeed = true;
        Shared().Setup.FormFeedDelay = 0;
        SetStationClock([] { return at(2026, 12, 12); });
        // Bytes arriving on the engine's ports are handed to the engine by port index, the same
        // road the station wiring uses.
        QObject::connect(&port0, &TComPort::TriggerAvail, [this] { engine.TriggerAvail(0); });
        QObject::connect(&port1, &TComPort::TriggerAvail, [this] { engine.TriggerAvail(1); });
        QObject::connect(&engine, &TLabeller::statusText, [this](int p, const QString& t) { texts[p] << t; });
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(device[i].OpenDevice(i == 0 ? pty0.DeviceEnd() : pty1.DeviceEnd(), 9600,
                                             TParity::None, 8, 1));
            QObject::connect(&device[i], &TComPort::TriggerAvail,
                             [this, i] { received[i] += device[i].Read(device[i].CharsAvailable()); });
        }
    }
    // Clears the fixed clock so later tests see the real one.
    void TearDown() override { SetStationClock(nullptr); }
    // PrintPort2 must be set before InitLabellerPorts, which decides whether to open the second
    // port.
    void openPorts(bool two = false) {
        Shared().Setup.PrintPort2 = two;
        engine.InitLabellerPorts();
        ASSERT_TRUE(port0.IsOpen());
    }
    // The predicate never holds, so this just spins the event loop for ms milliseconds and lets
    // the pty bytes cross in both directions.
    void settle(int ms = 100) {
        WaitFor([] { return false; }, std::chrono::milliseconds(ms));
    }
    // What the labeller at port i got, taken.
    QByteArray take(int i) {
        settle();
        // Empties the buffer while returning it, so each take sees only what came since the last
        // one.
        return std::exchange(received[i], QByteArray());
    }
    void reply(int i, const QByteArray& bytes) {
        device[i].Write(bytes);
        settle();
    }
    // Files go under fx.Dir()/labels, and Setup.Path points at fx.Dir(), which is where the engine
    // looks for formats.
    void writeFormat(const char* name, const QByteArray& bytes) {
        QDir().mkpath(fx.Dir() + "/labels");
        QFile f(fx.Dir() + "/labels/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    StationFixture fx;
    PtyPair pty0, pty1;
    TComPort port0, port1, zebra;
    // Declared after the ports it is given, so it is destroyed before them.
    TLabeller engine{&port0, &port1, &zebra};
    TComPort device[2];
    QByteArray received[2];
    QStringList texts[2];
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
};
} // namespace

// A poll sends ENQ, and with no reply since the last poll the text is "OffLine". 0x11 (17) sends
// one label with machine "11" and quantity "1". A second 17 sends nothing while LabelPending is
// set. 0x1C (28) clears it, and the next 17 sends the second of the two labels counted.
TEST_F(Engine, APollAsksForTheStatusAndAnOkSendsTheNextLabelOnce) {
    openPorts();
    StationDisplay().SetProductRunning(true);
    engine.PollPrinter(0);
    EXPECT_EQ(take(0), QByteArray("\x05")) << "ENQ";
    EXPECT_EQ(texts[0].last(), "OffLine") << "nothing came back since the last poll";
    reply(0, "\x11"); // 17: ready
    EXPECT_EQ(texts[0].last(), "Ok");
    EXPECT_EQ(take(0), PrintCommand(0, TLabelFormat{}, at(2026, 12, 12), "11", "1"))
        << "the next label, at once";
    EXPECT_TRUE(engine.Port(0).LabelPending);
    reply(0, "\x11"); // still ready: the label is pending, none more
    EXPECT_EQ(take(0), QByteArray());
    reply(0, "\x1C"); // 28: the label was taken
    EXPECT_EQ(texts[0].last(), "Label Ready");
    EXPECT_FALSE(engine.Port(0).LabelPending);
    reply(0, "\x11");
    EXPECT_EQ(take(0).left(5), QByteArray("\x02\x1B"
                                          "E2\x18"))
        << "ready again: the next label";
    EXPECT_EQ(engine.LabelsCommanded(), 2);
}

// Reprint loads PollCountdown from FormFeedDelay (2), which holds back labels on a 17. Each poll
// counts down one. At 0 the poll sends STX FF ETX instead of ENQ, and the poll after that sends
// ENQ again.
TEST_F(Engine, NoLabelWithoutAProductOrWhileTheCountdownRuns) {
    openPorts();
    Shared().Setup.FormFeedDelay = 2;
    reply(0, "\x11");
    EXPECT_EQ(take(0), QByteArray()) << "no product running";
    StationDisplay().SetProductRunning(true);
    engine.PrintLabel("11", "1", 0);
    take(0);
    engine.Reprint(0);
    EXPECT_EQ(engine.Port(0).PollCountdown, 2);
    reply(0, "\x11");
    EXPECT_EQ(take(0), QByteArray()) << "the countdown holds the next label";
    engine.PollPrinter(0); // 2 -> 1: nothing sent
    EXPECT_EQ(take(0), QByteArray());
    engine.PollPrinter(0); // 1 -> 0: the form feed
    EXPECT_EQ(take(0), QByteArray("\x02\x0C\x03"));
    engine.PollPrinter(0);
    EXPECT_EQ(take(0), QByteArray("\x05")) << "then polling again";
}

TEST_F(Engine, EachPortAssemblesItsOwnSatoFrames) {
    Shared().Setup.Labeller = 1;
    openPorts(true);
    // Port 0's reply comes in two pieces, with port 1's whole reply in between: one
    // shared frame buffer would give port 0 port 1's state.
    reply(0, "\x02"
             "00");
    reply(1, "\x02"
             "00A0\x03");
    reply(0, "E0\x03");
    EXPECT_EQ(engine.Port(0).PrinterStatus, 25);
    EXPECT_EQ(engine.Port(1).PrinterStatus, 17);
    EXPECT_EQ(texts[0].last(), "Out of Labels");
    EXPECT_EQ(texts[1].last(), "Ok");
}

// Junk before the first STX and the CRLF between records are not sent. Each record waits for the
// ACK that the handler below writes, and the flags come from the records' keywords.
TEST_F(Engine, AnIntermecFormatGoesRecordByRecordWithItsDates) {
    openPorts();
    writeFormat("00512.dwn", "junk\x02R1,PULLDT\x03\r\n\x02R2,USEBY\x03\x02R3\x03");
    reply(0, "\x11"); // empty
    // The labeller acknowledges each record as it comes.
    QObject::connect(&device[0], &TComPort::TriggerAvail, [this] {
        // This is connected after the fixture's handler, and Qt calls slots in connection order,
        // so received[0] already holds the new bytes when this checks for ETX.
        if (received[0].endsWith('\x03')) device[0].Write("\x06");
    });
    int started = 0, finished = 0;
    QObject::connect(&engine, &TLabeller::downloadStarted, [&] { ++started; });
    QObject::connect(&engine, &TLabeller::downloadFinished, [&] { ++finished; });
    EXPECT_TRUE(engine.DownloadFormat(FormatFileName(512), 0));
    EXPECT_EQ(take(0), QByteArray("\x02R1,PULLDT\x03\x02R2,USEBY\x03\x02R3\x03"));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(engine.Format().Has(TDateField::PULLDT));
    EXPECT_TRUE(engine.Format().Has(TDateField::USEBY));
    EXPECT_FALSE(engine.Format().Has(TDateField::BB));
    EXPECT_FALSE(StationDisplay().ProductRunning()) << "the download holds production";
}

// 0x12 (18) is empty, but no ACK ever comes. Each timeout prompts: Retry resends R1, and Cancel
// stops before R2 with a false return.
TEST_F(Engine, ASilentLabellerGetsRetryAndCancel) {
    openPorts();
    writeFormat("00512.dwn", "\x02R1\x03\x02R2\x03");
    reply(0, "\x12"); // 18: empty
    prompts.Expect("Timeout Error, No Response", TMsgResult::Retry);
    prompts.Expect("Timeout Error, No Response", TMsgResult::Cancel);
    EXPECT_FALSE(engine.DownloadFormat(FormatFileName(512), 0));
    EXPECT_EQ(take(0), QByteArray("\x02R1\x03\x02R1\x03")) << "the same record again, then nothing more";
}

// The checks run in order. First, with no reply yet the labeller is offline and Yes skips. Then a
// missing file only gives a message. Then status 4 is not empty, so the empty-labeller request is
// raised for port 0, and the handler returning false cancels.
TEST_F(Engine, ADownloadAsksWhatTheOperatorMustKnowFirst) {
    openPorts();
    // Offline: the operator may skip the download.
    prompts.Expect("Printer appears offline.  Ignore format download?", TMsgResult::Yes);
    EXPECT_FALSE(engine.DownloadFormat(FormatFileName(512), 0));
    // No file.
    reply(0, "\x11");
    prompts.Expect("Format File: " + FormatFileName(620) + " does NOT exist");
    EXPECT_FALSE(engine.DownloadFormat(FormatFileName(620), 0));
    // A labeller that is not empty: the prompt, and the operator gives up.
    writeFormat("00512.dwn", "\x02R1\x03");
    reply(0, "\x04"); // ready but holding a label
    dialogs.Expect<TEmptyLabellerRequest>([](TEmptyLabellerRequest& r) {
        EXPECT_EQ(r.Port, 0);
        return false;
    });
    EXPECT_FALSE(engine.DownloadFormat(FormatFileName(512), 0));
    EXPECT_EQ(take(0), QByteArray()) << "nothing sent";
}

// The .swn starts with the Y flag, then the pull-date prefix up to ETX, then the lot-code prefix
// up to ETX. Both prefixes are stored without their ETX, and only the body after them is written.
TEST_F(Engine, ASatoFormatGoesInOneWriteAfterItsPrefixes) {
    Shared().Setup.Labeller = 1;
    openPorts();
    writeFormat("00512.swn", QByteArray("Y\x1BV0300\x03\x1BV0100\x03") + "\x1B"
                                                                         "A body \x1BZ");
    reply(0, "\x02"
             "00A0\x03");
    EXPECT_TRUE(engine.DownloadFormat(FormatFileName(512), 0)) << "the .dwn name becomes .swn";
    EXPECT_EQ(take(0), QByteArray("\x1B"
                                  "A body \x1BZ"));
    EXPECT_TRUE(engine.Format().Has(TDateField::PULLDT));
    EXPECT_EQ(engine.Format().PullDatePrefix, QByteArray("\x1BV0300"));
    EXPECT_EQ(engine.Format().LotCodePrefix, QByteArray("\x1BV0100"));
}

// No reply has come, so the port is offline; the message is shown and the label is neither sent
// nor left pending.
TEST_F(Engine, ALabelForAnOfflineLabellerIsRefusedWithAMessage) {
    openPorts();
    prompts.Expect("Printer NOT Responding\nCheck Cable");
    engine.PrintLabel("11", "1", 0);
    EXPECT_EQ(take(0), QByteArray());
    EXPECT_FALSE(engine.Port(0).LabelPending);
}

// A command is framed as STX, SI, the command letter, its argument and ETX.
TEST_F(Engine, CommandsToTheLabeller) {
    openPorts();
    engine.SendFormFeed();
    EXPECT_EQ(take(0), QByteArray("\x02\x0C\x03"));
    engine.SendLabellerCommand("T", "123");
    EXPECT_EQ(take(0), QByteArray("\x02\x0FT123\x03"));
}

// A simulated SATO labeller floods noise after one STX. The frame buffer must never exceed
// kSatoFrameMax, and its capacity must stay under twice that. Only the first 17 may be reported.
TEST(SatoNoise, AFrameWhoseEndNeverComesStaysBoundedAndTheNextStatusIsRead) {
    StationFixture fx;
    DeviceSim labeller("labeller", {"--protocol", "sato"});
    ASSERT_TRUE(labeller.Ok());
    TIniFile(fx.Ini()).WriteString("Serial Ports", "COM2", labeller.StationPath());
    Shared().Setup.Labeller = 1;
    Shared().Setup.PrintPort2 = false;
    TComPort port0, port1, zebra;
    TLabeller engine{&port0, &port1, &zebra};
    // The engine's own data-available road, with the bytes and the frame measured on it.
    qint64 received = 0;
    qsizetype longest = 0;
    QList<int> statuses;
    QObject::connect(&port0, &TComPort::TriggerAvail, [&] {
        const QByteArray bytes = port0.Read(port0.CharsAvailable());
        received += bytes.size();
        engine.ReceivePrinterStatus(0, bytes);
        longest = std::max(longest, engine.Port(0).Frame.size());
    });
    QObject::connect(&engine, &TLabeller::statusChanged, [&] { statuses << engine.Port(0).PrinterStatus; });
    engine.InitLabellerPorts();
    ASSERT_TRUE(port0.IsOpen());
    engine.PollPrinter(0);
    ASSERT_TRUE(WaitFor([&] { return statuses.contains(17); })) << "the labeller is ready";

    // A thousand times the longest frame of noise after one STX.
    labeller.Control("noise on");
    // Up to 30 s to pass a thousand frame lengths of noise through the engine.
    EXPECT_TRUE(WaitFor([&] { return received > 1000 * kSatoFrameMax; }, std::chrono::seconds(30)))
        << received << " bytes of noise";
    EXPECT_LE(longest, kSatoFrameMax);
    EXPECT_LE(engine.Port(0).Frame.capacity(), 2 * kSatoFrameMax) << "the memory of a longer frame is kept";
    EXPECT_EQ(statuses, QList<int>{17}) << "noise is no status";

    // The noise stops; the frame it left open may swallow the first answer, never more.
    labeller.Control("noise off");
    statuses.clear();
    // At most three polls, stopping once 17 is seen. Each waits up to 2 s for a status beyond
    // those already counted, since the open frame may swallow the first answer.
    for (int poll = 0; poll < 3 && !statuses.contains(17); ++poll) {
        engine.PollPrinter(0);
        WaitFor([&] { return !statuses.isEmpty() && statuses.size() > poll; }, std::chrono::seconds(2));
    }
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), 17) << "the labeller's status after the noise";
}
