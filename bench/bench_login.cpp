// One login against a private server with 200 users in `password`: the lookup of a
// typed password (its Argon2id hash, then the indexed query), beside the hash alone.
// Also an unknown password, and the first login of a row an older station left in
// plain text (found, then rewritten as a hash).
//   bench_login DIR PORT SCHEMA [LOGINS]   (the server of scripts/mariadb in DIR)
#include "Database.h"
#include "FormerHash.h"

#include "data/uExpress.h"
#include "workflow/uUser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
struct TFigures {
    double Median = 0, Max = 0;
};

TFigures timeIt(int times, const std::function<bool()>& what, bool* allOk) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        *allOk = what() && *allOk;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// A stored form as real ones look, for the users nobody logs in as here.
QString otherHash(const QString& saltText) {
    QByteArray bytes(32, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 8);
    return QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$") + saltText + QLatin1Char('$') +
           QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_login DIR PORT SCHEMA [LOGINS]\n");
        return 2;
    }
    PrivateDbServer server(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    const int logins = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
    TCbase db(server.Server().Settings(QString::fromLocal8Bit(argv[3])));
    if (!db.IsConnected()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(db.ErrorText()));
        return 1;
    }
    SetCbase(&db);
    const QByteArray salt = SitePasswordSalt();
    if (salt.isEmpty()) return 1;
    const QString saltText = QString::fromLatin1(salt.toBase64(QByteArray::OmitTrailingEquals));
    RunSql(QStringLiteral("delete from password"));
    for (int i = 0; i < 199; ++i)
        RunSql(QStringLiteral("insert into password (username, password_hash, superuser, initials) values "
                              "('User %1', '%2', 0, 'U%1')")
                   .arg(QString::number(i), otherHash(saltText)));
    TUser jane;
    jane.UserName = QStringLiteral("Jane Doe");
    jane.Initials = QStringLiteral("JD");
    jane.NewPassword = QStringLiteral("1234");
    if (!jane.SaveUser(true)) return 1;
    std::printf("%d users in the table\n", 200);

    bool ok = true;
    const TFigures hash = timeIt(
        logins, [&] { return !EncodePassword(QStringLiteral("1234"), salt).isEmpty(); }, &ok);
    std::printf("the hash alone (Argon2id, t=2, m=64 MiB):   median %.1f ms, max %.1f ms\n", hash.Median,
                hash.Max);
    const TFigures found = timeIt(
        logins,
        [] {
            TUser u;
            return u.LoadByPassword(QStringLiteral("1234")) && u.UserName == QLatin1String("Jane Doe");
        },
        &ok);
    std::printf("one login, the user found:                  median %.1f ms, max %.1f ms (goal <= 250 ms)\n",
                found.Median, found.Max);
    const TFigures unknown = timeIt(
        logins, [] { return !TUser().LoadByPassword(QStringLiteral("no such password")); }, &ok);
    std::printf("one login, nobody has the password:         median %.1f ms, max %.1f ms\n", unknown.Median,
                unknown.Max);
    // Rows an earlier version hashed at the former cost: each found after a miss, then
    // given the current hash; and a wrong password while such a row is left.
    for (int i = 0; i <= logins; ++i)
        RunSql(QStringLiteral("insert into password (username, password_hash, superuser, initials) values "
                              "('Former %1', '%2', 0, 'FO')")
                   .arg(QString::number(i), FormerPasswordHash(QStringLiteral("FORMER%1").arg(i), salt)));
    int f = 0;
    const TFigures former = timeIt(
        logins,
        [&f] {
            TUser u;
            const QString name = QStringLiteral("Former %1").arg(f);
            return u.LoadByPassword(QStringLiteral("FORMER%1").arg(f++)) && u.UserName == name;
        },
        &ok);
    std::printf("a row at the former cost, rewritten:        median %.1f ms, max %.1f ms\n", former.Median,
                former.Max);
    const TFigures miss = timeIt(
        logins, [] { return !TUser().LoadByPassword(QStringLiteral("no such password")); }, &ok);
    std::printf("nobody has it, a former row still left:     median %.1f ms, max %.1f ms\n", miss.Median,
                miss.Max);
    // The mode of a site upgrading station by station: rows an older station left, each
    // logged in once, its hash written beside it.
    RunSql(QStringLiteral("replace into vorn_site (`name`, `value`) values ('password_mode', 'both')"));
    for (int i = 0; i < logins; ++i)
        RunSql(QStringLiteral("insert into password (username, password, superuser, initials) values "
                              "('Old %1', 'old%1', 0, 'OT')")
                   .arg(i));
    int n = 0;
    const TFigures legacy = timeIt(
        logins,
        [&n] {
            TUser u;
            const QString name = QStringLiteral("Old %1").arg(n);
            return u.LoadByPassword(QStringLiteral("OLD%1").arg(n++)) && u.UserName == name;
        },
        &ok);
    std::printf("a plain row in the mode both, hash written: median %.1f ms, max %.1f ms\n", legacy.Median,
                legacy.Max);
    SetCbase(nullptr);
    std::printf("one login with 200 users: median %.1f ms = %.2f of the 250 ms goal\n", found.Median,
                found.Median / 250.0);
    if (!ok) std::fprintf(stderr, "a login did not give what it should\n");
    return ok ? 0 : 1;
}
