#pragma once
// An operator of the station: one row of `password`. A user is found by the password
// alone, so the station stores no password, only a hash of it that can be looked up:
// Argon2id of the upper-cased password with one salt for the whole site (kept in the
// database), in the standard encoded form. Rows of older stations that still hold the
// plain password are matched without case, as their column did, and rewritten as a
// hash at the user's first login.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QVector>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcUsers)

class TUser {
public:
    QString UserName; // username, the key; shown as the operator
    // password: what the row holds (a hash, or an older station's plain password).
    QString Password;
    bool SuperUser = false; // may open "Passwords", "&Settings" and "A&dmin"
    QString Initials;       // up to 4 characters; the first two go into the records
    // A password typed at the maintenance screen; SaveUser stores its hash. Without
    // one, SaveUser writes back what `Password` holds.
    std::optional<QString> NewPassword;

    void Clear() { *this = TUser(); }

    // The first user whose password `typed` is (see FindByPassword). True with that
    // user's fields; false with the record cleared and its password field set to the
    // text looked for. A row found by its plain password is rewritten as a hash.
    bool LoadByPassword(const QString& typed);

    // Inserts (adding) or updates the row of `UserName`. With `NewPassword`, its hash
    // is stored, unless another user already logs in with that password. False, with
    // why in `error` (the server's words, never the statement), when nothing was saved.
    bool SaveUser(bool adding, QString* error = nullptr);
    static bool DeleteUser(const QString& userName, QString* error = nullptr);
    // Every row, in the order the server gives them.
    static void LoadUsers(QVector<TUser>& list);

    // Every user who logs in with `typed`: the rows holding its hash, then those still
    // holding it as plain text (compared without case). The one lookup of a typed
    // password: the login and the maintenance screen's check both go through it.
    // Empty when the database cannot be asked.
    static QVector<TUser> FindByPassword(const QString& typed);
};

// The password as the plant's logins compare it: letters a to z upper-cased, nothing
// else touched (no trimming).
QString UpperCaseAZ(const QString& text);

// The site's password salt: read from `vorn_site`, made on first use (a random one;
// when two stations make it at once, the first one stored wins). Empty when the
// database cannot give it.
QByteArray SitePasswordSalt();

// The stored form of a password with that salt: "$argon2id$v=19$m=131072,t=3,p=1$"
// then the salt and the hash in unpadded base64. Empty when it cannot be computed.
QString EncodePassword(const QString& typed, const QByteArray& salt);
// The stored form of rows an older station wrote: anything not in that form.
bool IsPasswordHash(const QString& stored);
