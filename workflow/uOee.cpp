/*
 * Rebuilds a machine's efficiency chart from the action history. RefreshOee clears the machine's
 * oeegraph rows, finds the operator's latest login and reads every later action row of that
 * operator in record order. ComputeOee splits those rows into product runs and asks the effic
 * table for each run's expected case count, and store adds each result to the product's oeegraph
 * row or inserts that row. ReadOeePoints turns the stored rows into chart points, and OeeMarkers
 * finds where the login and run-start actions sit in the action list, for both the refresh and
 * RecentOperators.
 */
#include "workflow/uOee.h"

#include "data/uExpress.h"
#include "data/uSql.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcOee, "vorn.oee", QtWarningMsg)

namespace {
// Only the first entries of the list carry the markers.
constexpr int kMarkerEntries = 19;

// Keeps only the last CR LF separated line of the error text, trimmed; an empty error becomes a
// fixed sentence.
QString reasonOf(const TSQLStatement& st) {
    const QString e = st.LastError().section(QStringLiteral("\r\n"), -1).trimmed();
    return e.isEmpty() ? QStringLiteral("the database did not answer") : e;
}
} // namespace

// Example: 1435 gives 35 + 14 * 60 = 875. The input is not checked, so a minute part above 59 is
// taken as it stands.
int MinutesOfDay(int hhmm) {
    return hhmm % 100 + hhmm / 100 * 60;
}

// Only one midnight can be crossed: from 1430 (23:50) to 10 (00:10) is 10 + 1440 - 1430 = 20.
// Equal minutes give 0, never a whole day.
int MinutesBetween(int a, int b) {
    return b < a ? b + 1440 - a : b - a;
}

TOeeMarkers OeeMarkers(TOeeKind kind, const TActionArray& list) {
    TOeeMarkers m;
    // A list shorter than the marker entries is scanned to its end. A marker that is not found
    // keeps its default: Login -1, RunStart 0.
    const int n = std::min<int>(kMarkerEntries, int(list.size()));
    bool loginFound = false, startFound = false;
    const char start = kind == TOeeKind::Operator ? 'C' : 'P';
    for (int i = 0; i < n; ++i) {
        const char type = list[i].ActionType;
        // The operator's window takes the first of each, the shift's the last.
        const bool take = kind == TOeeKind::Shift;
        // With take set, each later match overwrites the index, so the last one wins; otherwise
        // the found flag keeps the first.
        if (type == 'S' && (take || !loginFound)) {
            m.Login = i;
            loginFound = true;
        }
        if (type == start && (take || !startFound)) {
            m.RunStart = i;
            startFound = true;
        }
    }
    return m;
}

QVector<TOeeResult> ComputeOee(TOeeKind kind, const QVector<TOeeAction>& rows, int runStart,
                               const TEfficLookup& effic) {
    QVector<TOeeResult> out;
    // Looks up and records in one step: a result is pushed only for an effic row with a non-zero
    // pack count, and the caller ends the run whenever any row exists. The product is widened to
    // 64 bits before the division: 90 minutes at rate 40 with pack count 12 gives 3600 / 12 = 300
    // expected cases.
    const auto result = [&](const TOeeAction& row, int minutes) -> std::optional<TEffic> {
        std::optional<TEffic> e = effic(row.Product);
        if (!e) return std::nullopt;
        if (e->PackCount != 0)
            out.push_back({row.Product, row.Cases, int(qint64(minutes) * e->Rate / e->PackCount)});
        return e;
    };
    if (kind == TOeeKind::Operator) {
        int start = -1, pause = -1, paused = 0;
        for (const TOeeAction& row : rows) {
            const int minute = MinutesOfDay(row.Time);
            // When the product has no effic row, start and paused are kept, so the run goes on to
            // a later end-of-run row.
            if (row.Action == PseudoAction::EndOfRun && start != -1) {
                const int net = std::max(0, MinutesBetween(start, minute) - paused);
                if (result(row, net)) {
                    paused = 0;
                    start = -1;
                }
            }
            // An open pause ends at whichever row comes next, and its minutes count against the
            // run.
            if (pause != -1) {
                paused += MinutesBetween(pause, minute);
                pause = -1;
            }
            // A pause is noted only inside a run; a further run-start row restarts the clock at
            // its own minute.
            if (start != -1 && row.Action == kOeePauseAction) pause = minute;
            if (row.Action == runStart) start = minute;
        }
    } else {
        int start = -1, produced = 0;
        for (const TOeeAction& row : rows) {
            const int minute = MinutesOfDay(row.Time);
            // A production row's minutes reach only to the very next row of any kind. Example: P
            // at 1000 and the next row at 1045 give 45 produced minutes.
            if (start != -1) {
                produced += MinutesBetween(start, minute);
                start = -1;
            }
            // Produced minutes add up over several production rows until an end-of-run. A product
            // with no effic row carries its minutes into the next end-of-run.
            if (row.Action == PseudoAction::EndOfRun && produced > 0) {
                if (result(row, produced)) {
                    produced = 0;
                    start = -1;
                }
            }
            if (row.Action == runStart) start = minute;
        }
    }
    return out;
}

