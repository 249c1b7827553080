#pragma once
// The station's program updates itself from the plant's update folder (Path/UpdatVorn)
// only with a program signed by the site's key: whoever can write to that folder must
// not be able to run code on every station. The signature file beside the program
// ("vorn.sig") names the version and holds an Ed25519 signature over
// "vorn update\n", the version, "\n" and the program's bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct TUpdate {
    QString Program; // the new program in the update folder
    QString Version; // as its signature file names it (empty when that is unreadable)
    // The copy of the program whose signature was checked, beside the running program:
    // these bytes, and no later state of the folder's file, are what is installed.
    QString Staged;
    QString StagedId; // the copy as it was checked (device, inode, size, times)
    bool Verified = false;
    bool NotNewer = false; // its version is not newer than the running one's
    QString Why;           // when not verified: what is wrong, for the operator and the log
};

// The program of that name in the folder with its signature checked against the
// site's public key (32 bytes); none when the folder holds no such program. The file
// is opened once (never through a link, never waiting on a pipe), checked as opened,
// copied to `staging` when given and the signature checked over that copy (else over
// the opened file itself), mapped, not read into memory. A file unchanged since the
// last look (its inode, size and times, and its signature file's) is not checked again.
// With `runningVersion`, a program whose signature file names no newer version is
// left alone (NotNewer).
std::optional<TUpdate> FindUpdate(const QString& folder, const QString& programName,
                                  const QByteArray& publicKey, const QString& staging = QString(),
                                  const QString& runningVersion = QString());

// Versions as the plant compares them: each number padded to four digits, the texts
// compared. True when `candidate` is newer than `running`.
QString PaddedVersion(const QString& version);
bool IsNewerVersion(const QString& running, const QString& candidate);

// The signature file's text for a program, signed with a 64-byte secret key.
QByteArray SignUpdate(const QByteArray& program, const QString& version, const QByteArray& secretKey);

// Programs and signature files larger than these are not read.
constexpr qint64 kMaxProgramBytes = 512LL * 1024 * 1024;
constexpr qint64 kMaxSignatureBytes = 4096;

// Puts `source` in the place of `target` in one step (a copy beside the target, then
// a rename over it), keeping the old program as target + ".old"; the target is never
// half written. False, with the reason, when it could not; the old program stays.
bool InstallUpdate(const QString& source, const QString& target, QString* why);
// The staged copy of a verified update, renamed over the target (kept as ".old").
bool InstallStaged(const TUpdate& update, const QString& target, QString* why);
