// Labels in production: the station's main window with two labeller simulators on
// pseudo-terminals, polled by its own printer timer (100 ms), a product running.
//   bench_label_cycles DIR PORT SCHEMA cycles N [LABEL_MS]
//       N label cycles on each labeller: labels commanded by the station against
//       labels the labellers counted, any command that came while a label was under
//       way (doubled), any ready answer that went by without its label (lost), and the
//       time from a labeller's "ready" answer to the next label command on its line.
//   bench_label_cycles DIR PORT SCHEMA idle SECONDS
//       the station's CPU with no product running: two labellers polled, then none.
//   bench_label_cycles DIR PORT SCHEMA production SECONDS
//       the CPU of a logged-in station in production between bags: two labellers
//       polled and labelling, the notification timer running.
// (DIR and PORT: the server of scripts/mariadb, SCHEMA loaded with db/demo.sql.)
#include "ChangeOverRoad.h"
#include "Database.h"
#include "DeviceSim.h"
#include "StationFiles.h"

#include "app/fNetW.h"
#include "app/uStation.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "labels/uPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the time, or until `done` holds (checked every 100 ms).
void runFor(qint64 ms, const std::function<bool()>& done = {}) {
    QElapsedTimer t;
    t.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (t.elapsed() >= ms || (done && done())) QCoreApplication::exit(0);
    });
    check.start(100);
    QCoreApplication::exec();
}

qint64 countOf(const QByteArray& out, const char* name) {
    const QByteArray key = QByteArray(" ") + name + '=';
    const qsizetype at = out.indexOf(key);
    return at < 0 ? -1 : out.mid(at + key.size()).split(' ').value(0).trimmed().toLongLong();
}

struct TStationRun {
    StationFiles Files;
    std::unique_ptr<TfrmNetW> Window;
    bool Open(const TMySqlSettings& db, int labeller, const QString& com2, const QString& com4) {
        if (!Files.WriteConnection(db)) return false;
        TIniFile ini = Files.Settings();
        ini.WriteInteger("Setup", "Machine", 5);
        ini.WriteInteger("Setup", "Labeller", labeller);
        ini.WriteBool("Setup", "PrintPort2", !com4.isEmpty());
        if (!com2.isEmpty()) ini.WriteString("Serial Ports", "COM2", com2);
        if (!com4.isEmpty()) ini.WriteString("Serial Ports", "COM4", com4);
        if (!Files.UseDemoLabels()) return false;
        Window = std::make_unique<TfrmNetW>(Files.Env());
        Window->show();
        runFor(1500);
        return Window->Station().IsStarted();
    }
};

