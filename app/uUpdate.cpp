#include "app/uUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

Q_LOGGING_CATEGORY(lcUpdate, "vorn.update", QtWarningMsg)

namespace {
QByteArray signedMessage(const QByteArray& program, const QString& version) {
    return QByteArrayLiteral("vorn update\n") + version.toUtf8() + '\n' + program;
}
} // namespace

QString PaddedVersion(const QString& version) {
    QStringList parts;
    for (const QString& p : version.trimmed().split(QLatin1Char('.')))
        parts << p.rightJustified(4, QLatin1Char('0'));
    return parts.join(QLatin1Char('.'));
}

bool IsNewerVersion(const QString& running, const QString& candidate) {
    return PaddedVersion(running) < PaddedVersion(candidate);
}

QByteArray SignUpdate(const QByteArray& program, const QString& version, const QByteArray& secretKey) {
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    const QByteArray message = signedMessage(program, version);
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QByteArrayLiteral("version=") + version.toUtf8() + QByteArrayLiteral("\nsignature=") +
           sig.toBase64() + '\n';
}

namespace {
// An open file, closed when it goes.
struct TFd {
    int Fd = -1;
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0) ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
};

// Opens without following a link and without waiting on a pipe or device; only a plain
// file within `maxBytes` is taken, judged on what was opened, not on the path again.
int openPlain(const QString& path, qint64 maxBytes, struct stat* st, QString* why) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = errno == ELOOP ? QStringLiteral("a link") : QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_size > maxBytes) {
        *why = QStringLiteral("not a plain file within bounds");
        ::close(fd);
        return -1;
    }
    return fd;
}

