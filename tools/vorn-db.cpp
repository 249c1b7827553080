// The plant database's maintenance, for the plant's IT: the site's password mode
// (how the stations keep passwords) is read and switched here.
#include "data/uExpress.h"
#include "workflow/uUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] = "usage: vorn-db [--connection FILE] password-mode [plain|both|hashed]\n"
                      "       vorn-db --help | --version\n"
                      "\n"
                      "The plant database of the stations, reached as a station reaches it: FILE is a\n"
                      "station's mysqlconn.ini (by default the one of $VORN_SETTINGS_DIR, else of\n"
                      "~/.config/vorn).\n"
                      "\n"
                      "  password-mode         says how the site keeps passwords\n"
                      "  password-mode MODE    switches it: plain (the password itself, as older stations\n"
                      "                        keep it), both (the password decides, its hash follows it)\n"
                      "                        or hashed (the hash alone: switch once every station of\n"
                      "                        the site runs this version; the remaining passwords are\n"
                      "                        hashed and their plain texts cleared)\n";

QString defaultConnection() {
    QString dir = qEnvironmentVariable("VORN_SETTINGS_DIR");
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/vorn");
    return QDir(dir).filePath(QStringLiteral("mysqlconn.ini"));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString connection = defaultConnection();
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(a, "--version")) {
            std::printf("vorn-db %s\n", VORN_VERSION);
            return 0;
        }
        if (!std::strcmp(a, "--connection")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vorn-db: --connection needs a file\n%s", kUsage);
                return 2;
            }
            connection = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        words << QString::fromLocal8Bit(a);
    }
    if (words.isEmpty() || words.first() != QLatin1String("password-mode") || words.size() > 2) {
        std::fprintf(stderr, "vorn-db: %s\n%s",
                     words.isEmpty() ? "a command, please"
                                     : qPrintable(QStringLiteral("unknown: ") + words.join(' ')),
                     kUsage);
        return 2;
    }
    TPasswordMode to = TPasswordMode::Unset;
    if (words.size() == 2) {
        for (TPasswordMode m : {TPasswordMode::Plain, TPasswordMode::Both, TPasswordMode::Hashed})
            if (words.at(1) == PasswordModeName(m)) to = m;
        if (to == TPasswordMode::Unset) {
            std::fprintf(stderr, "vorn-db: the mode is plain, both or hashed, not %s\n",
                         qPrintable(words.at(1)));
            return 2;
        }
    }
    QString problem;
    const TMySqlSettings settings = ReadMySqlSettingsFile(connection, &problem);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "vorn-db: %s\n", qPrintable(problem));
        return 1;
    }
    TCbase db(settings);
    if (!db.IsConnected()) {
        std::fprintf(stderr, "vorn-db: the database (schema %s, from %s) says: %s\n",
                     qPrintable(settings.Schema), qPrintable(QDir::toNativeSeparators(connection)),
                     qPrintable(db.ErrorText()));
        return 1;
    }
    SetCbase(&db);
    int rc = 0;
    if (to == TPasswordMode::Unset) {
        const TPasswordSite site = ReadPasswordSite();
        if (!site.Read) {
            std::fprintf(stderr, "vorn-db: the password mode cannot be read\n");
            rc = 1;
        } else {
            std::printf("password mode: %s%s%s\n", qPrintable(PasswordModeName(site.Mode)),
                        site.Note.isEmpty() ? "" : " — ", qPrintable(site.Note));
        }
    } else {
        QString report;
        const bool ok = SwitchPasswordMode(to, &report);
        std::fprintf(ok ? stdout : stderr, "%s%s\n", ok ? "" : "vorn-db: ", qPrintable(report));
        rc = ok ? 0 : 1;
    }
    SetCbase(nullptr);
    return rc;
}
