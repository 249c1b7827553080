// The station's users on the real database: what is stored for a password, how a
// typed password finds its user, the plant's older rows, and the login's steps.
#include "DbfServer.h"
#include "ScriptedPrompter.h"
#include "Users.h"

#include "base/uDisplay.h"
#include "data/uDbfServ.h"
#include "weighing/uWeighState.h"
#include "workflow/fLogin.h"
#include "workflow/uWorkState.h"

#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

namespace {
// A stored hash in argon2id encoded form with version 19, memory 65536, two passes and one lane;
// group 1 captures the 22 unpadded base64 characters of the 16-byte salt, and the 43 that follow
// carry a 32-byte hash.
const QString kHashForm =
    QStringLiteral("^\\$argon2id\\$v=19\\$m=65536,t=2,p=1\\$([A-Za-z0-9+/]{22})\\$[A-Za-z0-9+/]{43}$");

// Builds an unsaved user whose password goes in NewPassword, the field a save consumes; Password
// stays empty.
TUser newUser(const QString& name, const QString& password, const QString& initials, bool superUser = false) {
    TUser u;
    u.UserName = name;
    u.NewPassword = password;
    u.Initials = initials;
    u.SuperUser = superUser;
    return u;
}

class Users : public UsersTest {};
} // namespace

// After SaveUser(true) the stored hash must match the encoded form, carry the site salt, and
// verify through libsodium against the upper-cased password only.
TEST_F(Users, ASaveStoresAStandardArgon2idHashOfTheUpperCasedPasswordNeverThePassword) {
    TUser u = newUser("Jane Doe", "Secret 1", "JD");
    QString why;
    ASSERT_TRUE(u.SaveUser(true, &why)) << why.toStdString();
    const QString stored = StoredHash("Jane Doe");
    const auto m = QRegularExpression(kHashForm).match(stored);
    ASSERT_TRUE(m.hasMatch()) << stored.toStdString();
    EXPECT_EQ(m.captured(1), kTestSalt) << "the site's salt";
    // On this fixture's database the plain password column stays empty, and the save clears both
    // Password and NewPassword in memory.
    EXPECT_EQ(StoredPassword("Jane Doe"), "") << "a new database keeps hashes alone";
    EXPECT_EQ(u.Password, "");
    EXPECT_FALSE(u.NewPassword.has_value());
    // Any Argon2id implementation verifies it: the standard encoded form.
    const QByteArray encoded = stored.toLatin1();
    // crypto_pwhash_str_verify returns 0 on a match; 8 is the length of both texts passed.
    EXPECT_EQ(crypto_pwhash_str_verify(encoded.constData(), "SECRET 1", 8), 0);
    EXPECT_NE(crypto_pwhash_str_verify(encoded.constData(), "Secret 1", 8), 0) << "the upper-cased one";
    EXPECT_EQ(Rows("select username, superuser, initials from password"), QStringList{"Jane Doe\t0\tJD"});
}

// The lookup upper-cases the typed text but keeps its blanks exactly: a leading, trailing or
// doubled space, an empty text or a longer word finds nobody.
TEST_F(Users, ATypedPasswordFindsItsUserWithoutCaseButWithItsBlanks) {
    AddUser("Jane Doe", "secret 1", false, "JD");
    AddUser("Supervisor", "PLANT", true, "SV");
    const struct {
        const char* Typed;
        const char* User; // nullptr: nobody
    } cases[] = {
        {"SECRET 1", "Jane Doe"}, {"secret 1", "Jane Doe"}, {"SeCrEt 1", "Jane Doe"}, {"plant", "Supervisor"},
        {" SECRET 1", nullptr},   {"SECRET 1 ", nullptr},   {"SECRET  1", nullptr},   {"", nullptr},
        {"PLANTS", nullptr},
    };
    for (const auto& c : cases) {
        TUser u;
        // Preset to show that a failed lookup clears the initials.
        u.Initials = "stale";
        const bool found = u.LoadByPassword(c.Typed);
        EXPECT_EQ(found, c.User != nullptr) << c.Typed;
        if (c.User) {
            EXPECT_EQ(u.UserName, c.User) << c.Typed;
        } else {
            EXPECT_EQ(u.UserName, "") << c.Typed;
            EXPECT_EQ(u.Initials, "") << "cleared";
            EXPECT_FALSE(u.SuperUser);
            // After a failed lookup Password holds the typed text exactly as it was given.
            EXPECT_EQ(u.Password, c.Typed) << "the text looked for";
        }
    }
    TUser s;
    ASSERT_TRUE(s.LoadByPassword("PLANT"));
    EXPECT_TRUE(s.SuperUser);
    EXPECT_EQ(s.Initials, "SV");
}

