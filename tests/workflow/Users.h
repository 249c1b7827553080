#pragma once
// The users' tests: the real database with a site salt of the tests' own, so that the
// hashes of their passwords are computed once per program (a hash takes a tenth of a
// second, by design), and a station with the plant's actions.
#include "Database.h"
#include "FormerHash.h"
#include "TestEnv.h"

#include "base/uShared.h"
#include "data/uSql.h"
#include "workflow/uAction.h"
#include "workflow/uUser.h"

#include <QHash>

#include <gtest/gtest.h>

// "test-site-salt12" in unpadded base64.
inline const QString kTestSalt = QStringLiteral("dGVzdC1zaXRlLXNhbHQxMg");

// The stored form of a password under the tests' salt.
inline QString HashOf(const QString& password) {
    static QHash<QString, QString> known;
    auto it = known.find(password);
    if (it == known.end())
        it = known.insert(
            password, EncodePassword(UpperCaseAZ(password), QByteArray::fromBase64(kTestSalt.toLatin1())));
    return it.value();
}

// The stored form earlier versions made, under the tests' salt.
inline QString FormerHashOf(const QString& password) {
    return FormerPasswordHash(UpperCaseAZ(password), QByteArray::fromBase64(kTestSalt.toLatin1()));
}

class UsersTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(
            RunSql(QStringLiteral("insert into vorn_site (`name`, `value`) values ('password_salt', '%1')")
                       .arg(kTestSalt)));
        ASSERT_TRUE(RunSql("insert into actions (LONG_NAM, SHRT_NAM, ACT_TYPE, CALIBRATE) values "
                           "('00 Production', 'Prod', 'P', 0), ('01 Start of Shift', 'Start', 'S', 0), "
                           "('02 End of Shift', 'End', 'E', 0)"));
        ASSERT_TRUE(RunSql("insert into canacts (LONG_NAM, SHRT_NAM, ACT_TYPE, CALIBRATE) values "
                           "('00 Can Start', 'Start', 'S', 0), ('01 Can Production', 'Prod', 'P', 0)"));
        Shared().Setup.MachineNo = 5;
        LoadActions();
    }

    // A row as the mode `hashed` keeps it: the hash alone.
    static void AddUser(const QString& name, const QString& password, bool superUser,
                        const QString& initials) {
        ASSERT_TRUE(RunSql(QStringLiteral("insert into password (username, password, superuser, initials, "
                                          "password_hash) values ('%1', '', %2, '%3', '%4')")
                               .arg(name, QString::number(superUser ? 1 : 0), initials, HashOf(password))));
    }
    // A row as the plant's older stations left it: the password itself.
    static void AddPlainUser(const QString& name, const QString& password, const QString& initials) {
        ASSERT_TRUE(RunSql(QStringLiteral("insert into password (username, password, superuser, initials) "
                                          "values ('%1', '%2', 0, '%3')")
                               .arg(TSql::EscapeQuotes(name), TSql::EscapeQuotes(password), initials)));
    }
    static QString StoredPassword(const QString& name) {
        const QStringList rows = Rows(QStringLiteral("select password from password where username='%1'")
                                          .arg(TSql::EscapeQuotes(name)));
        return rows.isEmpty() ? QString() : rows.first();
    }
    static QString StoredHash(const QString& name) {
        const QStringList rows = Rows(QStringLiteral("select password_hash from password where username='%1'")
                                          .arg(TSql::EscapeQuotes(name)));
        return rows.isEmpty() ? QString() : rows.first();
    }
    static void SetMode(const QString& mode) {
        ASSERT_TRUE(RunSql(QStringLiteral("replace into vorn_site (`name`, `value`) values ('password_mode', "
                                          "'%1')")
                               .arg(mode)));
    }

    StationFixture fx;
};
