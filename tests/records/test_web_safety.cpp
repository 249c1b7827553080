// The web safety check and the help page, end to end: the station's dialog starts the
// real page program on a virtual display with no window manager, the page comes from
// a web server of the test's own, and the operator's keys are pressed on the display.
// What the station records and what the server was asked are checked after.
#include "Database.h"
#include "PageServer.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"
#include "Xvfb.h"

#include "base/uDialogs.h"
#include "base/uDisplay.h"
#include "base/uShared.h"
#include "records/fWebProc.h"
#include "records/fWebSft.h"
#include "records/uPage.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {
class WebSafety : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        display = new XvfbDisplay(1024, 768);
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(display->Ok()) << "Xvfb did not start";
        ASSERT_TRUE(server.Ok());
        Shared().reset();
        StationDisplay().Reset();
        LoadDemoPlant();
        Shared().Setup.MachineNo = 5;
        LoadActions();
        Workflow().OperatorInitials = "JD";
        Workflow().CurrentAction = FindActionByType(' ');
        // The page program goes to the virtual display; this test's own widgets stay
        // offscreen. A page that never shows ends after a while, and the test with it.
        qputenv("DISPLAY", display->Name().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        SetPageProgram(wrapper(QStringLiteral("exec timeout 90 '%1' \"$@\"").arg(PagePath())));
        // The station's own host, with the form the station registers.
        m_scripted = SetDialogHost(nullptr);
        RegisterWebSafetyDialog();
    }
    void TearDown() override {
        SetDialogHost(m_scripted);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Shared().reset();
        StationDisplay().Reset();
        DbTest::TearDown();
    }
    // A page program made of a shell script, in the test's folder.
    QString wrapper(const QString& body) {
        const QString path = m_dir.filePath(QStringLiteral("page-%1").arg(++m_scripts));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body.toLocal8Bit() + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    static XvfbDisplay* display;
    PageServer server;
    QTemporaryDir m_dir;
    int m_scripts = 0;
    TDialogHost* m_scripted = nullptr;
};
XvfbDisplay* WebSafety::display = nullptr;

// The pages the server was asked for (request lines), each asked afresh: never a
// request that a page kept from before would make (a cache's conditional request).
QStringList pagesAsked(const PageServer& server) {
    QStringList asked;
    for (const QByteArray& r : server.Requests()) {
        const QByteArray line = r.split('\n').first().trimmed();
        if (line.contains("favicon")) continue;
        asked << QString::fromLatin1(line);
        EXPECT_FALSE(r.toLower().contains("if-none-match")) << r.toStdString();
        EXPECT_FALSE(r.toLower().contains("if-modified-since")) << r.toStdString();
    }
    return asked;
}

// Presses `keys` on the display once the window that holds the keyboard has the
// title `title` (the page's title is the caption once the page has loaded): a window
// found by its title alone may not have the keyboard yet, and the keys would be lost.
// Looks every tenth of a second, up to 30 s, while the station waits for the page.
class KeysWhenFocused {
public:
    KeysWhenFocused(const XvfbDisplay& x, const QString& title, const QString& keys,
                    std::function<void()> meanwhile = {}) {
        m_deadline.setRemainingTime(std::chrono::seconds(30));
        m_look.setInterval(100);
        QObject::connect(&m_look, &QTimer::timeout, [&x, title, keys, meanwhile, this] {
            if (m_deadline.hasExpired()) {
                m_look.stop();
                return;
            }
            if (x.WaitFocused(title, 0).isEmpty()) return;
            m_look.stop();
            m_found = true;
            if (meanwhile) meanwhile();
            for (const QString& k : keys.split(' '))
                m_pressed = x.Key(k) && m_pressed;
        });
        m_look.start();
    }
    bool Done() const { return m_found && m_pressed; }

private:
    QTimer m_look;
    QDeadlineTimer m_deadline;
    bool m_found = false;
    bool m_pressed = true;
};
} // namespace

