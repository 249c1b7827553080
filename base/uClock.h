#pragma once
// The station's clock: the time that lot codes, label dates and records carry. Tests
// set it to the moments that matter (a leap day, the last day of a year).
#include <QDateTime>

#include <functional>

QDateTime StationNow();
// nullptr: the system's clock again.
void SetStationClock(std::function<QDateTime()> clock);

// Names the system's time zone file in TZ when TZ is unset, before the program's first
// local time. Unset, the C library looks at /etc/localtime again on every conversion
// (twice a bag); named, it reads it once. Summer time still changes by the file's own
// rules; a PC moved to another time zone is restarted, as it is for other programs.
void PinLocalTimeZone();
