// The `vorn` program on an X display with no window manager, worked by keys alone:
// it holds the keyboard from the start and gets it back after every message, and every
// window reads right from two metres: framed and titled, centred over the window it
// belongs to, the one in front bright over dimmed ones, the focused control outlined.
// Pictures of each step are kept in the build's tests/pictures/keyboard.
#include "Database.h"
#include "DbfServer.h"
#include "Pty.h"
#include "ShiftScale.h"
#include "StationFiles.h"
#include "TestEnv.h"
#include "Xvfb.h"

#include "base/uWindowFrames.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

namespace {
class Keyboard : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
    }
    // Starts the station on the display; true once it is up.
    bool startStation(QProcess& station) {
        QProcessEnvironment env = display.Environment();
        env.insert("QT_LOGGING_RULES", "vorn.app.info=true");
        station.setProcessEnvironment(env);
        station.start(StationPath(), {"--settings-dir", files.Dir()});
        if (!station.waitForStarted(5000)) return false;
        return WaitFor(
            [&] {
                m_log += QString::fromLocal8Bit(station.readAllStandardError());
                return m_log.contains("station started") || station.state() != QProcess::Running;
            },
            std::chrono::seconds(20));
    }
    bool autoToggleIs(bool on) {
        return WaitFor([&] { return files.Settings().ReadBool("Start Up", "Auto Toggle", !on) == on; },
                       std::chrono::seconds(5));
    }

    XvfbDisplay display;
    StationFiles files;
    QString m_log;
};

// What a picture of the screen shows of the station's windows.
struct TSeen {
    QRect Frame;         // the window in front: the outer edge of its frame (none: no frame of ours)
    QRect Focus;         // the focus outline (none: none seen)
    int DimmedEdges = 0; // lines of a dimmed frame: a window under the one in front
    std::string Text() const {
        const auto rect = [](const QRect& r) {
            return r.isNull()
                       ? QStringLiteral("none")
                       : QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        return QStringLiteral("frame %1, focus %2, dimmed frame lines %3")
            .arg(rect(Frame), rect(Focus))
            .arg(DimmedEdges)
            .toStdString();
    }
};

QRect boundsOf(const QImage& img, QRgb colour, const QRect& within) {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    const QRect area = within & img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if ((line[x] | 0xFF000000u) == colour) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The pixels of that colour make a rectangle's outline: nearly all of each side's outer
// line is that colour.
bool outlines(const QImage& img, const QRect& box, QRgb colour) {
    if (box.width() < 8 || box.height() < 8) return false;
    const auto share = [&](QPoint from, QPoint step, int n) {
        int hits = 0;
        for (int i = 0; i < n; ++i, from += step)
            hits += (img.pixel(from) | 0xFF000000u) == colour;
        return hits >= n * 9 / 10;
    };
    return share(box.topLeft(), {1, 0}, box.width()) && share(box.bottomLeft(), {1, 0}, box.width()) &&
           share(box.topLeft(), {0, 1}, box.height()) && share(box.topRight(), {0, 1}, box.height());
}

TSeen look(const QImage& img) {
    using namespace WindowLook;
    TSeen s;
    const QRect active = boundsOf(img, kFrameActive, img.rect());
    // The light band lies inside the frame's dark outer line.
    if (outlines(img, active, kFrameActive)) s.Frame = active.adjusted(-1, -1, 1, 1);
    const QRect within = s.Frame.isNull() ? img.rect() : s.Frame;
    for (QRgb ring : {kFocusOnLight, kFocusOnDark}) {
        const QRect focus = boundsOf(img, ring, within);
        if (outlines(img, focus, ring)) {
            s.Focus = focus;
            break;
        }
    }
    // Rows with a long run of the dimmed frame's colour: its top and bottom bands (text
    // drawn in a grey never makes such a run).
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int run = 0;
        for (int x = 0; x < img.width() && run < 40; ++x)
            run = (line[x] | 0xFF000000u) == kFrameDimmed ? run + 1 : 0;
        s.DimmedEdges += run >= 40;
    }
    return s;
}

// The main window covers the screen: a window over it, or over a window centred on it,
// is centred on the screen.
bool centred(const QRect& frame, const QSize& screen) {
    const QPoint c = QRect(QPoint(), screen).center();
    return !frame.isNull() && std::abs(frame.center().x() - c.x()) <= 2 &&
           std::abs(frame.center().y() - c.y()) <= 2;
}

// The window in front: framed, centred, its focused control outlined inside it.
bool inFront(const TSeen& s, const QSize& screen) {
    return centred(s.Frame, screen) && !s.Focus.isNull() && s.Frame.contains(s.Focus);
}

// ... and a dimmed window under it, one band of its frame at least.
constexpr int kFrameWidthLines = WindowLook::kFrameWidth - 1;
bool overAnother(const TSeen& s, const QSize& screen) {
    return inFront(s, screen) && s.DimmedEdges >= kFrameWidthLines;
}

// The pictures of a walk, numbered in its order.
class Pictures {
public:
    explicit Pictures(const XvfbDisplay& display) : m_display(display) {
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
    }
    // Looks at the screen until `wanted` holds of it (the window drawn) or the time is
    // up; the last picture is kept as NN-step.png.
    TSeen Step(const QString& step, const std::function<bool(const TSeen&)>& wanted,
               std::chrono::seconds limit = std::chrono::seconds(15)) {
        QImage img;
        TSeen seen;
        WaitFor(
            [&] {
                img = m_display.Picture();
                seen = img.isNull() ? TSeen() : look(img);
                return !img.isNull() && wanted(seen);
            },
            limit);
        img.save(QStringLiteral("%1/%2-%3.png").arg(m_dir).arg(++m_step, 2, 10, QLatin1Char('0')).arg(step));
        return seen;
    }

private:
    const XvfbDisplay& m_display;
    const QString m_dir = BinaryDir() + QStringLiteral("/tests/pictures/keyboard");
    int m_step = 0;
};
} // namespace