TEST_F(WebSafety, TheOperatorAnswersThePageByKeysAndTheAnswerTimeIsRecorded) {
    server.Page("/safety/index.html", "Plant Safety");
    server.Page("/index.htm", "Plant Help");
    const QString dead = QStringLiteral("http://127.0.0.1:%1/safety").arg([] {
        QTcpServer s; // a port nobody listens on
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }());
    const struct {
        const char* name;
        QString address;
        bool help;
        const char* title; // the caption to wait for
        const char* keys;
        bool result;
    } cases[] = {
        {"accepted", server.Url("/safety/index.html"), false, "Plant Safety", "Return", true},
        {"declined by its key", server.Url("/safety/index.html"), false, "Plant Safety", "alt+d", false},
        {"Esc is no answer; Tab to Decline", server.Url("/safety/index.html"), false, "Plant Safety",
         "Escape Tab Return", false},
        {"a page that does not load still takes its answer", dead, false, "Safety ...", "Down alt+a", true},
        {"help: Return does nothing, Esc leaves", server.Url("/index.htm"), true, "Plant Help",
         "Return Escape", true},
    };
    int checks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit behind; // a field of the station's own, behind the page
        behind.show();
        bool heldBack = false;
        KeysWhenFocused keys(*display, QString::fromLatin1(c.title), QString::fromLatin1(c.keys), [&] {
            QTest::keyClicks(&behind, "12");
            heldBack = behind.text().isEmpty();
        });
        EXPECT_EQ(ShowWebSafety(c.address, c.help), c.result);
        EXPECT_TRUE(keys.Done()) << "the page's window never showed that caption";
        EXPECT_TRUE(heldBack) << "the station's windows take no keys while the page is up";
        if (!c.help) ++checks;
    }
    ASSERT_TRUE(RecordsDelivered());
    const QStringList rows = Rows("select act_ion, des_cr, op_init from action order by rec_num");
    EXPECT_EQ(rows.size(), checks) << "one record per answered check, none for the help page";
    for (const QString& row : rows)
        EXPECT_TRUE(QRegularExpression("^96\t\\d+\tJD$").match(row).hasMatch()) << row.toStdString();
    EXPECT_EQ(Workflow().CurrentAction, FindActionByType(' '));

    // Each showing read the page from the server afresh, never from a cache.
    const QStringList asked = pagesAsked(server);
    EXPECT_EQ(asked, (QStringList{"GET /safety/index.html HTTP/1.1", "GET /safety/index.html HTTP/1.1",
                                  "GET /safety/index.html HTTP/1.1", "GET /index.htm HTTP/1.1"}));
}

TEST_F(WebSafety, AProcedurePageShowsUnderItsTitleWithoutACacheAndOkLeavesIt) {
    RegisterProcedurePageDialog();
    server.Page("/procs/film.html", "Splicing the film");
    // Each showing has a title of its own: the keys never reach the window of the one
    // before, which may still be closing.
    const struct {
        const char* name;
        const char* title;
        QString address;
        const char* keys;
    } cases[] = {
        {"Ok by its key", "Film splice", server.Url("/procs/film.html"), "alt+o"},
        {"Esc leaves too; read afresh", "Film splice again", server.Url("/procs/film.html"), "Escape"},
        {"no address: an empty page", "No page yet", QString(), "Return"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentProcedure(QString::fromLatin1(c.title), c.address);
        // The caption is the catalogue's title, whatever the page calls itself.
        const qsizetype before = server.Requests().size();
        KeysWhenFocused keys(
            *display, QStringLiteral("%1...").arg(QLatin1String(c.title)), QString::fromLatin1(c.keys), [&] {
                // The keys wait for the page to be asked for, so that each showing is seen.
                if (c.address.isEmpty()) return;
                EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() > before; }, 20000));
            });
        ShowProcedurePage();
        EXPECT_TRUE(keys.Done()) << "the page's window never showed that caption";
    }
    const QStringList asked = pagesAsked(server);
    EXPECT_EQ(asked, (QStringList{"GET /procs/film.html HTTP/1.1", "GET /procs/film.html HTTP/1.1"}));
}

