// Frame-to-row latency: the last byte of a scale frame written to the pty, to the
// sample's `weight` row committed, through the station's real main window.
//   bench_frame_to_row DIR PORT SCHEMA FRAMES [ack]   (the server of scripts/mariadb in DIR,
//                                                       loaded with db/demo.sql)
// By default the row is seen by a second client polling the table, as any reader of
// the database would. With "ack", the end is the server's commit acknowledged to the
// station (its record writer counts the record delivered): no poller loads the
// two-core machine meanwhile.
#include "ChangeOverRoad.h"
#include "Database.h"
#include "StationFiles.h"

#include "app/fNetW.h"
#include "base/uClock.h"
#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
long long rowCount(MYSQL* my) {
    // The newest id: an index lookup, so polling does not load the server.
    if (mysql_query(my, "select coalesce(max(id), 0) from weight") != 0) return -1;
    MYSQL_RES* r = mysql_store_result(my);
    MYSQL_ROW row = mysql_fetch_row(r);
    const long long n = row && row[0] ? std::atoll(row[0]) : -1;
    mysql_free_result(r);
    return n;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PinLocalTimeZone(); // as the station does at its start
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_frame_to_row DIR PORT SCHEMA FRAMES\n");
        return 2;
    }
    TDbServer server;
    server.Dir = QString::fromLocal8Bit(argv[1]);
    server.Port = std::atoi(argv[2]);
    const QString schema = QString::fromLocal8Bit(argv[3]);
    const int frames = std::atoi(argv[4]);
    const bool byAck = argc > 5 && qstrcmp(argv[5], "ack") == 0;
    const TMySqlSettings dbSettings = server.Settings(schema);
    // The station's files in a folder of their own.
    StationFiles files;
    if (!files.WriteConnection(dbSettings)) {
        std::fprintf(stderr, "cannot write the connection file in %s\n", qPrintable(files.Dir()));
        return 1;
    }
    QTemporaryDir ptys;
    const QString station = ptys.filePath("station"), device = ptys.filePath("device");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + station, "pty,raw,echo=0,link=" + device});
    socat.waitForStarted();
    while (!QFile::exists(station) || !QFile::exists(device))
        QThread::msleep(10);
    // The rig alone first: the same frames through the same pty pair to a plain
    // reader, so the station's own share can be told from the ptys' and socat's.
    std::vector<double> rig;
    {
        const int in = ::open(station.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY);
        const int out = ::open(device.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        const QByteArray frame = "N +  352.00 g \r\n";
        char buf[256];
        for (int i = 0; i < frames; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            ssize_t n = ::write(out, frame.constData(), size_t(frame.size()));
            ssize_t got = 0;
            while (n > 0 && got < n) {
                const ssize_t r = ::read(in, buf, sizeof buf);
                if (r <= 0) break;
                got += r;
            }
            rig.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(in);
        ::close(out);
        std::sort(rig.begin(), rig.end());
    }
    TIniFile settings = files.Settings();
    settings.WriteInteger("Setup", "Machine", 5);
    settings.WriteInteger("Setup", "Labeller", 2);
    settings.WriteString("Serial Ports", "COM1", station);
    settings.WriteInteger("Scale Settings", "update", 1);
    settings.WriteInteger("Scale Settings", "Port", 1);

    TfrmNetW window(files.Env());
    window.show();
    QApplication::processEvents();
    // 512 (340 g, bag 12 g) started as an operator starts it.
    if (!StartProduction(window.Station(), ChangeOverRoad{})) {
        std::fprintf(stderr, "the product did not start through the change-over\n");
        return 1;
    }
    // The road's own records are delivered before the first frame: they would count as
    // the frames' acknowledgements.
    QElapsedTimer settle;
    settle.start();
    while (RecordWriter()->Waiting() > 0 && settle.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    RunSql("truncate table weight"); // ids count from 1 again

    std::vector<double> latency;
    std::atomic<bool> done{false};
    std::atomic<long long> acknowledged{0};
    const qint64 deliveredBefore = RecordWriter()->Delivered();
    QObject::connect(RecordWriter(), &TRecordWriter::changed,
                     [&] { acknowledged = RecordWriter()->Delivered() - deliveredBefore; });
    // The scale side: one frame at a time, then wait for its row from another
    // connection, as a second client of the database would see it.
    std::thread writer([&] {
        MYSQL* my = mysql_init(nullptr);
        const QByteArray host = dbSettings.Host.toUtf8(), user = dbSettings.User.toUtf8(),
                         pw = dbSettings.Password.toUtf8(), db = dbSettings.Schema.toUtf8();
        if (!mysql_real_connect(my, host.constData(), user.constData(), pw.constData(), db.constData(),
                                unsigned(dbSettings.Port), nullptr, 0)) {
            std::fprintf(stderr, "cannot connect: %s\n", mysql_error(my));
            done = true;
            return;
        }
        const int fd = ::open(device.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        const QByteArray frame = "N +  352.00 g \r\n"; // exactly the declared weight net
        for (int i = 1; i <= frames; ++i) {
            ssize_t n = ::write(fd, frame.constData(), size_t(frame.size()));
            (void)n;
            const auto t0 = std::chrono::steady_clock::now();
            long long rows = 0;
            if (byAck) {
                while (acknowledged < i)
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
            } else {
                // Polled gently: a busy poll would take a core from the station on a
                // two-core machine and measure the contention instead.
                while ((rows = rowCount(my)) >= 0 && rows < i)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            if (rows < 0) {
                std::fprintf(stderr, "query failed: %s\n", mysql_error(my));
                break;
            }
            latency.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        ::close(fd);
        mysql_close(my);
        done = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // exit(), not quit(): quit() would ask the station's exit question.
        if (done) QCoreApplication::exit(0);
    });
    poll.start(50);
    app.exec();
    writer.join();
    socat.terminate();
    socat.waitForFinished();
    std::sort(latency.begin(), latency.end());
    const auto pct = [&](double p) {
        return latency[std::min(latency.size() - 1, size_t(p * double(latency.size())))];
    };
    const double wire = 16 * 10 / 9600.0 * 1000; // 16 characters, 10 bits each
    std::printf("the rig alone (pty pair through socat to a plain reader): p50 %.3f ms, p99 %.3f ms\n",
                rig[rig.size() / 2], rig[std::min(rig.size() - 1, size_t(0.99 * double(rig.size())))]);
    std::printf("%s over %zu frames: p50 %.3f ms, p99 %.3f ms, max %.3f ms; the frame's own wire time at "
                "9600 baud %.2f ms (p99 = %.1f %% of it)\n",
                byAck ? "frame to commit acknowledged" : "frame to row seen by another client",
                latency.size(), pct(0.5), pct(0.99), latency.back(), wire, 100 * pct(0.99) / wire);
    return 0;
}
