#include "labellersim.h"

#include <QList>

#include <initializer_list>

namespace plant {

namespace {
constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, FF = 0x0C, CR = 0x0D, SI = 0x0F, ETB = 0x17,
               CAN = 0x18, ESC = 0x1B, US = 0x1F;

// The answer to an ENQ in each state and phase of a label cycle. The Intermec bytes
// are the ones the station names; its busy byte is one the station has no name for
// (it shows the number). A SATO status frame carries its letter third, after the
// labeller's two-character id; a SATO labeller says "printing" (G) for the whole
// cycle, as the real one does, so the station sees the label as ready at once.
const struct {
    const char* Name;
    char Intermec;
    char Sato;
} kAnswers[] = {
    {"ready", 17, 'A'},  {"empty", 18, 'A'}, {"notempty", 4, 'A'}, {"out", 25, 'E'},   {"takeup", 19, 'T'},
    {"buffer", 20, 'C'}, {"format", 7, 'F'}, {"busy", 21, 'G'},    {"taken", 28, 'G'},
};

const char* const kStateNames[kLabellerStateCount] = {"ready",  "empty",  "notempty", "out",
                                                      "takeup", "buffer", "format",   "silent"};

QByteArray chars(std::initializer_list<char> list) {
    return QByteArray(list.begin(), qsizetype(list.size()));
}

bool allDigits(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

const char* LabellerStateName(TLabellerState s) {
    return kStateNames[int(s)];
}

bool LabellerStateByName(const QString& name, TLabellerState& out) {
    for (int i = 0; i < kLabellerStateCount; ++i)
        if (name == QLatin1String(kStateNames[i])) {
            out = TLabellerState(i);
            return true;
        }
    return false;
}

TLabellerSim::TLabellerSim(TLabellerProtocol protocol, TLabellerState state, qint64 labelMs, Sink log)
    : m_protocol(protocol), m_state(state), m_labelMs(labelMs), m_log(std::move(log)) {}

bool TLabellerSim::faulty() const {
    return m_state != TLabellerState::Ready && m_state != TLabellerState::Empty &&
           m_state != TLabellerState::NotEmpty;
}

qint64 TLabellerSim::runClock(qint64 now) const {
    return now - m_paused - (faulty() ? now - m_pausedSince : 0);
}

QByteArray TLabellerSim::Answer(qint64 now) const {
    if (faulty()) return LabellerStateName(m_state);
    if (m_phase == Phase::Taken || (m_phase == Phase::Busy && runClock(now) - m_busyFrom >= m_labelMs))
        return "taken";
    if (m_phase == Phase::Busy) return "busy";
    return LabellerStateName(m_state);
}

QByteArray TLabellerSim::replyFor(const QByteArray& answer) const {
    for (const auto& a : kAnswers) {
        if (answer != a.Name) continue;
        if (m_protocol == TLabellerProtocol::Intermec) return QByteArray(1, a.Intermec);
        return STX + QByteArray("00") + a.Sato +
               QByteArray::number(m_counts.Taken % 1000000).rightJustified(6, '0') + ETX;
    }
    return {};
}

QByteArray TLabellerSim::statusReply(qint64 now) {
    const QByteArray answer = Answer(now);
    if (answer == "taken") {
        // Taken is said once; the next poll finds the labeller ready, or busy with the
        // label that was waiting.
        ++m_counts.Taken;
        m_phase = Phase::Idle;
        if (m_counts.Queued > 0) {
            --m_counts.Queued;
            m_phase = Phase::Busy;
            m_busyFrom = runClock(now);
        }
    } else if (m_phase == Phase::Idle && !faulty()) {
        ++m_readyAnswers;
    }
    return replyFor(answer);
}

void TLabellerSim::SetState(TLabellerState s, qint64 now) {
    const bool was = faulty();
    m_state = s;
    if (!was && faulty()) m_pausedSince = now;
    if (was && !faulty()) m_paused += now - m_pausedSince;
    m_log(line("state").Add("state", LabellerStateName(s)));
}

void TLabellerSim::SetNoise(bool on) {
    m_noiseStarted = m_noiseStarted && on;
    m_noise = on;
    m_log(line("noise").Add("noise", on ? "on" : "off"));
}

QByteArray TLabellerSim::NoiseBytes(qsizetype count) {
    QByteArray out;
    if (!m_noise || count <= 0) return out;
    out.reserve(count);
    if (!m_noiseStarted) {
        m_noiseStarted = true;
        out += STX;
    }
    // The same noise on every run: a failure it finds is found again.
    while (out.size() < count) {
        m_noiseSeed = m_noiseSeed * 1103515245u + 12345u;
        out += char(0x20 + (m_noiseSeed >> 16) % 95);
    }
    return out;
}

TLabellerCounts TLabellerSim::Counts() const {
    return m_counts;
}

TLogLine TLabellerSim::CountsLine(qint64 now) const {
    TLogLine l = line("counts");
    l.Add("state", LabellerStateName(m_state))
        .Add("answer", Answer(now))
        .Add("labels", m_counts.Labels)
        .Add("taken", m_counts.Taken)
        .Add("queued", m_counts.Queued)
        .Add("records", m_counts.Records)
        .Add("commands", m_counts.Commands)
        .Add("formfeeds", m_counts.FormFeeds)
        .Add("polls", m_counts.Polls)
        .Add("errors", m_counts.Errors)
        .Add("ignored", m_counts.Ignored);
    return l;
}

TLogLine TLabellerSim::line(const char* kind) const {
    TLogLine l(kind);
    l.Add("protocol", m_protocol == TLabellerProtocol::Intermec ? "intermec" : "sato");
    return l;
}

void TLabellerSim::error(const char* what, const QByteArray& bytes) {
    ++m_counts.Errors;
    m_log(line("error").Add("what", what).Add("bytes", bytes));
}

void TLabellerSim::flushStray() {
    if (m_stray.isEmpty()) return;
    error("bytes outside a record", m_stray);
    m_stray.clear();
}

void TLabellerSim::Finish() {
    flushStray();
    if (m_inRecord) error("record without its end", m_record);
    m_inRecord = false;
    m_record.clear();
}

QByteArray TLabellerSim::Receive(const QByteArray& bytes, qint64 now) {
    QByteArray reply;
    for (const char b : bytes) {
        // A poll is answered wherever it comes, even inside a record: the station's
        // records never hold an ENQ.
        if (b == ENQ) {
            if (!m_inRecord) {
                // A SATO job may be about to start: its ESC stays.
                const bool esc = m_protocol == TLabellerProtocol::Sato && m_stray.endsWith(ESC);
                if (esc) m_stray.chop(1);
                flushStray();
                if (esc) m_stray += ESC;
            }
            if (m_state == TLabellerState::Silent || m_noise) {
                ++m_counts.Ignored;
                continue;
            }
            ++m_counts.Polls;
            reply += statusReply(now);
            continue;
        }
        if (m_protocol == TLabellerProtocol::Intermec) {
            if (m_inRecord) {
                m_record += b;
                if (b == ETX) {
                    m_inRecord = false;
                    intermecRecord(m_record, reply, now);
                }
            } else if (b == STX) {
                flushStray();
                m_inRecord = true;
                m_record = QByteArray(1, b);
            } else {
                m_stray += b;
            }
            continue;
        }
        // SATO: a job runs from ESC A to ESC Z. Line ends and STX/ETX wrappers between
        // jobs mean nothing.
        if (m_inRecord) {
            m_record += b;
            if (m_record.endsWith(chars({ESC, 'Z'}))) {
                m_inRecord = false;
                satoJob(m_record, now);
            }
        } else if (b == 'A' && m_stray.endsWith(ESC)) {
            m_stray.chop(1);
            flushStray();
            m_inRecord = true;
            m_record = chars({ESC, 'A'});
        } else if (b != STX && b != ETX && b != CR && b != '\n') {
            m_stray += b;
        }
    }
    return reply;
}

void TLabellerSim::acceptLabel(TLogLine l, qint64 now) {
    if (m_phase == Phase::Idle) {
        m_phase = Phase::Busy;
        m_busyFrom = runClock(now);
    } else {
        ++m_counts.Queued;
    }
    m_log(l);
}

void TLabellerSim::intermecRecord(const QByteArray& record, QByteArray& reply, qint64 now) {
    const bool silent = m_state == TLabellerState::Silent;
    if (silent) {
        ++m_counts.Ignored;
        m_log(line("ignored").Add("bytes", record));
        return;
    }
    if (record == chars({STX, FF, ETX})) {
        ++m_counts.FormFeeds;
        m_log(line("formfeed"));
        return;
    }
    if (record.size() >= 3 && record[1] == SI) {
        ++m_counts.Commands;
        m_log(line("command").Add("data", record.mid(2, record.size() - 3)));
        return;
    }
    if (!record.startsWith(chars({STX, ESC, 'E'}))) {
        // A format record: any byte acknowledges it.
        ++m_counts.Records;
        m_log(line("record").Add("bytes", record));
        reply += ACK;
        return;
    }
    // STX ESC E form CAN, lines each ending in CR (the lot code, then the dates),
    // US quantity ETB ETX.
    qsizetype p = 3;
    while (p < record.size() && record[p] >= '0' && record[p] <= '9')
        ++p;
    const QByteArray form = record.mid(3, p - 3);
    if (form.isEmpty()) return error("label command without a format number", record);
    if (p >= record.size() || record[p] != CAN) return error("label command without CAN", record);
    const qsizetype us = record.indexOf(US, p);
    if (us < 0) return error("label command without US and a quantity", record);
    if (record.size() < 3 || record[record.size() - 2] != ETB)
        return error("label command without ETB before ETX", record);
    const QByteArray quantity = record.mid(us + 1, record.size() - 3 - us);
    if (!allDigits(quantity)) return error("label command with a quantity that is not a number", record);
    const QByteArray body = record.mid(p + 1, us - p - 1);
    if (body.isEmpty()) return error("label command without a lot code", record);
    if (!body.endsWith(CR)) return error("label command with a line not ended by CR", record);
    QList<QByteArray> lines = body.chopped(1).split(CR);
    const QByteArray lot = lines.takeFirst();
    ++m_counts.Labels;
    TLogLine l = line("label");
    l.Add("label", m_counts.Labels)
        .Add("form", form)
        .Add("lot", lot)
        .Add("dates", lines)
        .Add("quantity", quantity)
        .Add("while", Answer(now));
    acceptLabel(l, now);
}

void TLabellerSim::satoJob(const QByteArray& job, qint64 now) {
    if (m_state == TLabellerState::Silent) {
        ++m_counts.Ignored;
        m_log(line("ignored").Add("bytes", job));
        return;
    }
    if (!job.startsWith(chars({ESC, 'A', ESC, '0'}))) {
        // A format is sent as it is in the format file, in one write, with no reply.
        ++m_counts.Records;
        m_log(line("record").Add("bytes", job));
        return;
    }
    // ESC A ESC 0, the lot code's prefix and the lot code, [ESC %1, the pull date's
    // prefix and the date], ESC Q quantity, ESC Z.
    const QByteArray body = job.mid(4, job.size() - 6);
    const qsizetype q = body.lastIndexOf(chars({ESC, 'Q'}));
    if (q < 0) return error("label command without ESC Q", job);
    const QByteArray quantity = body.mid(q + 2);
    if (!allDigits(quantity)) return error("label command with a quantity that is not a number", job);
    const QByteArray fields = body.left(q);
    const qsizetype pull = fields.indexOf(chars({ESC, '%', '1'}));
    QList<QByteArray> dates;
    if (pull >= 0) dates << fields.mid(pull + 3);
    ++m_counts.Labels;
    TLogLine l = line("label");
    l.Add("label", m_counts.Labels)
        .Add("lot", pull >= 0 ? fields.left(pull) : fields)
        .Add("dates", dates)
        .Add("quantity", quantity)
        .Add("while", Answer(now));
    acceptLabel(l, now);
}

} // namespace plant
