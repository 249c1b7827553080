#pragma once
// The station's clock: the time that lot codes, label dates and records carry. Tests
// set it to the moments that matter (a leap day, the last day of a year).
#include <QDateTime>

#include <functional>

QDateTime StationNow();
// nullptr: the system's clock again.
void SetStationClock(std::function<QDateTime()> clock);