TEST_F(WebSafety, APageProgramThatCannotShowThePageSaysSoAndCountsAsDeclined) {
    const QString missing = m_dir.filePath("no-such-page-program");
    const struct {
        const char* name;
        QString program;
        bool help;
        QString message;
    } cases[] = {
        {"missing", missing, false,
         "The safety page could not be shown: the page program " + missing +
             " is missing.\r\n\r\n"
             "The safety check counts as declined."},
        {"ends without an answer", wrapper("exit 3"), false,
         "The safety page could not be shown: the page program "},
        {"crashes", wrapper("echo shown; kill -SEGV $$"), false,
         "The safety page could not be shown: the page program "},
        {"help page", missing, true,
         "The help page could not be shown: the page program " + missing + " is missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPageProgram(c.program);
        ScriptedPrompter prompts;
        prompts.Expect(c.message);
        EXPECT_FALSE(ShowWebSafety(server.Url("/safety"), c.help));
        prompts.VerifyAllShown();
        ASSERT_EQ(prompts.Seen().size(), 1u);
        EXPECT_EQ(prompts.Seen().front().Kind, TMsgKind::Error);
    }
    ASSERT_TRUE(RecordsDelivered());
    EXPECT_TRUE(Rows("select act_ion from action").isEmpty()) << "nobody answered: nothing is recorded";
}

TEST_F(WebSafety, ThePageProgramAnswersItsCommandLineWithoutADisplay) {
    const struct {
        QStringList args;
        int exitCode;
        const char* out; // start of its standard output, or of its error output
    } cases[] = {
        {{"--version"}, 0, "vorn-page 4."},
        {{"--help"}, 0, "Usage: "},
        {{"--mode", "kiosk", "http://x/"}, 2, "vorn-page: unknown mode 'kiosk'"},
        {{}, 2, "vorn-page: one address expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(PagePath(), c.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out =
            QString::fromLocal8Bit(c.exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
    }
}

namespace {
// The page program by itself on the display: the lines it writes until `awaited` (or
// 30 s), after which it is ended.
QStringList pageLines(const XvfbDisplay& x, const QStringList& args, const QString& awaited) {
    QProcess p;
    p.setProcessEnvironment(x.Environment());
    p.start(PagePath(), args);
    QStringList lines;
    QByteArray pending;
    // The test's web server answers from this thread's events: they go on meanwhile.
    WaitFor(
        [&] {
            pending += p.readAllStandardOutput();
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
                lines << QString::fromUtf8(pending.left(nl));
            return lines.contains(awaited) || p.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    p.kill();
    p.waitForFinished(5000);
    return lines;
}
} // namespace

TEST_F(WebSafety, ThePageProgramShowsWebPagesOnly) {
    // A file of the station's own, which the browser would show as readily as a page.
    const QString secret = m_dir.filePath("secret.html");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Station Secret</title></head><body>root:x:0:0</body></html>");
    }
    const QString secretUrl = QUrl::fromLocalFile(secret).toString();
    server.Page("/index.htm", "Plant Help");
    server.Page("/help/more.htm", "More Help");
    // The same server under another host name: only the name tells it from the help site.
    const QString elsewhere = QStringLiteral("http://localhost:%1/elsewhere.htm").arg(server.Port());
    server.Page("/elsewhere.htm", "Elsewhere");
    // A page whose link is followed once it has loaded, as an operator's touch would.
    const auto following = [](const QString& title, const QString& target) {
        return QStringLiteral(
                   "<!DOCTYPE html><html><head><title>%1</title></head><body>"
                   "<a id=\"go\" href=\"%2\">more</a><script>window.addEventListener('load', () => "
                   "setTimeout(() => document.getElementById('go').click(), 200));</script>"
                   "</body></html>")
            .arg(title, target);
    };
    server.Html("/help/away.htm", following("Help Away", elsewhere));
    server.Html("/help/near.htm", following("Help Near", server.Url("/help/more.htm")));
    server.Html("/safety/away.htm", following("Safety Away", elsewhere));
    const QString source = "view-source:" + server.Url("/index.htm");
    const struct {
        const char* name;
        QStringList args;
        QString awaited;
    } cases[] = {
        {"a file of the station's", {"--mode", "check", "--", secretUrl}, "refused " + secretUrl},
        {"a path, taken as a file", {"--mode", "help", "--", secret}, "refused " + secretUrl},
        {"the browser's own page",
         {"--mode", "view", "--title", "Inner", "--", "chrome://version"},
         "refused chrome://version"},
        {"a page's source", {"--mode", "check", "--", source}, "refused " + source},
        {"a web page", {"--mode", "help", "--", server.Url("/index.htm")}, "loaded 1 Plant Help"},
        {"a help page's link off its site",
         {"--mode", "help", "--", server.Url("/help/away.htm")},
         "refused " + elsewhere},
        {"a help page's link on its site",
         {"--mode", "help", "--", server.Url("/help/near.htm")},
         "loaded 1 More Help"},
        {"a safety page's link to another web site",
         {"--mode", "check", "--", server.Url("/safety/away.htm")},
         "loaded 1 Elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = pageLines(*display, c.args, c.awaited);
        EXPECT_TRUE(lines.contains(c.awaited)) << lines.join(" | ").toStdString();
        EXPECT_FALSE(lines.contains("loaded 1 Station Secret")) << lines.join(" | ").toStdString();
    }
    // The help page's link off its site was never followed: the one request for it is
    // the safety page's.
    EXPECT_EQ(pagesAsked(server).count("GET /elsewhere.htm HTTP/1.1"), 1)
        << pagesAsked(server).join('\n').toStdString();
}
