#pragma once
// A pair of connected pseudo-terminals made by socat: what is written to one end
// is read at the other, as on a null-modem cable.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool Ok() const { return m_ok; }
    // The station's end and the device's end.
    QString StationEnd() const { return m_a; }
    QString DeviceEnd() const { return m_b; }
    // Unplugged and plugged in again: the ends go away, then come back under the
    // same names.
    void Stop();
    bool Start();

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_a, m_b;
    bool m_ok = false;
};

// Writes bytes to a device path (the device's end of a pair).
bool WriteDevice(const QString& path, const QByteArray& bytes);
