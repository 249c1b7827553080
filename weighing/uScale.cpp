/*
 * Turns the scale port's bytes into bag readings. TScaleFramer cuts the stream into frames,
 * ParseScaleFrame cuts the weight out of each frame for the configured scale type, and TScaleLink
 * queues every frame with the time it arrived. Drain hands the queued frames on in order, but only
 * while no modal message has `Busy` set. route sends each reading to whichever dialog is open, or
 * to ProcessSample as a new bag. While frames wait behind a message, they are foreseen once each
 * so the display can count the bags held back.
 */
#include "weighing/uScale.h"

#include "base/uComPort.h"
#include "base/uIniFile.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uSettingKeys.h"
#include "base/uShared.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <QFileInfo>

#include <cmath>

Q_LOGGING_CATEGORY(lcScale, "vorn.scale", QtWarningMsg)

namespace {
const QString kScaleSection = QStringLiteral("Scale Settings");
constexpr qsizetype kMaxText = 99;
} // namespace

// Example with CR as the terminator: the buffer "12.5\r\n13.0\r" gives the frames "12.5" and
// "13.0", because the LF that starts the second frame is removed.
QList<QByteArray> TScaleFramer::Feed(const QByteArray& chunk) {
    QList<QByteArray> frames;
    m_buffer += chunk;
    const bool hasEtx = m_buffer.contains(kETX);
    // With no terminator, nothing completes. A buffer that grows past 1024 bytes keeps only its
    // last 128.
    if (!hasEtx && !m_buffer.contains(kCR)) {
        if (m_buffer.size() > kMaxPending) m_buffer = m_buffer.right(kKeepOnOverflow);
        return frames;
    }
    const char t = hasEtx ? kETX : kCR;
    qsizetype from = 0, at;
    while ((at = m_buffer.indexOf(t, from)) >= 0) {
        QByteArray frame = m_buffer.mid(from, at - from);
        frame.replace(kLF, QByteArray());
        frames.append(frame);
        from = at + 1;
    }
    // What follows the last terminator starts the next frame.
    m_buffer = m_buffer.mid(from, kMaxText);
    return frames;
}

// With a fixed layout, the weight is WeightLength characters starting FrameLength before the end.
// For example, a Sartorius (11, 8) frame of 14 bytes gives mid(3, 8). With a layout of 0, the
// weight is the text after STX, or the whole frame when there is no STX.
TScaleReading ParseScaleFrame(const QByteArray& frame, const TScaleSettings& s) {
    TScaleReading r;
    if (frame.size() < s.FrameLength) {
        r.TooShort = true;
        return r;
    }
    QByteArray w;
    if (s.FrameLength > 0) {
        w = frame.mid(frame.size() - s.FrameLength, s.WeightLength);
    } else {
        const qsizetype stx = frame.indexOf(kSTX);
        w = stx >= 0 ? frame.mid(stx + 1, kMaxText) : frame;
    }
    w.replace(',', '.');

    if (s.LatchMode) {
        // A frame shorter than 13 characters counts as not settled.
        r.NotSettled = frame.size() < 13 || frame.at(12) != ' ';
    } else if (s.CheckWeigher) {
        const char valid = s.ValidChar.isNull() ? '\0' : char(s.ValidChar.toLatin1());
        // The status character sits at position k−1 of the weight text, and the first k characters
        // are then stripped. '2' gives k = 3, '9' gives no status check (StatusValid stays true),
        // and any other character gives k = 1. For example, with 'O', "O 123.4g" is valid and
        // leaves " 123.4".
        const int k = valid == '2' ? 3 : valid == '9' ? 0 : 1;
        if (k > 0) {
            r.StatusValid = !w.isEmpty() && w.size() >= k && valid != '\0' && w.at(k - 1) == valid;
            w = w.mid(k, kMaxText);
        }
        // The text is cut at the first G or g, so "123.4g" becomes "123.4".
        for (char unit : {'G', 'g'}) {
            const qsizetype at = w.indexOf(unit);
            if (at >= 0) w.truncate(at);
        }
    }
    r.Weight = QString::fromLatin1(w);
    if (!r.StatusValid) return r; // "?" is not a number

    bool ok = false;
    const double v = w.trimmed().toDouble(&ok);
    // -999.9 lies outside InScaleRange, so an unreadable weight is never routed as a reading.
    r.Value = ok && std::isfinite(v) ? v : -999.9;
    return r;
}

double NetWeightWindow(int machineNo) {
    return TMachineProfile(machineNo).NetWeightWindow();
}

