#include "app/uUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::optional<TUpdate> FindUpdate(const QString& folder, const QString& programName,
                                  const QByteArray& publicKey) {
    TUpdate u;
    u.Program = QDir(folder).filePath(programName);
    const QFileInfo programInfo(u.Program);
    if (!programInfo.exists()) return std::nullopt;
    const auto refuse = [&](const QString& why) {
        u.Why = why;
        qCWarning(lcUpdate) << "update" << u.Program << "refused:" << why;
        return u;
    };
    const QFileInfo sigInfo(
        QDir(folder).filePath(QFileInfo(programName).completeBaseName() + QStringLiteral(".sig")));
    // Only plain files of a sane size are read: a pipe or a device there would hold
    // the login up, a huge file every station's memory.
    if (!sigInfo.exists()) return refuse(QStringLiteral("it has no signature file"));
    if (!sigInfo.isFile() || sigInfo.size() > kMaxSignatureBytes)
        return refuse(QStringLiteral("its signature file is not a signature file"));
    QFile sigFile(sigInfo.filePath());
    if (!sigFile.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("its signature file cannot be read"));
    QByteArray sig;
    for (const QByteArray& line : sigFile.readAll().split('\n')) {
        if (line.startsWith("version=")) u.Version = QString::fromUtf8(line.mid(8)).trimmed();
        if (line.startsWith("signature=")) sig = QByteArray::fromBase64(line.mid(10).trimmed());
    }
    if (!QRegularExpression(QStringLiteral("^[0-9]+(\\.[0-9]+){0,3}$")).match(u.Version).hasMatch() ||
        sig.size() != crypto_sign_BYTES) {
        u.Version.clear();
        return refuse(QStringLiteral("its signature file is damaged"));
    }
    if (sodium_init() < 0) return refuse(QStringLiteral("the signature check could not start"));
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return refuse(QStringLiteral("no site key to check it with ([Update] PublicKey of the settings)"));
    if (!programInfo.isFile() || programInfo.size() > kMaxProgramBytes)
        return refuse(QStringLiteral("it is not a program file"));
    QFile program(u.Program);
    if (!program.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("it cannot be read"));
    // These bytes are the ones checked and the ones installed: the file may change
    // after this, its checked copy does not.
    u.Bytes = program.readAll();
    const QByteArray message = signedMessage(u.Bytes, u.Version);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    quint64(message.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0) {
        u.Bytes.clear();
        return refuse(QStringLiteral("it is not signed with this site's key"));
    }
    u.Verified = true;
    return u;
}

bool InstallUpdate(const QString& source, const QString& target, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (why) *why = in.errorString();
        return false;
    }
    return InstallUpdate(in.readAll(), target, why);
}

bool InstallUpdate(const QByteArray& program, const QString& target, QString* why) {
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
