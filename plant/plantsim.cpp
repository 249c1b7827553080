/*
 * Plays the plant controller on top of TPlantTables. Scan reads each station's command record in
 * pkgcmd, acts on its letter and clears the record; acting writes status fields into pkgstat,
 * pkgst14 and the bin tables and may start a timed job. Tick finishes jobs whose time has come and
 * then starts a fill that was waiting for its filler bin to stop reading high. When live systems
 * or a refill period are set, Tick also tempers roaster records and refills emptied bins. Refused
 * commands post their reason into pkgerrs through PostError, and each action goes to the log sink
 * as a TLogLine.
 */
#include "plantsim.h"

#include "model/uPlantMap.h"

#include <QTime>

#include <algorithm>

namespace plant {

namespace {
const QByteArray kPkgCmd = "pkgcmd", kPkgStat = "pkgstat", kPkgSt14 = "pkgst14", kPkgErrs = "pkgerrs";

// The records the stations address outside their own system.
constexpr int kFillerRecord = 14, kBatchingRecord = 8, kCanlineRecord = 7;

// `pkgst14` DT_207 and DT_212 bits, by filler bin (0 = A, 1 = B).
constexpr int kHigh[2] = {4, 16}, kHasCoffee[2] = {8, 32}, kDumping[2] = {512, 2048};
// Set in DT_207 together with a bin's dumping bit when a filler dump starts.
constexpr int kHopperHasCoffee = 128;
// The low three bits of DT_212, the same bits a fill sets as 1 << from for canline 401 bins 0 to
// 2.
constexpr int kCanlineGates = 1 | 2 | 4;
// The STEP an "A" fill is written with while it waits for its filler bin to stop reading high;
// startWaitingFill moves it to 1.
constexpr int kWaitStep = 4;
// `pkgstat` record 8 SWIFLG: the level switches of whole-bean bins 30 and 31 (coffee
// there), batching running.
constexpr int kLevel30 = 1, kLevel31 = 2, kBatching = 4;
// A batch is 210 pounds; the order's weight is in `grinder8` record 6.
constexpr int kBatchWeight = 210, kBatchOrderRecord = 6, kMaxBatches = 4;
// A grinder bin filled again is ready this long after (its coffee tempers).
constexpr int kReadyAfterFillS = 30 * 60;

QByteArray field(const char* name, qint64 value) {
    return QByteArray(name) + '=' + QByteArray::number(value);
}

QByteArray field(const QByteArray& name, qint64 value) {
    return name + '=' + QByteArray::number(value);
}

QByteArray binTable(int system) {
    return "grinder" + QByteArray::number(system);
}

const char* jobName(int kind) {
    static const char* const kNames[] = {"dump", "filler-dump", "fill", "batch"};
    // Looked up by int(job.Kind), so the names have to follow TJobKind's order: BinDump,
    // FillerDump, Fill, Batch.
    return kNames[kind];
}

QByteArray text(const QString& s) {
    return s.toLatin1();
}

// No error when it went well, else the reason.
QByteArray unless(bool ok, const char* failure) {
    return ok ? QByteArray() : QByteArray(failure);
}
} // namespace

QByteArray RecordValue(const TPlantRecord& record, const QByteArray& name) {
    for (const QByteArray& e : record) {
        const qsizetype eq = e.indexOf('=');
        // The name is matched without regard to case and the first match wins; a missing field
        // gives an empty array, which RecordInt reads as 0.
        if (eq >= 0 && e.left(eq).compare(name, Qt::CaseInsensitive) == 0) return e.mid(eq + 1);
    }
    return {};
}

int RecordInt(const TPlantRecord& record, const QByteArray& name) {
    bool ok = false;
    const QByteArray v = RecordValue(record, name).trimmed();
    int n = v.toInt(&ok);
    if (!ok) {
        // A numeric field may come back with decimals ("12.000").
        const double d = v.toDouble(&ok);
        // "12.000" gives 12, while "12.5", an empty value or text gives 0.
        n = ok && d == double(int(d)) ? int(d) : 0;
    }
    return n;
}

TPlantController::TPlantController(TPlantTables& tables, qint64 runMs, Sink log)
    : m_tables(tables), m_runMs(runMs), m_log(std::move(log)) {}

// False only when the record itself cannot be read; a record without the field still succeeds,
// with 0.
bool TPlantController::readInt(const QByteArray& table, int record, const QByteArray& name, int& out) {
    TPlantRecord r;
    if (!m_tables.Read(table, record, r)) return false;
    out = RecordInt(r, name);
    return true;
}

bool TPlantController::write(const QByteArray& table, int record, const TPlantRecord& fields) {
    return m_tables.Write(table, record, fields);
}

bool TPlantController::Scan(const QList<int>& systems, qint64 now) {
    ++m_counts.Scans;
    // Turns false if any system's command record could not be read; the loop still goes on to the
    // other systems, and a set m_holding stops it before the next one.
    bool allRead = true;
    for (const int system : systems) {
        if (m_holding) break;
        TPlantRecord r;
        if (!m_tables.Read(kPkgCmd, system, r)) {
            allRead = false;
            continue;
        }
        TCommand c{RecordValue(r, "PKG_CMD").trimmed(), RecordInt(r, "DATA_1"), RecordInt(r, "DATA_2"),
                   RecordInt(r, "DATA_3")};
        // An empty command means the station has nothing pending, so any earlier failed clear is
        // forgotten and the next command will be taken.
        if (c.Letter.isEmpty()) {
            m_uncleared.remove(system);
            continue;
        }
        // A system in m_uncleared had its command taken but not cleared; on later scans only the
        // clear is retried, so the command is not acted on twice.
        if (!m_uncleared.contains(system)) take(system, c, now);
        // Emptied last: a station that sees its command taken sees what it did too.
        if (write(kPkgCmd, system, {"PKG_CMD="}))
            m_uncleared.remove(system);
        else
            m_uncleared.insert(system, true);
    }
    return allRead;
}

void TPlantController::take(int system, const TCommand& c, qint64 now) {
    QByteArray error;
    const QByteArray& l = c.Letter;
    // P and V go to any system, H only to the batching record 8, D/E/F/A/C only to the filler
    // record 14, B/C to record 8 and G to the canline record 7; anything else is refused as
    // unknown.
    if (l == "P" || l == "V" || (l == "H" && system == kBatchingRecord))
        error = binCommand(system, c, now);
    else if (system == kFillerRecord && (l == "D" || l == "E" || l == "F" || l == "A" || l == "C"))
        error = fillerCommand(c, now);
    else if (system == kBatchingRecord && (l == "B" || l == "C"))
        error = batchCommand(c, now);
    else if (system == kCanlineRecord && l == "G")
        error = closeCanlineGates();
    else
        error =
            text(QStringLiteral("Unknown command %1 for system %2").arg(QString::fromLatin1(l)).arg(system));
    TLogLine entry = line("command");
    entry.Add("system", system)
        .Add("command", l)
        .Add("data_1", c.Data1)
        .Add("data_2", c.Data2)
        .Add("data_3", c.Data3)
        .Add("result", error.isEmpty() ? "done" : "refused");
    if (!error.isEmpty()) entry.Add("error", error);
    m_log(entry);
    // An empty error means the command was carried out; any other text is counted as refused and
    // posted to the station's error fields.
    if (error.isEmpty()) {
        ++m_counts.Taken;
    } else {
        ++m_counts.Refused;
        PostError(system, error);
    }
}

QByteArray TPlantController::binCommand(int system, const TCommand& c, qint64 now) {
    const int gate = c.Data1;
    // A system's bins are gates 0 to 7, and the gate is checked before any letter is acted on.
    if (gate < 0 || gate > 7)
        return text(QStringLiteral("Gate %1 is not a bin of system %2").arg(gate).arg(system));
    if (c.Letter == "H") return {}; // the vibrator runs for a moment and leaves no trace in the tables
    if (c.Letter == "V") {
        if (c.Data2 != 0 && c.Data2 != 1)
            return text(QStringLiteral("Gate command %1 is unknown").arg(c.Data2));
        // V closes the gate and cancels its dump job: Data2 0 also empties the bin, while Data2 1
        // only clears its start bit and leaves the weight.
        dropJobs(TJobKind::BinDump, system, gate);
        return endBinDump(system, gate, c.Data2 == 0)
                   ? QByteArray()
                   : text(QStringLiteral("Gate %1 cannot be closed").arg(gate));
    }
    int weight = 0;
    // The bin's weight is in the grinder table of its system ("grinder" + system number), at the
    // record PlantMap gives for the gate.
    if (!readInt(binTable(system), PlantMap::BinRecord(system, gate), "WEIGHT", weight))
        return text(QStringLiteral("Bin at gate %1 of system %2 is unknown").arg(gate).arg(system));
    if (weight <= 0) return text(QStringLiteral("Bin at gate %1 is empty: nothing to dump").arg(gate));
    TPlantRecord stat;
    if (!m_tables.Read(kPkgStat, system, stat)) return "Dump status cannot be read";
    const QByteArray startField = PlantMap::FieldName("PMSTART", system, gate);
    // The gate's start bit is OR-ed into the existing field, so dumps under way at other gates of
    // the same system keep their bits.
    const int start = RecordInt(stat, startField) | (1 << PlantMap::StartBit(system, gate));
    if (!write(kPkgStat, system,
               {field(PlantMap::FieldName("PMSTEP", system, gate), 1), field(startField, start),
                field(PlantMap::FieldName("LASTBIN", system, gate), PlantMap::LastBinValue(system, gate))}))
        return "Dump status cannot be written";
    // addJob drops any job for the same system and gate first, so a repeated P restarts that
    // dump's timer.
    addJob({TJobKind::BinDump, system, gate}, now);
    return {};
}

bool TPlantController::endBinDump(int system, int gate, bool emptyBin) {
    TPlantRecord stat;
    if (!m_tables.Read(kPkgStat, system, stat)) return false;
    const QByteArray startField = PlantMap::FieldName("PMSTART", system, gate);
    // Only this gate's start bit is cleared; the gate's PMSTEP is written 0 only once the start
    // field has no bit left.
    const int start = RecordInt(stat, startField) & ~(1 << PlantMap::StartBit(system, gate));
    TPlantRecord fields{field(startField, start)};
    if (start == 0) fields << field(PlantMap::FieldName("PMSTEP", system, gate), 0);
    if (!write(kPkgStat, system, fields)) return false;
    if (!emptyBin) return true;
    const int record = PlantMap::BinRecord(system, gate);
    int refresh = 0;
    // REF_FRSH is read first so that each write to a bin record bumps it by one.
    if (!readInt(binTable(system), record, "REF_FRSH", refresh)) return false;
    // Emptied: its weight, its ready time and any grinder time of the last fill go.
    return write(binTable(system), record, {"WEIGHT=0", "RDY_AT=", "TIME=0", field("REF_FRSH", refresh + 1)});
}

QByteArray TPlantController::fillerCommand(const TCommand& c, qint64 now) {
    TPlantRecord st;
    if (!m_tables.Read(kPkgSt14, 1, st)) return "Filler status cannot be read";
    const int dt207 = RecordInt(st, "DT_207");
    const auto binName = [](int bin) { return bin == 0 ? QStringLiteral("A") : QStringLiteral("B"); };
    if (c.Letter == "D" || c.Letter == "E") {
        const int bin = c.Data1;
        if (bin != 0 && bin != 1) return text(QStringLiteral("No filler bin %1").arg(bin));
        if (c.Letter == "E") {
            dropJobs(TJobKind::FillerDump, kFillerRecord, bin);
            // E with Data2 1 ends the dump and empties the bin (high and has-coffee off); any
            // other Data2 clears only the dumping bit.
            if (c.Data2 == 1) return unless(endFillerDump(bin, true), "Filler status cannot be written");
            return unless(write(kPkgSt14, 1, {field("DT_207", dt207 & ~kDumping[bin])}),
                          "Filler status cannot be written");
        }
        // A dump needs the bin's has-coffee bit in DT_207; the high bit alone does not do.
        if (!(dt207 & kHasCoffee[bin]))
            return text(QStringLiteral("Filler bin %1 is empty: nothing to dump").arg(binName(bin)));
        if (!write(kPkgSt14, 1, {field("DT_207", dt207 | kDumping[bin] | kHopperHasCoffee)}))
            return "Filler status cannot be written";
        addJob({TJobKind::FillerDump, kFillerRecord, bin}, now);
        return {};
    }
    if (c.Letter == "C") return unless(endFill(false), "Filler status cannot be written");
    // F and A: fill filler bin A/B from canline 401 bin c.
    const int from = c.Data1, to = c.Data2;
    // The source is counted from 0 but named from 1: Data1 3 is refused as "No canline 401 bin 4".
    if (from < 0 || from > 2) return text(QStringLiteral("No canline 401 bin %1").arg(from + 1));
    if (to != 0 && to != 1) return text(QStringLiteral("No filler bin %1").arg(to));
    // Only one fill at a time: a STEP above 0, waiting ones at step 4 included, refuses the new
    // one.
    if (RecordInt(st, "STEP") > 0)
        return text(QStringLiteral("A fill from 401 bin %1 is under way").arg(RecordInt(st, "SRC_BIN") + 1));
    // "A" waits when the destination bin reads high: STEP 4 is written without the canline gate
    // bit, and the job is added as waiting, with no end time.
    const bool wait = c.Letter == "A" && (dt207 & kHigh[to]);
    TPlantRecord fields{field("STEP", wait ? kWaitStep : 1), field("SRC_BIN", from), field("DEST_BIN", to)};
    if (!wait) fields << field("DT_212", RecordInt(st, "DT_212") | (1 << from));
    if (!write(kPkgSt14, 1, fields)) return "Filler status cannot be written";
    TJob job{TJobKind::Fill, kFillerRecord, from};
    job.Waiting = wait;
    addJob(job, now);
    return {};
}

bool TPlantController::endFillerDump(int bin, bool emptyBin) {
    int dt207 = 0;
    if (!readInt(kPkgSt14, 1, "DT_207", dt207)) return false;
    dt207 &= ~kDumping[bin];
    if (emptyBin) dt207 &= ~(kHigh[bin] | kHasCoffee[bin]);
    return write(kPkgSt14, 1, {field("DT_207", dt207)});
}

bool TPlantController::endFill(bool filled) {
    // Index -1 drops every fill job, whatever its source bin.
    dropJobs(TJobKind::Fill, kFillerRecord, -1);
    TPlantRecord st;
    if (!m_tables.Read(kPkgSt14, 1, st)) return false;
    const int from = RecordInt(st, "SRC_BIN"), to = RecordInt(st, "DEST_BIN");
    int dt212 = RecordInt(st, "DT_212");
    // The source's canline gate bit is cleared; only a fill that completed sets the destination's
    // high and has-coffee bits.
    if (from >= 0 && from <= 2) dt212 &= ~(1 << from);
    TPlantRecord fields{"STEP=0", field("DT_212", dt212)};
    if (filled && (to == 0 || to == 1))
        fields << field("DT_207", RecordInt(st, "DT_207") | kHigh[to] | kHasCoffee[to]);
    return write(kPkgSt14, 1, fields);
}

bool TPlantController::startWaitingFill(qint64 now) {
    // Only the first waiting job in m_jobs is looked at.
    const auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(), [](const TJob& j) { return j.Waiting; });
    if (waiting == m_jobs.end()) return true;
    TPlantRecord st;
    if (!m_tables.Read(kPkgSt14, 1, st)) return false;
    const int to = RecordInt(st, "DEST_BIN"), from = RecordInt(st, "SRC_BIN");
    // Still high, or bins out of range, returns true and leaves the job waiting; false is kept for
    // table failures.
    if (to < 0 || to > 1 || from < 0 || from > 2 || (RecordInt(st, "DT_207") & kHigh[to])) return true;
    if (!write(kPkgSt14, 1, {"STEP=1", field("DT_212", RecordInt(st, "DT_212") | (1 << from))})) return false;
    waiting->Waiting = false;
    // With m_runMs 0 or less the fill gets no end time, so Tick never finishes it.
    waiting->EndsAt = m_runMs > 0 ? now + m_runMs : -1;
    m_log(line("started").Add("what", "fill").Add("system", kFillerRecord).Add("index", from));
    return true;
}

