// vorn-sign: the site's update key and the signatures of the programs it installs.
#include "app/uUpdate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] = "usage: vorn-sign keygen SECRET-KEY-FILE\n"
                      "       vorn-sign sign SECRET-KEY-FILE PROGRAM VERSION\n"
                      "       vorn-sign verify PUBLIC-KEY PROGRAM\n"
                      "       vorn-sign --help | --version\n"
                      "\n"
                      "keygen  makes the site's key pair: the secret key goes into the file (mode 600,\n"
                      "        never overwritten), the public key is printed for [Update] PublicKey.\n"
                      "sign    writes PROGRAM's signature file (PROGRAM without extension + .sig)\n"
                      "        for VERSION (numbers and dots, e.g. 4.0.1.0).\n"
                      "verify  checks PROGRAM's signature file against a public key (base64), as a\n"
                      "        station does, and prints the version it names.\n";

int fail(const QString& why) {
    std::fprintf(stderr, "vorn-sign: %s\n", qPrintable(why));
    return 1;
}

int keygen(const QString& keyFile) {
    if (QFileInfo::exists(keyFile))
        return fail(QStringLiteral("%1 exists: a key is never overwritten").arg(keyFile));
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, '\0'), sec(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                        reinterpret_cast<unsigned char*>(sec.data()));
    QSaveFile out(keyFile);
    // Readable by its owner alone from the first byte on.
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(sec.toBase64() + '\n') < 0 || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(keyFile, out.errorString()));
    sodium_memzero(sec.data(), size_t(sec.size()));
    std::printf("%s\n", pub.toBase64().constData());
    return 0;
}

int sign(const QString& keyFile, const QString& program, const QString& version) {
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(keyFile, key.errorString()));
    QByteArray sec = QByteArray::fromBase64(key.readAll().trimmed());
    if (sec.size() != crypto_sign_SECRETKEYBYTES)
        return fail(QStringLiteral("%1 holds no secret key").arg(keyFile));
    if (!QRegularExpression(QStringLiteral("^[0-9]+(\\.[0-9]+){0,3}$")).match(version).hasMatch())
        return fail(QStringLiteral("\"%1\" is not a version (numbers and dots)").arg(version));
    QFile in(program);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(program, in.errorString()));
    const QByteArray sig = SignUpdate(in.readAll(), version, sec);
    sodium_memzero(sec.data(), size_t(sec.size()));
    const QFileInfo info(program);
    const QString sigFile = info.dir().filePath(info.completeBaseName() + QStringLiteral(".sig"));
    QSaveFile out(sigFile);
    if (sig.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(sig) < 0 || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(sigFile));
    std::printf("%s\n", qPrintable(sigFile));
    return 0;
}

int verify(const QString& publicKey, const QString& program) {
    const QFileInfo info(program);
    const auto u =
        FindUpdate(info.absolutePath(), info.fileName(), QByteArray::fromBase64(publicKey.toLatin1()));
    if (!u) return fail(QStringLiteral("no program %1").arg(program));
    if (!u->Verified) return fail(QStringLiteral("%1: %2").arg(program, u->Why));
    std::printf("%s: signed, version %s\n", qPrintable(program), qPrintable(u->Version));
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.value(0) == QLatin1String("--help") || a.value(0) == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a.value(0) == QLatin1String("--version")) {
        std::printf("vorn-sign %s\n", VORN_VERSION);
        return 0;
    }
    if (sodium_init() < 0) return fail(QStringLiteral("libsodium cannot start"));
    if (a.value(0) == QLatin1String("keygen") && a.size() == 2) return keygen(a[1]);
    if (a.value(0) == QLatin1String("sign") && a.size() == 4) return sign(a[1], a[2], a[3]);
    if (a.value(0) == QLatin1String("verify") && a.size() == 3) return verify(a[1], a[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
