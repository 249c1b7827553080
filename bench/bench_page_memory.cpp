// The station's memory around a web page shown by the page program, and the page
// program's start. Runs on a virtual display of its own with a local web server:
//   bench_page_memory PAGE_PROGRAM [RUNS]
// Prints the station's resident memory before the first page, while each page is up
// and after it closed; the page program's processes while it is up; and the time from
// starting the page program to its window and to the loaded page.
#include "PageServer.h"
#include "Xvfb.h"

#include "records/uPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// A figure of /proc/PID/status or smaps_rollup, in KiB; 0 when it is not there.
long procKb(qint64 pid, const char* file, const char* key) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return 0;
}

double mib(long kb) {
    return kb / 1024.0;
}

// Every process below `root`.
QList<qint64> descendants(qint64 root) {
    QHash<qint64, qint64> parent;
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok) continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1) parent.insert(pid, rest[1].toLongLong());
    }
    QList<qint64> out{root};
    for (int i = 0; i < out.size(); ++i)
        for (auto it = parent.cbegin(); it != parent.cend(); ++it)
            if (it.value() == out[i]) out << it.key();
    out.removeFirst();
    return out;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_page_memory PAGE_PROGRAM [RUNS]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    XvfbDisplay x(1280, 1024);
    PageServer server;
    if (!x.Ok() || !server.Ok()) {
        std::fprintf(stderr, "no Xvfb or no local web server\n");
        return 1;
    }
    server.Page(QStringLiteral("/index.htm"), QStringLiteral("Plant Help"));
    const QString url = server.Url(QStringLiteral("/index.htm"));
    // The page program goes to the virtual display; the station stays offscreen.
    qputenv("DISPLAY", x.Name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    SetPageProgram(program);
    const qint64 self = getpid();

    // The page program alone: to its window, to the loaded page.
    QList<double> toShown, toLoaded;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QElapsedTimer t;
        double shown = 0, loaded = 0;
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
            while (p.canReadLine()) {
                const QByteArray line = p.readLine();
                if (line.startsWith("shown")) shown = t.nsecsElapsed() / 1e6;
                if (line.startsWith("loaded")) {
                    loaded = t.nsecsElapsed() / 1e6;
                    QTimer::singleShot(0, [&x] { x.Key(QStringLiteral("Escape")); });
                }
            }
        });
        t.start();
        p.start(program, {QStringLiteral("--mode"), QStringLiteral("help"), url});
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        if (p.state() != QProcess::NotRunning || loaded == 0) {
            std::fprintf(stderr, "the page program did not show the page\n");
            return 1;
        }
        toShown << shown;
        toLoaded << loaded;
    }

    // The station around the page: its own memory, and the page program's processes.
    const long before = procKb(self, "status", "VmRSS:");
    QList<double> during, after, pageRss, pagePss;
    int helpers = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess finder;
        finder.setProcessEnvironment(x.Environment());
        QObject::connect(&finder, &QProcess::finished, [&] {
            during << mib(procKb(self, "status", "VmRSS:"));
            long rss = 0, pss = 0;
            const QList<qint64> pids = descendants(self);
            helpers = int(pids.size());
            for (qint64 pid : pids) {
                rss += procKb(pid, "status", "VmRSS:");
                pss += procKb(pid, "smaps_rollup", "Pss:");
            }
            pageRss << mib(rss);
            pagePss << mib(pss);
            x.Key(QStringLiteral("Escape"));
        });
        finder.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QStringLiteral("^Plant Help$")});
        const TPageOutcome out = RunPageProgram(url, true);
        if (out.Answer != TPageAnswer::Left) {
            std::fprintf(stderr, "the page was not left: %s\n", qPrintable(out.Failure));
            return 1;
        }
        after << mib(procKb(self, "status", "VmRSS:"));
    }
    std::printf("page program start (median of %d): window %.0f ms, page loaded %.0f ms\n", runs,
                median(toShown), median(toLoaded));
    std::printf("station resident memory: before %.1f MiB, page up %.1f MiB (median), after %.1f MiB "
                "(last of %d)\n",
                mib(before), median(during), after.last(), runs);
    std::printf("page program while up: %d processes, resident %.0f MiB, proportional %.0f MiB (median)\n",
                helpers, median(pageRss), median(pagePss));
    return 0;
}