QByteArray TPlantController::batchCommand(const TCommand& c, qint64 now) {
    if (c.Letter == "C") return unless(endBatch(false), "Batching status cannot be written");
    const int bin = c.Data1;
    if (bin != 30 && bin != 31) return text(QStringLiteral("No whole-bean bin %1").arg(bin));
    int flags = 0;
    if (!readInt(kPkgStat, kBatchingRecord, "SWIFLG", flags)) return "Batching status cannot be read";
    if (flags & kBatching) return "Batching is already running";
    // The order: its weight in whole batches (at least one, at most four).
    int weight = 0;
    // The read result is ignored: an unreadable order counts as weight 0. Through the clamp, 0 or
    // 100 pounds gives 1 batch, 700 gives 3 and 1000 gives 4.
    readInt("grinder8", kBatchOrderRecord, "WEIGHT", weight);
    m_batches = std::clamp(weight / kBatchWeight, 1, kMaxBatches);
    // GSTEP is the batch under way and TOTWT the batches done, both starting the order afresh.
    if (!write(kPkgStat, kBatchingRecord, {"GSTEP=1", "TOTWT=0", field("SWIFLG", flags | kBatching)}))
        return "Batching status cannot be written";
    addJob({TJobKind::Batch, kBatchingRecord, bin}, now);
    return {};
}

