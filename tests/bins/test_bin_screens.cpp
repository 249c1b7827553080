// The bin screens: where each finds its bins (a table per screen and machine), what a
// bin shows, and the screens themselves against our DBF server: the refresh, the
// selection, the commands and their questions, and the gate log on the real database.
#include "Database.h"
#include "DbfServer.h"
#include "DeviceSim.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "base/uColours.h"
#include "base/uIniFile.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "bins/fBin10.h"
#include "bins/fBin8.h"
#include "bins/fBins.h"
#include "bins/fCanline.h"
#include "bins/fFlGrBin.h"
#include "bins/fFlavSacks.h"
#include "bins/fGlAck.h"
#include "bins/fGlWb.h"
#include "bins/fPM22.h"
#include "bins/fPm21.h"
#include "bins/fSingleB.h"
#include "bins/fVelteco.h"
#include "bins/uBinView.h"
#include "bins/uGl18.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"
#include "workflow/uWorkState.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using S = TBinScreen;

TEST(BinLayouts, EachScreenFindsItsBinsWhereThePlantKeepsThem) {
    const struct {
        S screen;
        int machine;
        int bin; // index in the layout
        int system;
        const char* table;
        const char* caption;
        // record is the bin's record in BinTable and sideDigit selects the 1 or 2 fields. bit is
        // the bin's bit in the PMSTART field, gate its gate, readyAt the record its ready time
        // comes from, and lastDump the LASTBIN value that marks it (-1 never). Example: machine
        // 12, bin 2 is gate 6, record 7, side 2, bit 6 - 4 = 2.
        int record, sideDigit, bit, gate, readyAt, lastDump;
    } cases[] = {
        // On every screen the bin at gate g is record g + 1, its ready-at its own, and
        // LASTBIN holds g. The four-bin screen: the first PM's gates 0..3, the second's 4..7.
        {S::Bins, 12, 2, 6, "grinder6", "Bin # 3", 7, 2, 2, 6, 7, 6},
        {S::Bins, 11, 2, 6, "grinder6", "Bin # 3", 3, 1, 2, 2, 3, 2},
        {S::Bins, 9, 0, 5, "grinder5", "Bin # 1", 1, 1, 0, 0, 1, 0},
        // System 3's rows share the fields ending in 1: machine 6's bins are bits 4..7.
        {S::Bins, 6, 1, 3, "grinder3", "Bin # 2", 6, 1, 5, 5, 6, 5},
        // Flavour ground bins: system 8, PM index 0 on 15 and 16; no "LD".
        {S::FlavourGroundBins, 16, 0, 8, "grinder8", "Bin 1", 1, 1, 0, 0, 1, -1},
        {S::FlavourGroundBins, 15, 3, 8, "grinder8", "Bin 4", 4, 1, 3, 3, 4, -1},
        // Machine 8: bins 5..8 of system 4.
        {S::Bin8, 8, 0, 4, "grinder4", "Bin 1R", 5, 1, 4, 4, 5, 4},
        {S::Bin8, 8, 3, 4, "grinder4", "Bin 4R", 8, 1, 7, 7, 8, 7},
        // Bin 10: the right row has fields of its own on 1, 3 and 10, shares the
        // left's on 5 and 7.
        {S::Bin10, 10, 6, 5, "grinder5", "Bin 3R", 7, 2, 2, 6, 7, 6},
        {S::Bin10, 10, 1, 5, "grinder5", "Bin 2L", 2, 1, 1, 1, 2, 1},
        {S::Bin10, 5, 5, 3, "grinder3", "Bin 2R", 6, 1, 5, 5, 6, 5},
        {S::Bin10, 1, 4, 1, "grinder1", "Bin 1R", 5, 2, 0, 4, 5, 4},
        // Velteco: system 57, the right row on PMSTEP2/PMSTART2 bits 0..3.
        {S::Velteco, 113, 5, 57, "grinder57", "Bin 2R", 6, 2, 1, 5, 6, 5},
        // Canline: system 7 whatever the machine, six bins on side 2.
        {S::Canline, 14, 4, 7, "grinder7", "Bin 5", 5, 2, 4, 4, 5, 4},
        {S::Canline, 18, 0, 7, "grinder7", "Bin 1", 1, 2, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        // The layout depends on both the screen and the machine. The same Bins screen gives system
        // 6 for machines 11 and 12 but system 5 for machine 9.
        const TBinLayout l = BinLayout(c.screen, c.machine);
        SCOPED_TRACE(testing::Message() << "machine " << c.machine << " bin " << c.bin);
        EXPECT_EQ(l.System, c.system);
        EXPECT_EQ(l.BinTable, c.table);
        // The ASSERT stops before Bins is indexed past the layout's size.
        ASSERT_LT(c.bin, l.Bins.size());
        const TBinPlace& b = l.Bins[c.bin];
        EXPECT_EQ(b.Caption, c.caption);
        EXPECT_EQ(b.Record, c.record);
        EXPECT_EQ(b.SideDigit, c.sideDigit);
        EXPECT_EQ(b.Bit, c.bit);
        EXPECT_EQ(b.Gate, c.gate);
        EXPECT_EQ(b.ReadyAtRecord, c.readyAt);
        EXPECT_EQ(b.LastDumpValue, c.lastDump);
    }
    // Layouts also carry a roaster range: the Bin 10 screen on machine 3 lists roasters 1..7,
    // while on machine 10 it starts at 8.
    EXPECT_EQ(BinLayout(S::Bin10, 3).FirstRoaster, 1);
    EXPECT_EQ(BinLayout(S::Bin10, 3).LastRoaster, 7);
    EXPECT_EQ(BinLayout(S::Bin10, 10).FirstRoaster, 8);
    EXPECT_TRUE(BinLayout(S::Bins, 15).FlavourDescriptions) << "system 8 names bins by flavour";
    EXPECT_FALSE(BinLayout(S::Bin8, 8).FlavourDescriptions);
    // Position is not the bin's index: machine 8's first bin is logged as bin 5.
    EXPECT_EQ(BinLayout(S::Bin8, 8).Bins[0].Position, 5) << "machine 8's gate log names bins 5..8";
}

TEST(BinLayouts, TemperAndWhatABinShows) {
    for (const auto& [seconds, text] :
         {std::pair{125, "2:05"}, {59, "0:59"}, {600, "10:00"}, {3600, "60:00"}, {0, "Ready"}})
        EXPECT_EQ(TemperText(seconds), text) << seconds;

    // A record is built from space-separated NAME=value entries, with empty entries skipped, so
    // rec("") is an empty record.
    const auto rec = [](const QString& fields) {
        TStringListDbf r;
        for (const QString& f : fields.split(u' ', Qt::SkipEmptyParts))
            r << f;
        return r;
    };
    const TStringListDbf full = rec("WEIGHT=400 GAS_FLG=0 TIME=0 BLEND_DESC=Dark BLEND_NO=10310 GRIND_NO=9");
    // Canline dumps on machine 14 and 18.
    const TBinLayout can14 = BinLayout(S::Canline, 14);
    // LASTBIN2 = 4 names gate 4, which on machine 14 is bin 5. PMSTART2 = 63 has its low six bits
    // set, one for each Canline bin.
    const TStringListDbf dumping = rec("PMSTEP2=1 PMSTART2=63 LASTBIN2=4");
    // The last two ShowBin arguments are a step and a source bin. These rows show that the dump's
    // text depends on them and on the machine: the same step 1 from source 2 reads "ICA Dump" on
    // machine 14 but "603 Dump" on machine 18.
    const struct {
        int machine, bin, step, source;
        const char* status;
    } dumps[] = {
        {14, 4, 0, -1, "603 Dump"}, {14, 1, 1, 2, "ICA Dump"}, {14, 1, 2, 2, "401 Dump"},
        {14, 0, 0, -1, "401 Dump"}, {18, 1, 1, 2, "603 Dump"},
    };
    for (const auto& d : dumps) {
        const TBinLayout l = BinLayout(S::Canline, d.machine);
        EXPECT_EQ(ShowBin(l, l.Bins[d.bin], full, dumping, "", d.machine, {}, d.step, d.source).Status,
                  d.status)
            << d.machine << " bin " << d.bin + 1;
    }
    // Bin index 4 on machine 14 is gate 4, the one LASTBIN2 = 4 marks.
    EXPECT_TRUE(ShowBin(can14, can14.Bins[4], full, dumping, "", 14).LastDump);
    // PMSTEP 0 never shows a dump; an unknown GAS_FLG keeps what was shown.
    const TBinLayout bins = BinLayout(S::Bins, 11);
    // PMSTART1 = 15 includes bit 0, but with PMSTEP1 at 0 the bin still shows "Ready".
    EXPECT_EQ(ShowBin(bins, bins.Bins[0], full, rec("PMSTEP1=0 PMSTART1=15"), "", 11).Status, "Ready");
    // GAS_FLG = 3 is not handled, so the status passed in ("Hold") is returned unchanged.
    EXPECT_EQ(ShowBin(bins, bins.Bins[0], rec("WEIGHT=5 GAS_FLG=3"), rec(""), "Hold", 11).Status, "Hold");
    // The flavour ground bins' empty flags: SWIFLG bits 4..7.
    const TBinLayout flgr = BinLayout(S::FlavourGroundBins, 15);
    // SWIFLG = 32 is bit 5. Counting the flavour bins' flags from bit 4, that belongs to bin index
    // 1.
    EXPECT_TRUE(ShowBin(flgr, flgr.Bins[1], full, rec("SWIFLG=32"), "", 15).Empty);
    // LASTBIN1 = 0 would match gate 0, but flavour ground bins carry LastDumpValue -1, so no bin
    // is marked.
    EXPECT_FALSE(ShowBin(flgr, flgr.Bins[0], full, rec("SWIFLG=32 LASTBIN1=0"), "", 15).LastDump);
    // Bin 8's bins are 5..8: LASTBIN1 = 2 marks none of them.
    const TBinLayout bin8 = BinLayout(S::Bin8, 8);
    // Machine 8's bins are marked by LASTBIN values 4..7, so 2 marks none of them.
    for (const TBinPlace& p : bin8.Bins)
        EXPECT_FALSE(ShowBin(bin8, p, full, rec("LASTBIN1=2"), "", 8).LastDump);
}

namespace {
class BinScreens : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Shared state is reset before and after each test, so one test's machine number or server
        // setup does not leak into the next.
        Shared().reset();
        // The DBF server starts from the demo plant seed. The screens reach it through
        // Setup.ServerName and ServerPort, and the test reads and writes through m_client.
        ASSERT_TRUE(m_server.Start());
        Shared().Setup.ServerName = QStringLiteral("127.0.0.1");
        Shared().Setup.ServerPort = m_server.Port();
        m_client = std::make_unique<TdbfServ>(QStringLiteral("127.0.0.1"), m_server.Port());
        ASSERT_TRUE(m_client->WaitConnected(5000));
        // The operator initials and product code set here are read by the dump rules and the gate
        // log. Tests change them to provoke refusals.
        Workflow().OperatorInitials = "jd";
        Workflow().CurrentSpec.ProdCode = 512;
    }
    void TearDown() override {
        m_client.reset();
        Shared().reset();
        DbTest::TearDown();
    }
    // Fields are "|"-separated NAME=value pairs written to one record. A failed write fails the
    // test with the table's name.
    void write(const QString& table, int record, const QString& fields) {
        ASSERT_TRUE(WriteDbfFields(*m_client, table, record, fields)) << table.toStdString();
    }
    TStringListDbf read(const QString& table, int record) {
        TStringListDbf r;
        // A failed read is an EXPECT failure that returns an empty record, so later field lookups
        // on it find nothing.
        EXPECT_TRUE(m_client->ReadRecord(table, record, r));
        return r;
    }
    static void show(QDialog& d) {
        d.show();
        d.activateWindow();
        // Key clicks go to the active window, so each screen is activated before keys are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // Waits until the screen has refreshed from the server.
    static bool refreshed(TfrmBinScreen& s, int bin, const QString& weight) {
        // Weights come from the bin table, so the weight label showing the value written is the
        // sign that a refresh has completed.
        return WaitFor([&] { return s.Bins[bin].Weight->text() == weight; });
    }
    // Every command letter and Tab is sent to cmdExit, and the screen's key handling picks it up
    // from there.
    static void key(TfrmBinScreen& s, Qt::Key k) { QTest::keyClick(s.cmdExit, k, Qt::NoModifier); }
    static QStringList gateLogs() {
        // RecordsDelivered is checked first so that gate log rows sent by the screen are in the
        // database before the query.
        EXPECT_TRUE(RecordsDelivered());
        // Each row's columns are joined by tabs, in insertion order, so tests compare whole rows.
        return Rows("select mach_no, pro_duct, bin_no, blend_no, com_ment, rdy_at, op_init from gatelogs "
                    "order by id");
    }
    // m_server is declared before m_client, so the server outlives the client even without
    // TearDown's explicit reset.
    DbfServerProcess m_server{QString(), SourceDir() + QStringLiteral("/plant/demo-plant.seed")};
    std::unique_ptr<TdbfServ> m_client;
    ScriptedPrompter prompts;
};
} // namespace

