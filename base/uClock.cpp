#include "base/uClock.h"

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
