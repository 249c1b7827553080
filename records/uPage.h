#pragma once
// The station's web pages (the safety check, the help page) are shown by a program of
// their own, vorn-page, beside the station: the browser engine never enters the
// station's process, whose start stays quick and whose memory a page does not keep.
// The station starts the program, waits for it on its one event-driven wait (the
// scale, the timers and the ports go on meanwhile), and reads its answer.
#include <QDateTime>
#include <QString>

#include <functional>

enum class TPageAnswer {
    Accepted, // check mode: "&Accept"
    Declined, // check mode: "&Decline"
    Left,     // help mode: the operator left the page
    Failed,   // the program is missing, did not start, or ended without an answer
};

struct TPageOutcome {
    TPageAnswer Answer = TPageAnswer::Failed;
    QDateTime Shown;    // when the page's window came up (station clock)
    QDateTime Answered; // when the answer came (station clock)
    QString Failure;    // what went wrong, for the operator and whoever fixes it
};

// The page program the station starts: vorn-page beside the running executable unless
// set otherwise (tests, benches).
QString PageProgram();
void SetPageProgram(const QString& path);

// Shows `address` in the page program, in check mode (Accept/Decline) or help mode,
// and waits for the answer (help mode: Left). `onAnswer` runs the moment the answer arrives, before the
// program has ended: what the answer records is written while the page still closes.
TPageOutcome RunPageProgram(const QString& address, bool help,
                            const std::function<void(const TPageOutcome&)>& onAnswer = {});

// Shows `address` (none: an empty page) in the page program with the caption
// `title` + "..." and an Ok button, and waits until the operator leaves it (Left).
TPageOutcome RunPageViewer(const QString& address, const QString& title);
