// Production with the labellers answering as real ones do: the station's own printer
// timer polls two labeller simulators on pseudo-terminals, and every label cycle
// (ready, command, busy, taken, ready) carries exactly one label command. The long
// run of the same is bench/label-cycles.
#include "ChangeOverRoad.h"
#include "DeviceSim.h"
#include "ScriptedPrompter.h"
#include "StationWindow.h"
#include "TestEnv.h"

#include "base/uComPort.h"
#include "base/uDisplay.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "labels/uPrint.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
class LabelCycles : public StationWindowTest {};

// Counts from a labeller's final counts line ("labels=N ...").
qint64 count(const QByteArray& out, const char* name) {
    const QByteArray key = QByteArray(" ") + name + '=';
    const qsizetype at = out.indexOf(key);
    return at < 0 ? -1 : out.mid(at + key.size()).split(' ').value(0).trimmed().toLongLong();
}
} // namespace

TEST_F(LabelCycles, EveryCycleOfTwoLabellersCarriesOneLabel) {
    constexpr int kCycles = 40;
    const struct {
        const char* Protocol;
        int Labeller;
    } cases[] = {{"intermec", 0}, {"sato", 1}};
    LoadDemoPlant();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Protocol);
        DeviceSim first("labeller", {"--protocol", c.Protocol, "--label-ms", "30", "--name", "first"});
        DeviceSim second("labeller", {"--protocol", c.Protocol, "--label-ms", "30", "--name", "second"});
        ASSERT_TRUE(first.Ok() && second.Ok());
        TIniFile ini(IniFile());
        ini.WriteInteger("Setup", "Machine", 5);
        ini.WriteInteger("Setup", "Labeller", c.Labeller);
        ini.WriteBool("Setup", "PrintPort2", true);
        ini.WriteString("Serial Ports", "COM2", first.StationPath());
        ini.WriteString("Serial Ports", "COM4", second.StationPath());
        ASSERT_TRUE(files.UseDemoLabels());
        ScriptedPrompter prompts; // no message may stop the cycle
        ASSERT_TRUE(Open());
        ASSERT_TRUE(station().Comm2->IsOpen() && station().Comm4->IsOpen());
        ASSERT_TRUE(WaitFor([] { return StationDisplay().Text(TStationDisplay::PStatus1) == "Ok"; }))
            << "both labellers answer the station's polls";

        // 512 started as an operator starts it: its format goes to both labellers.
        ASSERT_TRUE(StartProduction(station(), ChangeOverRoad{}));
        ASSERT_TRUE(WaitFor(
            [&] { return first.Lines("label").size() >= kCycles && second.Lines("label").size() >= kCycles; },
            std::chrono::seconds(60)));
        StationDisplay().SetProductRunning(false);
        // The label under way is taken; no new one starts.
        WaitFor([] { return false; }, std::chrono::milliseconds(400));
        const qint64 commanded = station().Labeller()->LabelsCommanded();
        window.reset();

        qint64 labels = 0;
        for (DeviceSim* sim : {&first, &second}) {
            QByteArray out;
            ASSERT_EQ(sim->Quit(&out), 0);
            EXPECT_EQ(count(out, "taken"), count(out, "labels"))
                << "each label was taken: " << out.constData();
            EXPECT_EQ(count(out, "queued"), 0) << out.constData();
            EXPECT_EQ(count(out, "errors"), 0) << out.constData();
            for (const QJsonObject& l : sim->Lines("label")) {
                // A command that came while a label was under way is a label twice.
                EXPECT_EQ(l.value("while").toString(), "ready") << "label " << l.value("label").toInt();
                EXPECT_TRUE(l.value("lot").toString().contains("  05 "))
                    << l.value("lot").toString().toStdString();
                // A ready answer that went by without its label is one lost: the next
                // label then comes a poll or more later.
                EXPECT_LT(l.value("after_ready_us").toInteger(), 90000)
                    << "label " << l.value("label").toInt();
            }
            labels += count(out, "labels");
        }
        EXPECT_EQ(labels, commanded) << "every command the station sent reached a labeller";
        Shared().reset();
    }
}