int cycles(const TMySqlSettings& db, int n, int labelMs) {
    const QString ms = QString::number(labelMs);
    DeviceSim first("labeller", {"--protocol", "intermec", "--label-ms", ms, "--name", "first"});
    DeviceSim second("labeller", {"--protocol", "intermec", "--label-ms", ms, "--name", "second"});
    if (!first.Ok() || !second.Ok()) {
        std::fprintf(stderr, "the labeller simulators did not start\n");
        return 1;
    }
    TStationRun run;
    if (!run.Open(db, 0, first.StationPath(), second.StationPath())) {
        std::fprintf(stderr, "the station did not start\n");
        return 1;
    }
    TLabeller* labeller = run.Window->Station().Labeller();
    // 512 started as an operator starts it: its format goes to both labellers.
    if (!StartProduction(run.Window->Station(), ChangeOverRoad{})) {
        std::fprintf(stderr, "the product did not start through the change-over\n");
        return 1;
    }
    const qint64 before = labeller->LabelsCommanded();
    QElapsedTimer t;
    t.start();
    // The two labellers keep step, a cycle each per two ticks.
    runFor(3600 * 1000, [&] { return labeller->LabelsCommanded() >= before + 2 * qint64(n); });
    StationDisplay().SetProductRunning(false);
    const double seconds = double(t.elapsed()) / 1000;
    runFor(500); // the labels under way are taken
    const qint64 commanded = labeller->LabelsCommanded();
    run.Window.reset();

    qint64 labels = 0, doubled = 0, lost = 0, failed = 0;
    std::vector<double> reaction;
    for (DeviceSim* sim : {&first, &second}) {
        QByteArray out;
        if (sim->Quit(&out) != 0) ++failed;
        std::printf("%s", out.constData());
        if (countOf(out, "taken") != countOf(out, "labels") || countOf(out, "queued") != 0 ||
            countOf(out, "errors") != 0)
            ++failed;
        labels += countOf(out, "labels");
        for (const QJsonObject& l : sim->Lines("label")) {
            if (l.value("while").toString() != "ready") ++doubled;
            const double us = double(l.value("after_ready_us").toInteger());
            // More than a tick after the ready answer: that answer's label was lost
            // and a later poll brought it.
            if (us > 100000) ++lost;
            reaction.push_back(us / 1000);
        }
    }
    std::sort(reaction.begin(), reaction.end());
    const auto pct = [&](double p) {
        return reaction.empty()
                   ? 0.0
                   : reaction[std::min(reaction.size() - 1, size_t(p * double(reaction.size())))];
    };
    std::printf(
        "%lld labels on two labellers in %.0f s (%.2f s a cycle each); commanded by the station %lld; "
        "doubled %lld, lost %lld\n",
        labels, seconds, seconds * 2 / double(std::max<qint64>(1, labels)), commanded, doubled, lost);
    std::printf("ready answer to the next label command on the line: p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(one tick: 100 ms)\n",
                pct(0.5), pct(0.99), reaction.empty() ? 0.0 : reaction.back());
    return failed == 0 && doubled == 0 && lost == 0 && labels == commanded ? 0 : 1;
}

double idleCpu(const TMySqlSettings& db, int seconds, bool labellers, bool production = false) {
    std::unique_ptr<DeviceSim> first, second;
    if (labellers) {
        first = std::make_unique<DeviceSim>("labeller", QStringList{"--name", "first"});
        second = std::make_unique<DeviceSim>("labeller", QStringList{"--name", "second"});
    }
    TStationRun run;
    if (!run.Open(db, labellers ? 0 : 2, labellers ? first->StationPath() : QString(),
                  labellers ? second->StationPath() : QString()))
        return -1;
    // Logged in and producing, as between two bags: the labellers take their labels,
    // the notification timer looks for messages.
    if (production && !StartProduction(run.Window->Station(), ChangeOverRoad{})) return -1;
    runFor(2000);
    const double c0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(qint64(seconds) * 1000);
    const double share = 100 * (cpuSeconds() - c0) / (double(t.elapsed()) / 1000);
    run.Window.reset();
    if (labellers) {
        QByteArray a, b;
        first->Quit(&a);
        second->Quit(&b);
        std::printf("polls answered in the run: %lld and %lld\n", countOf(a, "polls"), countOf(b, "polls"));
    }
    return share;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_label_cycles DIR PORT SCHEMA cycles N [LABEL_MS] | idle SECONDS | "
                             "production SECONDS\n");
        return 2;
    }
    TDbServer server;
    server.Dir = QString::fromLocal8Bit(argv[1]);
    server.Port = std::atoi(argv[2]);
    const TMySqlSettings db = server.Settings(QString::fromLocal8Bit(argv[3]));
    const QByteArray mode = argv[4];
    const int n = std::atoi(argv[5]);
    if (mode == "cycles") return cycles(db, n, argc > 6 ? std::atoi(argv[6]) : 20);
    if (mode == "idle") {
        const double with = idleCpu(db, n, true);
        Shared().reset();
        const double without = idleCpu(db, n, false);
        std::printf("idle CPU over %d s: %.3f %% of one core with two labellers polled every 100 ms, %.3f %% "
                    "without labellers\n",
                    n, with, without);
        return with >= 0 && without >= 0 ? 0 : 1;
    }
    if (mode == "production") {
        const double share = idleCpu(db, n, true, true);
        std::printf("CPU over %d s of a logged-in station in production between bags, two labellers polled "
                    "every 100 ms and labelling, the notification timer running: %.3f %% of one core\n",
                    n, share);
        return share >= 0 ? 0 : 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.constData());
    return 2;
}
