// The record writer on its own, against a private server:
// 1. one record at a time: from Write to the server's commit acknowledged;
// 2. a backlog of records kept while the server was stopped, drained when it is back
//    while new records keep coming (a bag every 100 ms).
//   bench_record_drain DIR PORT SCHEMA [BACKLOG]   (the server of scripts/mariadb in DIR)
#include "Database.h"

#include "data/uRecWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QString weightInsert(int i) {
    return QStringLiteral(
               "insert into weight (machine, dat_e, tim_e, pack_size, act_wgt, fill_head, defective) "
               "Values (5, curdate(), date_format(now(),'%H%i'), 340, %1, 0, 0)")
        .arg(300 + 0.01 * i);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_record_drain DIR PORT SCHEMA [BACKLOG]\n");
        return 2;
    }
    PrivateDbServer server(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    const QString schema = QString::fromLocal8Bit(argv[3]);
    const int backlog = argc > 4 ? std::atoi(argv[4]) : 10000;
    const TMySqlSettings settings = server.Server().Settings(schema);
    QTemporaryDir dir;
    TRecordWriter writer;
    writer.Open(dir.filePath("records.sqlite"));
    writer.AddTarget(settings);
    if (!spinUntil([&] { return writer.IsUp(); }, 10000)) {
        std::fprintf(stderr, "the writer did not connect: %s\n", qPrintable(writer.StateText()));
        return 1;
    }

    // 1. One at a time.
    std::vector<double> one;
    for (int i = 0; i < 1000; ++i) {
        const qint64 before = writer.Delivered();
        QElapsedTimer t;
        t.start();
        writer.Write(weightInsert(i), QDateTime::currentDateTime());
        spinUntil([&] { return writer.Delivered() > before; }, 5000);
        one.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(one.begin(), one.end());
    std::printf("one record, Write to commit acknowledged: p50 %.3f ms, p99 %.3f ms\n", one[one.size() / 2],
                one[size_t(0.99 * double(one.size()))]);

    // 2. A backlog from an outage, drained while bags keep coming.
    if (!server.Stop()) return 1;
    spinUntil([&] { return !writer.IsUp(); }, 30000);
    for (int i = 0; i < backlog; ++i)
        writer.Write(weightInsert(i), QDateTime::currentDateTime());
    std::printf("%d records waiting while the server is stopped\n", writer.Waiting());
    int bags = 0;
    QTimer scale;
    QObject::connect(&scale, &QTimer::timeout,
                     [&] { writer.Write(weightInsert(++bags), QDateTime::currentDateTime()); });
    scale.start(100);
    if (!server.Start()) return 1;
    spinUntil([&] { return writer.IsUp(); }, 30000);
    QElapsedTimer drain;
    drain.start();
    const qint64 before = writer.Delivered();
    spinUntil([&] { return writer.Waiting() == 0; }, 120000);
    const double seconds = double(drain.nsecsElapsed()) / 1e9;
    const qint64 delivered = writer.Delivered() - before;
    std::printf("backlog drained: %lld records in %.2f s after the server was back = %.0f records/s "
                "(%d new bags meanwhile)\n",
                delivered, seconds, double(delivered) / seconds, bags);
    return 0;
}