namespace {
bool store(int machine, const TOeeResult& r, QString* error) {
    TSQLStatement find(Cbase());
    // Execute gives false both for no row and for a failure; only a non-empty LastError tells them
    // apart.
    const bool exists = find.Execute(QString::asprintf(
        "SELECT prod_code FROM oeegraph WHERE machine = %d and prod_code = %d", machine, r.Product));
    if (!exists && !find.LastError().isEmpty()) {
        *error = reasonOf(find);
        return false;
    }
    TSql s;
    s.AddInt(QStringLiteral("prod_code"), r.Product);
    s.AddInt(QStringLiteral("machine"), machine);
    QString sql;
    if (exists) {
        // Passed unquoted, so the server adds to the stored counts and repeated runs of one
        // product sum in its single row.
        s.Add(QStringLiteral("cases"), QStringLiteral("cases + ") + QString::number(r.Cases), false);
        s.Add(QStringLiteral("oee"), QStringLiteral("oee + ") + QString::number(r.Expected), false);
        // The machine's row only: the product may have run on other machines too.
        sql = s.UpdateText(QStringLiteral("UPDATE oeegraph"),
                           QString::asprintf("WHERE machine = %d and prod_code = %d", machine, r.Product));
    } else {
        s.AddInt(QStringLiteral("cases"), r.Cases);
        s.AddInt(QStringLiteral("oee"), r.Expected);
        sql = s.InsertText(QStringLiteral("INSERT INTO oeegraph"), QStringLiteral("Values"), QString());
    }
    TSQLStatement st(Cbase());
    if (st.Execute(sql)) return true;
    *error = reasonOf(st);
    return false;
}
} // namespace

