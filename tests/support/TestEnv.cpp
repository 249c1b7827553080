/*
 * Helpers for tests: WaitFor polls a condition while serving the event loop, and StationFixture
 * gives each test a reset shared state whose settings file lies in its own temporary folder. The
 * path functions prefer an environment variable over the build's default.
 */
#include "TestEnv.h"

#include "base/uShared.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // done is checked before the deadline, so a condition already true returns true even with a
    // zero timeout; each miss serves events for at most 5 ms.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

StationFixture::StationFixture() {
    Shared().reset();
    Shared().IniFileName = Ini();
}

StationFixture::~StationFixture() {
    Shared().reset();
}

QString StationFixture::Ini() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("vorn.ini"));
}

void StationFixture::WriteIni(const QByteArray& text) const {
    QFile f(Ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray StationFixture::ReadIni() const {
    QFile f(Ini());
    // A missing file reads as empty, like an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {
QString env(const char* name, const char* fallback) {
    const QByteArray v = qgetenv(name);
    return QString::fromLocal8Bit(v.isEmpty() ? QByteArray(fallback) : v);
}
} // namespace

QString SourceDir() {
    return env("VORN_SOURCE_DIR", VORN_DEFAULT_SOURCE_DIR);
}
QString BinaryDir() {
    return env("VORN_BINARY_DIR", VORN_DEFAULT_BINARY_DIR);
}
QString SimPath() {
    return env("VORN_SIM", VORN_DEFAULT_SIM);
}
QString StationPath() {
    return env("VORN_STATION", VORN_DEFAULT_STATION);
}
QString DbfServerPath() {
    return env("VORN_DBFSERVER", VORN_DEFAULT_DBFSERVER);
}
QString PagePath() {
    return env("VORN_PAGE", VORN_DEFAULT_PAGE);
}