bool TPlantController::endBatch(bool completed, int bin, qint64 now) {
    dropJobs(TJobKind::Batch, kBatchingRecord, -1);
    TPlantRecord stat;
    if (!m_tables.Read(kPkgStat, kBatchingRecord, stat)) return false;
    int flags = RecordInt(stat, "SWIFLG");
    if (!completed) return write(kPkgStat, kBatchingRecord, {"GSTEP=0", field("SWIFLG", flags & ~kBatching)});
    // One batch done: 210 out of the bin (an empty bin's level switch goes off); GSTEP
    // is the batch under way.
    const int done = RecordInt(stat, "TOTWT") + 1;
    int weight = 0;
    // The roaster record number is the bin number itself, 30 or 31; a bin taken down to 0 turns
    // its level switch off.
    if (readInt("roaster", bin, "WEIGHT", weight)) {
        weight = std::max(0, weight - kBatchWeight);
        write("roaster", bin, {field("WEIGHT", weight)});
        if (weight == 0) flags &= ~(bin == 30 ? kLevel30 : kLevel31);
    }
    // With m_batches 3, the first end writes GSTEP 2 and TOTWT 1 and adds the next batch job; the
    // third writes GSTEP 0 and TOTWT 3 and clears the batching bit.
    if (done < m_batches) {
        if (!write(kPkgStat, kBatchingRecord,
                   {field("GSTEP", done + 1), field("TOTWT", done), field("SWIFLG", flags)}))
            return false;
        addJob({TJobKind::Batch, kBatchingRecord, bin}, now);
        return true;
    }
    return write(kPkgStat, kBatchingRecord,
                 {"GSTEP=0", field("TOTWT", done), field("SWIFLG", flags & ~kBatching)});
}

