// Round trips through the station's own DBF client (nested event loop per request).
//   bench_dbf_client PORT REQUESTS
#include "data/uDbfServ.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Fewer than two arguments ends with 2, a client not connected within 3000 ms with 1, and any
// failed read with 1 before anything is printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const int port = std::atoi(argv[1]), count = std::atoi(argv[2]);
    TdbfServ client(QStringLiteral("127.0.0.1"), port);
    if (!client.WaitConnected(3000)) return 1;
    std::vector<double> us;
    us.reserve(size_t(count));
    TStringListDbf rec;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!client.ReadRecord(QStringLiteral("grinder3"), 1, rec)) return 1;
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sorted so that the printed percentiles are plain indexes: with 1000 requests p50 is us[500]
    // and p99 is us[990], and the min keeps the p99 index inside the list.
    std::sort(us.begin(), us.end());
    std::printf("TdbfServ ReadRecord, 1 client: %d in %.2f s = %.0f/s, p50 %.1f us, p99 %.1f us\n", count,
                secs, count / secs, us[size_t(0.5 * count)],
                us[std::min(us.size() - 1, size_t(0.99 * count))]);
    return 0;
}
