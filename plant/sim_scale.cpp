// vorn-sim scale: a check scale sending one frame per bag.
#include "scaleframes.h"
#include "sim_common.h"

#include "weighing/uScaleDefs.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {
// Writes check-scale frames to a serial device, one bag per loop pass. Each bag's net weight is
// the mean of the current head plus normally distributed noise, and the heads alternate every
// --set bags. The tare is added, and plant::MakeScaleFrame formats the result for the chosen scale
// type. Timing follows an absolute steady_clock deadline advanced by one period per bag. The loop
// can also insert bad frames, latch-mode land/settle/lift sequences and empty-bag tare periods.
// Lines from the control channel are read once per bag and can override that bag's weight or pause
// the run.
const QString kScaleUsage = QStringLiteral("vorn-sim scale --port DEVICE [options]");

} // namespace

// Returns 1 only when a bag's final write fails. A failed write of a bad frame, or of an early
// latch frame, leaves the loop and ends with 0 after the drain.
int RunScale(const QStringList& args) {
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
    const QCommandLineOption emptyEvery(
        QStringLiteral("empty-every"),
        QStringLiteral("After every N bags the empty bag stays on the scale for a while (0: never)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption emptyHold(QStringLiteral("empty-hold"),
                                       QStringLiteral("How long the empty bag stays on the scale (s)."),
                                       QStringLiteral("s"), QStringLiteral("4"));
    const QCommandLineOption control(
        QStringLiteral("control"),
        QStringLiteral(
            "Read control commands from this FIFO, made when missing (\"-\": standard input): "
            "\"bag G\" makes the next bag weigh G g net, once (a bag out of tolerance, say); \"pause\" "
            "stops the bags (the machine stopped), \"go\" starts them again."),
        QStringLiteral("fifo"));
    p.addOptions({port, type, left, right, spread, tare, bpm, set, count, bad, valid, comma, seed, fixed,
                  emptyEvery, emptyHold, control});
    if (!p.parse(args)) return UsageError(who, p.errorText());
    if (AnswerHelpOrVersion(p, help, version, kScaleUsage)) return 0;
    if (!p.positionalArguments().isEmpty())
        return UsageError(
            who, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().constFirst()));
    if (!p.isSet(port)) return UsageError(who, QStringLiteral("--port is required"));
    const int scaleType = plant::ScaleTypeByName(p.value(type));
    // ScaleTypeByName returns a negative value for a name it does not know.
    if (scaleType < 0) return UsageError(who, QStringLiteral("unknown scale type \"%1\"").arg(p.value(type)));
    // The lowest double serves as the lower bound, so means and tare may be negative or zero.
    constexpr double kAny = std::numeric_limits<double>::lowest();
    double means[2] = {}, sd = 0, tareG = 0;
    long long perMinute = 0, perSet = 0, total = 0, badEvery = 0, seedNo = 0, emptyN = 0;
    double emptySeconds = 0;
    // The spread and the hold time must be at least 0, and --set at least 1 so that `bag / perSet`
    // never divides by zero. The counts must be at least 0.
    if (!NumberOption(p, left, kAny, means[0], who) || !NumberOption(p, right, kAny, means[1], who) ||
        !NumberOption(p, spread, 0.0, sd, who) || !NumberOption(p, tare, kAny, tareG, who) ||
        !NumberOption(p, bpm, 0LL, perMinute, who) || !NumberOption(p, set, 1LL, perSet, who) ||
        !NumberOption(p, count, 0LL, total, who) || !NumberOption(p, bad, 0LL, badEvery, who) ||
        !NumberOption(p, seed, 0LL, seedNo, who) || !NumberOption(p, emptyEvery, 0LL, emptyN, who) ||
        !NumberOption(p, emptyHold, 0.0, emptySeconds, who))
        return 2;
    // --fixed overrides any --spread.
    if (p.isSet(fixed)) sd = 0.0;
    TControlChannel channel;
    if (QString why; p.isSet(control) && !channel.Open(p.value(control), why)) {
        Err() << who << ": " << why << "\n";
        return 1;
    }
    const int fd = OpenDevice(p.value(port));
    if (fd < 0) {
        Err() << who << ": cannot open " << p.value(port) << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // A fixed seed repeats the same noise sequence from run to run.
    std::mt19937 rng{std::mt19937::result_type(seedNo)};
    // std::normal_distribution needs a positive deviation. The 1.0 is used only when sd is 0, and
    // then no draw is taken.
    std::normal_distribution<double> noise(0.0, sd > 0 ? sd : 1.0);

    plant::TFrameOptions opt;
    opt.DecimalComma = p.isSet(comma);
    const QString vc = p.value(valid);
    // Only the first character is used. An empty value falls back to 'O'.
    opt.ValidChar = vc.isEmpty() ? 'O' : vc.at(0).toLatin1();
    const bool latch = ScaleTypes[size_t(scaleType)].LatchMode;
    // Integer microseconds: 60 bpm gives 1,000,000 µs and 7 bpm gives 8,571,428 µs. 0 bpm gives 0,
    // so every sleep returns at once.
    const auto period =
        perMinute > 0 ? std::chrono::microseconds(60'000'000 / perMinute) : std::chrono::microseconds(0);

    // Advancing an absolute deadline, rather than sleeping a fixed time, keeps write time from
    // adding drift over many bags.
    auto next = std::chrono::steady_clock::now();
    for (long long bag = 0; total == 0 || bag < total; ++bag) {
        // With --bad-every 3, bad frames come before bags 2, 5 and 8 (counting from 0), numbered
        // 0, 1 and 2 by `bag / badEvery`.
        if (badEvery > 0 && bag % badEvery == badEvery - 1) {
            if (!WriteAll(fd, plant::MakeBadFrame(scaleType, unsigned(bag / badEvery)))) break;
            // A scale sends one frame at a time; the bag's frame comes a moment later.
            std::this_thread::sleep_for(std::max(period / 2, std::chrono::microseconds(20'000)));
        }
        // With --set 3, bags 0–2 use the left head, 3–5 the right and 6–8 the left again.
        const int head = int((bag / perSet) % 2);
        // Noise is drawn before control lines are read. A "bag G" override therefore does not
        // shift the draws for later bags.
        double net = means[head] + (sd > 0 ? noise(rng) : 0.0);
        // Commands wait for the next bag; while paused (the machine stopped) none comes.
        bool paused = false;
        // The loop runs at least once, so commands waiting now apply to this bag. While paused, it
        // polls every 100 ms.
        do {
            for (const QString& line : channel.ReadLines()) {
                const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                bool ok = false;
                const double g = words.value(1).toDouble(&ok);
                // The override must be a finite number. It replaces only this bag's net, because
                // net is recomputed on the next pass.
                if (words.size() == 2 && words[0] == QLatin1String("bag") && ok && std::isfinite(g))
                    net = g;
                else if (line == QLatin1String("pause"))
                    paused = true;
                else if (line == QLatin1String("go"))
                    paused = false;
                else
                    Err() << who << ": unknown control command \"" << line << "\"\n";
            }
            if (paused) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Resetting the deadline on every paused tick keeps the bags after "go" from
                // rushing to catch up.
                next = std::chrono::steady_clock::now();
            }
        } while (paused);
        const double gross = net + tareG;
        QByteArray bytes;
        // At 60 bpm, the moving and settled frames go out together. A second settled frame follows
        // 250 ms later, and the zero frame 250 ms after that. The wait until the next deadline
        // then uses whatever is left of the period.
        if (latch) {
            // A bag lands (moving), settles, is read twice, and is taken off.
            plant::TFrameOptions moving = opt;
            moving.Settled = false;
            bytes = plant::MakeScaleFrame(scaleType, gross, moving) +
                    plant::MakeScaleFrame(scaleType, gross, opt);
            if (!WriteAll(fd, bytes)) break;
            std::this_thread::sleep_for(period / 4);
            bytes = plant::MakeScaleFrame(scaleType, gross, opt);
            if (!WriteAll(fd, bytes)) break;
            std::this_thread::sleep_for(period / 4);
            // Gross 0 is the empty scale after the bag is taken off. The final write below sends
            // it.
            bytes = plant::MakeScaleFrame(scaleType, 0.0, opt);
        } else {
            bytes = plant::MakeScaleFrame(scaleType, gross, opt);
        }
        // Only this write reports its failure and returns 1.
        if (!WriteAll(fd, bytes)) {
            Err() << who << ": write failed: " << std::strerror(errno) << "\n";
            ::close(fd);
            return 1;
        }
        next += period;
        std::this_thread::sleep_until(next);
        // After every emptyN bags, frames carrying the tare alone are repeated for about
        // --empty-hold seconds. The step is the period, but at least 200 ms. A 4 s hold gives 4
        // frames at 60 bpm, and 20 frames at 0 bpm. At least one frame is always sent.
        if (emptyN > 0 && (bag + 1) % emptyN == 0) {
            // The operator puts an empty bag on the scale (for a bag tare): its weight
            // is read again and again while it lies there.
            const auto step = std::max(period, std::chrono::microseconds(200'000));
            const auto frames =
                std::max<long long>(1, (long long)(emptySeconds * 1e6 / double(step.count())));
            for (long long i = 0; i < frames; ++i) {
                // A failed write here leaves only the hold loop. The next bag's writes then meet
                // the same failure.
                if (!WriteAll(fd, plant::MakeScaleFrame(scaleType, tareG, opt))) break;
                next += step;
                std::this_thread::sleep_until(next);
            }
        }
    }
    // Waits until the serial driver has sent every queued byte before the device is closed.
    tcdrain(fd);
    ::close(fd);
    return 0;
}

} // namespace sim