namespace {
// `update` marks the port number converted once from the older numbering: read and
// written by ReadScaleSettings alone.
const TSettingSection<TScaleSettings> kScaleKeys{"Scale Settings",
                                                 {
                                                     {"Scale", &TScaleSettings::ScaleType, "0"},
                                                     {"Port", &TScaleSettings::Port, "1"},
                                                     {"Baud", &TScaleSettings::Baud, "9600"},
                                                     {"Parity", &TScaleSettings::Parity, "0"},
                                                     {"Stop Bits", &TScaleSettings::StopBits, "0"},
                                                     {"Data Bits", &TScaleSettings::DataBits, "1"},
                                                     {"NoAvgs", &TScaleSettings::NoAvgs, "10"},
                                                     {"ManualCheck", &TScaleSettings::ManualCheck, "0"},
                                                     {"ValidChar", &TScaleSettings::ValidChar, "O"},
                                                 }};
} // namespace

void ReadScaleSettings(TScaleSettings& s) {
    TIniFile f(Shared().IniFileName);
    // Older stations numbered the ports from 0; convert the stored number once.
    if (f.ReadInteger(kScaleSection, QStringLiteral("update"), 0) < 1) {
        int port = f.ReadInteger(kScaleSection, QStringLiteral("Port"), 0) + 1;
        if (port > 4) port = 0;
        if (!f.WriteInteger(kScaleSection, QStringLiteral("Port"), port) ||
            !f.WriteInteger(kScaleSection, QStringLiteral("update"), 1))
            qCWarning(lcScale) << "the converted scale port could not be saved:" << f.LastError();
    }
    kScaleKeys.Read(f, s);
    // Run after the keys are read, so the frame layout and both flags always come from the type's
    // table row and not from the file.
    s.TakeTypeDefs();
}

bool WriteScaleSettings(const TScaleSettings& s, QString* error) {
    TIniFile f(Shared().IniFileName);
    return kScaleKeys.Write(f, s, error);
}

QStringList ScaleSettingKeys() {
    // "update" is listed first because it is not one of kScaleKeys.
    return QStringList{QStringLiteral("update")} + kScaleKeys.KeyNames();
}

void OpenScalePort(TComPort& port) {
    TScaleSettings& s = Weighing().ScaleSettings;
    ReadScaleSettings(s);
    port.Close();
    // The port is closed first, so a Port of 0 or below leaves the station without a scale.
    if (s.Port <= 0) return;
    const char parity = s.Parity == 0 ? 'N' : s.Parity == 1 ? 'E' : 'O';
    // The stored codes are offsets: data bits 0/1 give 7/8, and stop bits 0/1 give 1/2. Any parity
    // other than 0 or 1 is taken as odd.
    if (!port.Open(s.Port, s.Baud, ParityCode(parity), s.DataBits + 7, s.StopBits + 1)) {
        // The station's words first, then which device and which setting it is about.
        const QString ini = QFileInfo(Shared().IniFileName).fileName();
        const bool configured = TIniFile(Shared().IniFileName)
                                    .Read(QStringLiteral("Serial Ports"), QStringLiteral("COM%1").arg(s.Port))
                                    .has_value();
        const QString where =
            configured ? QStringLiteral("COM%1 is %2 (COM%1= in [Serial Ports] of %3)")
                             .arg(s.Port)
                             .arg(port.Device(), ini)
                       : QStringLiteral("COM%1 is %2, the default (set COM%1= in [Serial Ports] of %3)")
                             .arg(s.Port)
                             .arg(port.Device(), ini);
        ShowMessageBox(QString::asprintf("Error - Scale Comm%d: ", s.Port) + port.ErrorText() +
                           QStringLiteral("\r\n\r\n") + where + QStringLiteral(": ") + port.ErrorHint(),
                       TMsgKind::Error, TMsgButtons::Ok);
    }
}

TScaleLink::TScaleLink(QObject* parent) : QObject(parent) {
    // Queued: the message that set `Busy` is still unwinding when it clears.
    connect(&WeighingSignals(), &TWeighingSignals::busyCleared, this, &TScaleLink::Drain,
            Qt::QueuedConnection);
    // Before the message is shown: the bags already read behind the one it is about.
    connect(&WeighingSignals(), &TWeighingSignals::busySet, this, &TScaleLink::foreseeWaiting);
}

void TScaleLink::Attach(TComPort* port) {
    // Only one port feeds the link; the lambda reads m_port when the event fires.
    if (m_port) disconnect(m_port, nullptr, this, nullptr);
    m_port = port;
    if (m_port)
        connect(m_port, &TComPort::TriggerAvail, this,
                [this](int count) { Comm1TriggerAvail(*m_port, count); });
}

