#include "workflow/uUser.h"

#include "data/uExpress.h"
#include "data/uSql.h"

#include <sodium.h>

#include <mysqld_error.h>

Q_LOGGING_CATEGORY(lcUsers, "vorn.users", QtWarningMsg)

namespace {
// What one hash costs. A typed password is found by one indexed lookup of its hash, so
// every hash of a site is made at the same cost, and a hash made at another one is
// found only by hashing again at that cost.
struct THashCost {
    unsigned long long Passes;
    size_t MemoryKiB;
    QString Form() const {
        return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$").arg(MemoryKiB).arg(Passes);
    }
};
// libsodium's interactive limits: 2 passes over 64 MiB, a tenth of a second or so on a
// station, once per login.
constexpr THashCost kCost{2, 64 * 1024};
// What hashes were made at before: a row still holding one is found after a miss, and
// given the current hash at that login.
constexpr THashCost kFormerCost{3, 128 * 1024};
constexpr size_t kHashBytes = 32;
const QString kHashPrefix = QStringLiteral("$argon2id$");
const QString kSaltName = QStringLiteral("password_salt");
const QString kModeName = QStringLiteral("password_mode");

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
    u.HasPassword = !u.Password.isEmpty() || !st.FieldAsText(QStringLiteral("PASSWORD_HASH")).isEmpty();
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

QString quoted(const QString& text) {
    return QLatin1Char('\'') + TSql::EscapeQuotes(text) + QLatin1Char('\'');
}

bool usesHash(TPasswordMode mode) {
    return mode != TPasswordMode::Plain;
}

QString encodeAt(const QString& typed, const QByteArray& salt, const THashCost& cost) {
    if (salt.size() != qsizetype(crypto_pwhash_SALTBYTES) || sodium_init() < 0) return {};
    const QByteArray password = typed.toUtf8();
    unsigned char hash[kHashBytes];
    if (crypto_pwhash(hash, sizeof hash, password.constData(), (unsigned long long)password.size(),
                      reinterpret_cast<const unsigned char*>(salt.constData()), cost.Passes,
                      cost.MemoryKiB * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        qCWarning(lcUsers) << "no memory for the password hash";
        return {};
    }
    const QString encoded =
        cost.Form() + base64(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size())) +
        QLatin1Char('$') + base64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return encoded;
}

// The column a mode keeps hashes in.
QString hashColumn(TPasswordMode mode) {
    return mode == TPasswordMode::Unset ? QStringLiteral("password") : QStringLiteral("password_hash");
}

// The users whose row holds `encoded` where the mode looks for a hash.
bool readUsersByHash(TPasswordMode mode, const QString& encoded, QVector<TUser>& into) {
    switch (mode) {
    case TPasswordMode::Both:
        // The plain password decides; a row without one is found by its hash.
        return readUsers(QStringLiteral("SELECT * FROM password WHERE password='' AND password_hash=%1")
                             .arg(quoted(encoded)),
                         into);
    case TPasswordMode::Hashed:
    case TPasswordMode::Unset:
        // Unset: an earlier version of this station wrote the hash in place of the password.
        return readUsers(
            QStringLiteral("SELECT * FROM password WHERE %1=%2").arg(hashColumn(mode), quoted(encoded)),
            into);
    case TPasswordMode::Plain:
        break;
    }
    return true;
}

// Whether a row still holds a hash of the former cost: until none does, a miss hashes
// again at that cost.
bool formerHashesLeft(TPasswordMode mode) {
    TSQLStatement st(Cbase());
    const QString form = kFormerCost.Form();
    if (st.Execute(QStringLiteral("SELECT 1 AS n FROM password WHERE LEFT(%1, %2)=%3 LIMIT 1")
                       .arg(hashColumn(mode))
                       .arg(form.size())
                       .arg(quoted(form))))
        return true;
    // No row: none left. No answer: looked for anyway, rather than a user locked out.
    return !st.LastError().isEmpty();
}
} // namespace

QString PasswordModeName(TPasswordMode mode) {
    switch (mode) {
    case TPasswordMode::Plain:
        return QStringLiteral("plain");
    case TPasswordMode::Both:
        return QStringLiteral("both");
    case TPasswordMode::Hashed:
        return QStringLiteral("hashed");
    case TPasswordMode::Unset:
        break;
    }
    return QStringLiteral("unset");
}

QString PasswordModeScript() {
    return QStringLiteral("db/upgrade/0006-password-mode.sql");
}

