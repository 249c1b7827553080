// The Zebra label from the real database to the bytes a printer on a pseudo-terminal
// receives.
#include "Database.h"
#include "Pty.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uComPort.h"
#include "base/uShared.h"
#include "labels/uZLabel.h"
#include "workflow/uWorkState.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Product 4711 with six groups of text, line and size. The third and fifth are empty with line and
// size 0, and CAF/E, Torr/efaction and fran^caise carry accent escapes.
const char* const kLayout = "insert into zlabel values (4711, 'Colombie 1kg', "
                            "'CAF/E DE COLOMBIE', 120, 4, 'MOULU FIN', 220, 3, '', 0, 0, "
                            "'Torr/efaction fran^caise', 400, 2, '', 0, 0, '100% ARABICA', 600, 1)";

// What the printer receives for that layout, after "~JA" and before the quantity.
QByteArray layoutZpl() {
    // The six fields come in order, with each empty one sent as a size-0 field at 0, 520; the
    // escapes arrive as code page 850 bytes 0x90, 0x82 and 0x87. The literal is split after \x82
    // and \x87 because a C++ hex escape goes on through any hex digit that follows, and the next
    // letters, f and a, are hex digits.
    return QByteArray("^XA^PRD^FWR") + "^FO120,392^A0,46,32^FDCAF\x90 DE COLOMBIE^FS\r" +
           "^FO220,458^A0,38,26^FDMOULU FIN^FS\r" + "^FO0,520^A0,14,9^FD^FS\r" +
           "^FO400,429^A0,30,21^FDTorr\x82"
           "faction fran\x87"
           "aise^FS\r" +
           "^FO0,520^A0,14,9^FD^FS\r" + "^FO600,474^A0,22,15^FD100% ARABICA^FS\r";
}

// The state a failed Load leaves: code -1, an empty description, six empty texts, and zero lines
// and sizes.
void expectCleared(const TZLabel& label) {
    const std::array<QString, 6> noTexts;
    const std::array<int, 6> zeros{};
    EXPECT_EQ(label.ProdCode, -1);
    EXPECT_EQ(label.ProdDesc, "");
    EXPECT_EQ(label.Text, noTexts);
    EXPECT_EQ(label.Line, zeros);
    EXPECT_EQ(label.Size, zeros);
}

// Both ends of one pseudo-terminal pair are opened at 9600 baud, no parity, 8 data bits and 1 stop
// bit. zebra is the end handed to PrintZebraLabel; printer is the other end, and its bytes are
// gathered into received as they arrive.
class ZebraLayout : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(pty.Ok()) << "socat could not make a pty pair";
        ASSERT_TRUE(zebra.OpenDevice(pty.StationEnd(), 9600, TParity::None, 8, 1))
            << zebra.ErrorText().toStdString();
        ASSERT_TRUE(printer.OpenDevice(pty.DeviceEnd(), 9600, TParity::None, 8, 1))
            << printer.ErrorText().toStdString();
        QObject::connect(&printer, &TComPort::TriggerAvail, &printer,
                         [this](int count) { received += printer.Read(count); });
        Workflow().CurrentSpec.ProdCode = 4711;
        // The ^PQ quantity follows the machine number at the moment of printing; 11 gives 20000 in
        // the print test.
        Shared().Setup.MachineNo = 11;
    }

    // Everything the printer received for one print: a marker written after it
    // through the same port tells when all of it is there.
    QByteArray print() {
        // The marker goes through the same port after the label, so once it has arrived everything
        // before it has too; chopped(4) then takes it off again.
        received.clear();
        PrintZebraLabel(zebra);
        zebra.Write("#END");
        EXPECT_TRUE(WaitFor([&] { return received.endsWith("#END"); }, std::chrono::seconds(10)))
            << "the printer received " << received.toStdString();
        return received.chopped(4);
    }

    StationFixture fx;
    PtyPair pty;
    ScriptedPrompter prompts;
    TComPort zebra;
    TComPort printer;
    QByteArray received;
};
} // namespace

