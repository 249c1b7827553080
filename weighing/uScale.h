#pragma once
// The scale link: frames the check scale's byte stream, cuts the weight out of each
// frame for the scale type, and hands it to whoever takes readings at that moment.
#include "weighing/uScaleDefs.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

class TComPort;

Q_DECLARE_LOGGING_CATEGORY(lcScale)

inline constexpr char kSTX = '\x02';
inline constexpr char kETX = '\x03';
inline constexpr char kLF = '\x0A';
inline constexpr char kCR = '\x0D';

// Assembles frames. A chunk may end a frame started by earlier chunks, and one chunk
// may end several frames: after a wait (a message on screen, a busy moment) the scale's
// frames arrive many to a chunk, and each of them is a weighed bag.
class TScaleFramer {
public:
    // Bytes waiting for a terminator are capped: a line with no CR or ETX is noise.
    static constexpr qsizetype kMaxPending = 1024;
    static constexpr qsizetype kKeepOnOverflow = 128;

    // Appends the chunk and returns every frame it completes (LF removed), in order.
    // The terminator is ETX when the buffer holds one, else CR, decided once per
    // chunk as the scale uses one kind.
    QList<QByteArray> Feed(const QByteArray& chunk);
    const QByteArray& Buffer() const { return m_buffer; }
    void Clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer; // ScaleBuffer
};

struct TScaleReading {
    bool TooShort = false;   // shorter than the scale type's frame length: dropped
    QString Weight;          // W as cut out (before a bad status turns it into "?")
    bool StatusValid = true; // check weigher: the status character matched
    bool NotSettled = false; // latch mode: the 13th character is not a blank
    double Value = -999.9;   // V; -999.9 when W is not a number
};

// Cuts the weight text out of one frame.
TScaleReading ParseScaleFrame(const QByteArray& frame, const TScaleSettings& settings);

// A reading counts when -20 < V <= 100000.
inline bool InScaleRange(double v) {
    return v > -20.0 && v <= 100000.0;
}

// Width in grams of the window above declared weight + tare in which a reading is
// taken as a net weight sample, by machine.
double NetWeightWindow(int machineNo);

void ReadScaleSettings(TScaleSettings& settings);
// False when the settings file could not be written, with the reason.
bool WriteScaleSettings(const TScaleSettings& settings, QString* error = nullptr);
// The keys of `Scale Settings`.
QStringList ScaleSettingKeys();

// Reads the settings into the shared ScaleSettings and (re)opens the port; a port
// that does not open is reported and the station goes on without a scale.
void OpenScalePort(TComPort& port);

// Frames read while a message is on screen wait here, each with the time it came in.
// A bound keeps a scale that talks for days behind a forgotten message from eating
// the memory; it holds hours of bags.
inline constexpr qsizetype kMaxWaitingFrames = 200000;

class TScaleLink : public QObject {
    Q_OBJECT
public:
    explicit TScaleLink(QObject* parent = nullptr);

    // The scale port whose data this link takes: its data-available event, and the
    // end of every message (`Busy` cleared) resume the reading.
    void Attach(TComPort* port);

    // Data-available event of the scale port. Everything waiting is read and framed
    // at once, stamped with the moment it came; while `Busy` is set the frames wait
    // and are handled, in order, as soon as it clears.
    void Comm1TriggerAvail(TComPort& port, int count);
    // A chunk as if it had just been read from the port.
    void TakeChunk(const QByteArray& chunk, const QDateTime& at = QDateTime::currentDateTime());
    // Handles the frames that wait, unless `Busy` is set.
    void Drain();

    // Station initialisation.
    void Reset();

    const QByteArray& ScaleBuffer() const { return m_framer.Buffer(); }
    const QString& ScaleText() const { return m_scaleText; }
    bool NewBagLatch() const { return m_newBagLatch; }
    qsizetype FramesWaiting() const { return m_frames.size() - m_next; }
    // Of those, the frames that will be taken as bags when handled (as far as can be
    // told before: a dialog opened meanwhile may take them instead).
    qsizetype BagsWaiting() const { return m_bagsWaiting; }
    // Seconds since the scale last sent anything; -1 when it has sent nothing yet.
    qint64 SecondsSinceLastData() const;

private:
    struct TFrame {
        QByteArray Bytes;
        QDateTime At;
        bool Bag = false; // counted in m_bagsWaiting
    };
    // Whether a frame queued now would be a bag, following the bag latch as route()
    // will; updates the latch foreseen for the frames after it.
    bool foreseeBag(const QByteArray& frame);
    // Foresees the frames queued since the last look, while a message holds them.
    void foreseeWaiting();
    void showWaiting();
    void queueFrames(const QByteArray& chunk, const QDateTime& at);
    void handleFrame(const TFrame& frame);
    void route(double v, bool notSettled, const QString& w, const QDateTime& at);
    void routeNetWeight(double v);

    TComPort* m_port = nullptr;
    TScaleFramer m_framer;
    QList<TFrame> m_frames;
    qsizetype m_next = 0; // first frame of m_frames not handled yet
    bool m_draining = false;
    bool m_drainQueued = false;
    qint64 m_lastDataMs = -1;
    QString m_scaleText;
    bool m_newBagLatch = false;
    qsizetype m_bagsWaiting = 0;
    bool m_foreseenLatch = false; // the latch as it will be after the last frame foreseen
    qsizetype m_foreseenUpTo = 0; // frames of m_frames before this one have been foreseen
};
