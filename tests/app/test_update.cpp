// A program update from the plant's folder: installed only when signed with the site's
// key, and only when newer; the program is replaced in one step and the old one kept.
#include "TestEnv.h"

#include "ScriptedPrompter.h"

#include "app/uUpdate.h"
#include "app/uUpdateCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

namespace {
struct KeyPair {
    QByteArray Public = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray Secret = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(Public.data()),
                            reinterpret_cast<unsigned char*>(Secret.data()));
    }
};

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Update, VersionsCompareNumberByNumber) {
    const struct {
        const char* running;
        const char* candidate;
        bool newer;
    } cases[] = {{"0.13.0", "0.14.0", true},
                 {"0.13.0", "0.13.0", false},
                 {"0.9.0", "0.10.0", true},
                 {"1.0", "0.99.9", false},
                 {"0.13.0", "0.13.1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(c.running, c.candidate), c.newer) << c.running << " -> " << c.candidate;
}

TEST(Update, OnlyAProgramSignedWithTheSitesKeyIsTaken) {
    QTemporaryDir dir;
    const KeyPair site, other;
    const QByteArray program = "#!/bin/sh\necho new\n";
    ASSERT_TRUE(write(dir.filePath("vorn"), program));
    EXPECT_FALSE(FindUpdate(dir.path(), "none", site.Public)) << "no program: no update";

    const struct {
        const char* what;
        QByteArray sig;       // the signature file; empty: none
        QByteArray key;       // the station's key
        QByteArray programAs; // the program's bytes when checked
        bool verified;
        const char* why;
    } cases[] = {
        {"signed", SignUpdate(program, "0.14.0", site.Secret), site.Public, program, true, ""},
        {"no signature", {}, site.Public, program, false, "it has no signature file"},
        {"another key", SignUpdate(program, "0.14.0", other.Secret), site.Public, program, false,
         "it is not signed with this site's key"},
        {"changed after signing", SignUpdate(program, "0.14.0", site.Secret), site.Public,
         program + "rm -rf /\n", false, "it is not signed with this site's key"},
        {"a version not signed", SignUpdate(program, "0.14.0", site.Secret).replace("0.14.0", "9.0.0"),
         site.Public, program, false, "it is not signed with this site's key"},
        {"damaged", "version=x\nsignature=zz\n", site.Public, program, false,
         "its signature file is damaged"},
        {"no site key",
         SignUpdate(program, "0.14.0", site.Secret),
         {},
         program,
         false,
         "no site key to check it with ([Update] PublicKey of the settings)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.filePath("vorn.sig"));
        if (!c.sig.isEmpty()) {
            ASSERT_TRUE(write(dir.filePath("vorn.sig"), c.sig));
        }
        ASSERT_TRUE(write(dir.filePath("vorn"), c.programAs));
        const std::optional<TUpdate> u = FindUpdate(dir.path(), "vorn", c.key);
        ASSERT_TRUE(u);
        EXPECT_EQ(u->Verified, c.verified);
        EXPECT_EQ(u->Why, c.why);
        if (c.verified) {
            EXPECT_EQ(u->Version, "0.14.0");
        }
    }
}

TEST(Update, TheProgramIsReplacedWholeAndTheOldOneKept) {
    QTemporaryDir dir;
    const QString target = dir.filePath("vorn"), source = dir.filePath("update-vorn");
    ASSERT_TRUE(write(target, "old program"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(write(source, "new program"));
    QString why;
    ASSERT_TRUE(InstallUpdate(source, target, &why)) << why.toStdString();
    EXPECT_EQ(read(target), "new program");
    EXPECT_EQ(read(target + ".old"), "old program");
    EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOwner);
    EXPECT_FALSE(QFile::exists(target + ".new"));
    // A source that cannot be read leaves the program as it is.
    EXPECT_FALSE(InstallUpdate(dir.filePath("missing"), target, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(read(target), "new program");
}

// The login's look in the update folder: what is asked, what is installed.
TEST(Update, TheLoginOffersOnlyANewerSignedProgram) {
    const KeyPair site, other;
    const QByteArray running = "running program";
    const struct {
        const char* what;
        const char* version;  // signed for; nullptr: no program in the folder
        bool signedBySite;    // else by another key
        const char* question; // the message the operator sees; nullptr: none
        TMsgResult answer;
        TUpdateCheck result;
    } cases[] = {
        {"no update folder", nullptr, true, nullptr, TMsgResult::Ok, TUpdateCheck::GoOn},
        {"the same version", "4.0.0.1", true, nullptr, TMsgResult::Ok, TUpdateCheck::GoOn},
        {"an older version", "4.0.0.0", true, nullptr, TMsgResult::Ok, TUpdateCheck::GoOn},
        {"signed by another key", "4.0.0.2", false, "The program in ", TMsgResult::Ok, TUpdateCheck::GoOn},
        {"a newer version, not now", "4.0.0.2", true, "There is a new version of VORN.EXE. Update now?",
         TMsgResult::Cancel, TUpdateCheck::GoOn},
        {"a newer version", "4.0.10.0", true, "There is a new version of VORN.EXE. Update now?",
         TMsgResult::Yes, TUpdateCheck::Restart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir path, bin;
        const QString program = bin.filePath("vorn");
        ASSERT_TRUE(write(program, running));
        const QByteArray fresh = QByteArray("new program ") + c.what;
        if (c.version) {
            ASSERT_TRUE(QDir(path.path()).mkpath("UpdatVorn"));
            ASSERT_TRUE(write(path.filePath("UpdatVorn/vorn"), fresh));
            ASSERT_TRUE(write(path.filePath("UpdatVorn/vorn.sig"),
                              SignUpdate(fresh, c.version, c.signedBySite ? site.Secret : other.Secret)));
        }
        ScriptedPrompter prompts;
        if (c.question) prompts.Expect(c.question, c.answer);
        EXPECT_EQ(CheckForUpdate(path.path(), program, "4.0.0.1", site.Public), c.result);
        prompts.VerifyAllShown();
        if (c.question) {
            EXPECT_EQ(prompts.Seen().front().Buttons, c.signedBySite ? TMsgButtons::Yes : TMsgButtons::Ok);
        }
        const bool installed = c.result == TUpdateCheck::Restart;
        EXPECT_EQ(read(program), installed ? fresh : running);
        EXPECT_EQ(QFile::exists(program + ".old"), installed);
    }
}

// The program installed is the one whose signature was checked, even when the file in
// the update folder is changed while the operator is asked.
TEST(Update, TheCheckedBytesAreInstalledNotTheFileAsItIsLater) {
    const KeyPair site;
    QTemporaryDir path, bin;
    const QString program = bin.filePath("vorn");
    ASSERT_TRUE(write(program, "running"));
    ASSERT_TRUE(QDir(path.path()).mkpath("UpdatVorn"));
    const QByteArray fresh = "signed program";
    ASSERT_TRUE(write(path.filePath("UpdatVorn/vorn"), fresh));
    ASSERT_TRUE(write(path.filePath("UpdatVorn/vorn.sig"), SignUpdate(fresh, "5.0", site.Secret)));
    ScriptedPrompter prompts;
    prompts.Expect("There is a new version of VORN.EXE. Update now?", TMsgResult::Yes);
    prompts.DuringAsk = [&](const QString&) { write(path.filePath("UpdatVorn/vorn"), "swapped program"); };
    EXPECT_EQ(CheckForUpdate(path.path(), program, "4.0.0.1", site.Public), TUpdateCheck::Restart);
    EXPECT_EQ(read(program), fresh);
}

// What is not a program file is refused without being read: a pipe would hold the
// login up.
TEST(Update, APipeInTheUpdateFolderIsNotRead) {
    const KeyPair site;
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("vorn")).constData(), 0600), 0);
    ASSERT_TRUE(write(dir.filePath("vorn.sig"), SignUpdate("x", "9.0", site.Secret)));
    const auto u = FindUpdate(dir.path(), "vorn", site.Public);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->Verified);
    EXPECT_EQ(u->Why, "it is not a program file");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("other.sig")).constData(), 0600), 0);
    ASSERT_TRUE(write(dir.filePath("other"), "x"));
    const auto v = FindUpdate(dir.path(), "other", site.Public);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->Verified);
}

