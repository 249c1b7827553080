#pragma once
// Helpers shared by the tests: a scratch folder with the station's settings file,
// waiting on the event loop, and paths of the build.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

// Spins the event loop until `done` holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A fresh shared state and an empty settings file in a folder of its own.
class StationFixture {
public:
    StationFixture();
    ~StationFixture();
    QString Dir() const { return m_dir.path(); }
    QString Ini() const;
    // Writes raw text as the settings file.
    void WriteIni(const QByteArray& text) const;
    QByteArray ReadIni() const;

private:
    QTemporaryDir m_dir;
};

// Paths handed to the tests by CTest.
QString SourceDir();
QString BinaryDir();
QString SimPath();
QString StationPath();
QString DbfServerPath();
QString PagePath();
