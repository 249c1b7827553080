/*
 * The labeller engine. It builds print commands for a SATO labeller (type 1) or an Intermec
 * labeller (other types; type 2 turns port setup and printing off), tracks each port's status in
 * m_ports, and downloads format files. On each call, PollPrinter sends ENQ unless a post-print
 * countdown is running, and marks the port offline when no reply came since the last poll.
 * TriggerAvail passes arriving bytes to ReceivePrinterStatus, which stores the status, emits
 * statusText and statusChanged, and prints automatically when the status is ready. DownloadFormat
 * holds production, may ask for an empty labeller, and then sends the file between downloadStarted
 * and downloadFinished.
 */
#include "labels/uPrint.h"

#include "base/uClock.h"
#include "base/uComPort.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "base/uWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

Q_LOGGING_CATEGORY(lcLabels, "vorn.labels", QtWarningMsg)

namespace {
// STX and ETX delimit both format records and status frames.
constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, FF = 0x0C, CR = 0x0D, SI = 0x0F, ESC = 0x1B, CAN = 0x18,
               US = 0x1F, ETB = 0x17;

// The keywords a format record may announce, in the flags' order.
const char* const kKeywords[kDateFieldCount] = {"PULLDT", "TIMDT", "TIM45", "TIM60",
                                                "MADATE", "USEBY", "BB",    "BESTBY"};

// Builds a byte string from a brace list: bytes({STX, FF, ETX}) is three bytes.
QByteArray bytes(std::initializer_list<char> list) {
    return QByteArray(list.begin(), qsizetype(list.size()));
}

// The date as ten Latin-1 bytes in yyyy-MM-dd form.
QByteArray iso(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

// The same set that StatusText shows as "Ok"; 17 and 18 are also what TfrmEmptyPtr treats as
// empty.
bool isOk(int status) {
    return status == 4 || status == 17 || status == 18;
}

// The file name only, without its directory, for error messages.
QString configFile() {
    return QFileInfo(Shared().IniFileName).fileName();
}
} // namespace

QString FormatFileName(int productCode) {
    // 42 gives "00042", and 1234567 is written in full as "1234567".
    const QString code =
        productCode <= 999999 ? QString::asprintf("%.5d", productCode) : QString::number(productCode);
    return DataFile(QStringLiteral("labels/") + code + QStringLiteral(".dwn"));
}

int DayOfYear(const QDate& date) {
    return date.dayOfYear();
}

QDate OneYearLater(const QDate& date) {
    // QDate::addYears keeps the month and takes the last day of it: 29 February
    // gives 28 February.
    return date.addYears(1);
}

QByteArray LotCode(const QDateTime& now, const QString& machine) {
    // Machine "7" becomes "07" and an empty text becomes "00"; a longer text is kept as it is.
    QByteArray m = machine.toLatin1();
    // A machine text of one character, or none, is written with two digits.
    while (m.size() < 2)
        m.prepend('0');
    // Example: day 65 of a year ending in 4, machine "07", at 14:30 gives "4065  07 1430".
    return QByteArray::number(now.date().year() % 10) +
           QString::asprintf("%03d", DayOfYear(now.date())).toLatin1() + "  " + m + ' ' +
           now.time().toString(QStringLiteral("HHmm")).toLatin1();
}

QByteArray PrintCommand(int labellerType, const TLabelFormat& f, const QDateTime& now, const QString& machine,
                        const QString& quantity) {
    // Only type 1 takes the SATO branch; every other type builds the Intermec command.
    const bool sato = labellerType == 1;
    const QDate today = now.date();
    const QDate yearOn = OneYearLater(today);
    QByteArray out;
    if (sato)
        out = QByteArray("\x1B"
                         "A"
                         "\x1B"
                         "0") +
              f.LotCodePrefix;
    else
        out = bytes({STX, ESC, 'E', '2', CAN});
    out += LotCode(now, machine);
    if (!sato) out += CR;
    const auto line = [&](const QByteArray& text) {
        out += text;
        out += CR;
    };
    if (f.Has(TDateField::PULLDT)) {
        // The pull date is today plus the shelf life of that machine.
        const QByteArray pull = iso(today.addDays(PullDateShelfLifeDays(machine)));
        if (sato)
            out += QByteArray(1, ESC) + "%1" + f.PullDatePrefix + pull;
        else
            line(pull);
    }
    // downloadSato sets only the PULLDT flag, so the other date fields exist only on Intermec
    // labels.
    if (!sato) {
        if (f.Has(TDateField::TIMDT)) line(iso(yearOn));
        if (f.Has(TDateField::TIM45)) line(iso(today.addDays(45)));
        if (f.Has(TDateField::TIM60)) line(iso(today.addDays(60)));
        if (f.Has(TDateField::MADATE)) line(iso(yearOn));
        // Month names as the plant's labels print them, whatever the station's language.
        const QLocale c = QLocale::c();
        if (f.Has(TDateField::USEBY))
            line(c.toString(yearOn, QStringLiteral("ddMMMyyyy")).toUpper().toLatin1());
        if (f.Has(TDateField::BB)) line(yearOn.toString(QStringLiteral("yyyyMMdd")).toLatin1());
        if (f.Has(TDateField::BESTBY))
            line(c.toString(yearOn, QStringLiteral("MM/dd/yy")).toUpper().toLatin1());
    }
    // The SATO trailer is fixed, so the quantity argument is unused there. Intermec sends the
    // quantity between US and ETB.
    if (sato)
        out += QByteArray(1, ESC) + "Q1" + QByteArray(1, ESC) + "Z";
    else
        out += US + quantity.toLatin1() + ETB + ETX;
    return out;
}

// A status with no name shows as its digits, so 5 gives "5".
QString StatusText(int status) {
    switch (status) {
    case 4:
    case 17:
    case 18:
        return QStringLiteral("Ok");
    case 7:
        return QStringLiteral("Format Problem");
    case 19:
        return QStringLiteral("Take Up Full");
    case 20:
    case 29:
        return QStringLiteral("Buffer Full");
    case 25:
        return QStringLiteral("Out of Labels");
    case 28:
        return QStringLiteral("Label Ready");
    default:
        return QString::number(status);
    }
}

// Frame state lives in the port, so a frame split across two reads completes on the later call.
// The function returns the status of the last complete frame in these bytes, or -1 if there is
// none. The third frame byte 'A' gives 17, 'G' or 'M' gives 28, and any other byte gives 25.
int SatoReplyStatus(TLabellerPort& p, const QByteArray& bytes) {
    int status = -1;
    for (char c : bytes) {
        // Bytes before an STX are discarded.
        if (!p.InFrame) {
            if (c == STX) {
                p.InFrame = true;
                p.Frame.clear();
            }
            continue;
        }
        if (c != ETX && p.Frame.size() < kSatoFrameMax) {
            p.Frame += c; // an STX inside a frame is kept like any other byte
            continue;
        }
        if (c != ETX) {
            // No status is this long: noise after an STX. What was gathered goes, and
            // the byte that went past the bound may itself be the next frame's STX.
            qCInfo(lcLabels) << "a status frame longer than" << kSatoFrameMax << "bytes dropped";
            p.InFrame = c == STX;
            p.Frame.clear();
            continue;
        }
        p.InFrame = false;
        // A frame must be longer than three bytes even though only index 2 is read; a shorter
        // frame yields no status.
        if (p.Frame.size() > 3) {
            const char state = p.Frame.at(2);
            status = state == 'A' ? 17 : (state == 'G' || state == 'M') ? 28 : 25;
        }
    }
    return status;
}

// The first byte is read unsigned as the status, so 0x11 gives 17; any later bytes are ignored.
int IntermecReplyStatus(const QByteArray& bytes) {
    return bytes.isEmpty() ? -1 : uchar(bytes.at(0));
}

// Only the text straight after the first comma is tested, so ",USEBY..." sets USEBY. The flags
// build up across records until DownloadFormat clears them.
void DetectDateFields(const QByteArray& record, TLabelFormat& f) {
    const qsizetype comma = record.indexOf(',');
    if (comma < 0) return;
    const QByteArray after = record.mid(comma + 1);
    for (int i = 0; i < kDateFieldCount; ++i)
        if (after.startsWith(kKeywords[i])) f.DateFields[size_t(i)] = true;
}

TLabeller::TLabeller(TComPort* port0, TComPort* port1, TComPort* zebra, QObject* parent)
    : QObject(parent), m_port0(port0), m_port1(port1), m_zebra(zebra) {}

// Port 0 is closed and reopened on every call, as 8N1 for SATO and 7E1 for Intermec. Port 1 opens
// only when PrintPort2 is set and it is not already open. If port 0 fails, port 1 is not tried.
void TLabeller::InitLabellerPorts() {
    const TSetup& s = Shared().Setup;
    if (s.Labeller == 2) return;
    const bool sato = s.Labeller == 1;
    m_port0->Close();
    const auto fail = [](const char* which, int number, TComPort* port) {
        ShowMessageBox(QLatin1String(which) + port->ErrorText() +
                           QStringLiteral("\r\n\r\nCOM%1 is %2 (COM%1= in [Serial Ports] of %3): ")
                               .arg(number)
                               .arg(port->Device(), configFile()) +
                           port->ErrorHint(),
                       TMsgKind::Error, TMsgButtons::Ok);
    };
    if (!m_port0->Open(2, ReadPrinterBaud(), sato ? TParity::None : TParity::Even, sato ? 8 : 7, 1)) {
        fail("Comm2 Error: ", 2, m_port0);
        return;
    }
    if (s.PrintPort2 && !m_port1->IsOpen() && !m_port1->Open(4, 9600, TParity::Even, 7, 1))
        fail("Comm4 Error: ", 4, m_port1);
}

void TLabeller::InitZebraPort() {
    // Software flow control is set before the Zebra port opens.
    m_zebra->SetSoftwareFlowControl(true);
    if (!m_zebra->Open(3, 9600, TParity::None, 8, 1))
        ShowMessageBox(QStringLiteral("Zebra Init Error: ") + m_zebra->ErrorText(), TMsgKind::Error,
                       TMsgButtons::Ok);
}

// Reads everything available; an empty read changes nothing.
void TLabeller::TriggerAvail(int p) {
    TComPort* c = port(p);
    const QByteArray bytes = c->Read(c->CharsAvailable());
    if (!bytes.isEmpty()) ReceivePrinterStatus(p, bytes);
}

void TLabeller::showStatus(int p, const QString& text) {
    emit statusText(p, text);
}

void TLabeller::ReceivePrinterStatus(int p, const QByteArray& bytes) {
    TLabellerPort& state = m_ports[size_t(p)];
    int status = -1;
    if (Shared().Setup.Labeller == 1) {
        status = SatoReplyStatus(state, bytes);
    } else {
        status = IntermecReplyStatus(bytes);
    }
    // Bytes that hold no status clear the shown text but leave PrinterStatus and ReplySeen as they
    // were.
    if (status < 0) {
        showStatus(p, QString());
        return;
    }
    state.ReplySeen = true;
    state.PrinterStatus = status;
    showStatus(p, StatusText(status));
    emit statusChanged(p);
    // A ready status tries an automatic print. Status 28 ends the pending label, so the next ready
    // status may print again.
    if (isOk(status))
        AutoPrintLabel(p);
    else if (status == 28)
        state.LabelPending = false;
}

void TLabeller::PollPrinter(int p) {
    TLabellerPort& state = m_ports[size_t(p)];
    TComPort* c = port(p);
    // After a print, ENQ is held back for PollCountdown calls. When the countdown reaches 0 on
    // type 0 with AddFormFeed set and the port open, a form feed is sent instead.
    if (state.PollCountdown > 0) {
        state.PollCountdown -= 1;
        const TSetup& s = Shared().Setup;
        if (state.PollCountdown == 0 && s.AddFormFeed && s.Labeller == 0 && c->IsOpen())
            c->Write(bytes({STX, FF, ETX}));
        return;
    }
    if (c->IsOpen()) c->Write(QByteArray(1, ENQ));
    // The port counts as offline when no status arrived since the previous ENQ; the log records
    // only the change from answering to silent.
    if (!state.ReplySeen) {
        if (state.PrinterStatus != -1) qCInfo(lcLabels) << "labeller" << p + 1 << "stopped answering";
        showStatus(p, QStringLiteral("OffLine"));
        state.PrinterStatus = -1;
    }
    state.ReplySeen = false;
}

void TLabeller::AutoPrintLabel(int p) {
    const TLabellerPort& state = m_ports[size_t(p)];
    // An automatic print needs no pending label, a running product and a finished countdown; it
    // prints quantity "1" for the setup's machine.
    if (!state.LabelPending && StationDisplay().ProductRunning() && state.PollCountdown == 0)
        PrintLabel(Shared().Setup.Machine, QStringLiteral("1"), p);
}

void TLabeller::PrintLabel(const QString& machine, const QString& quantity, int p) {
    const TSetup& s = Shared().Setup;
    if (s.Labeller == 2) return;
    TLabellerPort& state = m_ports[size_t(p)];
    // -1 means no reply since the last poll or download, so the print is refused.
    if (state.PrinterStatus == -1) {
        ShowMessageBox(QStringLiteral("Printer NOT Responding\nCheck Cable"), TMsgKind::Warning,
                       TMsgButtons::Ok);
        return;
    }
    port(p)->Write(PrintCommand(s.Labeller, m_format, StationNow(), machine, quantity));
    ++m_labels;
    state.LabelPending = true;
    // The countdown is FormFeedDelay polls when form feeds are on, or 15 polls otherwise.
    state.PollCountdown = s.AddFormFeed ? s.FormFeedDelay : 15;
}

void TLabeller::SendFormFeed() {
    if (m_port0->IsOpen()) m_port0->Write(bytes({STX, FF, ETX}));
}

void TLabeller::SendLabellerCommand(const QByteArray& command, const QByteArray& data) {
    // Only port 0 takes commands, framed as STX SI command data ETX.
    if (m_port0->IsOpen()) m_port0->Write(bytes({STX, SI}) + command + data + ETX);
}

bool TLabeller::sendRecord(const QByteArray& record, int p) {
    TLabellerPort& state = m_ports[size_t(p)];
    for (;;) {
        // PrinterStatus is reset before each write, so only a status stored by
        // ReceivePrinterStatus after this write ends the wait.
        state.PrinterStatus = -1;
        port(p)->Write(record);
        // Any reply byte ends the wait, whatever its value.
        const TWait w = WaitUntil(this, this, &TLabeller::statusChanged, kRecordReplyMs,
                                  [&state] { return state.PrinterStatus != -1; });
        // The engine was destroyed during the wait; the function returns at once and touches
        // nothing more.
        if (w == TWait::OwnerGone) return false;
        if (w == TWait::Done) return true;
        if (ShowMessageBox(QStringLiteral("Timeout Error, No Response"), TMsgKind::Warning,
                           TMsgButtons::RetryCancel) != TMsgResult::Retry)
            return false;
    }
}

// Sends each STX..ETX record in turn and skips text before and between records. A last record with
// no ETX runs to the end of the file. Sending stops at the first record that gets no reply.
bool TLabeller::downloadIntermec(const QByteArray& file, int p) {
    qsizetype at = 0;
    while (true) {
        const qsizetype stx = file.indexOf(STX, at);
        if (stx < 0) return true;
        const qsizetype etx = file.indexOf(ETX, stx + 1);
        const QByteArray record = etx < 0 ? file.mid(stx) : file.mid(stx, etx - stx + 1);
        at = etx < 0 ? file.size() : etx + 1;
        DetectDateFields(record, m_format);
        if (!sendRecord(record, p)) return false;
    }
}

// The first byte 'Y' turns the pull date on. The pull-date prefix comes next, up to ETX, but only
// when the pull date is on. The lot-code prefix follows, up to ETX, and the rest is written at
// once without waiting. "Y" "AB" ETX "CD" ETX gives prefixes "AB" and "CD".
bool TLabeller::downloadSato(const QByteArray& file, int p) {
    if (file.isEmpty()) return true;
    qsizetype at = 1;
    m_format.DateFields[size_t(TDateField::PULLDT)] = file.at(0) == 'Y';
    const auto upToEtx = [&] {
        qsizetype etx = file.indexOf(ETX, at);
        if (etx < 0) etx = file.size();
        const QByteArray part = file.mid(at, etx - at);
        at = etx + 1;
        return part;
    };
    m_format.PullDatePrefix = m_format.Has(TDateField::PULLDT) ? upToEtx() : QByteArray();
    m_format.LotCodePrefix = upToEtx();
    // The port reads as offline until the labeller answers again, so PrintLabel refuses to print
    // until then.
    m_ports[size_t(p)].PrinterStatus = -1;
    if (at < file.size()) port(p)->Write(file.mid(at));
    return true;
}

bool TLabeller::DownloadFormat(const QString& givenPath, int p) {
    const bool sato = Shared().Setup.Labeller == 1;
    QString path = givenPath;
    // SATO keeps the directory and base name but uses ".swn", so labels/00042.dwn becomes
    // labels/00042.swn.
    if (sato) path = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + ".swn";
    // Automatic labels wait until production is enabled again.
    StationDisplay().SetProductRunning(false);
    emit productHeld();
    // Yes skips the download; No goes on with it although the printer seems offline.
    if (m_ports[size_t(p)].PrinterStatus == -1 &&
        ShowMessageBox(QStringLiteral("Printer appears offline.  Ignore format download?"), TMsgKind::Warning,
                       TMsgButtons::YesNo) == TMsgResult::Yes)
        return false;
    QFile f(path);
    if (!f.exists()) {
        ShowMessageBox(QStringLiteral("Format File: ") + path + QStringLiteral(" does NOT exist"),
                       TMsgKind::Warning, TMsgButtons::Ok);
        return false;
    }
    // The date flags are cleared before the download rebuilds them, so a cancelled empty prompt
    // leaves them all off.
    m_format.DateFields.fill(false);
    // Only Intermec asks for an empty labeller, and only when it is not already reporting empty.
    if (!sato && !(m_ports[size_t(p)].PrinterStatus == 17 || m_ports[size_t(p)].PrinterStatus == 18)) {
        TEmptyLabellerRequest empty;
        empty.Port = p;
        empty.Engine = this;
        // The operator may give up waiting (a labeller unplugged never reports empty):
        // the download is then cancelled.
        if (!RunDialog(empty)) return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("Format File: ") + path + QStringLiteral(" does NOT exist"),
                       TMsgKind::Warning, TMsgButtons::Ok);
        return false;
    }
    const QByteArray file = f.readAll();
    f.close();
    // The engine can be destroyed during the nested waits in sendRecord; in that case
    // downloadFinished is not emitted.
    QPointer<TLabeller> self(this);
    emit downloadStarted();
    // downloadStarted and downloadFinished bracket only the transfer, so the loading notice is not
    // shown during the empty prompt.
    const bool sent = sato ? downloadSato(file, p) : downloadIntermec(file, p);
    if (self) emit downloadFinished();
    return sent;
}