TPasswordSite ReadPasswordSite() {
    TPasswordSite site;
    TSQLStatement st(Cbase());
    if (st.Execute(QStringLiteral("SELECT `value` FROM vorn_site WHERE `name`='%1'").arg(kModeName))) {
        site.Read = true;
        const QString mode = st.FieldAsText(QStringLiteral("VALUE")).trimmed().toLower();
        for (TPasswordMode m : {TPasswordMode::Plain, TPasswordMode::Both, TPasswordMode::Hashed})
            if (mode == PasswordModeName(m)) site.Mode = m;
        if (site.Mode == TPasswordMode::Unset) {
            // Not a mode this station knows: the plant's own way is the one every
            // station can log in with.
            qCWarning(lcUsers) << "unknown password_mode in vorn_site:" << mode
                               << "- passwords read as plain";
            site.Note =
                QStringLiteral("password_mode '%1' in vorn_site is none of plain, both, hashed").arg(mode);
        }
        return site;
    }
    if (st.LastError().isEmpty() || st.LastErrno() == ER_NO_SUCH_TABLE) {
        site.Read = true;
        site.Note =
            QStringLiteral("passwords are read as the plant keeps them: run %1").arg(PasswordModeScript());
    }
    return site;
}

TPasswordCheck CheckPassword(const QString& typed) {
    TPasswordCheck r;
    r.Site = ReadPasswordSite();
    if (!r.Site.Read) return r;
    const QString upper = UpperCaseAZ(typed);
    const TPasswordMode mode = r.Site.Mode;
    QByteArray salt;
    if (usesHash(mode)) {
        salt = SitePasswordSalt(mode != TPasswordMode::Unset);
        if (!salt.isEmpty()) r.Encoded = EncodePassword(upper, salt);
        // Without a salt no hash can be found: in `hashed` nobody logs in.
        if (mode == TPasswordMode::Hashed && r.Encoded.isEmpty()) return r;
    }
    r.Asked = true;
    if (mode != TPasswordMode::Hashed)
        // The plant's own lookup: the column compares as the plant made it (without
        // case where its collation says so).
        r.Asked =
            readUsers(QStringLiteral("SELECT * FROM password WHERE password=%1").arg(quoted(upper)), r.Users);
    if (r.Encoded.isEmpty()) return r;
    r.Asked = readUsersByHash(mode, r.Encoded, r.Users) && r.Asked;
    if (!r.Users.isEmpty() || !r.Asked || !formerHashesLeft(mode)) return r;
    // A row hashed at the former cost: found by its own hash, then given the current
    // one, so that its next login costs one hash. Never in another station's database.
    const QString former = encodeAt(upper, salt, kFormerCost);
    QVector<TUser> found;
    if (former.isEmpty() || !readUsersByHash(mode, former, found)) return r;
    const bool mayWrite = !(Cbase() && Cbase()->UsersReadOnly());
    for (const TUser& u : std::as_const(found)) {
        if (mayWrite &&
            !RunSql(QStringLiteral("UPDATE password SET %1=%2 WHERE username=%3 AND %1=%4")
                        .arg(hashColumn(mode), quoted(r.Encoded), quoted(u.UserName), quoted(former))))
            qCWarning(lcUsers) << "the password hash of" << u.UserName << "could not be brought up to date";
        r.Users.append(u);
    }
    return r;
}

