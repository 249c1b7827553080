/*
 * Runs the login's update look: FindUpdate looks for a signed, newer program in the update folder,
 * a refusal is explained to the operator, and on Yes InstallStaged installs the checked copy. The
 * program's bytes go from the folder under `path` to a staged copy beside the running program and,
 * after a Yes, over the running program. Every path that does not install returns GoOn; only a
 * completed install returns Restart.
 */
#include "app/uUpdateCheck.h"

#include "app/uUpdate.h"
#include "base/uPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

// Declares the category defined in uUpdate.cpp, so refusals logged there and install failures
// logged here go under the same name.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

TUpdateCheck CheckForUpdate(const QString& path, const QString& runningProgram, const QString& runningVersion,
                            const QByteArray& publicKey) {
    // For a path of /plant the folder is /plant/UpdatVorn, and the program looked for there has
    // the running program's file name.
    const QString folder = QDir(path).filePath(QStringLiteral("UpdatVorn"));
    // The checked copy waits beside the running program: those bytes are installed.
    const QString staging = runningProgram + QStringLiteral(".new");
    // With runningVersion given, FindUpdate stops before opening the program when its signature
    // file names no newer version; any refusal empties Staged and removes the staging file.
    const std::optional<TUpdate> update =
        FindUpdate(folder, QFileInfo(runningProgram).fileName(), publicKey, staging, runningVersion);
    // A program that says it is no newer is nothing to install, signed or not; a copy
    // of one checked before is not kept.
    if (!update || update->NotNewer) {
        // Also reached when the folder holds no program of that name (nullopt), so a copy staged
        // by an earlier look is dropped with the update that made it.
        QFile::remove(staging);
        return TUpdateCheck::GoOn;
    }
    // Unverified covers every refusal FindUpdate gives, from a missing signature file to a bad
    // signature; Why carries that reason into the message.
    if (!update->Verified) {
        ShowMessageBox(
            QStringLiteral("The program in %1 was not installed: %2.\r\n\r\nThis station goes on with "
                           "version %3. Tell the plant's maintenance.")
                .arg(QDir::toNativeSeparators(update->Program), update->Why, runningVersion),
            TMsgKind::Warning, TMsgButtons::Ok);
        return TUpdateCheck::GoOn;
    }
    // Any answer but Yes leaves the staged copy in place; while the files and that copy are
    // unchanged, FindUpdate's remembered verdict serves the next look.
    if (ShowMessageBox(QStringLiteral("There is a new version of VORN.EXE. Update now?"),
                       TMsgKind::Confirmation, TMsgButtons::Yes) != TMsgResult::Yes)
        return TUpdateCheck::GoOn;
    QString why;
    // Refuses when the staged copy no longer matches the identity it had when checked, and keeps
    // the running program as runningProgram + ".old" before renaming.
    if (!InstallStaged(*update, runningProgram, &why)) {
        qCWarning(lcUpdate) << "update" << update->Program << "could not be installed:" << why;
        ShowMessageBox(
            QStringLiteral("The new version could not be installed: %1.\r\n\r\nThis station goes on "
                           "with version %2.")
                .arg(why, runningVersion),
            TMsgKind::Error, TMsgButtons::Ok);
        return TUpdateCheck::GoOn;
    }
    qCInfo(lcUpdate) << "version" << update->Version << "installed over" << runningVersion;
    return TUpdateCheck::Restart;
}