void TScaleLink::Reset() {
    // Reset does not touch m_lastDataMs or m_drainQueued. Calling showWaiting with zero bags
    // empties the waiting line.
    m_framer.Clear();
    m_frames.clear();
    m_next = 0;
    m_bagsWaiting = 0;
    m_foreseenUpTo = 0;
    showWaiting();
    m_scaleText.clear();
    m_newBagLatch = false;
}

void TScaleLink::Comm1TriggerAvail(TComPort& port, int count) {
    Q_UNUSED(count); // everything waiting is taken, however many bytes the event announced
    const QByteArray bytes = port.Read(port.CharsAvailable());
    if (bytes.isEmpty()) return;
    queueFrames(bytes, QDateTime::currentDateTime());
    // Handled after this event: a message shown from inside the port's data-available
    // event would hold back every later one (Qt does not announce data recursively),
    // and the frames that came under the message would wait for one more byte.
    if (!m_drainQueued) {
        // The flag holds one queued Drain for a whole burst of data events.
        m_drainQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_drainQueued = false;
                Drain();
            },
            Qt::QueuedConnection);
    }
}

void TScaleLink::TakeChunk(const QByteArray& chunk, const QDateTime& at) {
    queueFrames(chunk, at);
    // Unlike the port event, the chunk is drained at once.
    Drain();
}

qint64 TScaleLink::SecondsSinceLastData() const {
    return m_lastDataMs < 0 ? -1 : (QDateTime::currentMSecsSinceEpoch() - m_lastDataMs) / 1000;
}

void TScaleLink::queueFrames(const QByteArray& chunk, const QDateTime& at) {
    m_lastDataMs = at.toMSecsSinceEpoch();
    for (QByteArray& f : m_framer.Feed(chunk))
        m_frames.append({std::move(f), at});
    const qsizetype waiting = m_frames.size() - m_next;
    if (waiting > kMaxWaitingFrames) {
        qCWarning(lcScale) << "scale frames waiting for a message to close:" << waiting
                           << "- the oldest are dropped";
        // Only the newest 200000 frames are kept. For example, with 200010 frames and m_next at 5,
        // frames 5 to 9 are skipped. Those of them already foreseen as bags leave m_bagsWaiting.
        const qsizetype drop = m_frames.size() - kMaxWaitingFrames;
        for (qsizetype i = m_next; i < std::min(drop, m_foreseenUpTo); ++i)
            m_bagsWaiting -= m_frames[i].Bag ? 1 : 0;
        m_next = drop;
    }
    // Foreseen only while a message holds the frames back: otherwise they are handled
    // at once and nobody waits.
    if (Weighing().Busy) foreseeWaiting();
}

void TScaleLink::foreseeWaiting() {
    // When nothing waits beyond the handled point, foreseeing restarts at m_next from the live
    // latch. Otherwise it resumes after the last frame foreseen, so each frame is counted once.
    if (m_foreseenUpTo <= m_next) {
        m_foreseenUpTo = m_next;
        m_foreseenLatch = m_newBagLatch;
    }
    for (; m_foreseenUpTo < m_frames.size(); ++m_foreseenUpTo) {
        TFrame& f = m_frames[m_foreseenUpTo];
        f.Bag = foreseeBag(f.Bytes);
        m_bagsWaiting += f.Bag ? 1 : 0;
    }
    showWaiting();
}

bool TScaleLink::foreseeBag(const QByteArray& frame) {
    const TScaleReading r = ParseScaleFrame(frame, Weighing().ScaleSettings);
    if (r.TooShort || !InScaleRange(r.Value)) return false;
    // An open dialog would take the reading, so it is no bag.
    if (Weighing().BagWeightDialog || Weighing().CalibrateDialog || Weighing().NetWeightDialog) return false;
    if (!Weighing().ScaleSettings.LatchMode) m_foreseenLatch = false;
    const double tare = Weighing().WeighLimits.Tare;
    // In latch mode only the first settled reading above tare is a bag, until a reading at or
    // below tare clears the latch. For example, with tare 20 the readings 512.3, 512.4, 19.8,
    // 510.0 give bags at 512.3 and 510.0. Outside latch mode the latch is always false.
    if (!m_foreseenLatch && !r.NotSettled && r.Value > tare && StationDisplay().ProductRunning()) {
        m_foreseenLatch = Weighing().ScaleSettings.LatchMode;
        return true;
    }
    if (r.Value <= tare) m_foreseenLatch = false;
    return false;
}

