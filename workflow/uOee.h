#pragma once
// The efficiency of an operator's runs, computed again from the action history each
// time it is shown: for every product run, the cases produced against the cases the
// machine's rate in `effic` says it should have made in the time the product ran.
// The per-product results are kept in `oeegraph` (per machine) and drawn from there.
#include "workflow/uAction.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// Minutes since midnight of a time written hhmm.
int MinutesOfDay(int hhmm);
// Minutes from minute a to minute b of a day; b before a has passed midnight.
int MinutesBetween(int a, int b);

enum class TOeeKind {
    Operator, // "Operator Efficiency": from each change-over to the run's end, less pauses
    Shift,    // "Shift Efficiency": the minutes spent in the production action
};

// One row of the action history, as the computation reads it.
struct TOeeAction {
    int Action = 0; // act_ion
    int Time = 0;   // tim_e, hhmm
    int Product = 0;
    int Cases = 0;
};

// A product's expected output: bags (or units) a minute on the machine, and bags a case.
struct TEffic {
    int Rate = 0;
    int PackCount = 0;
};
// The `effic` row of a product; nullopt when it has none.
using TEfficLookup = std::function<std::optional<TEffic>(int product)>;

// What a run adds to the product's row of `oeegraph`.
struct TOeeResult {
    int Product = 0;
    int Cases = 0;
    int Expected = 0;
};

// The marker positions in the action list: the login ("S") and the run's start
// (operator: the change-over "C"; shift: production "P").
struct TOeeMarkers {
    int Login = -1;
    int RunStart = 0;
};
TOeeMarkers OeeMarkers(TOeeKind kind, const TActionArray& list);

// The results of the operator's rows since the login, in order. A product without an
// `effic` row adds nothing; neither does one whose pack count is 0 (a case of no
// bags has no expected count), though its run ends as any other.
QVector<TOeeResult> ComputeOee(TOeeKind kind, const QVector<TOeeAction>& rows, int runStart,
                               const TEfficLookup& effic);
// The position of the pause action in the list.
inline constexpr int kOeePauseAction = 2;

// A point of the chart: x from 1, labelled with the product code.
struct TOeePoint {
    double X = 0;
    double Percent = 0;
    QString Label;
};

// Clears the machine's `oeegraph` rows, computes the operator's runs since the
// operator's latest login on the machine and stores them. False, with the reason in
// `error`, when the server could not be used; `stored` says whether a run was stored.
bool RefreshOee(TOeeKind kind, int machine, const QString& operatorInitials, const TActionArray& list,
                bool* stored, QString* error);
// The machine's `oeegraph` rows as chart points: cases against expected, at most 100
// percent, 0 without an expectation; a single product is drawn as a level line.
QVector<TOeePoint> ReadOeePoints(int machine);
// The initials that logged in on the machine, the latest first (at most 50).
QStringList RecentOperators(int machine, const TActionArray& list);
