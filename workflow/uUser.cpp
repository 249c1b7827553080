#include "workflow/uUser.h"

#include "data/uExpress.h"
#include "data/uSql.h"

#include <sodium.h>

Q_LOGGING_CATEGORY(lcUsers, "vorn.users", QtWarningMsg)

namespace {
// Argon2id at 3 passes over 128 MiB: about a fifth of a second on a station, once per
// login. Every hash of the site has these, or the lookup by hash would miss.
constexpr unsigned long long kPasses = 3;
constexpr size_t kMemoryKiB = 128 * 1024;
constexpr size_t kHashBytes = 32;
const QString kHashPrefix = QStringLiteral("$argon2id$");
const QString kSaltName = QStringLiteral("password_salt");

QString base64(const unsigned char* bytes, size_t size) {
    QByteArray text(qsizetype(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)),
                    '\0');
    sodium_bin2base64(text.data(), size_t(text.size()), bytes, size,
                      sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    return QString::fromLatin1(text.constData());
}

QByteArray fromBase64(const QString& text) {
    const QByteArray latin = text.toLatin1();
    QByteArray bytes(latin.size(), '\0');
    size_t size = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), size_t(bytes.size()),
                          latin.constData(), size_t(latin.size()), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
        return {};
    bytes.truncate(qsizetype(size));
    return bytes;
}

QByteArray readSalt() {
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT `value` FROM vorn_site WHERE `name`='%1'").arg(kSaltName)))
        return {};
    const QByteArray salt = fromBase64(st.FieldAsText(QStringLiteral("VALUE")));
    if (salt.size() != qsizetype(crypto_pwhash_SALTBYTES)) {
        qCWarning(lcUsers) << "the site's password salt in vorn_site is not" << crypto_pwhash_SALTBYTES
                           << "bytes in unpadded base64";
        return {};
    }
    return salt;
}

TUser readUser(const TSQLStatement& st) {
    TUser u;
    u.UserName = st.FieldAsText(QStringLiteral("USERNAME"));
    u.Password = st.FieldAsText(QStringLiteral("PASSWORD"));
    u.SuperUser = st.FieldAsBoolean(QStringLiteral("SUPERUSER"));
    u.Initials = st.FieldAsText(QStringLiteral("INITIALS"));
    return u;
}

// Appends the rows of the query; false when the server did not answer it.
bool readUsers(const QString& sql, QVector<TUser>& into) {
    TSQLStatement st(Cbase());
    bool more = st.Execute(sql);
    if (!more && !st.LastError().isEmpty()) return false;
    while (more) {
        into.append(readUser(st));
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    return true;
}

// The server's words, without the statement (it may carry a hash).
QString serverReason(const TSQLStatement& st) {
    const QString why = st.LastError().section(QStringLiteral("\r\n"), 1).trimmed();
    return why.isEmpty() ? QStringLiteral("the database did not take it") : why;
}

struct TPasswordLookup {
    bool Asked = false; // the database answered both questions
    QString Encoded;    // the stored form of the typed password
    QVector<TUser> Users;
};

// The one lookup of a typed password.
TPasswordLookup lookUp(const QString& typed) {
    TPasswordLookup r;
    const QString upper = UpperCaseAZ(typed);
    r.Encoded = EncodePassword(upper, SitePasswordSalt());
    if (r.Encoded.isEmpty()) return r;
    r.Asked = readUsers(
        QStringLiteral("SELECT * FROM password WHERE password='%1'").arg(TSql::EscapeQuotes(r.Encoded)),
        r.Users);
    // Rows an older station wrote hold the password itself, compared as their column
    // compared it: without case. The range keeps the hashes out by the index.
    r.Asked = r.Asked && readUsers(QStringLiteral("SELECT * FROM password WHERE (password < '$argon2id$' OR "
                                                  "password >= '$argon2id%') AND password COLLATE "
                                                  "utf8mb4_general_ci = '%1'")
                                       .arg(TSql::EscapeQuotes(upper)),
                                   r.Users);
    return r;
}
} // namespace

