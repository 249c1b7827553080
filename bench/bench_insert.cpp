// Single-row INSERTs through RunSql on a server: statements per second and
// per-statement latency. Run by bench/insert-vs-client, which also times the same
// INSERT from the mariadb command-line client against the same server.
//   bench_insert DIR PORT SCHEMA COUNT       (the server of scripts/mariadb in DIR)
#include "Database.h"

#include "data/uExpress.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        QTextStream(stderr) << "usage: bench_insert DIR PORT SCHEMA COUNT\n";
        return 2;
    }
    TDbServer server;
    server.Dir = args[1];
    server.Port = args[2].toInt();
    const int count = args[4].toInt();
    TCbase holder(server.Settings(args[3]));
    if (!holder.IsConnected()) {
        QTextStream(stderr) << "cannot connect\n";
        return 1;
    }
    SetCbase(&holder);
    const QString sql =
        QStringLiteral("insert into weight (machine, dat_e, tim_e, pack_size, act_wgt, fill_head, "
                       "defective) values (5, curdate(), date_format(now(),'%H%i'), 340, 341.25, 0, 0)");
    std::vector<double> us;
    us.reserve(size_t(count));
    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!RunSql(sql)) ++failed;
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(us.begin(), us.end());
    const auto pct = [&](double p) { return us[std::min(us.size() - 1, size_t(p * double(us.size())))]; };
    QTextStream(stdout) << QString::asprintf(
        "RunSql: %d inserts in %.3f s = %.0f/s, p50 %.1f us, p99 %.1f us, "
        "failed %d\n",
        count, total, count / total, pct(0.50), pct(0.99), failed);
    return failed == 0 ? 0 : 1;
}