QString identity(const struct stat& st) {
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

// A file cut short while it is mapped raises SIGBUS on the next page read: the check
// then fails instead of ending the station.
thread_local sigjmp_buf* t_busJump = nullptr;
void onBus(int sig) {
    if (t_busJump) siglongjmp(*t_busJump, 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Ed25519 signs one contiguous message: "vorn update\n", the version, "\n" and the
// program. The program is mapped right behind a page that ends with the rest, so the
// message is checked where it lies, never copied.
bool verifyMapped(int fd, qint64 size, const QByteArray& head, const QByteArray& sig, const QByteArray& key) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (head.size() > page || size <= 0) return false;
    const size_t total = size_t(page) + size_t(size);
    void* region = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    char* base = static_cast<char*>(region);
    bool ok = ::mmap(base + page, size_t(size), PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED;
    if (ok) {
        std::memcpy(base + page - head.size(), head.constData(), size_t(head.size()));
        const unsigned char* message = reinterpret_cast<const unsigned char*>(base + page - head.size());
        struct sigaction bus = {}, before = {};
        bus.sa_handler = onBus;
        sigemptyset(&bus.sa_mask);
        ::sigaction(SIGBUS, &bus, &before);
        sigjmp_buf jump;
        if (sigsetjmp(jump, 1) == 0) {
            t_busJump = &jump;
            ok = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()), message,
                                             quint64(head.size()) + quint64(size),
                                             reinterpret_cast<const unsigned char*>(key.constData())) == 0;
        } else {
            ok = false;
        }
        t_busJump = nullptr;
        ::sigaction(SIGBUS, &before, nullptr);
    }
    ::munmap(region, total);
    return ok;
}

// Copies `size` bytes of the opened file into a new file of ours; false when it could
// not, or the source was shorter than it said.
bool copyOut(int from, qint64 size, const QString& to, QString* why) {
    QFile::remove(to);
    TFd out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700));
    if (out.Fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    off_t at = 0;
    bool kernelCopy = true;
    QByteArray buffer;
    while (at < size) {
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(from, &at, out.Fd, nullptr, size_t(size - at), 0);
            // Between file systems of different kinds (the plant's share and a local
            // disk) the kernel may not copy: the bytes then pass through here.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.isEmpty()) buffer.resize(1 << 20);
            n = ::pread(from, buffer.data(), size_t(std::min<qint64>(buffer.size(), size - at)), at);
            if (n > 0 && ::write(out.Fd, buffer.constData(), size_t(n)) != n) n = -1;
            if (n > 0) at += n;
        }
        if (n <= 0) {
            *why = n == 0 ? QStringLiteral("the program was cut short")
                          : QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    if (::fsync(out.Fd) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// What an earlier look found, per program: the files as they were, and its verdict.
struct TLook {
    QString Files;
    QString Staged; // the staged copy's own identity, when there was one
    TUpdate Result;
};
QHash<QString, TLook>& looks() {
    static QHash<QString, TLook> h;
    return h;
}
} // namespace

std::optional<TUpdate> FindUpdate(const QString& folder, const QString& programName,
                                  const QByteArray& publicKey, const QString& staging,
                                  const QString& runningVersion) {
    TUpdate u;
    u.Program = QDir(folder).filePath(programName);
    struct stat any;
    if (::lstat(QFile::encodeName(u.Program).constData(), &any) != 0) return std::nullopt;
    const auto refuse = [&](const QString& why) {
        u.Why = why;
        u.Staged.clear();
        if (!staging.isEmpty()) QFile::remove(staging);
        qCWarning(lcUpdate) << "update" << u.Program << "refused:" << why;
        return u;
    };
    const QString sigPath =
        QDir(folder).filePath(QFileInfo(programName).completeBaseName() + QStringLiteral(".sig"));
    struct stat sigStat, progStat;
    QString why;
    if (::lstat(QFile::encodeName(sigPath).constData(), &any) != 0)
        return refuse(QStringLiteral("it has no signature file"));
    // Only plain files of a sane size are read: a pipe or a device there would hold
    // the login up, a huge file every station's memory.
    TFd sigFd(openPlain(sigPath, kMaxSignatureBytes, &sigStat, &why));
    if (sigFd.Fd < 0) return refuse(QStringLiteral("its signature file is not a signature file"));
    QByteArray sigText(int(sigStat.st_size), Qt::Uninitialized);
    if (::read(sigFd.Fd, sigText.data(), size_t(sigText.size())) != sigText.size())
        return refuse(QStringLiteral("its signature file cannot be read"));
    QByteArray sig;
    for (const QByteArray& line : sigText.split('\n')) {
        if (line.startsWith("version=")) u.Version = QString::fromUtf8(line.mid(8)).trimmed();
        if (line.startsWith("signature=")) sig = QByteArray::fromBase64(line.mid(10).trimmed());
    }
    if (!QRegularExpression(QStringLiteral("^[0-9]+(\\.[0-9]+){0,3}$")).match(u.Version).hasMatch() ||
        sig.size() != crypto_sign_BYTES) {
        u.Version.clear();
        return refuse(QStringLiteral("its signature file is damaged"));
    }
    // A program that says it is no newer is nothing to install: not even looked at.
    if (!runningVersion.isEmpty() && !IsNewerVersion(runningVersion, u.Version)) {
        u.NotNewer = true;
        return u;
    }
    if (sodium_init() < 0) return refuse(QStringLiteral("the signature check could not start"));
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return refuse(QStringLiteral("no site key to check it with ([Update] PublicKey of the settings)"));
    TFd prog(openPlain(u.Program, kMaxProgramBytes, &progStat, &why));
    if (prog.Fd < 0) return refuse(QStringLiteral("it is not a program file"));

    // The same files as at the last look, with the same key, and its staged copy still
    // as it was: its verdict stands.
    const QString files = identity(progStat) + QLatin1Char('|') + identity(sigStat) + QLatin1Char('|') +
                          QString::fromLatin1(publicKey.toHex()) + QLatin1Char('|') + staging;
    const auto seen = looks().constFind(u.Program);
    if (seen != looks().constEnd() && seen->Files == files) {
        struct stat st;
        const bool stagedThere =
            staging.isEmpty() || !seen->Result.Verified ||
            (::lstat(QFile::encodeName(staging).constData(), &st) == 0 && identity(st) == seen->Staged);
        if (stagedThere) return seen->Result;
    }

    int checkFd = prog.Fd;
    qint64 size = progStat.st_size;
    TFd staged(-1);
    if (!staging.isEmpty()) {
        if (!copyOut(prog.Fd, size, staging, &why))
            return refuse(QStringLiteral("it could not be copied beside the running program (%1)").arg(why));
        staged.Fd = ::open(QFile::encodeName(staging).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (staged.Fd < 0) return refuse(QStringLiteral("its copy cannot be read"));
        checkFd = staged.Fd;
        u.Staged = staging;
    }
    if (!verifyMapped(checkFd, size, QByteArrayLiteral("vorn update\n") + u.Version.toUtf8() + '\n', sig,
                      publicKey)) {
        refuse(QStringLiteral("it is not signed with this site's key"));
        // Refused until it changes: an unsigned program is not copied and hashed again
        // at every login.
        looks().insert(u.Program, TLook{files, QString(), u});
        return u;
    }
    u.Verified = true;
    struct stat st;
    if (!staging.isEmpty() && ::fstat(staged.Fd, &st) == 0) u.StagedId = identity(st);
    looks().insert(u.Program, TLook{files, u.StagedId, u});
    return u;
}

bool InstallStaged(const TUpdate& update, const QString& target, QString* why) {
    if (!update.Verified || update.Staged.isEmpty()) {
        if (why) *why = QStringLiteral("no checked copy of the program");
        return false;
    }
    // The copy checked is the one renamed: nothing may have changed it meanwhile.
    struct stat st;
    if (::lstat(QFile::encodeName(update.Staged).constData(), &st) != 0 || identity(st) != update.StagedId) {
        if (why) *why = QStringLiteral("its checked copy %1 changed after the check").arg(update.Staged);
        QFile::remove(update.Staged);
        looks().remove(update.Program);
        return false;
    }
    QFile::setPermissions(update.Staged, QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner);
    const QString old = target + QStringLiteral(".old");
    QFile::remove(old);
    if (!QFile::copy(target, old)) {
        if (why) *why = QStringLiteral("the running program could not be kept as %1").arg(old);
        return false;
    }
    // rename(2) replaces the target in one step: a station started meanwhile finds the
    // old program or the new one, never a part of either.
    if (::rename(QFile::encodeName(update.Staged).constData(), QFile::encodeName(target).constData()) != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    looks().remove(update.Program);
    return true;
}

namespace {
bool installBytes(const QByteArray& program, const QString& target, QString* why) {
    // The new program is written whole beside the old one first.
    const QString fresh = target + QStringLiteral(".new");
    QFile::remove(fresh);
    {
        QSaveFile out(fresh);
        if (!out.open(QIODevice::WriteOnly) || out.write(program) < 0 || !out.commit()) {
            if (why) *why = out.errorString();
            QFile::remove(fresh);
            return false;
        }
    }
    QFile::setPermissions(fresh, QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner);
    const QString old = target + QStringLiteral(".old");
    QFile::remove(old);
    if (!QFile::copy(target, old)) {
        if (why) *why = QStringLiteral("the running program could not be kept as %1").arg(old);
        QFile::remove(fresh);
        return false;
    }
    // rename(2) replaces the target in one step: a station started meanwhile finds the
    // old program or the new one, never a part of either.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(fresh);
        return false;
    }
    return true;
}
} // namespace

bool InstallUpdate(const QString& source, const QString& target, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (why) *why = in.errorString();
        return false;
    }
    return installBytes(in.readAll(), target, why);
}