QString UpperCaseAZ(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

QByteArray SitePasswordSalt() {
    QByteArray salt = readSalt();
    if (!salt.isEmpty()) return salt;
    // Stations of one site may start together: whichever insert comes first stays,
    // and every station reads that one back.
    if (sodium_init() < 0) return {};
    unsigned char fresh[crypto_pwhash_SALTBYTES];
    randombytes_buf(fresh, sizeof fresh);
    RunSql(QStringLiteral("INSERT IGNORE INTO vorn_site (`name`, `value`) VALUES ('%1', '%2')")
               .arg(kSaltName, base64(fresh, sizeof fresh)));
    sodium_memzero(fresh, sizeof fresh);
    salt = readSalt();
    if (salt.isEmpty()) qCWarning(lcUsers) << "the site's password salt cannot be read or made in vorn_site";
    return salt;
}

QString EncodePassword(const QString& typed, const QByteArray& salt) {
    if (salt.size() != qsizetype(crypto_pwhash_SALTBYTES) || sodium_init() < 0) return {};
    const QByteArray password = typed.toUtf8();
    unsigned char hash[kHashBytes];
    if (crypto_pwhash(hash, sizeof hash, password.constData(), (unsigned long long)password.size(),
                      reinterpret_cast<const unsigned char*>(salt.constData()), kPasses, kMemoryKiB * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        qCWarning(lcUsers) << "no memory for the password hash";
        return {};
    }
    const QString encoded =
        kHashPrefix + QStringLiteral("v=19$m=%1,t=%2,p=1$").arg(kMemoryKiB).arg(kPasses) +
        base64(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size())) +
        QLatin1Char('$') + base64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return encoded;
}

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(kHashPrefix);
}

QVector<TUser> TUser::FindByPassword(const QString& typed) {
    return lookUp(typed).Users;
}

bool TUser::LoadByPassword(const QString& typed) {
    const TPasswordLookup found = lookUp(typed);
    if (found.Users.isEmpty()) {
        Clear();
        Password = typed;
        return false;
    }
    *this = found.Users.first();
    if (!IsPasswordHash(Password)) {
        // Only the row as it was read is rewritten: a password changed meanwhile stays.
        if (RunSql(QStringLiteral("update password set password='%1' where username='%2' and password='%3'")
                       .arg(TSql::EscapeQuotes(found.Encoded), TSql::EscapeQuotes(UserName),
                            TSql::EscapeQuotes(Password)))) {
            Password = found.Encoded;
            qCInfo(lcUsers) << "the password of" << UserName << "is kept as a hash from now on";
        } else {
            qCWarning(lcUsers) << "the plain password of" << UserName << "could not be rewritten as a hash";
        }
    }
    return true;
}

bool TUser::SaveUser(bool adding, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QString stored = Password;
    if (NewPassword) {
        const TPasswordLookup holders = lookUp(*NewPassword);
        if (holders.Encoded.isEmpty())
            return fail(QStringLiteral("The password could not be hashed: the site's password salt "
                                       "(table vorn_site) cannot be read."));
        if (!holders.Asked)
            return fail(QStringLiteral("The database could not say whether another user has this password."));
        for (const TUser& u : holders.Users)
            if (u.UserName.compare(UserName, Qt::CaseInsensitive) != 0)
                // The login finds a user by the password alone: a second user with it
                // would log in as whichever row the server gives first.
                return fail(QStringLiteral("Another user already logs in with this password. Please choose "
                                           "another password."));
        stored = holders.Encoded;
    }
    // One pass of arg(): a '%1' typed into a name stays text.
    const QString sql =
        adding ? QStringLiteral("insert into password(username,password,superuser,initials) values "
                                "('%1','%2',%3,'%4')")
                     .arg(TSql::EscapeQuotes(UserName), TSql::EscapeQuotes(stored),
                          QString::number(SuperUser ? 1 : 0), TSql::EscapeQuotes(Initials))
               : QStringLiteral(
                     "update password set password='%1',superuser=%2,initials='%3' where username='%4'")
                     .arg(TSql::EscapeQuotes(stored), QString::number(SuperUser ? 1 : 0),
                          TSql::EscapeQuotes(Initials), TSql::EscapeQuotes(UserName));
    TSQLStatement st(Cbase());
    if (!st.Execute(sql)) return fail(serverReason(st));
    Password = stored;
    NewPassword.reset();
    return true;
}

bool TUser::DeleteUser(const QString& userName, QString* error) {
    TSQLStatement st(Cbase());
    if (st.Execute(
            QStringLiteral("delete from password where username='%1'").arg(TSql::EscapeQuotes(userName))))
        return true;
    if (error) *error = serverReason(st);
    return false;
}

void TUser::LoadUsers(QVector<TUser>& list) {
    list.clear();
    readUsers(QStringLiteral("SELECT * FROM password"), list);
}
