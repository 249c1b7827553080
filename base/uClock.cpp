#include "base/uClock.h"

namespace {
std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> c;
    return c;
}
} // namespace

QDateTime StationNow() {
    return clock() ? clock()() : QDateTime::currentDateTime();
}

void SetStationClock(std::function<QDateTime()> c) {
    clock() = std::move(c);
}
