#pragma once
// An operator of the station: one row of `password`. A user is found by the password
// alone. How passwords are kept is the site's choice, in `vorn_site`
// (`password_mode`), so that a plant can upgrade its stations one by one:
//   plain   the password itself in `password`, as every station of the plant keeps it;
//   both    the password in `password`, which decides, and its hash beside it in
//           `password_hash`, rewritten at every login and save: a password changed at
//           an older station takes effect everywhere;
//   hashed  only `password_hash`: Argon2id of the upper-cased password with one salt
//           for the whole site (in `vorn_site`), in the standard encoded form.
// A database without `vorn_site` or without the mode (its upgrade script not run) is
// read as the plant's stations read it: the password itself.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QVector>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcUsers)

enum class TPasswordMode {
    Plain,
    Both,
    Hashed,
    // No `vorn_site` or no mode in it: the plant's own way, the password itself; the
    // hashes an earlier version of this station wrote into `password` are found too.
    Unset,
};

// The site's password mode as the database holds it now.
struct TPasswordSite {
    bool Read = false; // the database answered
    TPasswordMode Mode = TPasswordMode::Unset;
    // For the operator's link line: what the database lacks and the script to run.
    QString Note;
};
TPasswordSite ReadPasswordSite();
QString PasswordModeName(TPasswordMode mode);
// The upgrade script that brings a plant database to the password modes.
QString PasswordModeScript();

class TUser {
public:
    QString UserName; // username, the key; shown as the operator
    // password: the plain password the row holds (empty where only a hash is kept).
    QString Password;
    // The row keeps a password, as itself or as its hash.
    bool HasPassword = false;
    bool SuperUser = false; // may open "Passwords", "&Settings" and "A&dmin"
    QString Initials;       // up to 4 characters; the first two go into the records
    // A password typed at the maintenance screen; SaveUser stores it as the site's
    // mode says. Without one, SaveUser leaves the stored password as it is.
    std::optional<QString> NewPassword;

    void Clear() { *this = TUser(); }

    // The first user whose password `typed` is (CheckPassword). True with that user's
    // fields; false with the record cleared and its password field set to the text
    // looked for. In the mode `both` the row's hash is brought up to date.
    bool LoadByPassword(const QString& typed);

    // Inserts (adding) or updates the row of `UserName`. With `NewPassword`, stores it
    // as the site's mode says, unless another user already logs in with that password.
    // False, with why in `error` (the server's words, never the statement), when
    // nothing was saved.
    bool SaveUser(bool adding, QString* error = nullptr);
    static bool DeleteUser(const QString& userName, QString* error = nullptr);
    // Every row, in the order the server gives them.
    static void LoadUsers(QVector<TUser>& list);

    // Every user who logs in with `typed` (CheckPassword). Empty when the database
    // cannot be asked.
    static QVector<TUser> FindByPassword(const QString& typed);
};

// The one check of a typed password, for every caller (the station's login, the user
// screen's check that nobody else has it, the flavour authorisation, a supervisor's
// exit): who logs in with it under the site's mode, in the order the server gives
// them. A miss while rows hashed at the former cost remain hashes once more at that
// cost (a wrong password pays it too, until no such row is left); a row found so is
// given the current hash.
struct TPasswordCheck {
    bool Asked = false; // the database answered every question
    TPasswordSite Site;
    QString Encoded; // the stored form of the typed password, where a hash is used
    QVector<TUser> Users;
};
TPasswordCheck CheckPassword(const QString& typed);

// Switches the site's mode. To `hashed`: every row that still holds its password is
// given its hash and loses its plain text, one row at a time (a station in the mode
// `both` finds each user meanwhile), then the mode is set. To `plain`: refused while a
// row holds only a hash (its user could not log in). False with why in `report`;
// `report` says what was done.
bool SwitchPasswordMode(TPasswordMode to, QString* report);

// The password as the plant's logins compare it: letters a to z upper-cased, nothing
// else touched (no trimming).
QString UpperCaseAZ(const QString& text);

// The site's password salt: read from `vorn_site`, made on first use unless `make` is
// false (a random one; when two stations make it at once, the first one stored wins).
// Empty when the database cannot give it.
QByteArray SitePasswordSalt(bool make = true);

// The stored form of a password with that salt: "$argon2id$v=19$m=65536,t=2,p=1$"
// then the salt and the hash in unpadded base64. Empty when it cannot be computed.
// (Rows hashed before at "m=131072,t=3" are found by CheckPassword after a miss, and
// given this form at that login.)
QString EncodePassword(const QString& typed, const QByteArray& salt);
// The stored form of a hash, as opposed to a password.
bool IsPasswordHash(const QString& stored);
