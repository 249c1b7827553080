#pragma once
// A bag labeller as the station meets it on its serial line: it answers each ENQ with
// its status, acknowledges format records, and takes a label command through a label
// cycle (busy for the label time, then "label taken" once, then ready again). No I/O
// here: bytes in, reply bytes out, and a log line for what it received.
#include "simlog.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace plant {

enum class TLabellerProtocol { Intermec, Sato };

// What the labeller says when nothing is under way. Ready, Empty and NotEmpty are
// resting states (a label cycle comes back to them); the others are faults, reported
// for as long as they are set; Silent answers nothing at all (off, or no cable).
enum class TLabellerState { Ready, Empty, NotEmpty, Out, TakeUp, Buffer, Format, Silent };
inline constexpr int kLabellerStateCount = 8;

const char* LabellerStateName(TLabellerState s);
bool LabellerStateByName(const QString& name, TLabellerState& out);

struct TLabellerCounts {
    qint64 Labels = 0;    // label commands accepted
    qint64 Taken = 0;     // labels reported taken
    qint64 Queued = 0;    // accepted, waiting for the label under way
    qint64 Records = 0;   // format records (Intermec) or format jobs (SATO)
    qint64 Commands = 0;  // Intermec STX SI ... ETX labeller commands
    qint64 FormFeeds = 0; // Intermec STX FF ETX
    qint64 Polls = 0;     // ENQs answered
    qint64 Errors = 0;    // malformed label commands, bytes outside any record
    qint64 Ignored = 0;   // records and ENQs that came while silent
};

class TLabellerSim {
public:
    using Sink = std::function<void(const TLogLine&)>;
    // Times are milliseconds of a steady clock, given by the caller.
    TLabellerSim(TLabellerProtocol protocol, TLabellerState state, qint64 labelMs, Sink log);

    // Bytes from the station; the reply bytes, to be written back at once.
    QByteArray Receive(const QByteArray& bytes, qint64 now);
    // A label under way waits while a fault (or silence) lasts, and goes on after it.
    void SetState(TLabellerState s, qint64 now);
    // A labeller gone mad on its line: an STX, then noise without end and never an ETX,
    // and no answer to an ENQ meanwhile. The runner writes NoiseBytes as the line takes
    // them; once the noise stops, ENQs are answered as before.
    void SetNoise(bool on);
    bool Noise() const { return m_noise; }
    // The next `count` bytes of noise (printable, so never an STX or an ETX of a frame),
    // the STX first after SetNoise(true).
    QByteArray NoiseBytes(qsizetype count);
    // Applies to the label under way too, counted from its start.
    void SetLabelMs(qint64 ms) { m_labelMs = ms; }
    qint64 LabelMs() const { return m_labelMs; }
    TLabellerState State() const { return m_state; }
    // What the next ENQ would be answered with: a state's name, "busy" or "taken".
    QByteArray Answer(qint64 now) const;
    TLabellerCounts Counts() const;
    // ENQs answered "ready for a label" (ready, empty, notempty): the runner times a
    // label command from the last of these.
    qint64 ReadyAnswers() const { return m_readyAnswers; }
    // The counts as a log line (kind "counts").
    TLogLine CountsLine(qint64 now) const;
    // The end of the input: bytes of a record left open are reported.
    void Finish();

private:
    enum class Phase { Idle, Busy, Taken };
    bool faulty() const;
    qint64 runClock(qint64 now) const;
    QByteArray statusReply(qint64 now);
    QByteArray replyFor(const QByteArray& answer) const;
    void flushStray();
    void intermecRecord(const QByteArray& record, QByteArray& reply, qint64 now);
    void satoJob(const QByteArray& job, qint64 now);
    void acceptLabel(TLogLine line, qint64 now);
    void error(const char* what, const QByteArray& bytes);
    TLogLine line(const char* kind) const;

    TLabellerProtocol m_protocol;
    TLabellerState m_state;
    qint64 m_labelMs;
    Sink m_log;
    TLabellerCounts m_counts;
    qint64 m_readyAnswers = 0;
    // The label cycle runs on a clock that stops while the labeller is faulty.
    Phase m_phase = Phase::Idle;
    qint64 m_busyFrom = 0;
    qint64 m_paused = 0;
    qint64 m_pausedSince = 0;
    bool m_noise = false;
    bool m_noiseStarted = false;
    quint32 m_noiseSeed = 1;
    // Framing of the byte stream.
    bool m_inRecord = false;
    QByteArray m_record;
    QByteArray m_stray;
};

} // namespace plant
