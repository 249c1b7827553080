#pragma once
// The plant controller as the stations meet it through the DBF server: it takes each
// command a station writes into `pkgcmd`, acts on the plant's status tables, empties
// `PKG_CMD`, and posts what it could not do in `pkgerrs`. No I/O here: the tables
// are reached through TPlantTables, and what happens goes to a log sink.
#include "simlog.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <functional>

namespace plant {

// One record as the DBF server sends it: "NAME=value" entries.
using TPlantRecord = QList<QByteArray>;

// The value of the first entry with that name (any case); empty when none.
QByteArray RecordValue(const TPlantRecord& record, const QByteArray& name);
// The value as a whole number; 0 when it is not one.
int RecordInt(const TPlantRecord& record, const QByteArray& name);

class TPlantTables {
public:
    virtual ~TPlantTables() = default;
    // False when the server refused or did not answer.
    virtual bool Read(const QByteArray& table, int record, TPlantRecord& out) = 0;
    // A field write: only the fields named.
    virtual bool Write(const QByteArray& table, int record, const TPlantRecord& fields) = 0;
};

struct TPlantCounts {
    qint64 Taken = 0;    // commands acted on
    qint64 Refused = 0;  // commands emptied with an error posted instead
    qint64 Finished = 0; // dumps, fills and batches that came to their end
    qint64 Posted = 0;   // error messages posted
    qint64 Scans = 0;    // passes over the command records
};

class TPlantController {
public:
    using Sink = std::function<void(const TLogLine&)>;
    // `runMs`: how long a dump, fill or batch runs before it ends by itself (0: until
    // a command or Finish ends it). Times are milliseconds of a steady clock.
    TPlantController(TPlantTables& tables, qint64 runMs, Sink log);

    // Reads the command record of each system and takes what is there. False when a
    // read failed for want of the server (the caller reconnects).
    bool Scan(const QList<int>& systems, qint64 now);
    // Ends what has run its time, and starts an automatic fill that waited for room.
    void Tick(qint64 now);
    // Ends everything under way now, as if its time had come.
    void FinishAll(qint64 now);
    // Posts a message for a system: under "ERR_REFD<S>"/"PKG_ERRD<S>", or under the
    // names without the "D" (the flavour batching screen's "ERR_REF8").
    bool PostError(int system, const QByteArray& text, bool plainNames = false);

    // Holding: commands stay in `pkgcmd` untaken, as with a controller that is busy.
    void SetHolding(bool on) { m_holding = on; }
    // A plant that moves by itself: every second the roaster bins and totes temper (their
    // TEMPER counts down), and every `refillMs` the first empty grinder bin of these
    // systems is filled again, ready half an hour later. Tick does it.
    void SetLive(const QList<int>& systems, qint64 refillMs);
    bool Holding() const { return m_holding; }
    qint64 RunMs() const { return m_runMs; }
    void SetRunMs(qint64 ms) { m_runMs = ms; }
    int Running() const { return int(m_jobs.size()); }
    const TPlantCounts& Counts() const { return m_counts; }
    TLogLine CountsLine() const;

private:
    enum class TJobKind { BinDump, FillerDump, Fill, Batch };
    struct TJob {
        TJobKind Kind;
        int System = 0;
        int Index = 0;      // the gate, the filler bin, the canline bin, the whole-bean bin
        qint64 EndsAt = -1; // -1: until ended by a command; a waiting fill has none yet
        bool Waiting = false;
    };
    struct TCommand {
        QByteArray Letter;
        int Data1 = 0, Data2 = 0, Data3 = 0;
    };

    void take(int system, const TCommand& c, qint64 now);
    // Each returns an empty text when done, else the error to post.
    QByteArray binCommand(int system, const TCommand& c, qint64 now);
    QByteArray fillerCommand(const TCommand& c, qint64 now);
    QByteArray batchCommand(const TCommand& c, qint64 now);
    QByteArray closeCanlineGates();
    bool endBinDump(int system, int gate, bool emptyBin);
    bool endFillerDump(int bin, bool emptyBin);
    bool endFill(bool filled);
    // A batch of the order from whole-bean `bin` is done (or the order cancelled).
    bool endBatch(bool completed, int bin = 0, qint64 now = 0);
    bool startWaitingFill(qint64 now);
    void finish(const TJob& job, qint64 now, const char* why);
    void addJob(TJob job, qint64 now);
    void dropJobs(TJobKind kind, int system, int index);
    bool readInt(const QByteArray& table, int record, const QByteArray& field, int& out);
    bool write(const QByteArray& table, int record, const TPlantRecord& fields);
    TLogLine line(const char* kind) const { return TLogLine(kind); }

    TPlantTables& m_tables;
    qint64 m_runMs;
    int m_batches = 1; // of the batch order running
    void live(qint64 now);
    QList<int> m_liveSystems;
    qint64 m_refillMs = 0;
    qint64 m_lastTemper = -1;
    qint64 m_lastRefill = -1;
    Sink m_log;
    bool m_holding = false;
    TPlantCounts m_counts;
    QList<TJob> m_jobs;
    // Systems whose command was acted on but whose `PKG_CMD` could not be emptied yet:
    // the command is not acted on twice.
    QMap<int, bool> m_uncleared;
};

} // namespace plant