// SitePasswordSalt makes a 16-byte salt when vorn_site has none, stores it as base64 under
// password_salt, and returns the same bytes from then on.
TEST_F(Users, TheSiteSaltIsMadeOnFirstUseAndKeptInTheDatabase) {
    ASSERT_TRUE(RunSql("delete from vorn_site where `name`='password_salt'"));
    const QByteArray salt = SitePasswordSalt();
    ASSERT_EQ(salt.size(), 16);
    const QStringList rows = Rows("select `value` from vorn_site where `name`='password_salt'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(rows.first().toLatin1()), salt);
    EXPECT_EQ(SitePasswordSalt(), salt) << "made once";
    TUser u = newUser("Jane Doe", "1234", "JD");
    ASSERT_TRUE(u.SaveUser(true));
    // The stored base64 salt sits between $ signs in the hash, in the salt field of the encoded
    // form.
    EXPECT_TRUE(StoredHash("Jane Doe").contains("$" + rows.first() + "$"));

    // Another station made it first: this one takes that one.
    ASSERT_TRUE(RunSql("delete from vorn_site where `name`='password_salt'"));
    ASSERT_TRUE(
        RunSql(QStringLiteral("insert into vorn_site (`name`, `value`) values ('password_salt', '%1')")
                   .arg(kTestSalt)));
    EXPECT_EQ(SitePasswordSalt(), QByteArray("test-site-salt12"));
    // A salt that is not 16 bytes finds nobody and stores nothing.
    ASSERT_TRUE(RunSql("update vorn_site set `value`='c2hvcnQ' where `name`='password_salt'"));
    EXPECT_TRUE(SitePasswordSalt().isEmpty());
    TUser other = newUser("Omar Neil", "4321", "ON");
    QString why;
    EXPECT_FALSE(other.SaveUser(true, &why));
    EXPECT_TRUE(why.contains("vorn_site")) << why.toStdString();
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"1"});
}

// The one check of a typed password, in every mode a site can be in: who logs in.
TEST_F(Users, TheOneCheckFindsTheUsersOfEachPasswordMode) {
    // Pat's row from an older station; Hal's hash alone; Bea's password and its hash;
    // Cy's password changed at an older station since his hash was made; Lee's hash
    // where an earlier version of this station put it, in place of the password.
    AddPlainUser("Plain Pat", "plant", "PP");
    AddUser("Hash Hal", "1234", false, "HH");
    // Bea's plain text and hash agree; Cy's plain text has changed since his hash was made; Lee's
    // password column holds a hash and his hash column is empty.
    ASSERT_TRUE(
        RunSql(QStringLiteral("insert into password (username, password, initials, password_hash) values "
                              "('Both Bea', 'qc lab', 'BB', '%1'), ('Changed Cy', 'new', 'CY', '%2'), "
                              "('Legacy Lee', '%3', 'LL', '')")
                   .arg(HashOf("QC LAB"), HashOf("OLD"), HashOf("9999"))));
    // One typed password per user, plus OLD for Cy's former one; Found gives, index by index, the
    // user each typed text finds.
    const QStringList typed = {"PLANT", "1234", "qc lab", "NEW", "OLD", "9999"};
    const struct {
        const char* Setup; // what the site holds
        QStringList Found; // by typed password, "" for nobody
        bool Note;         // the link line names the upgrade script
    } cases[] = {
        {"plain", {"Plain Pat", "", "Both Bea", "Changed Cy", "", ""}, false},
        {"both", {"Plain Pat", "Hash Hal", "Both Bea", "Changed Cy", "", ""}, false},
        {"hashed", {"", "Hash Hal", "Both Bea", "", "Changed Cy", ""}, false},
        {"no mode", {"Plain Pat", "", "Both Bea", "Changed Cy", "", "Legacy Lee"}, true},
        {"no vorn_site", {"Plain Pat", "", "Both Bea", "Changed Cy", "", ""}, true},
    };
    // The cases run in order and each one changes the site further: setting a mode, deleting the
    // mode row, then renaming vorn_site away. Plain finds plain texts only, both finds either,
    // hashed finds hashes only, and only no mode also finds Lee's hash in the password column.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setup);
        const QString setup = QLatin1String(c.Setup);
        if (setup == "no mode") {
            ASSERT_TRUE(RunSql("delete from vorn_site where `name`='password_mode'"));
        } else if (setup == "no vorn_site") {
            ASSERT_TRUE(RunSql("rename table vorn_site to vorn_site_away"));
        } else {
            SetMode(setup);
        }
        // Only the two cases without a mode expect the note naming the 0006 upgrade script.
        EXPECT_EQ(ReadPasswordSite().Note.contains("db/upgrade/0006-password-mode.sql"), c.Note);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // CheckPassword lists every user matched, so two matches would show as a comma-joined
            // pair instead of one name.
            const TPasswordCheck check = CheckPassword(typed[i]);
            EXPECT_TRUE(check.Asked);
            QStringList names;
            for (const TUser& u : check.Users)
                names << u.UserName;
            EXPECT_EQ(names.join(','), c.Found[i]) << typed[i].toStdString();
        }
    }
    // Brings back the table that the last case renamed.
    ASSERT_TRUE(RunSql("rename table vorn_site_away to vorn_site"));
}