// The update folder is writable by more people than the station's program: what is
// there is opened once, judged as opened, and never followed or waited on. A file
// unchanged since the last login is not checked again; the checked copy is what goes in.
TEST(Update, TheFolderIsOpenedOnceAndCheckedOnlyWhenItChanged) {
    const KeyPair site;
    QTemporaryDir dir, bin;
    const QByteArray program = "#!/bin/sh\necho signed\n";
    const QString staging = bin.filePath("vorn.new");
    ASSERT_TRUE(write(dir.filePath("real"), program));
    ASSERT_TRUE(write(dir.filePath("vorn.sig"), SignUpdate(program, "7.0", site.Secret)));

    // A link to a signed program, a program far over the bound (sparse: nothing read),
    // a pipe: each refused at once.
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("vorn")));
    auto u = FindUpdate(dir.path(), "vorn", site.Public, staging);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->Verified);
    EXPECT_EQ(u->Why, "it is not a program file");
    EXPECT_FALSE(QFile::exists(staging));
    ASSERT_TRUE(QFile::remove(dir.filePath("vorn")));
    {
        QFile big(dir.filePath("vorn"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kMaxProgramBytes + 1));
    }
    u = FindUpdate(dir.path(), "vorn", site.Public, staging);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->Why, "it is not a program file");
    ASSERT_TRUE(QFile::remove(dir.filePath("vorn")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("vorn")).constData(), 0600), 0);
    u = FindUpdate(dir.path(), "vorn", site.Public, staging);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->Why, "it is not a program file");
    ASSERT_TRUE(QFile::remove(dir.filePath("vorn")));

    // Signed: checked over its copy beside the running program.
    ASSERT_TRUE(QFile::copy(dir.filePath("real"), dir.filePath("vorn")));
    u = FindUpdate(dir.path(), "vorn", site.Public, staging);
    ASSERT_TRUE(u);
    ASSERT_TRUE(u->Verified) << u->Why.toStdString();
    EXPECT_EQ(u->Staged, staging);
    EXPECT_EQ(read(staging), program);
    const QDateTime copied = QFileInfo(staging).lastModified();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Unchanged: the verdict stands, the copy is not made again.
    u = FindUpdate(dir.path(), "vorn", site.Public, staging);
    ASSERT_TRUE(u && u->Verified);
    EXPECT_EQ(QFileInfo(staging).lastModified(), copied) << "not copied nor checked again";
    // Changed in the folder: checked again, and refused.
    ASSERT_TRUE(write(dir.filePath("vorn"), program + "rm -rf /\n"));
    u = FindUpdate(dir.path(), "vorn", site.Public, staging);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->Verified);
    EXPECT_FALSE(QFile::exists(staging)) << "no unsigned copy is left beside the program";
    // A version no newer than the running one is not even opened.
    ASSERT_TRUE(QFile::remove(dir.filePath("vorn")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("vorn")).constData(), 0600), 0);
    u = FindUpdate(dir.path(), "vorn", site.Public, staging, "7.0");
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->NotNewer);
}
