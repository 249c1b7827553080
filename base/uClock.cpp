#include "base/uClock.h"

#include <QFileInfo>

namespace {
std::function<QDateTime()>& stationClock() {
    static std::function<QDateTime()> c;
    return c;
}
} // namespace

QDateTime StationNow() {
    return stationClock() ? stationClock()() : QDateTime::currentDateTime();
}

void SetStationClock(std::function<QDateTime()> c) {
    stationClock() = std::move(c);
}

void PinLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    // Only a real file is pinned: without one the library's own default stays.
    if (QFileInfo::exists(QStringLiteral("/etc/localtime"))) qputenv("TZ", ":/etc/localtime");
}