// In `both` a login brings the hash up to date with the password that decides (Cy's
// changed at an older station): the switch to `hashed` finds it right. Never in the
// flavour station's central database, whose users are not this station's.
TEST_F(Users, ALoginInBothBringsTheHashUpToDate) {
    // In both mode, a login decided by the plain password rewrites that user's hash to match it,
    // unless users are read-only.
    SetMode("both");
    ASSERT_TRUE(
        RunSql(QStringLiteral("insert into password (username, password, initials, password_hash) values "
                              "('Changed Cy', 'new', 'CY', '%1'), ('Other Ola', 'ola', 'OO', '')")
                   .arg(HashOf("OLD"))));
    // While read-only the lookup still finds Cy by his plain password but must not write his hash.
    m_holder->SetUsersReadOnly(true);
    TUser u;
    ASSERT_TRUE(u.LoadByPassword("NEW"));
    EXPECT_EQ(StoredHash("Changed Cy"), HashOf("OLD")) << "read, never rewritten";
    m_holder->SetUsersReadOnly(false);
    ASSERT_TRUE(u.LoadByPassword("NEW"));
    EXPECT_EQ(u.UserName, "Changed Cy");
    EXPECT_EQ(StoredHash("Changed Cy"), HashOf("NEW"));
    EXPECT_EQ(StoredPassword("Changed Cy"), "new") << "the password stays: older stations log in with it";
    // Ola had no hash at all; her login gives her one made from the upper-cased password.
    ASSERT_TRUE(u.LoadByPassword("ola"));
    EXPECT_EQ(StoredHash("Other Ola"), HashOf("OLA"));
}

// Rows hashed by earlier versions, at the former cost: each user still logs in, and from
// that login on the row holds the current hash (never in another station's database).
TEST_F(Users, ARowHashedAtTheFormerCostLogsInAndIsGivenTheCurrentHash) {
    // In each hashing mode, starting from an empty table, a hash made at the former cost still
    // logs its user in, is rewritten at the current cost by a writable login, and is seen by the
    // user screen's duplicate check.
    for (const char* mode : {"hashed", "both"}) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        ASSERT_TRUE(RunSql("delete from password"));
        // Olga and Oscar hold hashes made by FormerHashOf, while Nina's is made at the current
        // cost.
        ASSERT_TRUE(RunSql(
            QStringLiteral("insert into password (username, password, superuser, initials, password_hash) "
                           "values ('Old Olga', '', 0, 'OO', '%1'), ('New Nina', '', 0, 'NN', '%2'), "
                           "('Old Oscar', '', 0, 'OS', '%3')")
                .arg(FormerHashOf("OLD 1"), HashOf("NEW 1"), FormerHashOf("OLD 2"))));
        m_holder->SetUsersReadOnly(true);
        TUser u;
        ASSERT_TRUE(u.LoadByPassword("old 1"));
        EXPECT_EQ(u.UserName, "Old Olga");
        EXPECT_EQ(StoredHash("Old Olga"), FormerHashOf("OLD 1")) << "read, never rewritten";
        m_holder->SetUsersReadOnly(false);
        ASSERT_TRUE(u.LoadByPassword("OLD 1"));
        // From this login on Olga's row holds the current hash, and the next lookup finds her by
        // it.
        EXPECT_EQ(StoredHash("Old Olga"), HashOf("OLD 1")) << "the current hash from this login on";
        ASSERT_TRUE(u.LoadByPassword("OLD 1"));
        EXPECT_EQ(u.UserName, "Old Olga") << "found by its current hash";
        ASSERT_TRUE(u.LoadByPassword("new 1"));
        EXPECT_EQ(u.UserName, "New Nina");
        // A wrong password must not match while Oscar's former hash is still in the table.
        EXPECT_FALSE(TUser().LoadByPassword("OLD 3")) << "a wrong password, with a former hash still left";
        // The user screen's check finds a holder of the former hash too.
        TUser second = newUser("Second Sam", "old 2", "SS");
        QString why;
        EXPECT_FALSE(second.SaveUser(true, &why));
        EXPECT_EQ(why, "Another user already logs in with this password. Please choose another password.");
        EXPECT_EQ(Rows("select count(*) from password where password_hash like '%m=131072%'"),
                  QStringList{"0"});
        EXPECT_FALSE(TUser().LoadByPassword("OLD 3")) << "no former hash left";
    }
}

