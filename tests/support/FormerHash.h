#pragma once
// The stored form earlier versions of the station made of a password (Argon2id, 3 passes
// over 128 MiB), as a plant's rows may still hold it: for the tests and the login bench
// to make such rows.
#include <QByteArray>
#include <QString>

#include <sodium.h>

// `typed` as the login hashes it (upper-cased already), `salt` the site's raw bytes.
inline QString FormerPasswordHash(const QString& typed, const QByteArray& salt) {
    const QByteArray password = typed.toUtf8();
    unsigned char hash[32];
    if (sodium_init() < 0 ||
        crypto_pwhash(hash, sizeof hash, password.constData(), (unsigned long long)password.size(),
                      reinterpret_cast<const unsigned char*>(salt.constData()), 3, 128ull << 20,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    const auto base64 = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
    };
    return QStringLiteral("$argon2id$v=19$m=131072,t=3,p=1$") + base64(salt) + QLatin1Char('$') +
           base64(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash));
}