void TScaleLink::showWaiting() {
    // Under a message the figures stand still; this says why, and that nothing is lost.
    QString line;
    if (m_bagsWaiting == 1) line = QStringLiteral("1 bag waiting — answer the message");
    if (m_bagsWaiting > 1) line = QStringLiteral("%1 bags waiting — answer the message").arg(m_bagsWaiting);
    StationDisplay().SetText(TStationDisplay::Waiting, line);
}

void TScaleLink::Drain() {
    // While a tolerance or fill-adjust message is up the frames wait; a frame handled
    // inside a message's event loop would be handled out of order.
    if (m_draining) return;
    // A Drain reached while frames are being handled returns at once; the outer loop takes the
    // rest.
    m_draining = true;
    while (m_next < m_frames.size() && !Weighing().Busy) {
        // Copied, not referenced: a message shown while this frame is handled runs an event loop
        // in which new frames are appended to m_frames.
        const TFrame frame = m_frames.at(m_next++);
        if (frame.Bag) --m_bagsWaiting;
        handleFrame(frame);
    }
    showWaiting();
    // When every frame has been handled, the queue and both counters start again from zero.
    if (m_next >= m_frames.size()) {
        m_bagsWaiting = 0;
        m_foreseenUpTo = 0;
        m_frames.clear();
        m_next = 0;
    } else if (m_next > 4096) {
        m_frames.remove(0, m_next);
        m_foreseenUpTo = std::max<qsizetype>(0, m_foreseenUpTo - m_next);
        m_next = 0;
    }
    m_draining = false;
}

void TScaleLink::handleFrame(const TFrame& f) {
    const QByteArray& frame = f.Bytes;
    const TScaleSettings& s = Weighing().ScaleSettings;
    const TScaleReading r = ParseScaleFrame(frame, s);
    if (r.TooShort) {
        qCDebug(lcScale) << "frame too short for the scale type, dropped:" << frame;
        return;
    }
    QString w = r.Weight;
    if (!r.StatusValid) {
        // The calibration dialog still sees the raw text; everyone else sees "?".
        if (TCalibrateView* cal = Weighing().CalibrateDialog) cal->SetScaleWeight(w);
        w = QStringLiteral("?");
    }
    // m_scaleText and the setup dialog get every readable frame, even one out of range.
    m_scaleText = w;
    if (TScaleSetupView* setup = Weighing().ScaleSetupDialog) setup->SetScaleWgt(w);
    if (!InScaleRange(r.Value)) {
        qCDebug(lcScale) << "reading out of range or not a number, dropped:" << frame;
        return;
    }
    route(r.Value, r.NotSettled, w, f.At);
}

void TScaleLink::route(double v, bool notSettled, const QString& w, const QDateTime& at) {
    // Priority decides who takes the reading: bag-weight, then calibration, then net-weight
    // dialog, then a production bag. With a check weigher, the bag-weight dialog swallows the
    // reading unused.
    if (Weighing().BagWeightDialog) {
        if (!Weighing().ScaleSettings.CheckWeigher) {
            QString compact = w;
            compact.remove(QLatin1Char(' '));
            Weighing().BagWeightDialog->SetBagActWgt(compact);
        }
        return;
    }
    if (Weighing().CalibrateDialog) {
        Weighing().CalibrateDialog->SetScaleWeight(w);
        return;
    }
    if (Weighing().NetWeightDialog) {
        routeNetWeight(v);
        return;
    }
    if (!Weighing().ScaleSettings.LatchMode) m_newBagLatch = false;
    const double tare = Weighing().WeighLimits.Tare;
    if (!m_newBagLatch && !notSettled && v > tare && StationDisplay().ProductRunning()) {
        m_newBagLatch = Weighing().ScaleSettings.LatchMode;
        ProcessSample(v, at);
    } else if (v <= tare) {
        m_newBagLatch = false;
    }
}

void TScaleLink::routeNetWeight(double v) {
    const double tare = Weighing().WeighLimits.Tare;
    const double lower = Workflow().CurrentSpec.DeclWt + tare;
    const double window = Profile().NetWeightWindow();
    // The reading must lie between declared + tare and that sum plus the window. For example,
    // declared 500, tare 20 and window 30 give 520 to 550, and 532.5 yields a net of 512.5.
    // Product codes of 500 and below are ignored.
    if (v < lower || v > lower + window || Workflow().CurrentSpec.ProdCode <= 500) return;
    const QString net = QString::number(v - tare, 'g', 15);
    // The left weight is filled first; later readings overwrite the right.
    if (Weighing().NetWeightDialog->LeftWeightEmpty())
        Weighing().NetWeightDialog->SetLeftWeight(net);
    else if (v != 0)
        Weighing().NetWeightDialog->SetRightWeight(net);
}