// What a save stores in each mode.
TEST_F(Users, ASaveStoresThePasswordAsTheSitesModeSays) {
    // Plain keeps the text as typed, not upper-cased, and stores no hash; both keeps the text and
    // the hash of the upper-cased text; hashed keeps only the hash.
    const struct {
        const char* Mode;
        const char* Password; // what `password` holds afterwards
        bool Hash;            // `password_hash` holds the hash
    } cases[] = {{"plain", "Secret 1", false}, {"both", "Secret 1", true}, {"hashed", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        ASSERT_TRUE(RunSql("delete from password"));
        SetMode(c.Mode);
        TUser u = newUser("Jane Doe", "Secret 1", "JD");
        QString why;
        ASSERT_TRUE(u.SaveUser(true, &why)) << why.toStdString();
        EXPECT_EQ(StoredPassword("Jane Doe"), c.Password);
        EXPECT_EQ(StoredHash("Jane Doe"), c.Hash ? HashOf("SECRET 1") : QString());
        // A new password for her, and she logs in with it alone.
        u.NewPassword = "Other 2";
        ASSERT_TRUE(u.SaveUser(false, &why)) << why.toStdString();
        TUser found;
        EXPECT_TRUE(found.LoadByPassword("OTHER 2"));
        EXPECT_FALSE(found.LoadByPassword("SECRET 1"));
    }
}

// The site's switch: to `hashed` once every station runs this version, every password
// still kept as itself is hashed and its plain text cleared; back to `plain` is refused
// while a user has only a hash.
TEST_F(Users, TheSwitchToHashedHashesEveryRemainingPassword) {
    // Starts in both mode with two plain-only rows, one holding an apostrophe, and one hashed row;
    // the switch hashes the two plain texts, upper-cased, and empties the password column.
    SetMode("both");
    AddPlainUser("Plain Pat", "plant", "PP");
    AddPlainUser("Quote O'Neil", "it's", "QO");
    AddUser("Hash Hal", "1234", false, "HH");
    QString report;
    ASSERT_TRUE(SwitchPasswordMode(TPasswordMode::Hashed, &report)) << report.toStdString();
    EXPECT_EQ(report, "Password mode: hashed. 2 passwords hashed, their plain texts cleared.");
    EXPECT_EQ(ReadPasswordSite().Mode, TPasswordMode::Hashed);
    EXPECT_EQ(Rows("select count(*) from password where password <> ''"), QStringList{"0"});
    EXPECT_EQ(StoredHash("Plain Pat"), HashOf("PLANT"));
    EXPECT_EQ(StoredHash("Quote O'Neil"), HashOf("IT'S"));
    for (const char* typed : {"plant", "IT'S", "1234"}) {
        TUser u;
        EXPECT_TRUE(u.LoadByPassword(typed)) << typed;
    }
    // A second switch to hashed finds nothing left to hash and still succeeds.
    ASSERT_TRUE(SwitchPasswordMode(TPasswordMode::Hashed, &report)) << "again: nothing left to hash";
    EXPECT_EQ(report, "Password mode: hashed. 0 passwords hashed, their plain texts cleared.");
    // Back to plain is refused while any user has only a hash (all three now), and the mode stays
    // hashed.
    EXPECT_FALSE(SwitchPasswordMode(TPasswordMode::Plain, &report));
    EXPECT_TRUE(report.startsWith("3 users have no plain password")) << report.toStdString();
    EXPECT_EQ(ReadPasswordSite().Mode, TPasswordMode::Hashed) << "unchanged";
    // Moving from hashed to both is allowed.
    ASSERT_TRUE(SwitchPasswordMode(TPasswordMode::Both, &report)) << report.toStdString();
    EXPECT_EQ(report, "Password mode: both.");
}

// Names holding an apostrophe, a %1 that QString::arg would replace, quoted SQL text and a
// backslash must be saved, listed, updated and deleted as data.
TEST_F(Users, TextsAreStoredAsTypedWhateverQuotesOrPlaceholdersTheyHold) {
    const QStringList names = {"Dan O'Hara", "Ann %1 Lee", "x' or '1'='1", "Back\\slash"};
    for (const QString& name : names) {
        TUser u = newUser(name, "pw " + name, "O'H");
        QString why;
        ASSERT_TRUE(u.SaveUser(true, &why)) << name.toStdString() << ": " << why.toStdString();
    }
    QVector<TUser> all;
    TUser::LoadUsers(all);
    QStringList loaded;
    for (const TUser& u : all) {
        loaded << u.UserName;
        EXPECT_EQ(u.Initials, "O'H");
    }
    QStringList want = names;
    want.sort();
    loaded.sort();
    EXPECT_EQ(loaded, want);
    TUser found;
    ASSERT_TRUE(found.LoadByPassword("pw Dan O'Hara"));
    EXPECT_EQ(found.UserName, "Dan O'Hara");
    found.Initials = "D'O";
    ASSERT_TRUE(found.SaveUser(false));
    // The quote is doubled here to select Dan's row directly.
    EXPECT_EQ(Rows("select initials from password where username='Dan O''Hara'"), QStringList{"D'O"});
    // Deleting by the quoted SQL name removes exactly that row: four saved, three left.
    ASSERT_TRUE(TUser::DeleteUser("x' or '1'='1"));
    EXPECT_EQ(Rows("select count(*) from password"), QStringList{"3"}) << "one row deleted, not all";
}

// Both mode with one hashed and one plain-only user. The cases run in order and build on one
// another: a password another user already logs in with, by hash or by plain text and without
// case, is refused, while saving one's own password again is allowed.
TEST_F(Users, ASecondUserWithAnotherUsersPasswordIsRefused) {
    SetMode("both"); // plain rows and hashed ones side by side
    AddUser("Jane Doe", "1234", false, "JD");
    AddPlainUser("Old Timer", "plant", "OT");
    const struct {
        const char* Name;
        const char* Password;
        bool Adding;
        bool Saved;
    } cases[] = {
        {"Omar Neil", "1234", true, false},  // Jane Doe's hash
        {"Omar Neil", "Plant", true, false}, // the plain row, without case
        {"Jane Doe", "1234", false, true},   // her own password again
        {"Old Timer", "PLANT", false, true}, // his own, in capitals now
        {"Omar Neil", "PLANT", true, false}, // his still
        {"Omar Neil", "4321", true, true},   // free
        {"Jane Doe", "4321", false, false},  // Omar Neil's now
    };
    for (const auto& c : cases) {
        TUser u = newUser(c.Name, c.Password, "XX");
        QString why;
        EXPECT_EQ(u.SaveUser(c.Adding, &why), c.Saved) << c.Name << " " << c.Password;
        if (!c.Saved) {
            EXPECT_EQ(why,
                      "Another user already logs in with this password. Please choose another password.");
        }
    }
    EXPECT_EQ(Rows("select username, initials from password order by username"),
              (QStringList{"Jane Doe\tXX", "Old Timer\tXX", "Omar Neil\tXX"}));
    // Old Timer's own save in both mode stored his text as typed, PLANT, together with its hash.
    EXPECT_EQ(StoredPassword("Old Timer"), "PLANT");
    EXPECT_EQ(StoredHash("Old Timer"), HashOf("PLANT"));
    TUser jane;
    ASSERT_TRUE(jane.LoadByPassword("1234"));
    EXPECT_EQ(jane.UserName, "Jane Doe");
}

// NewPassword stays unset, so an update changes superuser and initials while both password columns
// keep what they held.
TEST_F(Users, AnUpdateWithoutANewPasswordKeepsTheStoredOne) {
    SetMode("both");
    AddUser("Jane Doe", "1234", false, "JD");
    AddPlainUser("Old Timer", "plant", "OT");
    for (const char* name : {"Jane Doe", "Old Timer"}) {
        const QString before = StoredPassword(name), beforeHash = StoredHash(name);
        TUser u;
        u.UserName = name;
        u.Password = before;
        u.Initials = "NEW";
        u.SuperUser = true;
        ASSERT_TRUE(u.SaveUser(false));
        EXPECT_EQ(StoredPassword(name), before) << name;
        EXPECT_EQ(StoredHash(name), beforeHash) << name;
    }
    EXPECT_EQ(Rows("select superuser, initials from password order by username"),
              (QStringList{"1\tNEW", "1\tNEW"}));
}

// LoadUsers replaces the vector's contents, dropping the five default entries, with every row in
// the order that SELECT * FROM password returns.
TEST_F(Users, LoadUsersGivesEveryRowInTheServersOrderAndFreesTheOldOnes) {
    AddUser("Zed", "z", false, "ZZ");
    AddUser("Amy", "a", true, "AM");
    QVector<TUser> list(5);
    TUser::LoadUsers(list);
    // The same statement, so that the server reads the rows the same way.
    const QStringList order = Rows("SELECT * FROM password");
    ASSERT_EQ(list.size(), 2);
    // Each row's first tab-separated field is compared with the loaded name at the same position.
    EXPECT_EQ(list[0].UserName, order[0].section('\t', 0, 0));
    EXPECT_EQ(list[1].UserName, order[1].section('\t', 0, 0));
    ASSERT_TRUE(TUser::DeleteUser("Zed"));
    // Deleting a name with no row still returns true.
    ASSERT_TRUE(TUser::DeleteUser("Nobody")) << "nothing to delete is no failure";
    TUser::LoadUsers(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].UserName, "Amy");
    EXPECT_TRUE(list[0].SuperUser);
    EXPECT_EQ(list[0].Initials, "AM");
    // Loaded users carry no password text, since Amy's row holds only the hash.
    EXPECT_EQ(list[0].Password, "") << "the hash alone is kept";
}

