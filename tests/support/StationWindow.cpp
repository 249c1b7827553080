#include "StationWindow.h"

#include "TestEnv.h"

#include "base/uSetup.h"
#include "base/uShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
QString besideExe(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}
} // namespace

void StationWindowTest::SetUp() {
    DbTest::SetUp();
    Shared().reset();
    QFile::remove(DefaultIniFileName());
    ASSERT_TRUE(WriteConnectionFile(besideExe("mysqlconn.ini"), Server().Settings(Schema())));
}

void StationWindowTest::TearDown() {
    window.reset();
    QFile::remove(besideExe("mysqlconn.ini"));
    QFile::remove(DefaultIniFileName());
    Shared().reset();
    DbTest::TearDown();
}

void StationWindowTest::LoadDemoPlant() {
    QFile demo(SourceDir() + "/db/demo.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Server().Run({Schema()}, demo.readAll()));
}

QString StationWindowTest::IniFile() const {
    return DefaultIniFileName();
}

bool StationWindowTest::Open() {
    window = std::make_unique<TfrmNetW>();
    window->show();
    return WaitFor([&] { return window->isVisible(); });
}
