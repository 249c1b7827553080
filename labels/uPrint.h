#pragma once
// The labeller engine: the bag labellers (one or two, Intermec or SATO) on serial
// ports 2 and 4, and the Zebra GL bag printer's port 3. It downloads a product's
// label format to a labeller record by record, builds the print command of one label
// (lot code and date fields), polls each labeller on every printer-timer tick, shows
// its state, and sends the next label when the labeller is ready for it — one label
// command per label, none lost, none twice.
#include "base/uDialogs.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <array>

class TComPort;

Q_DECLARE_LOGGING_CATEGORY(lcLabels)

// Label format keywords whose date the print command carries, in the order they go.
enum class TDateField { PULLDT, TIMDT, TIM45, TIM60, MADATE, USEBY, BB, BESTBY };
inline constexpr int kDateFieldCount = 8;

// What the last format download found, for every later label on both ports.
struct TLabelFormat {
    std::array<bool, kDateFieldCount> DateFields{};
    QByteArray PullDatePrefix; // SATO
    QByteArray LotCodePrefix;  // SATO
    bool Has(TDateField f) const { return DateFields[size_t(f)]; }
};

// The state of one labeller port.
struct TLabellerPort {
    int PrinterStatus = -1;    // first byte of the last reply; -1: offline, or no reply yet
    bool ReplySeen = false;    // a byte came since the previous poll
    bool LabelPending = false; // a label was commanded and not yet reported taken
    int PollCountdown = 0;     // ticks to wait before polling goes on
    // SATO replies are framed (STX ... ETX), and a frame may come in pieces: each port
    // assembles its own.
    bool InFrame = false;
    QByteArray Frame;
};

// The label format file of a product code: Path, "labels", the code ("%.5d" up to
// 999999, else "%d") and ".dwn" (the engine takes ".swn" for SATO labellers).
QString FormatFileName(int productCode);
// Days since 1 January of the date's year, plus 1.
int DayOfYear(const QDate& date);
// The lot code: last digit of the year, day of the year in three digits, two blanks,
// the machine (two digits at least), a blank, the time as "hhmm".
QByteArray LotCode(const QDateTime& now, const QString& machine);
// One year later, with 29 February giving 28 February.
QDate OneYearLater(const QDate& date);
// The print command of one label for the labeller family (0 Intermec, 1 SATO).
QByteArray PrintCommand(int labellerType, const TLabelFormat& format, const QDateTime& now,
                        const QString& machine, const QString& quantity);
// The status a reply byte stands for, as the station shows it ("Ok", "Out of Labels"...).
QString StatusText(int status);
// The longest SATO status frame taken. A status is nine bytes between STX and ETX (the
// labeller's id, its state letter, a count of six digits); the rest is room for a
// labeller that says more. The bound keeps a frame whose ETX never comes from growing
// with the noise on the line.
inline constexpr qsizetype kSatoFrameMax = 256;
// Feeds a SATO reply into the port's frame assembler; the status of the last frame it
// closes (17 Ok, 28 label taken, 25 otherwise), or -1 when it closes none. A frame
// longer than kSatoFrameMax is dropped, and the next STX starts a new one.
int SatoReplyStatus(TLabellerPort& port, const QByteArray& bytes);
// An Intermec reply: its first byte is the status; -1 when there is none.
int IntermecReplyStatus(const QByteArray& bytes);
// The date keyword a format record announces (the text just after its first comma).
// Sets the flags it matches.
void DetectDateFields(const QByteArray& record, TLabelFormat& format);

// The empty-labeller prompt: a download waits until the labeller reports it holds no
// label (status 17 or 18). The operator may give up: the download is then cancelled.
class TLabeller;
struct TEmptyLabellerRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("EmptyLabeller")
    int Port = 0;
    const TLabeller* Engine = nullptr; // whose status tells when the labeller is empty
};

class TLabeller : public QObject {
    Q_OBJECT
public:
    // The ports belong to the station; port1 is used with PrintPort2.
    TLabeller(TComPort* port0, TComPort* port1, TComPort* zebra, QObject* parent = nullptr);

    // Opens port 0 and, with PrintPort2, port 1 ("Comm2 Error: ..." / "Comm4 Error: ..."
    // when one does not open); nothing when the labeller type is 2 (none).
    void InitLabellerPorts();
    // Opens the Zebra port (3): 9600 8N1, XON/XOFF.
    void InitZebraPort();

    // Sends the format file to the labeller of the port; false when it was not sent
    // (offline and skipped, no file, cancelled).
    bool DownloadFormat(const QString& path, int port);
    // Builds and sends one label command; nothing when the labeller type is 2; a
    // message and nothing sent when the labeller is offline.
    void PrintLabel(const QString& machine, const QString& quantity, int port);
    // One printer-timer tick for the port.
    void PollPrinter(int port);
    // A reply from the labeller of the port.
    void ReceivePrinterStatus(int port, const QByteArray& bytes);
    // Prints the next label if the labeller is ready and a product is running.
    void AutoPrintLabel(int port);
    // STX FF ETX to port 0.
    void SendFormFeed();
    // STX SI command data ETX to port 0.
    void SendLabellerCommand(const QByteArray& command, const QByteArray& data);
    // The next Ok status prints a new label (Re-print).
    void Reprint(int port) { m_ports[size_t(port)].LabelPending = false; }
    // The data-available event of a labeller port (Comm2TriggerAvail/Comm4TriggerAvail).
    void TriggerAvail(int port);

    const TLabellerPort& Port(int port) const { return m_ports[size_t(port)]; }
    TLabellerPort& Port(int port) { return m_ports[size_t(port)]; }
    const TLabelFormat& Format() const { return m_format; }
    TComPort* Zebra() const { return m_zebra; }
    // Labels commanded since start (both ports).
    qint64 LabelsCommanded() const { return m_labels; }

    // Time allowed for a format record's reply.
    static constexpr int kRecordReplyMs = 5000;

signals:
    // The port's status text changed (txtPStatus0 / txtPStatus1).
    void statusText(int port, const QString& text);
    // A reply set the port's status (PrinterStatus).
    void statusChanged(int port);
    // A download begins (the "Label Download ..." notice, the printer timer stopped)
    // and ends (the notice closes, the timer goes on).
    void downloadStarted();
    void downloadFinished();
    // A download disabled the Product command (automatic labels wait for it).
    void productHeld();

private:
    TComPort* port(int port) const { return port == 0 ? m_port0 : m_port1; }
    bool downloadIntermec(const QByteArray& file, int port);
    bool downloadSato(const QByteArray& file, int port);
    bool sendRecord(const QByteArray& record, int port);
    void showStatus(int port, const QString& text);

    TComPort* m_port0;
    TComPort* m_port1;
    TComPort* m_zebra;
    std::array<TLabellerPort, 2> m_ports;
    TLabelFormat m_format;
    qint64 m_labels = 0;
};
