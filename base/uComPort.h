#pragma once
// A serial port opened by its number ("COM2"), as the station's devices are named.
// The device behind a number comes from the settings (section `Serial Ports`).
#include "base/uHelpers.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class QSerialPort;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcSerial)

class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    // Line settings: data bits 7 or 8, stop bits 1 or 2. Returns false with
    // ErrorText() when the device cannot be opened. A line setting the device
    // refuses (pseudo-terminals take neither 7 data bits nor parity) is logged and
    // the port stays open: the bytes still flow.
    bool Open(int portNo, int baud, TParity parity, int dataBits, int stopBits);
    // The same on an explicit device path.
    bool OpenDevice(const QString& device, int baud, TParity parity, int dataBits, int stopBits);
    // Until Close(), a port that did not open or whose device went away (a USB
    // adapter pulled, a device server restarted) is tried again every second with
    // the same line settings; Lost() and Reopened() say when it goes and comes back.
    void Close();
    bool IsOpen() const;
    // Not open, and tried again every second.
    bool IsRetrying() const { return m_wanted && !IsOpen(); }
    // XON/XOFF in both directions (the Zebra printer); takes effect at the next open.
    void SetSoftwareFlowControl(bool on) { m_xonXoff = on; }

    QString ErrorText() const { return m_error; }
    // The device the last open was for, and in plain words what to check after a
    // failed one.
    QString Device() const { return m_device; }
    QString ErrorHint() const { return m_hint; }

    qint64 CharsAvailable() const;
    QByteArray Read(qint64 count);
    // One character; -1 when none is waiting.
    int ReadChar();
    bool Write(const QByteArray& bytes);

    static constexpr int kRetryMs = 1000;

signals:
    // Characters have arrived; `count` is how many wait to be read.
    void TriggerAvail(int count);
    void Lost();
    void Reopened();

private:
    bool open();
    void lose();
    void retry();

    QSerialPort* m_port;
    QTimer* m_retry;
    bool m_wanted = false; // opened by the station and not closed since
    int m_baud = 0;
    TParity m_parity = TParity::None;
    int m_dataBits = 8;
    int m_stopBits = 1;
    QString m_error;
    QString m_device;
    QString m_hint;
    bool m_xonXoff = false;
};