TEST_F(Keyboard, TheStationHoldsTheKeyboardThroughAMessageAndBack) {
    ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    files.Settings().WriteInteger("Setup", "Machine", 5);
    files.Settings().WriteInteger("Scale Settings", "update", 1);
    files.Settings().WriteInteger("Scale Settings", "Port", 0);
    files.Settings().WriteInteger("Setup", "Labeller", 2); // no labeller here
    files.Settings().WriteBool("Setup", "WebSafetyCheck", false);
    LoadDemoPlant();
    QProcess station;
    ASSERT_TRUE(startStation(station)) << m_log.toStdString();
    ASSERT_EQ(station.state(), QProcess::Running) << m_log.toStdString();

    // The login comes up by itself and takes the keys at once, with nothing clicked
    // first; then the tool question and the safety check.
    const QString mainWindow = QStringLiteral("Vorn Packaging System");
    ASSERT_FALSE(display.WaitFocused("Operator Login").isEmpty());
    ASSERT_TRUE(display.Type("1234"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Confirm").isEmpty());
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Safety").isEmpty());
    ASSERT_TRUE(display.Key("Return"));

    // The keys reach the station after the login's windows.
    ASSERT_FALSE(display.WaitFocused(mainWindow).isEmpty()) << "the station has the keyboard back";
    ASSERT_TRUE(display.Key("ctrl+a"));
    EXPECT_TRUE(autoToggleIs(false)) << "Ctrl+A reached the station after the login";
    // A message on screen, answered by Enter, and the keyboard back with the station.
    ASSERT_TRUE(display.Key("ctrl+F1")); // "For PM 10/21 ICA Bagger ONLY." on machine 5
    ASSERT_FALSE(display.WaitFocused("Vorn").isEmpty()) << "the message has the keyboard";
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused(mainWindow).isEmpty()) << "the station has the keyboard back";
    ASSERT_TRUE(display.Key("ctrl+a"));
    EXPECT_TRUE(autoToggleIs(true)) << "Ctrl+A reached the station after the message";
    station.terminate();
    station.waitForFinished(5000);
}

TEST_F(Keyboard, TheChangeOverAMessageAndTheBinScreensReadRightFromTwoMetres) {
    ASSERT_TRUE(files.WriteConnection(Server().Settings(Schema())));
    LoadDemoPlant();
    DbfServerProcess dbf(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(dbf.Start());
    // The scale: bags of 512 (340 g declared) a second, now and then an empty bag for the
    // bag tare, and one bag out of tolerance when the walk asks for it.
    ShiftScale scale(340.5, 340.8, 0.4);
    ASSERT_TRUE(scale.Ok());
    TIniFile ini = files.Settings();
    ini.WriteInteger("Setup", "Machine", 5);
    ini.WriteInteger("Setup", "Labeller", 2); // no labeller here
    ini.WriteBool("Setup", "WebSafetyCheck", false);
    ini.WriteString("DBF Server", "Server Name", "127.0.0.1");
    ini.WriteInteger("DBF Server", "Server Port", dbf.Port());
    ini.WriteInteger("Scale Settings", "update", 1);
    ini.WriteInteger("Scale Settings", "Port", 1);
    ini.WriteInteger("Scale Settings", "Scale", 0);
    ini.WriteString("Serial Ports", "COM1", scale.StationEnd());
    QProcess station;
    ASSERT_TRUE(startStation(station)) << m_log.toStdString();
    ASSERT_EQ(station.state(), QProcess::Running) << m_log.toStdString();
    EXPECT_TRUE(m_log.contains("drawn by the station"))
        << "no window manager on this display: " << m_log.toStdString();
    Pictures pictures(display);
    const auto stop = qScopeGuard([&] {
        // How the screen looked when the walk stopped short.
        if (HasFailure()) pictures.Step("stopped-here", [](const TSeen&) { return true; });
        station.kill();
        station.waitForFinished(5000);
    });

    const QSize screen = display.Picture().size();
    ASSERT_FALSE(screen.isEmpty()) << "the display's frame buffer cannot be read";
    const auto front = [&](const TSeen& s) { return inFront(s, screen); };
    const auto stacked = [&](const TSeen& s) { return overAnother(s, screen); };
    // The station's advice may come up in production at any time; the operator reads
    // it and goes on.
    const auto pause = [](std::chrono::milliseconds ms) { WaitFor([] { return false; }, ms); };
    const auto answerAdvice = [&] {
        for (const char* advice : {"Filler Error ...", "Production Mode Warning"})
            if (!display.WaitFocused(advice, 0).isEmpty()) {
                display.Key("Return");
                pause(std::chrono::milliseconds(500));
                return true;
            }
        return false;
    };
    // A key that opens a window, again when the advice took it.
    const auto openWith = [&](const QString& key, const QString& title) {
        for (int tries = 0; tries < 5; ++tries) {
            while (answerAdvice()) {
            }
            display.Key(key);
            if (!display.WaitFocused(title, 15).isEmpty()) return true;
        }
        return false;
    };
    TSeen seen;

    // The login, the tool question and the safety check.
    ASSERT_FALSE(display.WaitFocused("Operator Login", 60).isEmpty());
    seen = pictures.Step("login", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    ASSERT_TRUE(display.Type("1234"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Confirm").isEmpty());
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Safety", 60).isEmpty());
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Vorn Packaging System").isEmpty());

    // The change-over, each window over the one before it.
    ASSERT_TRUE(openWith("F2", "Action"));
    seen = pictures.Step("action", front);
    EXPECT_TRUE(front(seen)) << "the action list, outlined: " << seen.Text();
    for (int i = 0; i <= 4; ++i) // the demo plant's change-over is its fifth action
        ASSERT_TRUE(display.Key("Down"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("New Product").isEmpty());
    seen = pictures.Step("new-product", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    ASSERT_TRUE(display.Type("512"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_TRUE(display.Key("ctrl+a"));
    ASSERT_TRUE(display.Type("4242"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Warning").isEmpty()); // use the MSPEC sheet
    seen = pictures.Step("mspec-message", stacked);
    EXPECT_TRUE(stacked(seen)) << "the message apart from the form under it: " << seen.Text();
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Product Specification - MSPEC").isEmpty());
    seen = pictures.Step("mspec", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Confirm").isEmpty()); // the line clearance
    seen = pictures.Step("line-clearance", stacked);
    EXPECT_TRUE(stacked(seen)) << seen.Text();
    ASSERT_TRUE(display.Key("Return"));
    // No labeller answers here: the format download is skipped.
    ASSERT_FALSE(display.WaitFocused("Warning").isEmpty());
    seen = pictures.Step("labeller-offline", stacked);
    EXPECT_TRUE(stacked(seen)) << seen.Text();
    ASSERT_TRUE(display.Key("Return"));

    // The materials: the focus seen at every field, backwards and round again.
    ASSERT_FALSE(display.WaitFocused("Product Code = 512", 60).isEmpty());
    seen = pictures.Step("materials", front);
    ASSERT_TRUE(front(seen)) << seen.Text();
    const QRect firstBox = seen.Focus;
    QRect at = firstBox;
    const auto moved = [&](const TSeen& s) { return front(s) && s.Focus != at; };
    ASSERT_TRUE(display.Key("shift+Tab"));
    seen = pictures.Step("materials-shift-tab", moved);
    ASSERT_TRUE(moved(seen)) << "Shift+Tab: the focus seen on the field before: " << seen.Text();
    const QRect start = at = seen.Focus;
    QList<QRect> stops{start};
    for (int tab = 1; tab <= 10 && (tab == 1 || at != start); ++tab) {
        ASSERT_TRUE(display.Key("Tab"));
        seen = pictures.Step(QStringLiteral("materials-tab-%1").arg(tab), moved);
        ASSERT_TRUE(moved(seen)) << "Tab " << tab << ": the focus seen on the next field: " << seen.Text();
        at = seen.Focus;
        if (at != start) stops << at;
    }
    ASSERT_EQ(at, start) << "Tab went round every field and back";
    ASSERT_TRUE(stops.contains(firstBox));
    // From the button before the first box: a lot number in each box, then OK.
    ASSERT_TRUE(display.Key("Tab"));
    for (qsizetype box = 1; box < stops.size(); ++box) {
        ASSERT_TRUE(display.Type("2612130457"));
        ASSERT_TRUE(display.Key("Tab"));
    }
    ASSERT_TRUE(display.Key("Return"));

    ASSERT_FALSE(display.WaitFocused("Bag Tare Weight", 60).isEmpty());
    seen = pictures.Step("bag-tare", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    // Enter until the empty bag is on the scale: "Bag MUST BE on scale!" before.
    QDeadlineTimer tare(std::chrono::seconds(90));
    while (!display.WaitFocused("Bag Tare Weight", 0).isEmpty() && !tare.hasExpired()) {
        display.Key("Return");
        pause(std::chrono::milliseconds(700));
        if (!display.WaitFocused("Error", 0).isEmpty()) display.Key("Return");
    }
    ASSERT_FALSE(tare.hasExpired()) << "no empty bag on the scale for the bag tare";
    ASSERT_FALSE(display.WaitFocused("Scale Calibration Required").isEmpty());
    seen = pictures.Step("calibration", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    ASSERT_TRUE(display.Key("Return"));

    // Production, with a bag from each head; then a bag out of tolerance.
    ASSERT_FALSE(display.WaitFocused("Vorn Packaging System").isEmpty());
    ASSERT_TRUE(openWith("F2", "Action"));
    ASSERT_TRUE(display.Key("Down"));
    ASSERT_TRUE(display.Key("Down"));
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Net Weight - Left/Right Bags").isEmpty());
    seen = pictures.Step("net-weights", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    // With both bags read the shift list has the focus: a shift, on to Okay, Enter. Keys
    // before that land in the weight boxes and do nothing there.
    QDeadlineTimer net(std::chrono::seconds(90));
    while (!display.WaitFocused("Net Weight - Left/Right Bags", 0).isEmpty() && !net.hasExpired()) {
        pause(std::chrono::seconds(2));
        display.Key("Down");
        display.Key("Tab");
        display.Key("Return");
    }
    ASSERT_FALSE(net.hasExpired()) << "the net weights were not taken";
    for (QDeadlineTimer production(std::chrono::seconds(5)); !production.hasExpired();)
        if (!answerAdvice()) pause(std::chrono::milliseconds(300));
    ASSERT_TRUE(scale.Control("bag 300"));
    QDeadlineTimer odd(std::chrono::seconds(30));
    while (display.WaitFocused("Warning", 0).isEmpty() && !odd.hasExpired())
        if (!answerAdvice()) pause(std::chrono::milliseconds(200));
    ASSERT_FALSE(odd.hasExpired()) << "no tolerance message";
    // The alarm draws its own edge on the colour of its severity; its OK is outlined.
    seen = pictures.Step("out-of-tolerance", [](const TSeen& s) { return !s.Focus.isNull(); });
    EXPECT_FALSE(seen.Focus.isNull()) << seen.Text();
    EXPECT_TRUE(seen.Frame.isNull() || front(seen)) << seen.Text();
    ASSERT_TRUE(display.Key("Return"));
    // The machine stops: no more bags, and no more messages about them.
    ASSERT_TRUE(scale.Control("pause"));

    // The bins, and the totes over them.
    ASSERT_TRUE(openWith("F6", "System #3 - PM #5 - Bin Control"));
    seen = pictures.Step("bins", front);
    EXPECT_TRUE(front(seen)) << seen.Text();
    ASSERT_TRUE(display.Key("w"));
    ASSERT_FALSE(display.WaitFocused("System #3 - PM #5 - WB Tote Control").isEmpty());
    seen = pictures.Step("totes", stacked);
    EXPECT_TRUE(stacked(seen)) << "the totes over the bins, not beside them: " << seen.Text();
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("System #3 - PM #5 - Bin Control").isEmpty());
    seen = pictures.Step("bins-again", front);
    EXPECT_TRUE(front(seen)) << "bright again once the totes are gone: " << seen.Text();
    EXPECT_EQ(seen.DimmedEdges, 0) << seen.Text();
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_FALSE(display.WaitFocused("Vorn Packaging System").isEmpty());
}

TEST_F(Keyboard, AStartWithoutTheDatabaseSaysWhyAndEndsWithAFailure) {
    // No mysqlconn.ini at all.
    QProcess station;
    QProcessEnvironment env = display.Environment();
    station.setProcessEnvironment(env);
    station.start(StationPath(), {"--settings-dir", files.Dir()});
    ASSERT_TRUE(station.waitForStarted(5000));
    WaitFor([] { return false; }, std::chrono::milliseconds(1500)); // the message is up
    ASSERT_TRUE(display.Key("Return"));
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(station.readAllStandardError());
    EXPECT_TRUE(err.contains("mysqlconn.ini is missing")) << err.toStdString();
}

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    const struct {
        QStringList args;
        int code;
        const char* out; // what standard output or error holds
    } cases[] = {
        {{"--help"}, 0, "usage: vorn"},
        {{"--version"}, 0, "vorn 4.0.0.1"},
        {{"--no-such-option"}, 2, "unknown argument: --no-such-option"},
        {{"--settings-dir", "/no/such/folder"}, 2, "no such folder"},
    };
    for (const auto& c : cases) {
        QProcess vorn;
        vorn.setProcessEnvironment(env);
        vorn.start(StationPath(), c.args);
        ASSERT_TRUE(vorn.waitForFinished(10000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(vorn.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vorn.exitCode(), c.code) << c.args.join(' ').toStdString();
        const QString out =
            QString::fromLocal8Bit(vorn.readAllStandardOutput() + vorn.readAllStandardError());
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
    }
}
