#include "app/uStartup.h"

#include "app/fNetW.h"
#include "base/uEnv.h"

#include "uVersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] = "usage: vorn [--settings-dir DIR]\n"
                      "       vorn --help | --version\n"
                      "\n"
                      "The operator station of one packing machine, full screen and worked from the\n"
                      "keyboard. It reads its settings (vorn.ini), its database connection\n"
                      "(mysqlconn.ini) and keeps the records waiting for the database\n"
                      "(vorn-records.sqlite) beside the program, named after it, or in DIR.\n"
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorn"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorn"));
    QApplication::setApplicationVersion(QStringLiteral(VORN_VERSION_TEXT));
    TStationEnv env = TStationEnv::BesideExecutable();
    if (!cmd.SettingsDir.isEmpty()) {
        env = TStationEnv::InFolder(cmd.SettingsDir,
                                    QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    }
    TfrmNetW window(env);
    window.show();
    const int rc = app.exec();
    if (window.StartFailed()) return 1;
    return rc;
}
