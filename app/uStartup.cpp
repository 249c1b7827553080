#include "app/uStartup.h"

#include "app/fNetW.h"
#include "base/uClock.h"
#include "base/uEnv.h"
#include "base/uForms.h"
#include "base/uWindowFrames.h"

#include "uVersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>

#include <cstdio>
#include <cstring>

#include <memory>

namespace {
const char kUsage[] = "usage: vorn [--settings-dir DIR]\n"
                      "       vorn --help | --version\n"
                      "\n"
                      "The operator station of one packing machine, full screen and worked from the\n"
                      "keyboard. It reads its settings (vorn.ini), its database connection\n"
                      "(mysqlconn.ini) and keeps the records waiting for the database\n"
                      "(vorn-records.sqlite) in DIR; without it, beside the program, named after\n"
                      "it, when one of them is there, else in $VORN_SETTINGS_DIR or\n"
                      "~/.config/vorn (made if missing).\n"
                      "\n"
                      "  --settings-dir DIR  the folder of the station's files\n"
                      "  --help              this text\n"
                      "  --version           the program's version\n";

struct TCommandLine {
    bool Help = false;
    bool Version = false;
    QString SettingsDir;
    QString Error;
};

// Read before any window exists: --help and --version answer without a display.
TCommandLine parse(int argc, char** argv) {
    TCommandLine c;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            c.Help = true;
        } else if (!std::strcmp(a, "--version")) {
            c.Version = true;
        } else if (!std::strcmp(a, "--settings-dir")) {
            if (i + 1 >= argc) {
                c.Error = QStringLiteral("--settings-dir needs a folder");
                break;
            }
            c.SettingsDir = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strncmp(a, "-platform", 9) || !std::strncmp(a, "-style", 6) ||
                   !std::strncmp(a, "-qwindow", 8)) {
            // Qt's own options (-platform offscreen ...) pass to Qt with their value.
            if (i + 1 < argc && argv[i + 1][0] != '-') ++i;
        } else {
            c.Error = QStringLiteral("unknown argument: %1").arg(QString::fromLocal8Bit(a));
            break;
        }
    }
    return c;
}
} // namespace

int RunStation(int argc, char** argv) {
    const TCommandLine cmd = parse(argc, argv);
    if (!cmd.Error.isEmpty()) {
        std::fprintf(stderr, "vorn: %s\n%s", qPrintable(cmd.Error), kUsage);
        return 2;
    }
    if (cmd.Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd.Version) {
        std::printf("vorn %s\n", VORN_VERSION_TEXT);
        return 0;
    }
    if (!cmd.SettingsDir.isEmpty() && !QFileInfo(cmd.SettingsDir).isDir()) {
        std::fprintf(stderr, "vorn: --settings-dir %s: no such folder\n", qPrintable(cmd.SettingsDir));
        return 2;
    }
    // The whole command line, before Qt takes its own options (-platform ...) out of
    // it: a new program that takes this one's place gets it as it was.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    PinLocalTimeZone();
    QApplication app(argc, argv);
    TWindowFrames::Install();
    QApplication::setApplicationName(QStringLiteral("Vorn"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorn"));
    QApplication::setApplicationVersion(QStringLiteral(VORN_VERSION_TEXT));
    // Every form and message after this is drawn for the panel the station runs on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetStationScreenHeight(screen->geometry().height());
    const QString baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    TStationEnv env = TStationEnv::BesideExecutable();
    if (!cmd.SettingsDir.isEmpty()) {
        env = TStationEnv::InFolder(cmd.SettingsDir, baseName);
    } else if (!QFileInfo::exists(env.SettingsFile) && !QFileInfo::exists(env.ConnectionFile)) {
        // An installed program (/usr/bin, started from the desktop entry) has no
        // settings beside it and may not write there: the account's own folder.
        QString dir = qEnvironmentVariable("VORN_SETTINGS_DIR");
        if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/vorn");
        // Its connection file holds a password: the folder is the account's alone.
        const bool made = !QFileInfo::exists(dir);
        if (!QDir().mkpath(dir) ||
            (made && !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
            std::fprintf(stderr, "vorn: cannot make the settings folder %s\n", qPrintable(dir));
            return 2;
        }
        std::fprintf(stderr, "vorn: settings in %s\n", qPrintable(dir));
        env = TStationEnv::InFolder(dir, baseName);
    }
    auto window = std::make_unique<TfrmNetW>(env);
    window->show();
    const int rc = app.exec();
    if (window->StartFailed()) return 1;
    const QString next = window->Station().RestartProgram();
    // A new program takes this one's place once this one has let go of its ports, its
    // connections and its record queue; it gets the same arguments.
    window.reset();
    if (!next.isEmpty() && !QProcess::startDetached(next, arguments)) {
        std::fprintf(stderr, "vorn: the new program %s could not be started\n", qPrintable(next));
        return 1;
    }
    return rc;
}
