// vorn-sim's command line: help and version answer alone, mistakes get one line and
// the usage error's exit code.
#include "TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Result of one run. exitCode stays -1 when the run timed out or did not exit normally, so it can
// never match the 0 or 2 the tests expect.
struct TRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Starts the simulator at SimPath() with exactly these arguments and allows it 10 seconds. A run
// that is still going then is killed and returned with empty output and exit code -1.
TRun runSim(const QStringList& args) {
    QProcess p;
    p.start(SimPath(), args);
    TRun r;
    if (!p.waitForFinished(10000)) {
        // Killing and then waiting lets the child be collected before the QProcess goes out of
        // scope.
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so only a normal exit passes its code through.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are read only after the exit, whole, because the tests compare them entire or
    // look at their first and last bytes.
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Takes the expected version from the top-level CMakeLists.txt, so the test follows the project's
// declared version without keeping a copy of it. It returns an empty array when the file cannot be
// opened or the pattern does not match.
QByteArray projectVersion() {
    QFile cmake(SourceDir() + "/CMakeLists.txt");
    if (!cmake.open(QIODevice::ReadOnly)) return {};
    // The capture takes only digits and dots after "VERSION ", so the space or parenthesis that
    // follows is left out. On no match captured(1) is empty.
    return QRegularExpression(R"(project\(Vorn VERSION ([0-9.]+))")
        .match(QString::fromUtf8(cmake.readAll()))
        .captured(1)
        .toLatin1();
}
} // namespace

TEST(SimCommandLine, HelpAndVersionAnswerAndExitZero) {
    const QByteArray version = projectVersion();
    // Without a version every --version row would be compared against a bare "vorn-sim " prefix,
    // so the test stops here instead.
    ASSERT_FALSE(version.isEmpty());
    // Each row gives the arguments, the exact first line of stdout and one substring that must
    // appear somewhere in stdout. An empty mentions string is found in any output, so it adds no
    // check.
    const struct {
        QStringList args;
        QByteArray firstLine; // of stdout
        const char* mentions; // somewhere in stdout
    } cases[] = {
        {{"--help"}, "Usage: vorn-sim DEVICE [options]", "scale"},
        {{"-h"}, "Usage: vorn-sim DEVICE [options]", "--version"},
        {{"--version"}, "vorn-sim " + version, ""},
        {{"-v"}, "vorn-sim " + version, ""},
        {{"scale", "--help"}, "Usage: vorn-sim scale --port DEVICE [options]", "--bad-every"},
        {{"scale", "-h"}, "Usage: vorn-sim scale --port DEVICE [options]", "--type"},
        {{"scale", "--version"}, "vorn-sim " + version, ""},
        // Help wins over everything else on the line, even over a mistake in it.
        {{"scale", "--type", "Nope", "--help"}, "Usage: vorn-sim scale --port DEVICE [options]", "--port"},
        {{"--help"}, "Usage: vorn-sim DEVICE [options]", "labeller"},
        {{"--help"}, "Usage: vorn-sim DEVICE [options]", "zebra"},
        {{"labeller", "--help"}, "Usage: vorn-sim labeller --port DEVICE [options]", "--label-ms"},
        {{"labeller", "-h"}, "Usage: vorn-sim labeller --port DEVICE [options]", "notempty"},
        {{"labeller", "--help"}, "Usage: vorn-sim labeller --port DEVICE [options]", "label-ms N"},
        {{"labeller", "--protocol", "zpl", "--help"},
         "Usage: vorn-sim labeller --port DEVICE [options]",
         "--control"},
        {{"labeller", "--version"}, "vorn-sim " + version, ""},
        {{"zebra", "--help"}, "Usage: vorn-sim zebra --port DEVICE [options]", "--xoff-at"},
        {{"zebra", "-h"}, "Usage: vorn-sim zebra --port DEVICE [options]", "^PQq,p,r,o"},
        {{"--help"}, "Usage: vorn-sim DEVICE [options]", "plant"},
        {{"plant", "--help"}, "Usage: vorn-sim plant [--host HOST] [--port N] [options]", "--run-ms"},
        {{"plant", "-h"}, "Usage: vorn-sim plant [--host HOST] [--port N] [options]", "batch-error TEXT"},
        {{"plant", "--systems", "none", "--help"},
         "Usage: vorn-sim plant [--host HOST] [--port N] [options]",
         "PKG_CMD"},
        {{"plant", "--version"}, "vorn-sim " + version, ""},
        {{"--help"}, "Usage: vorn-sim DEVICE [options]", "web"},
        {{"web", "--help"}, "Usage: vorn-sim web --root DIR [--port N] [options]", "--address"},
        {{"web", "-h"}, "Usage: vorn-sim web --root DIR [--port N] [options]", "no-store"},
        {{"web", "--port", "http", "--help"}, "Usage: vorn-sim web --root DIR [--port N] [options]", "--log"},
        {{"web", "--version"}, "vorn-sim " + version, ""},
    };
    for (const auto& c : cases) {
        // The joined arguments label every failure, so a broken row can be told from the others.
        const std::string what = c.args.join(' ').toStdString();
        const TRun r = runSim(c.args);
        EXPECT_EQ(r.exitCode, 0) << what;
        // Only the text before the first newline is compared exactly; the rest of the help is
        // checked through mentions.
        EXPECT_EQ(r.out.left(r.out.indexOf('\n')), c.firstLine) << what;
        EXPECT_TRUE(r.out.contains(c.mentions)) << what << "\n" << r.out.constData();
        // The output must end with a newline, so the last line is complete.
        EXPECT_TRUE(r.out.endsWith('\n')) << what;
        // Help and version put nothing on stderr, not even a warning.
        EXPECT_EQ(r.err, "") << what;
    }
}

TEST(SimCommandLine, MistakesGetOneLineAndExitTwo) {
    // Each row gives arguments that are wrong and a substring of the single error line. The rows
    // cover a missing device, an unknown device or option, a missing value, stray arguments and
    // values out of range for each device.
    const struct {
        QStringList args;
        const char* says; // in the one line on stderr
    } cases[] = {
        {{}, "no device given"},
        {{"printer"}, "unknown device \"printer\""},
        {{"--frobnicate"}, "frobnicate"},
        {{"scale"}, "--port is required"},
        {{"scale", "--port"}, "--port"},
        {{"scale", "--port", "/dev/null", "--frobnicate"}, "frobnicate"},
        {{"scale", "--port", "/dev/null", "extra"}, "unexpected argument \"extra\""},
        {{"scale", "--port", "/dev/null", "--type", "Nope"}, "unknown scale type \"Nope\""},
        {{"scale", "--port", "/dev/null", "--bpm", "fast"}, "--bpm"},
        {{"scale", "--port", "/dev/null", "--set", "0"}, "--set"},
        {{"scale", "--port", "/dev/null", "--count", "-1"}, "--count"},
        {{"scale", "--port", "/dev/null", "--left", "heavy"}, "--left"},
        {{"scale", "--port", "/dev/null", "--spread", "-1"}, "--spread"},
        {{"scale", "--port", "/dev/null", "--tare", "nan"}, "--tare"},
        {{"labeller"}, "--port is required"},
        {{"labeller", "--port", "/dev/null", "extra"}, "unexpected argument \"extra\""},
        {{"labeller", "--port", "/dev/null", "--protocol", "zpl"}, "unknown protocol \"zpl\""},
        {{"labeller", "--port", "/dev/null", "--state", "asleep"}, "unknown state \"asleep\""},
        {{"labeller", "--port", "/dev/null", "--label-ms", "-1"}, "--label-ms"},
        {{"labeller", "--port", "/dev/null", "--baud", "1234"}, "--baud 1234"},
        {{"zebra"}, "--port is required"},
        {{"zebra", "--port", "/dev/null", "--slow", "fast"}, "--slow"},
        {{"zebra", "--port", "/dev/null", "--xoff-at", "10", "--xon-at", "10"}, "--xon-at must be below"},
        {{"plant", "extra"}, "unexpected argument \"extra\""},
        {{"plant", "--port", "0"}, "--port"},
        {{"plant", "--port", "70000"}, "--port 70000"},
        {{"plant", "--systems", "8-3"}, "--systems"},
        {{"plant", "--systems", "seven"}, "--systems"},
        {{"plant", "--poll-ms", "0"}, "--poll-ms"},
        {{"plant", "--run-ms", "-5"}, "--run-ms"},
        {{"web"}, "--root is required"},
        {{"web", "--root", "/nonexistent/pages"}, "--root /nonexistent/pages is not a folder"},
        {{"web", "--root", "/", "extra"}, "unexpected argument \"extra\""},
        {{"web", "--root", "/", "--port", "70000"}, "--port 70000"},
        {{"web", "--root", "/", "--port", "http"}, "--port"},
        {{"web", "--root", "/", "--address", "plant-server"}, "--address"},
        {{"web", "--root", "/", "--timeout", "0"}, "--timeout"},
        {{"web", "--root", "/", "--max-connections", "0"}, "--max-connections"},
    };
    // Each mistake runs as its own process, so one row's state cannot leak into the next.
    for (const auto& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        const TRun r = runSim(c.args);
        // 2 is the usage-error code. It is distinct from the -1 that runSim reports for a hang or
        // a crash.
        EXPECT_EQ(r.exitCode, 2) << what;
        // A failed call prints nothing on stdout, so anything reading stdout sees no partial
        // output.
        EXPECT_EQ(r.out, "") << what;
        // The line must begin with the program name.
        EXPECT_TRUE(r.err.startsWith("vorn-sim")) << what << ": " << r.err.constData();
        // Exactly one newline, and below it that newline as the last byte, make the message
        // exactly one line.
        EXPECT_EQ(r.err.count('\n'), 1) << what << ": " << r.err.constData();
        EXPECT_TRUE(r.err.endsWith('\n')) << what;
        EXPECT_TRUE(r.err.contains(c.says)) << what << ": " << r.err.constData();
    }
}

// --port points at a regular file in a temporary folder. Whatever the scale sends lands in that
// file, so the file's size after the run shows whether anything was sent.
TEST(SimCommandLine, HelpSendsNothing) {
    QTemporaryDir dir;
    const QString device = dir.filePath("device");
    // These options must let the run end on its own within runSim's 10 seconds, because the row
    // without --help or --version also expects exit code 0.
    const QStringList scale{"scale", "--port", device, "--count", "2", "--bpm", "0", "--fixed"};
    // Three runs: --help, --version, and no extra argument as the control that must write
    // something.
    for (const QStringList& extra : {QStringList{"--help"}, QStringList{"--version"}, QStringList{}}) {
        const std::string what = extra.join(' ').toStdString();
        // The file is truncated to empty before each run, so its size reflects only that run.
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        const TRun r = runSim(scale + extra);
        // stderr is printed on failure, because a nonzero exit here would otherwise give no
        // reason.
        EXPECT_EQ(r.exitCode, 0) << what << ": " << r.err.constData();
        // The same line without help sends its bags: the check above it means something.
        if (extra.isEmpty())
            EXPECT_GT(QFileInfo(device).size(), 0);
        else
            EXPECT_EQ(QFileInfo(device).size(), 0) << what;
    }
}
