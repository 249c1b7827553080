// vorn-sim: the devices around a station, speaking their real bytes.
//   vorn-sim scale --port DEVICE --type NAME [options]
#include "scaleframes.h"

#include "weighing/uScaleDefs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

int openDevice(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B9600);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

int runScale(const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Sends check scale frames to a serial device."));
    p.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device to write to."),
                                  QStringLiteral("device"));
    const QCommandLineOption type(
        QStringLiteral("type"),
        QStringLiteral("Scale type: Sartorius, Mettler, Ishida, Denver, Bizerba, AND, "
                       "UMC600, \"Chk Weight\"."),
        QStringLiteral("name"), QStringLiteral("Sartorius"));
    const QCommandLineOption left(QStringLiteral("left"),
                                  QStringLiteral("Mean net weight of the left head (g)."),
                                  QStringLiteral("g"), QStringLiteral("340"));
    const QCommandLineOption right(QStringLiteral("right"),
                                   QStringLiteral("Mean net weight of the right head (g)."),
                                   QStringLiteral("g"), QStringLiteral("340"));
    const QCommandLineOption spread(QStringLiteral("spread"), QStringLiteral("Standard deviation (g)."),
                                    QStringLiteral("g"), QStringLiteral("1.0"));
    const QCommandLineOption tare(QStringLiteral("tare"), QStringLiteral("Weight of the empty bag (g)."),
                                  QStringLiteral("g"), QStringLiteral("12"));
    const QCommandLineOption bpm(QStringLiteral("bpm"),
                                 QStringLiteral("Bags per minute (0: as fast as possible)."),
                                 QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("Bags per head before the other head."), QStringLiteral("n"),
                                 QStringLiteral("3"));
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("Bags to send, then stop (0: forever)."),
                                   QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption bad(QStringLiteral("bad-every"),
                                 QStringLiteral("Send a frame the station must drop before every n-th bag."),
                                 QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption valid(QStringLiteral("valid-char"),
                                   QStringLiteral("Check weigher: the station's valid character."),
                                   QStringLiteral("c"), QStringLiteral("O"));
    const QCommandLineOption comma(QStringLiteral("comma"), QStringLiteral("Decimal comma."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption fixed(QStringLiteral("fixed"), QStringLiteral("Send the means without spread."));
    p.addOptions({port, type, left, right, spread, tare, bpm, set, count, bad, valid, comma, seed, fixed});
    p.process(args);

    QTextStream err(stderr);
    const int scaleType = plant::ScaleTypeByName(p.value(type));
    if (scaleType < 0) {
        err << "vorn-sim scale: unknown scale type " << p.value(type) << "\n";
        return 2;
    }
    if (!p.isSet(port)) {
        err << "vorn-sim scale: --port is required\n";
        return 2;
    }
    const int fd = openDevice(p.value(port));
    if (fd < 0) {
        err << "vorn-sim scale: cannot open " << p.value(port) << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    const double means[2] = {p.value(left).toDouble(), p.value(right).toDouble()};
    const double sd = p.isSet(fixed) ? 0.0 : p.value(spread).toDouble();
    const double tareG = p.value(tare).toDouble();
    const int perMinute = p.value(bpm).toInt();
    const int perSet = std::max(1, p.value(set).toInt());
    const long long total = p.value(count).toLongLong();
    const int badEvery = p.value(bad).toInt();
    std::mt19937 rng(p.value(seed).toUInt());
    std::normal_distribution<double> noise(0.0, sd > 0 ? sd : 1.0);

    plant::TFrameOptions opt;
    opt.DecimalComma = p.isSet(comma);
    const QString vc = p.value(valid);
    opt.ValidChar = vc.isEmpty() ? 'O' : vc.at(0).toLatin1();
    const bool latch = ScaleTypes[size_t(scaleType)].LatchMode;
    const auto period =
        perMinute > 0 ? std::chrono::microseconds(60'000'000 / perMinute) : std::chrono::microseconds(0);

    auto next = std::chrono::steady_clock::now();
    for (long long bag = 0; total == 0 || bag < total; ++bag) {
        if (badEvery > 0 && bag % badEvery == badEvery - 1) {
            if (!writeAll(fd, plant::MakeBadFrame(scaleType, unsigned(bag / badEvery)))) break;
            // A scale sends one frame at a time; the bag's frame comes a moment later.
            std::this_thread::sleep_for(std::max(period / 2, std::chrono::microseconds(20'000)));
        }
        const int head = int((bag / perSet) % 2);
        const double net = means[head] + (sd > 0 ? noise(rng) : 0.0);
        const double gross = net + tareG;
        QByteArray bytes;
        if (latch) {
            // A bag lands (moving), settles, is read twice, and is taken off.
            plant::TFrameOptions moving = opt;
            moving.Settled = false;
            bytes = plant::MakeScaleFrame(scaleType, gross, moving) +
                    plant::MakeScaleFrame(scaleType, gross, opt);
            if (!writeAll(fd, bytes)) break;
            std::this_thread::sleep_for(period / 4);
            bytes = plant::MakeScaleFrame(scaleType, gross, opt);
            if (!writeAll(fd, bytes)) break;
            std::this_thread::sleep_for(period / 4);
            bytes = plant::MakeScaleFrame(scaleType, 0.0, opt);
        } else {
            bytes = plant::MakeScaleFrame(scaleType, gross, opt);
        }
        if (!writeAll(fd, bytes)) {
            err << "vorn-sim scale: write failed: " << std::strerror(errno) << "\n";
            ::close(fd);
            return 1;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    tcdrain(fd);
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorn-sim"));
    QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        QTextStream(stderr) << "usage: vorn-sim scale --port DEVICE --type NAME [options]\n"
                               "       vorn-sim scale --help\n";
        return 2;
    }
    const QString device = args.takeAt(1);
    if (device == QLatin1String("scale")) return runScale(args);
    QTextStream(stderr) << "vorn-sim: unknown device " << device << "\n";
    return 2;
}
