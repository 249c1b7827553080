// vorn-page: shows one web page full screen for the station (the safety check, the
// help page) and tells the station what the operator answered.
//   vorn-page [--mode check|help|view] [--title TITLE] ADDRESS
// On standard output, one line each: "shown" when the window is up, "loaded OK TITLE"
// when a document completed (OK is 1 or 0), then the answer: "accept" or "decline"
// (check mode) or "left" (help and view modes). In view mode the address may be empty
// (an empty page). Exit code 0 after "accept" or "left", 1 after
// "decline", 2 for a wrong command line, 3 when the window ended without an answer.
// Only web pages (http, https) are shown, and the help page keeps to its own host: any
// other address, given or followed, is not shown; the window says so in the page's
// place, and "refused ADDRESS" is written (and the reason on standard error).
#include "fPage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <QWebEngineProfile>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    // Each line as it happens: the station times the answer by its arrival.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int usageError(const QString& text) {
    QTextStream(stderr) << "vorn-page: " << text << " (see vorn-page --help)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The command line is read before the window system is reached, so --help and
    // --version answer without a display.
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Shows one web page full screen for the Vorn station."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("check: Accept and Decline; help: Esc leaves; view: a "
                                                 "procedure, Ok or Esc leaves."),
                                  QStringLiteral("check|help|view"), QStringLiteral("check"));
    const QCommandLineOption titleOption(QStringLiteral("title"),
                                         QStringLiteral("View mode's caption, before \"...\"."),
                                         QStringLiteral("title"));
    p.addOptions({help, version, mode, titleOption});
    p.addPositionalArgument(QStringLiteral("address"), QStringLiteral("The page to show."));
    if (!p.parse(args)) return usageError(p.errorText());
    if (p.isSet(help)) {
        QTextStream(stdout) << p.helpText();
        return 0;
    }
    if (p.isSet(version)) {
        QTextStream(stdout) << "vorn-page " << VORN_VERSION << '\n';
        return 0;
    }
    const QString modeText = p.value(mode);
    TPageMode pageMode = TPageMode::Check;
    if (modeText == QLatin1String("help"))
        pageMode = TPageMode::Help;
    else if (modeText == QLatin1String("view"))
        pageMode = TPageMode::View;
    else if (modeText != QLatin1String("check"))
        return usageError(QStringLiteral("unknown mode '%1'").arg(modeText));
    if (p.positionalArguments().size() != 1) return usageError(QStringLiteral("one address expected"));
    const QString addressText = p.positionalArguments().first().trimmed();
    QUrl address;
    // A procedure without an address opens an empty page; anything else needs one.
    if (!(pageMode == TPageMode::View && addressText.isEmpty())) {
        address = QUrl::fromUserInput(addressText);
        if (!address.isValid()) return usageError(QStringLiteral("'%1' is no address").arg(addressText));
    }

    // The browser's sandbox cannot run as root; a station run as root shows its pages
    // without it rather than not at all.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorn-page"));
    QApplication::setOverrideCursor(Qt::BlankCursor);

    // Off the record and without a cache: every page is read from the server as it is
    // now, and nothing of it is kept on the station.
    QWebEngineProfile profile;
    profile.setHttpCacheType(QWebEngineProfile::NoCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    int code = 3;
    {
        TfrmPage page(&profile, address, pageMode, p.value(titleOption));
        QObject::connect(&page, &TfrmPage::shown, [] { say(QStringLiteral("shown")); });
        QObject::connect(&page, &TfrmPage::loaded, [](bool ok, const QString& title) {
            say(QStringLiteral("loaded %1 %2").arg(ok ? 1 : 0).arg(title.simplified()));
        });
        QObject::connect(&page, &TfrmPage::refused, [](const QUrl& address, const QString& why) {
            say(QStringLiteral("refused %1").arg(address.toString()));
            QTextStream(stderr) << "vorn-page: refused " << address.toString() << ": " << why << '\n';
        });
        QObject::connect(&page, &TfrmPage::answered, [&code](const QString& answer) {
            say(answer);
            code = answer == QLatin1String("decline") ? 1 : 0;
        });
        page.exec();
    }
    return code;
}
