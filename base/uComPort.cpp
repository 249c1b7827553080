#include "base/uComPort.h"

#include "base/uSetup.h"

#include <QSerialPort>
#include <QTimer>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcSerial, "vorn.serial", QtWarningMsg)

TComPort::TComPort(QObject* parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_retry(new QTimer(this)) {
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &TComPort::retry);
    // A device that goes away (a hung-up line reads as an end of file, a pulled USB
    // adapter as a resource error) leaves the port reporting errors in a busy loop for
    // ever; closed, it stops, and it can be opened again when the device is back.
    // Queued: the port is not closed from inside its own notification.
    connect(
        m_port, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                e == QSerialPort::WriteError)
                lose();
        },
        Qt::QueuedConnection);
    // No cap: a capped buffer that fills while the station leaves the data unread
    // (a message on screen) makes Qt stop reading the device, and no data-available
    // event ever comes again.
    m_port->setReadBufferSize(0);
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        const qint64 n = m_port->bytesAvailable();
        if (n > 0) emit TriggerAvail(int(n));
    });
}

TComPort::~TComPort() {
    Close();
}

bool TComPort::Open(int portNo, int baud, TParity parity, int dataBits, int stopBits) {
    return OpenDevice(SerialDeviceForPort(portNo), baud, parity, dataBits, stopBits);
}

bool TComPort::OpenDevice(const QString& device, int baud, TParity parity, int dataBits, int stopBits) {
    Close();
    m_device = device;
    m_baud = baud;
    m_parity = parity;
    m_dataBits = dataBits;
    m_stopBits = stopBits;
    m_wanted = true;
    if (open()) return true;
    m_retry->start();
    return false;
}

void TComPort::lose() {
    if (!m_port->isOpen()) return;
    m_error = m_port->errorString();
    m_hint = QStringLiteral("the device went away: is the cable or adapter plugged in?");
    qCWarning(lcSerial) << m_device << "went away (" << m_error << "); trying it again every second";
    m_port->close();
    m_port->clearError();
    emit Lost();
    if (m_wanted) m_retry->start();
}

void TComPort::retry() {
    if (!m_wanted || m_port->isOpen()) {
        m_retry->stop();
        return;
    }
    if (!open()) return;
    m_retry->stop();
    qCInfo(lcSerial) << m_device << "is back";
    emit Reopened();
}

bool TComPort::open() {
    const QString device = m_device;
    const int baud = m_baud, dataBits = m_dataBits, stopBits = m_stopBits;
    const TParity parity = m_parity;
    m_error.clear();
    m_hint.clear();
    m_port->clearError();
    m_port->setPortName(device);
    // Open at 8N1, which every device takes, then ask for the real line settings.
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_error = m_port->errorString();
        switch (m_port->error()) {
        case QSerialPort::DeviceNotFoundError:
            m_hint = QStringLiteral("there is no such device: is the cable or adapter plugged in?");
            break;
        case QSerialPort::PermissionError:
            // Qt's "Permission error while locking the device" says no more than this.
            m_hint = QStringLiteral("another program has the port open, or this account may not use it "
                                    "(it must belong to the device's group, dialout on Debian)");
            break;
        default:
            m_hint = QStringLiteral("the device does not open as a serial port");
            break;
        }
        return false;
    }
    const auto warnIfRefused = [&](bool ok, const char* what) {
        if (!ok) {
            qCWarning(lcSerial) << device << "refuses" << what << ":" << m_port->errorString();
            m_port->clearError();
        }
    };
    if (baud > 0)
        warnIfRefused(m_port->setBaudRate(baud), "the baud rate");
    else
        qCWarning(lcSerial) << device << "no baud rate given, staying at 9600";
    warnIfRefused(m_port->setDataBits(dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8),
                  "the data bits");
    const QSerialPort::Parity p = parity == TParity::Even  ? QSerialPort::EvenParity
                                  : parity == TParity::Odd ? QSerialPort::OddParity
                                                           : QSerialPort::NoParity;
    warnIfRefused(m_port->setParity(p), "the parity");
    warnIfRefused(m_port->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop),
                  "the stop bits");
    if (m_xonXoff) warnIfRefused(m_port->setFlowControl(QSerialPort::SoftwareControl), "XON/XOFF");
    return true;
}

void TComPort::Close() {
    m_wanted = false;
    m_retry->stop();
    if (m_port->isOpen()) m_port->close();
}

bool TComPort::IsOpen() const {
    return m_port->isOpen();
}

qint64 TComPort::CharsAvailable() const {
    return m_port->isOpen() ? m_port->bytesAvailable() : 0;
}

QByteArray TComPort::Read(qint64 count) {
    return m_port->isOpen() ? m_port->read(count) : QByteArray();
}

int TComPort::ReadChar() {
    char c;
    if (!m_port->isOpen() || !m_port->getChar(&c)) return -1;
    return uchar(c);
}

bool TComPort::Write(const QByteArray& bytes) {
    if (!m_port->isOpen()) return false;
    // Straight to the device while nothing waits before it: the labellers' poll writes
    // a byte ten times a second, and through Qt's buffer each would wake the event loop
    // once more for the port's write notifier. What the device does not take at once
    // (or an error, which Qt then reports as its own) goes the usual way.
    qsizetype done = 0;
    if (m_port->bytesToWrite() == 0 && m_port->handle() >= 0) {
        const ssize_t n = ::write(m_port->handle(), bytes.constData(), size_t(bytes.size()));
        if (n > 0) done = qsizetype(n);
    }
    if (done == bytes.size()) return true;
    return m_port->write(bytes.constData() + done, bytes.size() - done) == bytes.size() - done;
}
