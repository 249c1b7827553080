#pragma once
// The scale link: frames the check scale's byte stream, cuts the weight out of each
// frame for the scale type, and hands it to whoever takes readings at that moment.
#include "weighing/uScaleDefs.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class TComPort;

Q_DECLARE_LOGGING_CATEGORY(lcScale)

inline constexpr char kSTX = '\x02';
inline constexpr char kETX = '\x03';
inline constexpr char kLF = '\x0A';
inline constexpr char kCR = '\x0D';

// Assembles frames. A chunk may end a frame started by earlier chunks; of a chunk
// that ends two frames, only the first is taken and what follows its terminator
// starts the next frame.
class TScaleFramer {
public:
    // Bytes waiting for a terminator are capped: a line with no CR or ETX is noise.
    static constexpr qsizetype kMaxPending = 1024;
    static constexpr qsizetype kKeepOnOverflow = 128;

    // Appends the chunk; returns true and the frame (LF removed) when one is complete.
    bool Feed(const QByteArray& chunk, QByteArray& frame);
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
void WriteScaleSettings(const TScaleSettings& settings);

// Reads the settings into the shared ScaleSettings and (re)opens the port; a port
// that does not open is reported and the station goes on without a scale.
void OpenScalePort(TComPort& port);

class TScaleLink : public QObject {
    Q_OBJECT
public:
    explicit TScaleLink(QObject* parent = nullptr);

    // Data-available event of the scale port.
    void Comm1TriggerAvail(TComPort& port, int count);
    // Everything after the read: framing, cutting and routing of one chunk.
    void TakeChunk(const QByteArray& chunk);

    // Station initialisation.
    void Reset();

    const QByteArray& ScaleBuffer() const { return m_framer.Buffer(); }
    const QString& ScaleText() const { return m_scaleText; }
    bool NewBagLatch() const { return m_newBagLatch; }

private:
    void route(double v, bool notSettled, const QString& w);
    void routeNetWeight(double v);

    TScaleFramer m_framer;
    QString m_scaleText;
    bool m_newBagLatch = false;
};