QByteArray TPlantController::closeCanlineGates() {
    TPlantRecord st;
    if (!m_tables.Read(kPkgSt14, 1, st)) return "Canline status cannot be read";
    // Clears all three canline gate bits, whichever bin a fill was drawing from.
    TPlantRecord fields{field("DT_212", RecordInt(st, "DT_212") & ~kCanlineGates)};
    // With the gates shut a fill from the 401 bins cannot go on.
    if (RecordInt(st, "STEP") > 0) {
        fields << "STEP=0";
        dropJobs(TJobKind::Fill, kFillerRecord, -1);
    }
    return unless(write(kPkgSt14, 1, fields), "Canline status cannot be written");
}

void TPlantController::addJob(TJob job, qint64 now) {
    // At most one job for each kind, system and index: a new one replaces the old.
    dropJobs(job.Kind, job.System, job.Index);
    // A waiting job, or any job when m_runMs is 0 or less, gets EndsAt -1 and ends only by
    // FinishAll or a command.
    job.EndsAt = !job.Waiting && m_runMs > 0 ? now + m_runMs : -1;
    m_jobs.append(job);
    m_log(line("started")
              .Add("what", jobName(int(job.Kind)))
              .Add("system", job.System)
              .Add("index", job.Index));
}

void TPlantController::dropJobs(TJobKind kind, int system, int index) {
    // Index -1 matches every index of the kind and system.
    m_jobs.removeIf([&](const TJob& j) {
        return j.Kind == kind && j.System == system && (index < 0 || j.Index == index);
    });
}

