// One refresh of the PM21 filler screen (96 DBF requests, one after the other) through
// the station's own client, beside the same 96 requests sent raw over one blocking
// connection, in one run against one server.
//   bench_filler_refresh PORT [REFRESHES]
//   bench_filler_refresh PORT --idle SECONDS: the screen shown, refreshing every 5 s by
//   its own timer, and the CPU it takes meanwhile.
#include "base/uShared.h"
#include "bins/fPm21.h"

#include <QApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The requests of one refresh, in its order.
QList<QByteArray> refreshRequests() {
    // One line per request, tab-separated, in the refresh's order: 2 + 3 + 3 + 84 + 4 = 96, the
    // count the printout names; the raw reader below takes one reply line for each.
    QList<QByteArray> r{"R\tpkgerrs\t1\n", "R\tpkgst14\t1\n"};
    for (int i = 1; i <= 3; ++i)
        r << "R\tgrinder7\t" + QByteArray::number(i) + "\n";
    for (int i = 1; i <= 3; ++i)
        r << "R\tgrindr14\t" + QByteArray::number(i) + "\n";
    for (int i = 1; i <= 84; ++i)
        r << "R\ticass\t" + QByteArray::number(i) + "\n";
    for (int i = 61; i <= 64; ++i)
        r << "R\troaster\t" + QByteArray::number(i) + "\n";
    return r;
}

struct TFigures {
    double P50 = 0, P99 = 0, Mean = 0;
};
// Taken by value, so sorting leaves the caller's list as it was; for 200 samples p50 is ms[100]
// and p99 is ms[198], the min keeping the index inside the list.
TFigures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(0.99 * double(ms.size())))],
            sum / double(ms.size())};
}
} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is made, since the platform is chosen then; the screen is shown
    // and painted without any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_filler_refresh PORT [REFRESHES]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    // --idle counts only with its SECONDS argument after it; without one it is read as the refresh
    // count instead.
    const bool idle = argc > 3 && QByteArray(argv[2]) == "--idle";
    // A missing count gives 200 refreshes; --idle runs none of the timed loop.
    const int count = idle ? 0 : argc > 2 ? std::atoi(argv[2]) : 200;
    // The screen reads its server from this ini, so it is written, and closed at the end of the
    // block, before the screen is made; the directory and file go when the program ends.
    QTemporaryDir dir;
    Shared().IniFileName = dir.filePath(QStringLiteral("vorn.ini"));
    {
        QFile ini(Shared().IniFileName);
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        ini.write("[Site]\nDbfServerHost=127.0.0.1\nFillerDbfPort=" + QByteArray::number(port) + "\n");
    }
    Shared().Setup.MachineNo = 21;

    TfrmPm21 screen;
    // The screen's own client must connect within 3 s, or the run ends with 1.
    if (!screen.Server()->WaitConnected(3000)) return 1;
    if (idle) {
        const int seconds = std::atoi(argv[3]);
        screen.show();
        const auto cpu = [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            // User and system CPU time together, in seconds.
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
        };
        // Three seconds of the screen's own events first, so that what is counted is the steady
        // refreshing and not its start.
        QTimer warm;
        warm.setSingleShot(true);
        warm.start(3000);
        while (warm.isActive())
            app.processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double c0 = cpu();
        const auto t0 = Clock::now();
        // The share of one core is CPU over wall time: 0.6 s of CPU in 60 s prints 1.000 %.
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("PM21 filler screen open %.0f s, refreshing every 5 s: %.3f %% of one core\n", wall,
                    100.0 * (cpu() - c0) / wall);
        return 0;
    }
    const QList<QByteArray> requests = refreshRequests();
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!raw.waitForConnected(3000)) return 1;
    // One request at a time, as the screen sends them; readLine may hand back part of a reply, so
    // reading goes on until the line ends, and 2 s without data fails the whole run.
    const auto rawRefresh = [&] {
        for (const QByteArray& r : requests) {
            raw.write(r);
            QByteArray line;
            while (!line.endsWith('\n')) {
                if (!raw.bytesAvailable() && !raw.waitForReadyRead(2000)) return false;
                line += raw.readLine();
            }
        }
        return true;
    };
    std::vector<double> station, direct;
    // Taken in turn, so that both see the same machine at the same moments.
    for (int i = 0; i < count + 5; ++i) {
        auto t0 = Clock::now();
        screen.RefreshBins();
        const double s = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t0 = Clock::now();
        if (!rawRefresh()) return 1;
        const double d = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i < 5) continue; // warm-up
        station.push_back(s);
        direct.push_back(d);
    }
    const TFigures st = figures(station), dr = figures(direct);
    std::printf("PM21 filler refresh, 96 requests, %d refreshes\n", count);
    std::printf("  station client: p50 %.2f ms  p99 %.2f ms  mean %.2f ms\n", st.P50, st.P99, st.Mean);
    std::printf("  raw, blocking:  p50 %.2f ms  p99 %.2f ms  mean %.2f ms\n", dr.P50, dr.P99, dr.Mean);
    // The p99 of the station's client over that of the raw blocking connection.
    std::printf("  p99 ratio station/raw: %.2f (goal: at most 1.30)\n", st.P99 / dr.P99);
    return 0;
}
