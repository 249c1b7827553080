// vorn-sim: the devices around a station, speaking their real bytes.
//   vorn-sim DEVICE [options]        vorn-sim --help, vorn-sim DEVICE --help
#include "scaleframes.h"

#include "weighing/uScaleDefs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <termios.h>
#include <thread>
#include <type_traits>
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

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// A mistake on the command line: one line on stderr, and the exit code of a usage error.
int usageError(const QString& who, const QString& text) {
    err() << who << ": " << text << "\n";
    return 2;
}

// Qt adds --help-all beside --help; we have no Qt options worth listing, so both show
// the same help.
bool wantsHelp(const QCommandLineParser& p, const QCommandLineOption& help) {
    return p.isSet(help) || p.isSet(QStringLiteral("help-all"));
}

// Qt's help starts with a usage line for the whole program; a device's help starts
// with the device's own.
QString deviceHelp(const QCommandLineParser& p, const QString& usage) {
    QString text = p.helpText();
    const qsizetype eol = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: ") + usage + (eol < 0 ? QStringLiteral("\n") : text.mid(eol));
}

// A number from an option's value: false, with the reason given, when it is not one
// or is below `least`.
template <class T>
bool numberOption(const QCommandLineParser& p, const QCommandLineOption& o, T least, T& out,
                  const QString& who) {
    bool ok = false;
    const QString v = p.value(o);
    QString wanted;
    if constexpr (std::is_floating_point_v<T>) {
        out = T(v.toDouble(&ok));
        ok = ok && std::isfinite(out) && out >= least;
        wanted = least == std::numeric_limits<T>::lowest()
                     ? QStringLiteral("a number")
                     : QStringLiteral("a number of at least %1").arg(least);
    } else {
        out = T(v.toLongLong(&ok));
        ok = ok && out >= least;
        wanted = QStringLiteral("a whole number of at least %1").arg(least);
    }
    if (ok) return true;
    usageError(who, QStringLiteral("--%1 needs %2, not \"%3\"").arg(o.names().constFirst(), wanted, v));
    return false;
}

const QString kScaleUsage = QStringLiteral("vorn-sim scale --port DEVICE [options]");

int runScale(const QStringList& args) {
    const QString who = QStringLiteral("vorn-sim scale");
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Sends check scale frames to a serial device."));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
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
    if (!p.parse(args)) return usageError(who, p.errorText());
    // Help and version answer alone, whatever else is on the line.
    if (wantsHelp(p, help)) {
        QTextStream(stdout) << deviceHelp(p, kScaleUsage);
        return 0;
    }
    if (p.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return usageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    if (!p.isSet(port)) return usageError(who, QStringLiteral("--port is required"));
    const int scaleType = plant::ScaleTypeByName(p.value(type));
    if (scaleType < 0) return usageError(who, QStringLiteral("unknown scale type \"%1\"").arg(p.value(type)));
    constexpr double kAny = std::numeric_limits<double>::lowest();
    double means[2] = {}, sd = 0, tareG = 0;
    long long perMinute = 0, perSet = 0, total = 0, badEvery = 0, seedNo = 0;
    if (!numberOption(p, left, kAny, means[0], who) || !numberOption(p, right, kAny, means[1], who) ||
        !numberOption(p, spread, 0.0, sd, who) || !numberOption(p, tare, kAny, tareG, who) ||
        !numberOption(p, bpm, 0LL, perMinute, who) || !numberOption(p, set, 1LL, perSet, who) ||
        !numberOption(p, count, 0LL, total, who) || !numberOption(p, bad, 0LL, badEvery, who) ||
        !numberOption(p, seed, 0LL, seedNo, who))
        return 2;
    if (p.isSet(fixed)) sd = 0.0;
    const int fd = openDevice(p.value(port));
    if (fd < 0) {
        err() << who << ": cannot open " << p.value(port) << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::mt19937 rng{std::mt19937::result_type(seedNo)};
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
            err() << who << ": write failed: " << std::strerror(errno) << "\n";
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

struct TDevice {
    const char* Name;
    const char* Summary;
    int (*Run)(const QStringList& args); // args[0]: the program, then the device's own
};

const TDevice kDevices[] = {
    {"scale", "Check scale: weight frames of any of the station's scale types.", runScale},
};

QString programHelp() {
    QString text = QStringLiteral("Usage: vorn-sim DEVICE [options]\n"
                                  "The devices around a station, speaking their real bytes.\n\n"
                                  "Devices:\n");
    for (const TDevice& d : kDevices)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(d.Name), -8).arg(QLatin1String(d.Summary));
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help     Displays this help.\n"
                           "  -v, --version  Displays version information.\n\n"
                           "vorn-sim DEVICE --help shows the options of a device.\n");
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorn-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORN_VERSION));
    const QString who = QStringLiteral("vorn-sim");
    QCommandLineParser p;
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    // Everything from the device on is the device's to read.
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!p.parse(app.arguments())) return usageError(who, p.errorText());
    if (wantsHelp(p, help)) {
        QTextStream(stdout) << programHelp();
        return 0;
    }
    if (p.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    const QStringList rest = p.positionalArguments();
    if (rest.isEmpty()) return usageError(who, QStringLiteral("no device given (see vorn-sim --help)"));
    for (const TDevice& d : kDevices)
        if (rest.constFirst() == QLatin1String(d.Name)) return d.Run(QStringList{who} + rest.mid(1));
    QStringList names;
    for (const TDevice& d : kDevices)
        names << QLatin1String(d.Name);
    return usageError(who, QStringLiteral("unknown device \"%1\" (devices: %2)")
                               .arg(rest.constFirst(), names.join(QStringLiteral(", "))));
}