// A duplicate username fails with the server's reason, which must name neither the hash nor the
// statement; NewPassword is kept so the user can try again.
TEST_F(Users, ASaveThatFailsSaysWhyWithoutTheStatement) {
    AddUser("Jane Doe", "1234", false, "JD");
    TUser twin = newUser("Jane Doe", "5678", "J2");
    QString why;
    EXPECT_FALSE(twin.SaveUser(true, &why));
    EXPECT_TRUE(why.contains("Duplicate entry")) << why.toStdString();
    EXPECT_FALSE(why.contains("argon2id")) << "no hash in a message";
    EXPECT_TRUE(twin.NewPassword.has_value()) << "kept for another try";

    // The database out of reach: nobody logs in, nothing is saved.
    TCbase gone("127.0.0.1", Schema(), "vorn", "x", 1);
    // SetCbase swaps in a connection that cannot be reached and returns the shared one, which is
    // put back afterwards.
    TCbase* shared = SetCbase(&gone);
    TUser u;
    EXPECT_FALSE(u.LoadByPassword("1234"));
    TUser other = newUser("Omar Neil", "4321", "ON");
    EXPECT_FALSE(other.SaveUser(true, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(TUser::DeleteUser("Jane Doe", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(why.contains("delete from")) << why.toStdString();
    SetCbase(shared);
    // Only Jane's row is left: the save and the delete made while the database was out of reach
    // changed nothing.
    EXPECT_EQ(Rows("select username from password"), QStringList{"Jane Doe"});
}

// UpperCaseAZ changes only a to z, leaving digits, spaces and multi-byte characters as they are;
// IsPasswordHash accepts a minimal argon2id encoded string and refuses the bare word;
// EncodePassword returns empty for a salt that is not 16 bytes.
TEST(UsersText, UpperCaseTouchesOnlyTheLettersAToZ) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"abc xyz", "ABC XYZ"}, {" a1b2 ", " A1B2 "}, {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(UpperCaseAZ(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
    EXPECT_TRUE(IsPasswordHash("$argon2id$v=19$m=1,t=1,p=1$a$b"));
    EXPECT_FALSE(IsPasswordHash("argon2id"));
    EXPECT_TRUE(EncodePassword("X", "short").isEmpty()) << "a salt of 16 bytes or nothing";
}

// A plant database as the older stations keep it, brought to the password modes by the
// upgrade scripts: before 0006 its users log in as the plant's stations log them in,
// and the link line names the script; after it (run twice) the site is in `both`,
// every user still logs in (an earlier version's hash too), the password compares
// without case again, and nothing else changed.
TEST_F(Users, TheUpgradeScriptsBringAPlantDatabaseToThePasswordModes) {
    // Writes the plant's own password table, a case-insensitive password column and no hash
    // column, with two users, into a temporary SQL file.
    QTemporaryDir dir;
    QFile old(dir.filePath("plant.sql"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(
        "CREATE TABLE `password` (`username` VARCHAR(30) NOT NULL DEFAULT '', `password` VARCHAR(60) "
        "COLLATE utf8mb4_general_ci NOT NULL DEFAULT '', `superuser` INT NOT NULL DEFAULT 0, `initials` "
        "VARCHAR(10) NOT NULL DEFAULT '', PRIMARY KEY (`username`)) DEFAULT CHARSET=utf8mb4;\n"
        "INSERT INTO `password` VALUES ('Supervisor', 'plant', 1, 'SV'), ('Jane Doe', '1234', 0, 'JD');\n");
    old.close();
    const QString plant = Schema() + "_plant";
    // Connects to the plant schema, swaps that connection in for the lookup, puts the shared one
    // back, then checks that the typed text found the user.
    const auto logsIn = [&](const char* typed, const char* user) {
        TCbase db(Server().Settings(plant));
        EXPECT_TRUE(db.IsConnected());
        TCbase* shared = SetCbase(&db);
        TUser u;
        const bool in = u.LoadByPassword(typed);
        SetCbase(shared);
        EXPECT_TRUE(in) << typed;
        EXPECT_EQ(u.UserName, user) << typed;
    };
    // Reads the password site's note through the plant connection in the same way.
    const auto noteOf = [&] {
        TCbase db(Server().Settings(plant));
        TCbase* shared = SetCbase(&db);
        const QString note = ReadPasswordSite().Note;
        SetCbase(shared);
        return note;
    };
    const QString upgrade = SourceDir() + "/db/upgrade/0006-password-mode.sql";
    // No vorn_site at all: the plant's own way, and the script named.
    ASSERT_TRUE(Server().Load(plant, {old.fileName()}));
    logsIn("PLANT", "Supervisor");
    EXPECT_EQ(noteOf(), "passwords are read as the plant keeps them: run db/upgrade/0006-password-mode.sql");

    // 0001 then a login at a station of the earlier version, which put a hash in place
    // of Jane's password; then 0006, twice.
    ASSERT_TRUE(Server().Load(plant, {old.fileName(), SourceDir() + "/db/upgrade/0001-password-hashes.sql"}));
    Server().Query(plant,
                   QStringLiteral("insert into vorn_site values ('password_salt', '%1')").arg(kTestSalt));
    Server().Query(
        plant,
        QStringLiteral("update password set password='%1' where username='Jane Doe'").arg(HashOf("1234")));
    // Before 0006, Jane is found by the hash held in her password column.
    logsIn("1234", "Jane Doe");
    QFile script(upgrade);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray bytes = script.readAll();
    // 0006 runs twice on the same database; the second run must also succeed.
    ASSERT_TRUE(Server().Run({plant}, bytes));
    ASSERT_TRUE(Server().Run({plant}, bytes)) << "a second run changes nothing";
    EXPECT_EQ(Server().Query(plant, "select `value` from vorn_site where `name`='password_mode'"),
              QStringList{"both"});
    // After 0006 Jane's hash has moved to password_hash and her password column is empty;
    // Supervisor keeps his plain text and as yet no hash.
    EXPECT_EQ(Server().Query(plant, "select username, password, password_hash = '" + HashOf("1234") +
                                        "' from password order by username"),
              (QStringList{"Jane Doe\t\t1", "Supervisor\tplant\t0"}));
    // The password column's collation is back to utf8mb4_general_ci.
    EXPECT_EQ(Server().Query(plant,
                             "select collation_name from information_schema.columns where "
                             "table_schema=database() and table_name='password' and column_name='password'"),
              QStringList{"utf8mb4_general_ci"})
        << "compared without case again, as the older stations compare it";
    // Once a mode is set the note is empty.
    EXPECT_EQ(noteOf(), "");
    logsIn("plant", "Supervisor");
    logsIn("1234", "Jane Doe");
    // Supervisor's login in both mode gave his row the hash of PLANT.
    EXPECT_EQ(Server().Query(plant, "select password_hash = '" + HashOf("PLANT") +
                                        "' from password where username='Supervisor'"),
              QStringList{"1"})
        << "the login gave the plain password its hash";

    // A database that never saw 0001: 0006 alone.
    ASSERT_TRUE(Server().Load(plant, {old.fileName(), upgrade}));
    EXPECT_EQ(Server().Query(plant, "select `value` from vorn_site where `name`='password_mode'"),
              QStringList{"both"});
    Server().Query(plant,
                   QStringLiteral("insert into vorn_site values ('password_salt', '%1')").arg(kTestSalt));
    logsIn("1234", "Jane Doe");
}

// The demo schema and data must let both demo users log in with the passwords the demo script
// prints, with their super-user flags and initials.
TEST_F(Users, TheDemoPlantsUsersLogInWithThePasswordsTheDemoPrints) {
    const QString demo = Schema() + "_demo";
    ASSERT_TRUE(Server().Load(demo, {SourceDir() + "/db/schema.sql", SourceDir() + "/db/demo.sql"}));
    TCbase db(Server().Settings(demo));
    ASSERT_TRUE(db.IsConnected());
    TCbase* shared = SetCbase(&db);
    const struct {
        const char* Typed;
        const char* User;
        bool Super;
        const char* Initials;
    } cases[] = {{"1234", "Jane Doe", false, "JD"}, {"plant", "Supervisor", true, "SV"}};
    for (const auto& c : cases) {
        TUser u;
        EXPECT_TRUE(u.LoadByPassword(c.Typed)) << c.Typed;
        EXPECT_EQ(u.UserName, c.User);
        EXPECT_EQ(u.SuperUser, c.Super);
        EXPECT_EQ(u.Initials, c.Initials);
    }
    // The shared connection is put back before the script file is read.
    SetCbase(shared);
    QFile script(SourceDir() + "/scripts/demo");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    EXPECT_TRUE(text.contains("Jane Doe, password 1234"));
    EXPECT_TRUE(text.contains("Supervisor, password PLANT"));
}

// --- The login's steps, without the dialog ---

namespace {
// Adds a normal user and a super user, then puts the station in the logged-out state.
class Login : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        AddUser("Jane Doe", "1234", false, "JD");
        AddUser("Supervisor", "PLANT", true, "SV");
        loggedOut();
    }
    // As the station is while nobody is logged in, with a product left running.
    static void loggedOut() {
        Workflow().OperatorInitials.clear();
        Workflow().CurrentAction = -1;
        TStationDisplay& d = StationDisplay();
        d.SetText(TStationDisplay::Operator, "F2 to Login");
        for (TCommand c : {TCommand::MachineSpecs, TCommand::Batch, TCommand::Passwords, TCommand::Settings,
                           TCommand::Admin})
            d.SetCommandEnabled(c, false);
        d.SetProductRunning(true);
    }
    static bool enabled(TCommand c) { return StationDisplay().Command(c).Enabled; }
    // Any message not announced beforehand with Expect fails the test.
    ScriptedPrompter prompts;
};
} // namespace

// A right password, in any case, sets the operator's name and initials, enables specs and batch,
// keeps Product disabled, stops the running product, enables the supervisor commands for super
// users only, and moves to action 1, of type S.
TEST_F(Login, TheRightPasswordMakesItsUserTheOperator) {
    const struct {
        const char* Typed;
        const char* Operator;
        const char* Initials;
        bool Super;
    } cases[] = {{"1234", "Jane Doe", "JD", false},
                 {"plant", "Supervisor", "SV", true},
                 {"PLANT", "Supervisor", "SV", true}};
    for (const auto& c : cases) {
        loggedOut();
        // nullptr stands for no plant server.
        const TLoginCheck check = ChkLogin(c.Typed, nullptr);
        EXPECT_TRUE(check.LoggedIn) << c.Typed;
        EXPECT_FALSE(check.ClearPassword);
        EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), c.Operator);
        EXPECT_EQ(Workflow().OperatorInitials, c.Initials);
        EXPECT_TRUE(enabled(TCommand::MachineSpecs));
        EXPECT_TRUE(enabled(TCommand::Batch));
        EXPECT_FALSE(enabled(TCommand::Product)) << "a product comes with the change-over";
        EXPECT_FALSE(StationDisplay().ProductRunning());
        for (TCommand cmd : {TCommand::Passwords, TCommand::Settings, TCommand::Admin})
            EXPECT_EQ(enabled(cmd), c.Super) << c.Typed << " command " << int(cmd);
        EXPECT_EQ(Workflow().CurrentAction, 1) << "the start of shift";
        EXPECT_EQ(Workflow().ActionList.at(Workflow().CurrentAction).ActionType, 'S');
    }
    EXPECT_TRUE(prompts.Seen().empty());
}

// Each wrong password, blanks and the empty text included, gives one Warning with an OK button and
// asks for the box to be cleared; the station stays logged out.
TEST_F(Login, AWrongPasswordAsksAgainAndChangesNothing) {
    const char* wrong[] = {"wrong", " 1234", "1234 ", "", "12345"};
    for (const char* typed : wrong) {
        prompts.Expect("Re-Enter Password");
        const TLoginCheck check = ChkLogin(typed, nullptr);
        EXPECT_FALSE(check.LoggedIn) << typed;
        EXPECT_TRUE(check.ClearPassword) << typed;
    }
    ASSERT_EQ(prompts.Seen().size(), 5u);
    for (const TPromptRecord& p : prompts.Seen()) {
        EXPECT_EQ(p.Text, "Re-Enter Password");
        EXPECT_EQ(p.Kind, TMsgKind::Warning);
        EXPECT_EQ(p.Buttons, TMsgButtons::Ok);
    }
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), "F2 to Login");
    EXPECT_EQ(Workflow().OperatorInitials, "");
    EXPECT_EQ(Workflow().CurrentAction, -1);
    EXPECT_FALSE(enabled(TCommand::MachineSpecs));
    EXPECT_TRUE(StationDisplay().ProductRunning());

    // Nor does a database out of reach let anybody in.
    TCbase gone("127.0.0.1", Schema(), "vorn", "x", 1);
    TCbase* shared = SetCbase(&gone);
    // A database out of reach also gives the warning, not a login.
    prompts.Expect("Re-Enter Password");
    EXPECT_FALSE(ChkLogin("1234", nullptr).LoggedIn);
    SetCbase(shared);
}

// A matching row with an empty username gives LoggedIn false without asking for the password
// again, yet the rest of the login runs: the operator text is blanked, the row's initials and
// super-user commands apply, and the action moves to 1.
TEST_F(Login, ARowWithoutAUserNameLogsNobodyInButTheRestOfTheLoginHappens) {
    AddUser("", "NOBODY", true, "NB");
    // Set beforehand so that the blanking of the operator text can be seen.
    StationDisplay().SetText(TStationDisplay::Operator, "Someone");
    const TLoginCheck check = ChkLogin("nobody", nullptr);
    EXPECT_FALSE(check.LoggedIn);
    EXPECT_FALSE(check.ClearPassword);
    EXPECT_EQ(StationDisplay().Text(TStationDisplay::Operator), "");
    EXPECT_EQ(Workflow().OperatorInitials, "NB");
    EXPECT_TRUE(enabled(TCommand::MachineSpecs));
    EXPECT_TRUE(enabled(TCommand::Passwords));
    EXPECT_EQ(Workflow().CurrentAction, 1);
}

// On machine 18 a login writes the start-of-shift action index into DT_101 and DT_102 of pkgst15
// record 1; on other machines those fields keep their values, and DT_103 is never touched.
TEST_F(Login, Machine18WritesTheShiftsActionIntoThePlantsDowntimeFields) {
    DbfServerProcess dbf;
    ASSERT_TRUE(dbf.Start());
    TdbfServ plant("127.0.0.1", dbf.Port());
    // The login needs the plant connection up, so the test waits up to 3000 ms for it.
    ASSERT_TRUE(plant.WaitConnected(3000));
    const struct {
        int Machine;
        int Action; // the start of shift in the machine's action list
        bool Written;
    } cases[] = {{5, 1, false}, {18, 0, true}};
    for (const auto& c : cases) {
        TStringListDbf before;
        // 77 differs from both action indices, so any write to these fields shows.
        DbfAddInt(before, "DT_101", 77);
        DbfAddInt(before, "DT_102", 77);
        DbfAddInt(before, "DT_103", 7);
        ASSERT_TRUE(plant.WriteRecord("pkgst15", 1, before));
        Shared().Setup.MachineNo = c.Machine;
        // Reloads the action list for the machine number just set: the start of shift is index 1
        // for machine 5 and index 0 for machine 18.
        LoadActions();
        ASSERT_TRUE(ChkLogin("1234", &plant).LoggedIn);
        EXPECT_EQ(Workflow().CurrentAction, c.Action);
        TStringListDbf after;
        ASSERT_TRUE(plant.ReadRecord("pkgst15", 1, after));
        const int expected = c.Written ? c.Action : 77;
        EXPECT_EQ(DbfInt(after, "DT_101"), expected) << "machine " << c.Machine;
        EXPECT_EQ(DbfInt(after, "DT_102"), expected) << "machine " << c.Machine;
        EXPECT_EQ(DbfInt(after, "DT_103"), 7) << "the other fields as they were";
    }
    // A plant server that does not answer holds no login back.
    dbf.Stop();
    EXPECT_TRUE(ChkLogin("1234", &plant).LoggedIn);
    EXPECT_TRUE(ChkLogin("1234", nullptr).LoggedIn);
}