void TPlantController::finish(const TJob& job, qint64 now, const char* why) {
    // The job is dropped before its end is written, so a batch end that adds the next batch's job
    // keeps that new job.
    dropJobs(job.Kind, job.System, job.Index);
    bool ok = false;
    switch (job.Kind) {
    case TJobKind::BinDump:
        ok = endBinDump(job.System, job.Index, true);
        break;
    case TJobKind::FillerDump:
        ok = endFillerDump(job.Index, true);
        break;
    case TJobKind::Fill:
        ok = endFill(true);
        break;
    case TJobKind::Batch:
        ok = endBatch(true, job.Index, now);
        break;
    }
    if (ok) ++m_counts.Finished;
    m_log(line("finished")
              .Add("what", jobName(int(job.Kind)))
              .Add("system", job.System)
              .Add("index", job.Index)
              .Add("why", why)
              .Add("result", ok ? "done" : "failed"));
}

void TPlantController::SetLive(const QList<int>& systems, qint64 refillMs) {
    m_liveSystems = systems;
    m_refillMs = refillMs;
    // -1 makes the next live() call start both clocks at its own time instead of at an old one.
    m_lastTemper = m_lastRefill = -1;
}

void TPlantController::live(qint64 now) {
    if (m_lastTemper < 0) m_lastTemper = m_lastRefill = now;
    // Tempering runs in whole seconds: 2500 ms gone takes 2 seconds off, moves m_lastTemper on by
    // 2000 ms and carries 500 ms to the next tick.
    if (now - m_lastTemper >= 1000) {
        const int seconds = int((now - m_lastTemper) / 1000);
        m_lastTemper += qint64(seconds) * 1000;
        QList<int> records;
        for (int r = 1; r <= 14; ++r)
            records << r;
        for (int r = 61; r <= 64; ++r)
            records << r;
        for (int r : records) {
            int temper = 0, refresh = 0;
            if (!readInt("roaster", r, "TEMPER", temper) || temper <= 0) continue;
            readInt("roaster", r, "REF_FRSH", refresh);
            write("roaster", r, {field("TEMPER", qMax(0, temper - seconds)), field("REF_FRSH", refresh + 1)});
        }
    }
    // One refill step each m_refillMs fills at most one bin: an empty roaster bin first, and if
    // none is filled, ready times are cleared and the first empty grinder bin is filled.
    if (m_refillMs > 0 && now - m_lastRefill >= m_refillMs) {
        m_lastRefill = now;
        // The roaster fills an emptied whole-bean bin with its usual blend.
        for (const int bin : {30, 31}) {
            int weight = 0, flags = 0;
            if (!readInt("roaster", bin, "WEIGHT", weight) || weight > 0) continue;
            // Without the batching status the level switch cannot be set, so no roaster bin is
            // refilled in this step.
            if (!readInt(kPkgStat, kBatchingRecord, "SWIFLG", flags)) break;
            if (write("roaster", bin, {"WEIGHT=1680", field("BLEND_NO", bin == 30 ? 35001 : 36001)}) &&
                write(kPkgStat, kBatchingRecord,
                      {field("SWIFLG", flags | (bin == 30 ? kLevel30 : kLevel31))})) {
                m_log(line("refilled").Add("table", "roaster").Add("record", bin));
                return; // one bin at a time
            }
        }
        // A bin whose ready time has come is ready; then the first empty one is filled
        // again (one bin at a time, as the grinders fill them), ground and tempering
        // until its ready time.
        const QTime clock = QTime::currentTime();
        for (int system : m_liveSystems)
            for (int r = 1; r <= 8; ++r) {
                const QByteArray table = binTable(system);
                TPlantRecord bin;
                if (!m_tables.Read(table, r, bin)) continue;
                // A time that does not parse as "hh:mm", an empty RDY_AT included, leaves the bin
                // as it is.
                const QTime ready = QTime::fromString(
                    QString::fromLatin1(RecordValue(bin, "RDY_AT").trimmed()), QStringLiteral("hh:mm"));
                // Ready once the time has come: within the last twelve hours, over midnight too.
                if (ready.isValid() && (ready.secsTo(clock) + 86400) % 86400 < 43200)
                    write(table, r, {"RDY_AT=", field("REF_FRSH", RecordInt(bin, "REF_FRSH") + 1)});
            }
        for (int system : m_liveSystems)
            for (int r = 1; r <= 8; ++r) {
                const QByteArray table = binTable(system);
                int weight = 0, refresh = 0;
                if (!readInt(table, r, "WEIGHT", weight) || weight > 0) continue;
                readInt(table, r, "REF_FRSH", refresh);
                // Ready half an hour from now; the weight is 300 + 25 * (r % 5): record 1 gets
                // 325, record 4 gets 400 and record 5 gets 300.
                const QByteArray ready = clock.addSecs(kReadyAfterFillS).toString("hh:mm").toLatin1();
                if (write(table, r,
                          {field("WEIGHT", 300 + 25 * (r % 5)), "GAS_FLG=0", "TIME=0", "RDY_AT=" + ready,
                           field("REF_FRSH", refresh + 1)}))
                    m_log(line("refilled").Add("table", table).Add("record", r).Add("ready", ready));
                // Stops after the first empty bin whether or not its write succeeded, so at most
                // one grinder bin is filled each step.
                return;
            }
    }
}