bool SwitchPasswordMode(TPasswordMode to, QString* report) {
    const auto fail = [report](const QString& why) {
        if (report) *report = why;
        return false;
    };
    const TPasswordSite site = ReadPasswordSite();
    if (!site.Read) return fail(QStringLiteral("The database cannot be asked."));
    if (to == TPasswordMode::Unset) return fail(QStringLiteral("The mode is one of plain, both, hashed."));
    TSQLStatement probe(Cbase());
    if (!probe.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM password WHERE password_hash <> ''")))
        return fail(QStringLiteral("The database has no password modes yet: run %1 first.")
                        .arg(PasswordModeScript()));
    int hashed = 0;
    if (to == TPasswordMode::Hashed) {
        const QByteArray salt = SitePasswordSalt();
        if (salt.isEmpty())
            return fail(QStringLiteral("The site's password salt (vorn_site) cannot be read or made."));
        QVector<TUser> users;
        if (!readUsers(QStringLiteral("SELECT * FROM password WHERE password <> ''"), users))
            return fail(QStringLiteral("The users cannot be read."));
        for (const TUser& u : std::as_const(users)) {
            const QString encoded = EncodePassword(UpperCaseAZ(u.Password), salt);
            if (encoded.isEmpty()) return fail(QStringLiteral("No memory for a password hash."));
            // Only the row as it was read: a password changed meanwhile is hashed next time.
            TSQLStatement st(Cbase());
            if (!st.Execute(QStringLiteral("UPDATE password SET password_hash=%1, password='' WHERE "
                                           "username=%2 AND password=%3")
                                .arg(quoted(encoded), quoted(u.UserName), quoted(u.Password))))
                return fail(QStringLiteral("The password of %1 could not be hashed: %2")
                                .arg(u.UserName, serverReason(st)));
            ++hashed;
        }
    } else if (to == TPasswordMode::Plain) {
        TSQLStatement st(Cbase());
        if (st.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM password WHERE password=''")) &&
            st.FieldAsInteger(QStringLiteral("N")) > 0)
            return fail(
                QStringLiteral("%1 users have no plain password, only its hash: they could not log in "
                               "in the mode plain. Give them a password at a station's user screen "
                               "first.")
                    .arg(st.FieldAsInteger(QStringLiteral("N"))));
    }
    TSQLStatement set(Cbase());
    if (!set.Execute(
            QStringLiteral("INSERT INTO vorn_site (`name`, `value`) VALUES ('%1', '%2') ON DUPLICATE "
                           "KEY UPDATE `value`=VALUES(`value`)")
                .arg(kModeName, PasswordModeName(to))))
        return fail(QStringLiteral("The mode could not be stored: %1").arg(serverReason(set)));
    if (report)
        *report =
            to == TPasswordMode::Hashed
                ? QStringLiteral("Password mode: hashed. %1 passwords hashed, their plain texts cleared.")
                      .arg(hashed)
                : QStringLiteral("Password mode: %1.").arg(PasswordModeName(to));
    return true;
}

QString UpperCaseAZ(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

QByteArray SitePasswordSalt(bool make) {
    QByteArray salt = readSalt();
    if (!salt.isEmpty() || !make) return salt;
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
    return encodeAt(typed, salt, kCost);
}

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(kHashPrefix);
}

QVector<TUser> TUser::FindByPassword(const QString& typed) {
    return CheckPassword(typed).Users;
}

bool TUser::LoadByPassword(const QString& typed) {
    const TPasswordCheck found = CheckPassword(typed);
    if (found.Users.isEmpty()) {
        Clear();
        Password = typed;
        return false;
    }
    *this = found.Users.first();
    // In `both` the hash beside a plain password follows it, so that the switch to
    // `hashed` finds every hash right. Never in another station's database.
    if (found.Site.Mode == TPasswordMode::Both && !Password.isEmpty() && !found.Encoded.isEmpty() &&
        !(Cbase() && Cbase()->UsersReadOnly())) {
        if (!RunSql(
                QStringLiteral("UPDATE password SET password_hash=%1 WHERE username=%2 AND password=%3 AND "
                               "password_hash<>%1")
                    .arg(quoted(found.Encoded), quoted(UserName), quoted(Password))))
            qCWarning(lcUsers) << "the password hash of" << UserName << "could not be brought up to date";
    }
    return true;
}

bool TUser::SaveUser(bool adding, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const TPasswordSite site = ReadPasswordSite();
    if (!site.Read) return fail(QStringLiteral("The database cannot be asked."));
    QString plain = Password;
    std::optional<QString> hash; // a new one for password_hash
    if (NewPassword) {
        const TPasswordCheck holders = CheckPassword(*NewPassword);
        if (site.Mode != TPasswordMode::Plain && site.Mode != TPasswordMode::Unset &&
            holders.Encoded.isEmpty())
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
        switch (site.Mode) {
        case TPasswordMode::Plain:
        case TPasswordMode::Unset:
            plain = *NewPassword;
            break;
        case TPasswordMode::Both:
            plain = *NewPassword;
            hash = holders.Encoded;
            break;
        case TPasswordMode::Hashed:
            plain.clear();
            hash = holders.Encoded;
            break;
        }
    }
    // One pass of arg(): a '%1' typed into a name stays text.
    const QString super = QString::number(SuperUser ? 1 : 0);
    QString sql;
    if (adding && hash)
        sql =
            QStringLiteral("insert into password(username,password,superuser,initials,password_hash) values "
                           "(%1,%2,%3,%4,%5)")
                .arg(quoted(UserName), quoted(plain), super, quoted(Initials), quoted(*hash));
    else if (adding)
        sql =
            QStringLiteral("insert into password(username,password,superuser,initials) values (%1,%2,%3,%4)")
                .arg(quoted(UserName), quoted(plain), super, quoted(Initials));
    else if (hash)
        sql =
            QStringLiteral("update password set password=%1,superuser=%2,initials=%3,password_hash=%4 where "
                           "username=%5")
                .arg(quoted(plain), super, quoted(Initials), quoted(*hash), quoted(UserName));
    else
        sql = QStringLiteral("update password set password=%1,superuser=%2,initials=%3 where username=%4")
                  .arg(quoted(plain), super, quoted(Initials), quoted(UserName));
    TSQLStatement st(Cbase());
    if (!st.Execute(sql)) return fail(serverReason(st));
    Password = plain;
    NewPassword.reset();
    return true;
}

bool TUser::DeleteUser(const QString& userName, QString* error) {
    TSQLStatement st(Cbase());
    if (st.Execute(QStringLiteral("delete from password where username=%1").arg(quoted(userName))))
        return true;
    if (error) *error = serverReason(st);
    return false;
}

void TUser::LoadUsers(QVector<TUser>& list) {
    list.clear();
    readUsers(QStringLiteral("SELECT * FROM password"), list);
}