TEST_F(BinScreens, TheFourBinScreenShowsItsSystemAndCommandsTheSelectedBin) {
    Shared().Setup.MachineNo = 12;
    // The command record is cleared first, so a later read shows only what the screen sent.
    write("pkgcmd", 6, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    // Machine 12 is the second PM of system 6: its bins are gates 4..7, records 5..8.
    write("pkgstat", 6, "PMSTEP2=1|PMSTART2=4|LASTBIN2=6|PMSTEP1=0|PMSTART1=0|LASTBIN1=0");
    // Records 5..8 get weights 100..103, blends 10300..10303 and descriptions "Blend 0".."Blend
    // 3". Only record 7, bin index 2, has a ready time, 10:45.
    for (int r = 5; r <= 8; ++r)
        write(
            "grinder6", r,
            QStringLiteral("WEIGHT=%1|GAS_FLG=0|TIME=0|RDY_AT=%2|BLEND_DESC=Blend %3|BLEND_NO=%4|GRIND_NO=%5")
                .arg(100 + r - 5)
                .arg(r == 7 ? QStringLiteral("10:45") : QString())
                .arg(r - 5)
                .arg(10300 + r - 5)
                .arg(r - 5));
    TfrmBins s;
    show(s);
    EXPECT_EQ(s.windowTitle(), "System #6 - PM #12 - Bin Control");
    EXPECT_EQ(s.lblMachineNumber->text(), "MACHINE NUMBER 12");
    EXPECT_EQ(s.lblSysNum->text(), "6");
    EXPECT_EQ(s.lblInstructions->text(), "Tab-Bin  D-Dump   E-End   A-Close   V-Vibrate");
    // Bin 0 shows record 5's weight of 100 once the first refresh is in.
    ASSERT_TRUE(refreshed(s, 0, "100"));
    // Bin n from record n + 4; LASTBIN2 = 6, its gate, marks it.
    EXPECT_EQ(s.Bins[2].Description->text(), "Blend 2");
    EXPECT_EQ(s.Bins[2].Status->text(), "Dump") << "PMSTEP2 with bit 2 of PMSTART2";
    EXPECT_EQ(s.Bins[2].LastDump->text(), "LD");
    EXPECT_EQ(s.Bins[1].LastDump->text(), "  ");
    // Clearing PMSTEP2 ends the dump. Timer1Timer refreshes at once instead of waiting for the
    // timer to fire.
    write("pkgstat", 6, "PMSTEP2=0");
    s.Timer1Timer();
    EXPECT_EQ(s.Bins[2].Status->text(), "10:45") << "its own ready time";
    EXPECT_EQ(s.Bins[0].Status->text(), "Ready");
    // This label counts bins from 1: bin 2 is record 6, whose blend number is 10301.
    EXPECT_EQ(s.findChild<QLabel*>("txtBlend_Num2")->text(), "10301");

    // Tab twice: bin 3. D, asked and confirmed: P with gate 6 on record 6.
    key(s, Qt::Key_Tab);
    key(s, Qt::Key_Tab);
    // Selection starts at bin 0, so two Tabs reach index 2, and its status turns red.
    EXPECT_EQ(s.Selected(), 2);
    EXPECT_EQ(s.Bins[2].Status->palette().color(QPalette::WindowText), PlantColour::RedText);
    prompts.Expect("Dump this Bin to Packaging...  Are you sure?", TMsgResult::Ok);
    QTest::keyClicks(s.cmdExit, "d");
    // The question names the bin it is about.
    EXPECT_EQ(prompts.Seen().back().Text,
              "Dump this Bin to Packaging...  Are you sure?\r\n\r\n" + s.Bins[2].Caption->text());
    EXPECT_FALSE(s.Bins[2].Caption->text().isEmpty());
    // The dump goes to the system's record 6. DATA_1 carries the gate (6) and DATA_2 the bin's
    // side (2).
    const TStringListDbf cmd = read("pkgcmd", 6);
    EXPECT_EQ(DbfValue(cmd, "PKG_CMD"), "P");
    EXPECT_EQ(DbfInt(cmd, "DATA_1"), 6);
    EXPECT_EQ(DbfInt(cmd, "DATA_2"), 2);
    // Nobody took it: A is asked, refused as busy, and logged all the same.
    prompts.Expect("Manually turn off this dump gate...  Are you sure?", TMsgResult::Cancel);
    QTest::keyClicks(s.cmdExit, "A");
    prompts.Expect(kPkgCmdBusy);
    QTest::keyClicks(s.cmdExit, "e");
    prompts.VerifyAllShown();
    // A cancelled close is logged, as the plant keeps it; a command refused as busy is not.
    EXPECT_EQ(gateLogs(),
              (QStringList{"12\t512\t3\t10302\tOpen\t10:45\tJD", "12\t512\t3\t10302\tClose\t10:45\tJD"}));
    // V vibrates only system 8's bins.
    QTest::keyClicks(s.cmdExit, "v");
    EXPECT_EQ(DbfValue(read("pkgcmd", 6), "DATA_2"), "2") << "nothing sent";
}

TEST_F(BinScreens, AKeyPressedWhileTheScreenRefreshesIsDoneAfterIt) {
    Shared().Setup.MachineNo = 11;
    write("pkgcmd", 6, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    TfrmBins s;
    show(s);
    // The refresh is only run once the connection is up, so it really waits for a server answer.
    ASSERT_TRUE(WaitFor([&] { return s.Server()->IsDbfConnected(); }));
    // E arrives while the refresh waits for the server's first answer.
    bool pressedDuringRefresh = false;
    // A zero-delay single shot can only fire from an event loop. Here that is the loop Timer1Timer
    // runs while it waits for the server, so "e" arrives mid-refresh.
    QTimer::singleShot(0, &s, [&] {
        pressedDuringRefresh = true;
        QTest::keyClicks(s.cmdExit, "e");
    });
    s.Timer1Timer();
    // No event loop runs between Timer1Timer returning and this check, so the flag being set
    // proves the key came during the refresh.
    ASSERT_TRUE(pressedDuringRefresh);
    prompts.VerifyAllShown(); // no "not sent"
    const TStringListDbf cmd = read("pkgcmd", 6);
    // The key was not dropped: its V command went out after the refresh, and exactly one gate log
    // row was written.
    EXPECT_EQ(DbfValue(cmd, "PKG_CMD"), "V") << "sent once the refresh was done";
    EXPECT_EQ(DbfInt(cmd, "DATA_2"), 0);
    EXPECT_EQ(gateLogs().size(), 1);
}

TEST_F(BinScreens, NoProductNoDumpAndNoOperatorNoGateLog) {
    Shared().Setup.MachineNo = 11;
    write("pkgcmd", 6, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    // Product code 100 makes a confirmed dump fail with the change-over message, and nothing is
    // written to pkgcmd.
    Workflow().CurrentSpec.ProdCode = 100;
    TfrmBins s;
    show(s);
    prompts.Expect("Dump this Bin to Packaging...  Are you sure?", TMsgResult::Ok);
    prompts.Expect("Start Change Over before opening/closing the gate.");
    QTest::keyClicks(s.cmdExit, "D");
    EXPECT_TRUE(DbfValue(read("pkgcmd", 6), "PKG_CMD").isEmpty());
    // With no operator, E still sends its command, but no gate log row is written.
    Workflow().OperatorInitials.clear();
    QTest::keyClicks(s.cmdExit, "E");
    prompts.VerifyAllShown();
    EXPECT_EQ(DbfValue(read("pkgcmd", 6), "PKG_CMD"), "V") << "sent without an operator";
    EXPECT_TRUE(gateLogs().isEmpty());
}

TEST_F(BinScreens, TheBin10ScreenShowsRoastersAndBothRowsAndToggles) {
    Shared().Setup.MachineNo = 10;
    write("pkgcmd", 5, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    // Machine 10's roaster rows start at 8, so roaster 9 is row 1. Its TEMPER of 125 shows as
    // "2:05".
    write("roaster", 9, "BLEND_DESC=Espresso|BLEND_NO=10520|WEIGHT=900|TEMPER=125");
    // PMSTART2 = 2 is bit 1, which is R2 at index 5. LASTBIN2 = 5 marks that bin and LASTBIN1 = 1
    // marks L2.
    write("pkgstat", 5, "PMSTEP1=0|PMSTEP2=1|PMSTART2=2|LASTBIN2=5|LASTBIN1=1");
    write("grinder5", 6, "WEIGHT=321|GAS_FLG=0|TIME=0|BLEND_NO=10310|RDY_AT=");
    TfrmBin10 s;
    show(s);
    EXPECT_EQ(s.windowTitle(), "System #5 - PM #10 - Bin Control");
    // The toggle button is shown only on machine 5, as the later test shows.
    EXPECT_FALSE(s.btnToggle->isVisible());
    EXPECT_EQ(s.lblInstructions->text(),
              "Tab-Bin   D-Dump   E-End   A-Close   V-Vibrate   W-Totes   S-Super Sack");
    ASSERT_EQ(s.sgBins->rowCount(), 3);
    ASSERT_TRUE(refreshed(s, 5, "321"));
    EXPECT_EQ(s.sgBins->item(1, 0)->text(), "9");
    EXPECT_EQ(s.sgBins->item(1, 4)->text(), "2:05");
    EXPECT_EQ(s.Bins[5].Status->text(), "Dump") << "R2: PMSTEP2, bit 1 of PMSTART2";
    EXPECT_EQ(s.Bins[5].LastDump->text(), "LD") << "LASTBIN2 = 5";
    EXPECT_EQ(s.Bins[1].LastDump->text(), "LD") << "LASTBIN1 = 1 marks L2";
    // Six Tabs from bin 0 reach index 6, which is Bin 3R at gate 6.
    for (int i = 0; i < 6; ++i)
        key(s, Qt::Key_Tab);
    EXPECT_EQ(s.Selected(), 6);
    EXPECT_EQ(s.lblPm->text(), "10") << "machine 10's rows are both its own";
    prompts.Expect("Dump this Bin to Packaging...  Are you sure?", TMsgResult::Ok);
    QTest::keyClicks(s.cmdExit, "d");
    EXPECT_EQ(DbfInt(read("pkgcmd", 5), "DATA_1"), 6);
    // The gate log names bin 3, the number in the caption, not the index 6.
    EXPECT_EQ(gateLogs().value(0).section(u'\t', 0, 2), "10\t512\t3");
    // Two more Tabs go past the last bin, index 7, and wrap round to index 0.
    for (int i = 0; i < 2; ++i)
        key(s, Qt::Key_Tab);
    EXPECT_EQ(s.Selected(), 0) << "from R4 to L1";
    // W shows the totes, S the flavour super sacks (machine 10 only).
    ScriptedDialogs dialogs;
    // W raises a TBinScreenRequest for the totes screen and S a TFlavSacksRequest. Returning true
    // answers each request.
    dialogs.Expect<TBinScreenRequest>([](TBinScreenRequest& r) {
        EXPECT_EQ(r.Screen, TBinScreen::WholeBeanTotes);
        return true;
    });
    dialogs.Expect<TFlavSacksRequest>([](TFlavSacksRequest&) { return true; });
    QTest::keyClicks(s.cmdExit, "ws");
    dialogs.VerifyAllShown();
}

namespace {
// A grey picture of the bin: true when its frame is the thick one, seen just inside
// the frame's outer line on two sides.
bool framedThick(QFrame* shape) {
    // grab() paints the widget afresh. Converting to grey lets one threshold judge the frame on
    // any bin colour.
    const QImage grey = shape->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    // The probe sits half the thick frame's width in from the outer edge, so it falls on a thick
    // frame's band.
    const int in = kSelectedFramePx / 2;
    // Both the top-middle and the left-middle probe must be darker than 64 out of 255.
    return qGray(grey.pixel(grey.width() / 2, in)) < 64 && qGray(grey.pixel(in, grey.height() / 2)) < 64;
}
} // namespace

TEST_F(BinScreens, TheSelectedBinShowsWithoutItsColourAndItsTextReads) {
    const struct {
        int machine;
        std::function<std::unique_ptr<TfrmBinScreen>()> make;
    } screens[] = {
        {12, [] { return std::make_unique<TfrmBins>(); }}, // only its labels are coloured
        {10, [] { return std::make_unique<TfrmBin10>(); }},
        {15, [] { return std::make_unique<TfrmFlGrdBins>(); }},
    };
    for (const auto& screen : screens) {
        Shared().Setup.MachineNo = screen.machine;
        const std::unique_ptr<TfrmBinScreen> s = screen.make();
        show(*s);
        SCOPED_TRACE(s->objectName().toStdString());
        // The order 0, 2, 1 moves the selection backwards as well as forwards.
        for (int selected : {0, 2, 1}) {
            s->SelectBin(selected);
            // A fixed 20 ms spin lets the screen lay itself out again after the selection changes.
            WaitFor([] { return false; }, std::chrono::milliseconds(20)); // laid out again
            for (int i = 0; i < s->Bins.size(); ++i)
                EXPECT_EQ(framedThick(s->Bins[i].Shape), i == selected)
                    << "bin " << i << ", " << selected << " selected";
            const TfrmBinScreen::TBinControls& on = s->Bins[selected];
            // The selected bin's status text must keep at least kLeastTextContrast against its
            // bin's background once the colour is dropped.
            EXPECT_GE(ContrastRatio(on.Status->palette().color(QPalette::WindowText),
                                    on.Shape->palette().color(QPalette::Window)),
                      kLeastTextContrast);
            // The selected bin's caption sits where an unselected neighbour's does, so the thicker
            // frame shifts nothing inside the bin.
            EXPECT_EQ(on.Caption->pos(), s->Bins[(selected + 1) % 4].Caption->pos())
                << "the frame moves nothing in the bin";
        }
    }
}

TEST_F(BinScreens, Machine5TogglesToPm7AndBack) {
    Shared().Setup.MachineNo = 5;
    TfrmBin10 s;
    show(s);
    EXPECT_TRUE(s.btnToggle->isVisible());
    EXPECT_EQ(s.lblPm->text(), "5");
    for (int i = 0; i < 4; ++i)
        key(s, Qt::Key_Tab);
    // Index 4 is the first right bin, and its PM is the machine number plus its side: 5 + 1 = 6.
    EXPECT_EQ(s.lblPm->text(), "6") << "a right bin: MachineNo + side";
    s.btnToggle->click();
    // The toggle changes Setup.MachineNo itself and rebuilds the screen for the other machine:
    // system 4 with four roaster rows, then back to system 3 with three.
    EXPECT_EQ(Shared().Setup.MachineNo, 7);
    EXPECT_EQ(s.windowTitle(), "System #4 - PM #7 - Bin Control");
    EXPECT_EQ(s.sgBins->rowCount(), 4);
    EXPECT_EQ(s.lblSysNum->palette().color(QPalette::WindowText), QColor(Qt::red));
    s.btnToggle->click();
    EXPECT_EQ(Shared().Setup.MachineNo, 5);
    EXPECT_EQ(s.windowTitle(), "System #3 - PM #5 - Bin Control");
    EXPECT_EQ(s.sgBins->rowCount(), 3);
}

TEST_F(BinScreens, VeltecoAndCanline) {
    Shared().Setup.MachineNo = 113;
    write("pkgcmd", 57, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    write("roaster", 3, "BLEND_DESC=Roast 3|BLEND_NO=7|WEIGHT=50|TEMPER=3600");
    {
        TfrmVelteco v;
        show(v);
        EXPECT_EQ(v.windowTitle(), "Velteco #2 Bin Control");
        EXPECT_EQ(v.lblSysNum->text(), "57");
        // Roaster 3's TEMPER of 3600 shows as "60:00". The label is polled because it only fills
        // in after a refresh.
        ASSERT_TRUE(WaitFor([&] { return v.RoasterLabels[2][3]->text() == "60:00"; }));
        // Five Tabs reach index 5, Bin 2R at gate 5. Once confirmed, E sends V with DATA_1 = 5 and
        // DATA_2 = 0.
        for (int i = 0; i < 5; ++i)
            key(v, Qt::Key_Tab);
        prompts.Expect("End/Close Dump Gate and Empty Bin?...  Are you sure?", TMsgResult::Ok);
        QTest::keyClicks(v.cmdExit, "e");
        const TStringListDbf cmd = read("pkgcmd", 57);
        EXPECT_EQ(DbfValue(cmd, "PKG_CMD"), "V");
        EXPECT_EQ(DbfInt(cmd, "DATA_1"), 5);
        EXPECT_EQ(DbfInt(cmd, "DATA_2"), 0);
        EXPECT_TRUE(gateLogs().isEmpty()) << "the Velteco screen keeps no gate log";
    }
    Shared().Setup.MachineNo = 14;
    write("pkgcmd", 7, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    // pkgst14 record 2 holds step 1 and source bin 2. On machine 14 that makes bin index 1 read
    // "ICA Dump", as the ShowBin table above does.
    write("pkgstat", 7, "PMSTEP2=1|PMSTART2=3|LASTBIN2=0");
    write("pkgst14", 2, "STEP=1|SRC_BIN=2");
    write("grinder7", 2, "WEIGHT=77|GAS_FLG=0|TIME=0");
    // Roaster 10 has a TEMPER of 0 and no ready time, and its cell is left empty rather than
    // showing "Ready".
    write("roaster", 10, "TEMPER=0|RDY_AT=|WEIGHT=1");
    TfrmCanline c;
    show(c);
    EXPECT_EQ(c.windowTitle(), "System #7 - PM #14 - Bin Control");
    EXPECT_EQ(c.lblMachineNumber->text(), "CANLINE 401");
    ASSERT_TRUE(refreshed(c, 1, "77"));
    EXPECT_EQ(c.Bins[1].Status->text(), "ICA Dump");
    EXPECT_EQ(c.sgBins->item(0, 4)->text(), "") << "no tempering, no ready time: empty";
    // On the Canline screen none of these four letters raises a prompt or sends a command.
    QTest::keyClicks(c.cmdExit, "deav");
    prompts.VerifyAllShown();
    EXPECT_TRUE(DbfValue(read("pkgcmd", 7), "PKG_CMD").isEmpty()) << "a view: its letters do nothing";
}

TEST(NumberEntry, EachModeTakesItsRange) {
    using M = TSingleBinMode;
    const struct {
        M mode;
        int value;
        bool accepted;
    } cases[] = {
        {M::Bin, 0, false},        {M::Bin, 1, true},        {M::Bin, 3, true},       {M::Bin, 4, false},
        {M::Order, 213999, false}, {M::Order, 214000, true}, {M::Sack, 0, false},     {M::Sack, 1, true},
        {M::Sack, 84, true},       {M::Sack, 85, false},     {M::Weight, 209, false}, {M::Weight, 210, true},
        {M::Weight, 840, true},    {M::Weight, 841, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfSingleBin::Accepted(c.mode, c.value), c.accepted) << int(c.mode) << " " << c.value;
}

TEST(NumberEntry, ABadValueIsSaidAndTheDialogStaysABinComesBackFrom0) {
    ScriptedPrompter prompts;
    TfSingleBin weight(TSingleBinMode::Weight);
    EXPECT_EQ(weight.windowTitle(), "Enter Batch Weight");
    EXPECT_EQ(weight.lblBin->text(), "Batch Weight");
    weight.txtBin->setText("841");
    prompts.Expect("Invalid batch weight.  Please re-enter [210-840].");
    // 841 is one past the top of 210..840, so the range is shown and the dialog is not accepted.
    weight.btnOkClick();
    prompts.VerifyAllShown();
    EXPECT_NE(weight.result(), QDialog::Accepted);
    // Text that is not a number gets the same message as an out-of-range value.
    weight.txtBin->setText("x");
    prompts.Expect("Invalid batch weight.  Please re-enter [210-840].");
    weight.btnOkClick();
    TfSingleBin bin(TSingleBinMode::Bin);
    bin.txtBin->setText("3");
    // Bin mode accepts 3 and returns it counted from zero, as 2.
    bin.btnOkClick();
    EXPECT_EQ(bin.result(), QDialog::Accepted);
    EXPECT_EQ(bin.Result(), 2);
}

TEST_F(BinScreens, TheGlAcknowledgementAsksAboutTheFirstEmptyBinAndZeroesIt) {
    TfrmGlBinAck ack;
    ASSERT_TRUE(ack.Server().WaitConnected(5000));
    // With no bin flagged, Check is false and Bin is 0. Clicking Yes with bin 0 writes nothing.
    EXPECT_FALSE(ack.Check()) << "no bin flagged";
    EXPECT_EQ(ack.Bin(), 0);
    ack.cmdYesClick(); // bin 0: nothing is written
    // With two bins flagged, Check finds the lower-numbered one, 3, first.
    write("gl18", 3, "EMPTY_FLG=1|ZERO_FLG=0");
    write("gl18", 5, "EMPTY_FLG=1|ZERO_FLG=0");
    ASSERT_TRUE(ack.Check());
    EXPECT_EQ(ack.Bin(), 3);
    show(ack);
    EXPECT_EQ(ack.lblBinMessage->text(), "Is GL Bin # 3 Empty?");
    // Yes on bin 3 clears its EMPTY_FLG and sets its ZERO_FLG.
    ack.cmdYesClick();
    const TStringListDbf three = read("gl18", 3);
    EXPECT_EQ(DbfInt(three, "EMPTY_FLG"), 0);
    EXPECT_EQ(DbfInt(three, "ZERO_FLG"), 1);
    ASSERT_TRUE(ack.Check());
    EXPECT_EQ(ack.Bin(), 5);
    // No clears EMPTY_FLG but leaves ZERO_FLG at 0. Afterwards no bin is flagged, and Bin still
    // holds 5.
    ack.cmdNoClick();
    EXPECT_EQ(DbfInt(read("gl18", 5), "ZERO_FLG"), 0) << "disregarded";
    EXPECT_EQ(DbfInt(read("gl18", 5), "EMPTY_FLG"), 0);
    EXPECT_FALSE(ack.Check());
    EXPECT_EQ(ack.Bin(), 5) << "the last bin found stays";

    // The station's check asks only when a bin is flagged; "GL Ack" always.
    ScriptedDialogs dialogs;
    // GlBinAck(false) with nothing flagged raises no request. GlBinAck(true) always raises one
    // (here with bin 0), and once bin 7 is flagged, false raises one for it.
    GlBinAck(false);
    dialogs.Expect<TGlBinAckRequest>([](TGlBinAckRequest& r) {
        EXPECT_EQ(r.Bin, 0);
        return true;
    });
    GlBinAck(true);
    write("gl18", 7, "EMPTY_FLG=1");
    dialogs.Expect<TGlBinAckRequest>([](TGlBinAckRequest& r) {
        EXPECT_EQ(r.Bin, 7);
        return true;
    });
    GlBinAck(false);
    dialogs.VerifyAllShown();
}

TEST_F(BinScreens, TheToteViewShowsTotes61To64) {
    Shared().Setup.MachineNo = 10;
    // Roaster records 61..64 are the totes. A TEMPER of 420 is shown as raw seconds ("420") rather
    // than through TemperText, and 0 reads "Ready".
    write("roaster", 61, "BLEND_DESC=Dark Roast|BLEND_NO=10310|WEIGHT=800|TEMPER=420");
    write("roaster", 62, "BLEND_DESC=Colombia|BLEND_NO=10415|WEIGHT=600|TEMPER=0");
    TfrmGlWb w;
    show(w);
    EXPECT_EQ(w.windowTitle(), "System #5 - PM #10 - WB Tote Control");
    EXPECT_EQ(w.Bins[0].Caption->text(), "Bin 61");
    ASSERT_TRUE(refreshed(w, 1, "600"));
    EXPECT_EQ(w.Bins[0].Status->text(), "420") << "seconds, as they stand";
    EXPECT_EQ(w.Bins[1].Status->text(), "Ready");
    key(w, Qt::Key_Tab);
    EXPECT_EQ(w.Selected(), 1);
    // On the tote view "d", "a" and "e" send nothing, and system 5's command stays empty.
    QTest::keyClicks(w.cmdExit, "dae");
    EXPECT_TRUE(DbfValue(read("pkgcmd", 5), "PKG_CMD").isEmpty()) << "a view";
}

// Totes the plant keeps no record for yet (the demo plant's roaster table ends at 31)
// are empty totes, not the screen's design captions.
TEST_F(BinScreens, TotesWithoutARecordShowAsEmpty) {
    Shared().Setup.MachineNo = 10;
    TfrmGlWb w;
    show(w);
    // "Ready" on the first tote shows the refresh has happened, even though the roaster table has
    // no record for it.
    ASSERT_TRUE(WaitFor([&] { return w.Bins[0].Status->text() == "Ready"; })) << "refreshed";
    for (const auto& b : w.Bins) {
        EXPECT_EQ(b.Description->text(), "") << b.Caption->text().toStdString();
        EXPECT_EQ(b.Weight->text(), "");
    }
}

namespace {
// The filler screens talk to the site's DBF host on its filler port, not to [DBF Server].
class FillerScreens : public BinScreens {
protected:
    void SetUp() override {
        BinScreens::SetUp();
        // The ini file lives in a temporary directory, and the filler endpoint in it names the
        // test server.
        Shared().IniFileName = m_dir.filePath("vorn.ini");
        TIniFile ini(Shared().IniFileName);
        ini.WriteString("Site", "DbfServerHost", "127.0.0.1");
        ini.WriteInteger("Site", "FillerDbfPort", m_server.Port());
        // The station's own server port is set to 1, so only the endpoint from the ini file can
        // reach any data.
        Shared().Setup.ServerPort = 1; // the station's own server is elsewhere
        Shared().Setup.MachineNo = 21;
        write("pkgcmd", 14, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(FillerScreens, ThePortOfTheFillerLineIsTheSitesOr6061) {
    EXPECT_EQ(ReadFillerDbfEndpoint().Host, "127.0.0.1");
    EXPECT_EQ(ReadFillerDbfEndpoint().Port, m_server.Port());
    // A port of 0, a value that is not a number and one above 65535 each fall back to 6061.
    for (const char* bad : {"0", "x", "70000"}) {
        TIniFile(Shared().IniFileName).WriteString("Site", "FillerDbfPort", bad);
        EXPECT_EQ(ReadFillerDbfEndpoint().Port, 6061) << bad << ": never the station's own port";
    }
}

TEST_F(FillerScreens, TheLineAsThePlantReportsIt) {
    // pkgst14 record 1 holds the line's step, its source and destination bins and two status words
    // that the screen decodes.
    write("pkgst14", 1, "STEP=4|SRC_BIN=0|DEST_BIN=1|DT_207=2048|DT_212=5");
    write("grindr14", 1, "BLEND_DESC=House|BLEND_NO=101|WEIGHT=50|RDY_AT=11:30|INITIALS=JD");
    write("grindr14", 2, "BLEND_DESC=Decaf|BLEND_NO=204|WEIGHT=60|RDY_AT=12:00");
    write("grinder7", 2, "BLEND_DESC=Dark|GAS_FLG=1|RDY_AT=09:00");
    write("icass", 3, "ORDER_NO=214500|PROD_CODE=4711|BLEND_NO=10310|WEIGHT=900|MACH_NO=21");
    write("roaster", 62, "BLEND_NO=10415|BLEND_DESC=Colombia|WEIGHT=700");
    TfrmPm21 s;
    show(s);
    EXPECT_EQ(s.windowTitle(), "PM21 - ICA Machine");
    EXPECT_EQ(s.lblSysNo->text(), "14");
    EXPECT_EQ(s.lblMachNo->text(), "MACHINE NUMBER 21");
    EXPECT_EQ(s.cboDest->currentIndex(), -1);
    EXPECT_EQ(s.cboDest->placeholderText(), "Select");
    // Filler bin B's weight of 60 is the sign the first refresh has completed.
    ASSERT_TRUE(WaitFor([&] { return s.Filler[1].Weight->text() == "60"; }));
    EXPECT_EQ(s.txtErrorMsg->text(), "PM21 is Ready");
    EXPECT_EQ(s.sgBins->item(0, 5)->text(), "ICA Dump") << "STEP > 0 and SRC_BIN 0";
    EXPECT_EQ(s.sgBins->item(1, 5)->text(), "Batching");
    EXPECT_EQ(s.sgBins->item(0, 6)->text(), "Open");
    EXPECT_EQ(s.sgBins->item(1, 6)->text(), "Closed");
    EXPECT_EQ(s.sgBins->item(2, 6)->text(), "Open");
    EXPECT_EQ(s.Filler[1].TimeStat->text(), "Wait Dump");
    EXPECT_EQ(s.Filler[0].TimeStat->text(), "11:30");
    EXPECT_EQ(s.Filler[2].TimeStat->text(), "Fill") << "bin B dumps into the hopper";
    EXPECT_EQ(s.Filler[0].LastDump->text(), "JD");
    EXPECT_EQ(s.Filler[0].Level->text(), "[Empty]");
    EXPECT_EQ(s.sgSacks->item(2, 1)->text(), "214500");
    EXPECT_EQ(s.sgTote->item(1, 2)->text(), "Colombia");
    auto* topA = s.findChild<QFrame*>("topA");
    ASSERT_NE(topA, nullptr);
    // Selected bin A's top turns lime, and its thick frame marks the selection without relying on
    // colour.
    EXPECT_EQ(topA->palette().color(QPalette::Window), QColor(Qt::green)) << "bin A selected: lime";
    EXPECT_TRUE(framedThick(s.Filler[0].Shape)) << "and framed, for an operator who cannot tell lime";
    EXPECT_FALSE(framedThick(s.Filler[1].Shape));
    EXPECT_GE(ContrastRatio(s.Filler[0].Weight->palette().color(QPalette::WindowText), PlantColour::Lime),
              kLeastTextContrast);

    // A full 401 hopper holds every letter; Tab still moves.
    write("pkgst14", 1, "DT_212=64");
    s.RefreshBins();
    EXPECT_EQ(s.txtErrorMsg->text(), "401 Filler Hopper is Full. Please Empty Hopper. PM21 on HOLD!");
    prompts.Expect("401 Filler Hopper is Full. Please Empty Hopper...");
    // With the hopper full, "d" only repeats the hopper message, but Tab still moves the filler
    // selection.
    QTest::keyClicks(s.cmdExit, "d");
    prompts.VerifyAllShown();
    key(s, Qt::Key_Tab);
    EXPECT_EQ(s.FillerSelected(), 2);
}

TEST_F(FillerScreens, ADumpNeedsAProductAndADestinationAndPm22DumpsToItsOwn) {
    // MACH_DEST = 0 means no destination is chosen, and both log flags start as F.
    write("pkgst14", 1, "DT_212=0|MACH_DEST=0|LOG_14=F|LOG_WB=F");
    for (bool pm22 : {false, true}) {
        SCOPED_TRACE(pm22 ? "PM22" : "PM21");
        write("pkgcmd", 14, "PKG_CMD=|DATA_1=0|DATA_2=0|DATA_3=0");
        // TfrmPm22 derives from TfrmPm21, so both screens run the same steps through one pointer.
        std::unique_ptr<TfrmPm21> s = pm22 ? std::make_unique<TfrmPm22>() : std::make_unique<TfrmPm21>();
        show(*s);
        const QString hopper = pm22 ? "PM22" : "PM21";
        prompts.Expect("Dump Bin #A to " + hopper + " ICA Hopper #S... Are you sure?", TMsgResult::Ok);
        prompts.Expect("Please Select Destination.");
        // The dump is confirmed and then refused for lack of a destination, and focus moves to the
        // destination combo.
        QTest::keyClicks(s->cmdExit, "D");
        EXPECT_EQ(QApplication::focusWidget(), s->cboDest);
        prompts.VerifyAllShown();

        // PM21 Ground: the plant is told where the line goes.
        const QString pm = pm22 ? "Pm22" : "PM21";
        prompts.Expect("Set destination to " + pm + " Ground? .. Are you sure?", TMsgResult::Ok);
        // Destination 2 writes MACH_DEST = 2, sets LOG_14 to T, and leaves LOG_WB at F.
        s->SetDestination(2);
        EXPECT_EQ(s->StatusBar1->currentMessage(), "Destination is set to " + pm + " Ground.");
        const TStringListDbf st = read("pkgst14", 1);
        EXPECT_EQ(DbfInt(st, "MACH_DEST"), 2);
        EXPECT_EQ(DbfValue(st, "LOG_14"), "T");
        EXPECT_EQ(DbfValue(st, "LOG_WB"), "F");

        // The refused D left focus on the combo, so it is moved back to cmdExit for the next key
        // to reach the screen.
        s->cmdExit->setFocus();
        prompts.Expect("Dump Bin #A to " + hopper + " ICA Hopper #S... Are you sure?", TMsgResult::Ok);
        QTest::keyClicks(s->cmdExit, "d");
        prompts.VerifyAllShown();
        const TStringListDbf cmd = read("pkgcmd", 14);
        EXPECT_EQ(DbfValue(cmd, "PKG_CMD"), "D");
        EXPECT_EQ(DbfInt(cmd, "DATA_1"), 0);
        // DATA_2 is 0 for PM21 and 1 for PM22: each screen dumps into its own hopper.
        EXPECT_EQ(DbfInt(cmd, "DATA_2"), pm22 ? 1 : 0);
    }
    // Only the two confirmed dumps with a destination are logged. The refused attempts add no
    // rows.
    EXPECT_EQ(gateLogs().size(), 2) << "one Open per dump";
}

TEST_F(FillerScreens, ASuperSackOfTheRunningBlendIsLoggedAndCleared) {
    write("pkgst14", 1, "DT_212=0|MACH_DEST=15");
    write("icass", 5,
          "ORDER_NO=214777|PROD_CODE=4711|PROD_DESC=Dark Roast WB|SAP_CODE=770310|BLEND_NO=10310|"
          "BLEND_DESC=Dark Roast|WEIGHT=1500|DAT_E=2026-12-13|TIM_E=805|REF_FRSH=4");
    // The sack's blend 10310 and 10999 share their thousands, 10. 11310, with 11, does not match.
    Workflow().BlendNo = 10999; // the thousands match
    TfrmPm21 s;
    show(s);
    // 85 is one past the 1..84 range, so the range is shown and nothing is logged.
    s.txtSsNo->setText("85");
    prompts.Expect("Invalid Super Sack Number [1-84]...");
    s.btnSsTransferClick();
    s.txtSsNo->setText("5");
    Workflow().BlendNo = 11310;
    prompts.Expect("Blend Number does NOT match!");
    s.btnSsTransferClick();
    EXPECT_FALSE(s.SackMatched());
    Workflow().BlendNo = 10999;
    prompts.Expect("PM21 destination is set to WB.");
    // The destination message comes first, then the dump question. Answering Ok logs the sack to
    // wbss with every field of its icass record.
    prompts.Expect("Are you currently dumping this Super Sack? .. Are you sure?", TMsgResult::Ok);
    s.btnSsTransferClick();
    prompts.VerifyAllShown();
    EXPECT_TRUE(s.SackMatched());
    EXPECT_TRUE(RecordsDelivered());
    EXPECT_EQ(
        Rows("select SS_NUM, ORDER_NO, PROD_CODE, PROD_DESC, SAP_CODE, BLEND_NO, BLEND_DESC, WEIGHT, DAT_E, "
             "TIM_E, WB_DATE is not null from wbss"),
        QStringList{"5\t214777\t4711\tDark Roast WB\t770310\t10310\tDark Roast\t1500\t2026-12-13\t805\t1"});
    const TStringListDbf sack = read("icass", 5);
    // After logging, the sack record is cleared: WEIGHT 0 and an empty ORDER_NO. REF_FRSH goes
    // from 4 to 5.
    EXPECT_EQ(DbfInt(sack, "WEIGHT"), 0);
    EXPECT_TRUE(DbfValue(sack, "ORDER_NO").isEmpty());
    EXPECT_EQ(DbfInt(sack, "REF_FRSH"), 5);
    // A matched sack holds the letters until the next check.
    prompts.Expect("401 Filler Hopper is Full. Please Empty Hopper...");
    // After the match, "e" meets only the hopper message until the next check.
    QTest::keyClicks(s.cmdExit, "e");
    prompts.VerifyAllShown();
}

namespace {
// The bin screens against the plant controller (vorn-sim plant) on the same DBF server,
// as the demo and a plant run them: what the operator dumps is what the plant empties
// and what the screen marks. The plant takes each command at once and runs it until
// told to finish.
class ScreensOnThePlant : public BinScreens {
protected:
    void SetUp() override {
        BinScreens::SetUp();
        // The demo plant has no systems 6 and 57: their bins as a plant keeps them.
        for (int system : {6, 57})
            for (int r = 1; r <= 8; ++r)
                write(QStringLiteral("grinder%1").arg(system), r,
                      QStringLiteral("WEIGHT=%1|GAS_FLG=0|TIME=0|RDY_AT=|BLEND_DESC=Blend %2|BLEND_NO=%3|"
                                     "GRIND_NO=2")
                          .arg(300 + 10 * r)
                          .arg(r)
                          .arg(10400 + r));
        // Nothing dumped or marked yet on the systems of the test.
        for (int system : {3, 4, 5, 6, 57})
            write("pkgstat", system, "PMSTEP1=0|PMSTEP2=0|PMSTART1=0|PMSTART2=0|LASTBIN1=-1|LASTBIN2=-1");
        m_plant =
            std::make_unique<DeviceSim>(QStringLiteral("plant"),
                                        QStringList{"--port", QString::number(m_server.Port()), "--systems",
                                                    "3-6,14,57", "--poll-ms", "20", "--run-ms", "0"},
                                        DeviceSim::TNoLine{});
        // The plant simulator is connected to the same DBF server for the systems under test.
        ASSERT_TRUE(m_plant->Ok());
        // SetUp waits for the simulator to print "connected" before any screen is opened.
        ASSERT_FALSE(m_plant->WaitLine(QStringLiteral("connected")).isEmpty());
    }
    void TearDown() override {
        // The plant is stopped before the server it talks to.
        m_plant.reset();
        BinScreens::TearDown();
    }
    struct TBinSeen {
        QString Status, LastDump, Weight;
        // The defaulted == compares all three fields. PrintTo makes gtest print a failing vector
        // bin by bin.
        bool operator==(const TBinSeen&) const = default;
        friend void PrintTo(const TBinSeen& b, std::ostream* os) {
            *os << "{" << b.Status.toStdString() << "|" << b.LastDump.toStdString() << "|"
                << b.Weight.toStdString() << "}";
        }
    };
    static QVector<TBinSeen> seen(TfrmBinScreen& s) {
        QVector<TBinSeen> out;
        for (const auto& b : s.Bins)
            out.append({b.Status->text(), b.LastDump->text(), b.Weight->text()});
        return out;
    }
    // Refreshes until the bin shows that status.
    static bool showsStatus(TfrmBinScreen& s, int bin, const QString& status) {
        // Each poll refreshes the screen explicitly and checks the bin again, for up to 10 s.
        return WaitFor(
            [&] {
                s.Timer1Timer();
                return s.Bins[bin].Status->text() == status;
            },
            std::chrono::seconds(10));
    }
    std::unique_ptr<DeviceSim> m_plant;
    // Only the PM21 test uses m_dir, for its ini file.
    QTemporaryDir m_dir;
};

// The switch has no case for Bins; it and any screen not listed fall to the default and get the
// four-bin screen.
std::unique_ptr<TfrmBinScreen> screenOf(S screen) {
    switch (screen) {
    case S::Bin10:
        return std::make_unique<TfrmBin10>();
    case S::Bin8:
        return std::make_unique<TfrmBin8>();
    case S::Velteco:
        return std::make_unique<TfrmVelteco>();
    default:
        return std::make_unique<TfrmBins>();
    }
}
} // namespace

// Each row: a machine, a bin, D; the plant takes it (the bin shows "Dump" and "LD"),
// then finishes it (the bin is "Empty", still "LD"); no other bin changes meanwhile.
TEST_F(ScreensOnThePlant, TheBinDumpedIsTheBinThePlantEmptiesAndTheScreenMarks) {
    Workflow().CurrentSpec.ProdCode = 512;
    const struct {
        int machine;
        S screen;
        int bin; // in Tab order
        const char* caption;
        int system, gate;
    } rows[] = {
        {5, S::Bin10, 5, "Bin 2R", 3, 5},  {8, S::Bin8, 1, "Bin 2R", 4, 5},
        {11, S::Bins, 0, "Bin # 1", 6, 0}, {12, S::Bins, 2, "Bin # 3", 6, 6},
        {10, S::Bin10, 6, "Bin 3R", 5, 6}, {113, S::Velteco, 5, "Bin 2R", 57, 5},
        {6, S::Bins, 2, "Bin # 3", 3, 6},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "machine " << r.machine << " " << r.caption);
        Shared().Setup.MachineNo = r.machine;
        std::unique_ptr<TfrmBinScreen> s = screenOf(r.screen);
        show(*s);
        // The selected bin's weight being filled in shows the first refresh has completed.
        ASSERT_TRUE(WaitFor([&] { return !s->Bins[r.bin].Weight->text().isEmpty(); })) << "refreshed";
        for (int t = 0; t < r.bin; ++t)
            key(*s, Qt::Key_Tab);
        ASSERT_EQ(s->Selected(), r.bin);
        ASSERT_EQ(s->Bins[r.bin].Caption->text(), r.caption);
        const QVector<TBinSeen> before = seen(*s);
        // A weight other than 0 makes the later emptying visible as a change to "0".
        ASSERT_NE(before[r.bin].Weight, "0");
        prompts.Expect("Dump this Bin to Packaging", TMsgResult::Ok);
        QTest::keyClicks(s->cmdExit, "d");
        prompts.VerifyAllShown();
        // DATA_1 carries the row's gate. Example: machine 12's bin index 2 is gate 6 on system 6.
        EXPECT_EQ(DbfInt(read("pkgcmd", r.system), "DATA_1"), r.gate);

        ASSERT_TRUE(showsStatus(*s, r.bin, "Dump")) << s->Bins[r.bin].Status->text().toStdString();
        QVector<TBinSeen> expected = before;
        // "LD" marks the one last dump of a LASTBIN field: it moves here from the bin
        // that had it (in this table only machine 6 meets an earlier row's, machine 5's
        // gate 5, on system 3's shared field).
        for (int i = 0; i < expected.size(); ++i)
            if (i != r.bin && expected[i].LastDump == "LD") expected[i].LastDump = "  ";
        expected[r.bin].Status = "Dump";
        expected[r.bin].LastDump = "LD";
        EXPECT_EQ(seen(*s), expected) << "the bin dumped, marked, and no other";

        // The plant finishes the dump, empties the bin, and the bin must then read "Empty" with a
        // weight of 0.
        m_plant->Control("finish");
        ASSERT_TRUE(showsStatus(*s, r.bin, "Empty"));
        expected[r.bin].Status = "Empty";
        expected[r.bin].Weight = "0";
        EXPECT_EQ(seen(*s), expected) << "the plant emptied that bin, and no other";
    }
}

// The PM21 screen against the plant: filler bin A filled from 401 bin 1, then dumped
// into the ICA hopper; each step is what the plant did, on the bin that was asked for.
TEST_F(ScreensOnThePlant, APm21FillAndDumpGoToTheFillerBinAskedFor) {
    // This test points the filler endpoint in the ini file at the test server, as FillerScreens
    // does.
    Shared().IniFileName = m_dir.filePath("vorn.ini");
    TIniFile ini(Shared().IniFileName);
    ini.WriteString("Site", "DbfServerHost", "127.0.0.1");
    ini.WriteInteger("Site", "FillerDbfPort", m_server.Port());
    Shared().Setup.MachineNo = 21;
    Workflow().CurrentSpec.ProdCode = 512;
    // The line starts idle, with no step, source, destination or hopper state.
    write("pkgst14", 1, "STEP=0|SRC_BIN=0|DEST_BIN=0|DT_207=0|DT_212=0|MACH_DEST=0");
    write("grindr14", 1, "BLEND_DESC=House|BLEND_NO=101|WEIGHT=50|RDY_AT=11:30|INITIALS=JD");
    TfrmPm21 s;
    show(s);
    ASSERT_TRUE(WaitFor([&] { return s.Filler[0].Weight->text() == "50"; }));
    // Each poll runs a refresh before checking, for up to 10 s, because the plant's changes only
    // show after one.
    const auto refreshUntil = [&](const std::function<bool()>& done) {
        return WaitFor(
            [&] {
                s.Timer1Timer();
                return done();
            },
            std::chrono::seconds(10));
    };
    ScriptedDialogs dialogs;
    prompts.Expect("Set destination to Canline 401 Bin 1-3? .. Are you sure?", TMsgResult::Ok);
    s.SetDestination(1);
    s.cmdExit->setFocus();

    // F: fill A from 401 bin 1.
    prompts.Expect("Fill Bin #A on PM21... Are you sure?", TMsgResult::Ok);
    // The fill asks for the source bin. Bin entries are counted from zero, so 0 is 401 bin 1.
    dialogs.Expect<TSingleBinRequest>([](TSingleBinRequest& r) {
        r.Result = 0;
        return true;
    });
    QTest::keyClicks(s.cmdExit, "f");
    prompts.VerifyAllShown();
    // While filling, 401 bin 1 reads "ICA Dump" with its gate open, bin 2's gate stays closed, and
    // filler bin B is not filling.
    ASSERT_TRUE(refreshUntil([&] { return s.Filler[0].TimeStat->text() == "Fill"; }));
    EXPECT_EQ(s.sgBins->item(0, 5)->text(), "ICA Dump");
    EXPECT_EQ(s.sgBins->item(0, 6)->text(), "Open");
    EXPECT_EQ(s.sgBins->item(1, 6)->text(), "Closed");
    EXPECT_FALSE(s.Filler[1].TimeStat->text().contains("Fill")) << "bin B is not filled";
    m_plant->Control("finish");
    // After finish, bin A reads "[High]", its ready time returns, and the 401 gate is closed
    // again.
    ASSERT_TRUE(refreshUntil([&] { return s.Filler[0].Level->text() == "[High]"; }));
    EXPECT_EQ(s.Filler[0].TimeStat->text(), "11:30") << "filled: its ready time again";
    EXPECT_EQ(s.sgBins->item(0, 6)->text(), "Closed");

    // D: dump A into the hopper.
    prompts.Expect("Dump Bin #A to PM21 ICA Hopper #S... Are you sure?", TMsgResult::Ok);
    QTest::keyClicks(s.cmdExit, "d");
    prompts.VerifyAllShown();
    // The dump into the hopper is confirmed, and bin A then shows "Dump" while the hopper fills.
    ASSERT_TRUE(refreshUntil([&] { return s.Filler[0].TimeStat->text() == "Dump"; }))
        << s.Filler[0].TimeStat->text().toStdString();
    EXPECT_EQ(s.Filler[2].TimeStat->text(), "Fill") << "the hopper fills";
    m_plant->Control("finish");
    // After finish, bin A is empty again, the hopper holds coffee, and bin B has stayed empty
    // throughout.
    ASSERT_TRUE(refreshUntil([&] { return s.Filler[0].Level->text() == "[Empty]"; }));
    EXPECT_EQ(s.Filler[0].TimeStat->text(), "11:30");
    EXPECT_EQ(s.Filler[2].Level->text(), "[Has Coffee]");
    EXPECT_EQ(s.Filler[1].Level->text(), "[Empty]") << "bin B was never touched";
}