void TPlantController::Tick(qint64 now) {
    if (!m_liveSystems.isEmpty() || m_refillMs > 0) live(now);
    // A copy, since finish removes jobs from m_jobs and a batch end may add one.
    const QList<TJob> jobs = m_jobs;
    for (const TJob& j : jobs)
        if (!j.Waiting && j.EndsAt >= 0 && now >= j.EndsAt) finish(j, now, "time");
    // Runs after the finishes, so a filler dump that ended in this tick and cleared the high bit
    // lets a waiting fill start at once.
    startWaitingFill(now);
}

void TPlantController::FinishAll(qint64 now) {
    const QList<TJob> jobs = m_jobs;
    for (const TJob& j : jobs)
        if (!j.Waiting) finish(j, now, "finish");
    // Waiting jobs are left as they are; startWaitingFill may then start one, with an end time and
    // not finished here.
    startWaitingFill(now);
}

bool TPlantController::PostError(int system, const QByteArray& message, bool plainNames) {
    // For system 14 the fields are ERR_REFD14 and PKG_ERRD14, or ERR_REF14 and PKG_ERR14 with
    // plainNames.
    const QByteArray infix = plainNames ? QByteArray() : QByteArray("D");
    const QByteArray refName = "ERR_REF" + infix + QByteArray::number(system);
    const QByteArray textName = "PKG_ERR" + infix + QByteArray::number(system);
    // TAB and line ends are the wire's own; the field holds 80 characters.
    QByteArray clean = message;
    // Every control byte, TAB and line ends included, becomes a space before the text is cut to 80
    // bytes.
    for (char& ch : clean)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    clean.truncate(80);
    int ref = 0;
    // The reference count goes up with each post, so a station sees a new message even when its
    // text repeats.
    if (!readInt(kPkgErrs, 1, refName, ref) ||
        !write(kPkgErrs, 1, {field(refName, ref + 1), textName + '=' + clean})) {
        m_log(line("error").Add("what", "the error could not be posted").Add("system", system));
        return false;
    }
    ++m_counts.Posted;
    m_log(line("posted").Add("system", system).Add("field", textName).Add("ref", ref + 1).Add("text", clean));
    return true;
}

TLogLine TPlantController::CountsLine() const {
    return line("counts")
        .Add("taken", m_counts.Taken)
        .Add("refused", m_counts.Refused)
        .Add("finished", m_counts.Finished)
        .Add("posted", m_counts.Posted)
        .Add("scans", m_counts.Scans)
        .Add("running", qint64(m_jobs.size()))
        .Add("holding", m_holding ? "yes" : "no");
}

} // namespace plant