TEST_F(ZebraLayout, LoadReadsEveryColumnOfTheRow) {
    ASSERT_TRUE(RunSql(kLayout));
    TZLabel label;
    ASSERT_TRUE(label.Load(4711));
    EXPECT_EQ(label.ProdCode, 4711);
    EXPECT_EQ(label.ProdDesc, "Colombie 1kg");
    EXPECT_EQ(label.Text, (std::array<QString, 6>{"CAF/E DE COLOMBIE", "MOULU FIN", "",
                                                  "Torr/efaction fran^caise", "", "100% ARABICA"}));
    EXPECT_EQ(label.Line, (std::array<int, 6>{120, 220, 0, 400, 0, 600}));
    EXPECT_EQ(label.Size, (std::array<int, 6>{4, 3, 0, 2, 0, 1}));
}

TEST_F(ZebraLayout, NoRowOrNoDatabaseLeavesTheRecordCleared) {
    ASSERT_TRUE(RunSql(kLayout));
    TZLabel label;
    ASSERT_TRUE(label.Load(4711));
    EXPECT_FALSE(label.Load(4712));
    expectCleared(label);

    ASSERT_TRUE(label.Load(4711));
    // A database handle that Load is expected to fail against. SetCbase returns the handle it
    // replaces, which is put back before the record is checked.
    TCbase nowhere(QStringLiteral("127.0.0.1"), Schema(), QStringLiteral("vorn"), QStringLiteral("x"), 1);
    TCbase* previous = SetCbase(&nowhere);
    EXPECT_FALSE(label.Load(4711));
    SetCbase(previous);
    expectCleared(label);
}

TEST_F(ZebraLayout, ThePrinterReceivesTheCancelThenTheLabelWithTheQuantityOfTheMachineAtThatMoment) {
    ASSERT_TRUE(RunSql(kLayout));
    // ~JA goes first, then the layout, then ^PQ with the quantity, then ^XZ.
    EXPECT_EQ(print(), "~JA" + layoutZpl() + "^PQ20000,0,1,Y^XZ");
    // The machine number changed while the station runs.
    Shared().Setup.MachineNo = 99;
    EXPECT_EQ(print(), "~JA" + layoutZpl() + "^PQ3,0,1,Y^XZ");
}

TEST_F(ZebraLayout, AProductWithoutALayoutIsSaidAndOnlyTheCancelGoes) {
    prompts.Expect("PC: 4711 - Label NOT FOUND for GL Bag Printer");
    // Without a layout only the cancel is sent, and one error prompt with an Ok button names the
    // product code.
    EXPECT_EQ(print(), "~JA");
    prompts.VerifyAllShown();
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_EQ(prompts.Seen().front().Kind, TMsgKind::Error);
    EXPECT_EQ(prompts.Seen().front().Buttons, TMsgButtons::Ok);
}

TEST_F(ZebraLayout, ALineTooLongIsWarnedAboutAndStartsAtZero) {
    ASSERT_TRUE(RunSql("insert into zlabel (PROD_CODE, TEXT_2, LINE_2, SIZE_2) values "
                       "(4711, 'MOULU FIN - CAF/E DE COLOMBIE 100% ARABICA - TORR/EFACTION', 250, 6)"));
    prompts.Expect(
        "Warning, Zebra Label Text MOULU FIN - CAF/E DE COLOMBIE 100% ARABICA - TORR/EFACTION too long");
    const QByteArray zpl = print();
    prompts.VerifyAllShown();
    // Size 6 gives height 62 and width 43. The text is too wide to centre, so its offset is 0
    // after the warning.
    EXPECT_TRUE(zpl.contains("^FO250,0^A0,62,43^FDMOULU FIN - CAF\x90 DE COLOMBIE 100% ARABICA - TORR\x90"
                             "FACTION^FS\r"))
        << zpl.toStdString();
}

TEST_F(ZebraLayout, AClosedPortGetsNothing) {
    ASSERT_TRUE(RunSql(kLayout));
    TComPort closed;
    // On a port that is not open nothing is sent and no prompt is shown, not even the
    // missing-layout error.
    PrintZebraLabel(closed);
    EXPECT_TRUE(prompts.Seen().empty());
}

TEST_F(ZebraLayout, APortThatGoesDuringTheWaitEndsThePrint) {
    // No layout: a print that went on after the wait would say so, and nobody expects
    // that message.
    zebra.Close();
    auto* port = new TComPort;
    ASSERT_TRUE(port->OpenDevice(pty.StationEnd(), 9600, TParity::None, 8, 1));
    // A zero-delay timer deletes the port once the event loop runs, which happens during the wait
    // inside PrintZebraLabel.
    QTimer::singleShot(0, [port] { delete port; });
    PrintZebraLabel(*port);
    EXPECT_TRUE(prompts.Seen().empty());
}