bool RefreshOee(TOeeKind kind, int machine, const QString& operatorInitials, const TActionArray& list,
                bool* stored, QString* error) {
    QString ignored;
    // why refers to the caller's string or to a local one, so each failure can set it without a
    // null check.
    QString& why = error ? *error : ignored;
    *stored = false;
    {
        TSQLStatement clear(Cbase());
        // Old rows go first, so a later failure or an empty history leaves the chart empty rather
        // than showing the previous result.
        if (!clear.Execute(QString::asprintf("DELETE FROM oeegraph WHERE machine = %d", machine))) {
            why = reasonOf(clear);
            return false;
        }
    }
    const TOeeMarkers markers = OeeMarkers(kind, list);
    const QString initials = TSql::EscapeQuotes(operatorInitials);
    TSQLStatement login(Cbase());
    // max() over no matching rows still gives one row, with R null, which the check below catches.
    if (!login.Execute(
            QStringLiteral("select max(rec_num) as R from action where machine=%1 and op_init='%2' "
                           "and act_ion=%3")
                .arg(machine)
                .arg(initials)
                .arg(markers.Login))) {
        if (!login.LastError().isEmpty()) {
            why = reasonOf(login);
            return false;
        }
        return true;
    }
    // The operator never logged in here: there is no shift to measure.
    if (login.FieldIsNull(QStringLiteral("R"))) return true;
    const int since = login.FieldAsInteger(QStringLiteral("R"));

    QVector<TOeeAction> rows;
    TSQLStatement walk(Cbase());
    bool more =
        walk.Execute(QStringLiteral("select * from action where machine=%1 and op_init='%2' and "
                                    "rec_num>=%3 and act_ion <> 98 and act_ion <> 96 and act_ion <> 97 "
                                    "order by rec_num")
                         .arg(machine)
                         .arg(initials)
                         .arg(since));
    if (!more && !walk.LastError().isEmpty()) {
        why = reasonOf(walk);
        return false;
    }
    while (more) {
        rows.push_back(
            {walk.FieldAsInteger(QStringLiteral("act_ion")), walk.FieldAsInteger(QStringLiteral("tim_e")),
             walk.FieldAsInteger(QStringLiteral("pro_duct")), walk.FieldAsInteger(QStringLiteral("cas_es"))});
        more = walk.MoveCursor(TSQLStatement::Next, 1);
    }

    // The rate sits in one column per machine: machine 3 reads M3.
    const QString rateColumn = QStringLiteral("M%1").arg(machine);
    bool lookupFailed = false;
    const TEfficLookup lookup = [&](int product) -> std::optional<TEffic> {
        TSQLStatement st(Cbase());
        if (!st.Execute(QString::asprintf("SELECT * FROM effic WHERE prod_code = %d", product))) {
            // Only the first failure's reason is kept. Later lookups still return nullopt, and
            // ComputeOee goes on.
            if (!st.LastError().isEmpty() && !lookupFailed) {
                lookupFailed = true;
                why = reasonOf(st);
            }
            return std::nullopt;
        }
        // A machine the table has no column for has no rate: as a rate of 0.
        if (!st.HasField(rateColumn))
            qCWarning(lcOee).noquote() << "effic has no column" << rateColumn << "for product" << product;
        return TEffic{st.FieldAsInteger(rateColumn), st.FieldAsInteger(QStringLiteral("pack_count"))};
    };
    const QVector<TOeeResult> results = ComputeOee(kind, rows, markers.RunStart, lookup);
    // After any failed lookup nothing is stored, and the reason is passed back.
    if (lookupFailed) return false;
    for (const TOeeResult& r : results) {
        // Stops at the first failed store; rows already stored stay, and stored says so.
        if (!store(machine, r, &why)) return false;
        *stored = true;
    }
    return true;
}

QVector<TOeePoint> ReadOeePoints(int machine) {
    QVector<TOeePoint> points;
    TSQLStatement st(Cbase());
    bool more = st.Execute(QString::asprintf("SELECT * FROM oeegraph WHERE machine = %d", machine));
    int x = 0;
    while (more) {
        const double cases = st.FieldAsInteger(QStringLiteral("cases"));
        const double expected = st.FieldAsInteger(QStringLiteral("oee"));
        // Example: 270 cases against 300 expected gives 90. Output above the expectation is capped
        // at 100, and an expectation of 0 shows 0.
        const double percent = expected > 0 ? std::min(100.0, cases / expected * 100.0) : 0.0;
        points.push_back({double(++x), percent, st.FieldAsText(QStringLiteral("prod_code"))});
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    // A single point is repeated at the next x so the chart can draw it as a line.
    if (points.size() == 1) points.push_back({double(++x), points.front().Percent, points.front().Label});
    return points;
}

QStringList RecentOperators(int machine, const TActionArray& list) {
    QStringList out;
    TSQLStatement st(Cbase());
    bool more =
        st.Execute(QString::asprintf("SELECT op_init AS I FROM action WHERE machine = %d AND act_ion = %d "
                                     "GROUP BY op_init ORDER BY MAX(rec_num) DESC LIMIT 50",
                                     machine, OeeMarkers(TOeeKind::Operator, list).Login));
    while (more) {
        const QString i = st.FieldAsText(QStringLiteral("I"));
        if (!i.isEmpty()) out << i;
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    return out;
}
