/*
 * Implements the plant DBF line protocol and the client that waits on it. request() writes one
 * tab-separated Latin-1 line, then runs a nested wait. The wait ends when onReadyRead or the quiet
 * timer hands a complete line to finishReply, when the socket disconnects, or when the reply
 * timeout passes. m_waiting both refuses a second request during that wait and tells onReadyRead
 * whether arriving bytes belong to anyone. A lost connection is retried by the reconnect timer, or
 * at once after dropConnection.
 */
#include "data/uDbfServ.h"

#include "base/uWait.h"

#include <QTcpSocket>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcDbf, "vorn.dbf", QtWarningMsg)

namespace {
constexpr char kTab = '\t';
constexpr char kLf = '\n';

// The text before the first '=' is compared without case, and an entry with no '=' is compared
// whole. The first match is returned, so an entry of the same name added later is never found.
qsizetype entryFor(const TStringListDbf& list, const QString& name) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& e = list.at(i);
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QStringView n = eq >= 0 ? QStringView(e).left(eq) : QStringView(e);
        if (n.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Texts travel as Latin-1 on the wire; TAB, CR and LF would break the framing.
bool travels(const QString& entry) {
    for (QChar c : entry)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
    return true;
}
} // namespace

// An entry that has the name but no '=' gives empty text, the same as no entry at all.
QString DbfValue(const TStringListDbf& list, const QString& name) {
    const qsizetype i = entryFor(list, name);
    if (i < 0) return {};
    const QString& e = list.at(i);
    const qsizetype eq = e.indexOf(QLatin1Char('='));
    return eq >= 0 ? e.mid(eq + 1) : QString();
}

// The value is trimmed and read in base 10, so " 42 " gives 42, while "4.2" or an empty value
// gives 0.
int DbfInt(const TStringListDbf& list, const QString& name) {
    bool ok = false;
    const int v = DbfValue(list, name).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Texts that parse as infinity or NaN are turned into 0 like unparsable ones.
double DbfFloat(const TStringListDbf& list, const QString& name) {
    bool ok = false;
    const double v = DbfValue(list, name).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void DbfAdd(TStringListDbf& list, const QString& name, const QString& text) {
    list.append(name + QLatin1Char('=') + text);
}

void DbfAddInt(TStringListDbf& list, const QString& name, int value) {
    DbfAdd(list, name, QString::number(value));
}

void DbfAddBool(TStringListDbf& list, const QString& name, bool value) {
    DbfAdd(list, name, value ? QStringLiteral("T") : QStringLiteral("F"));
}

// For example, table grinder8 and record 6 give "R\tgrinder8\t6\n".
QByteArray DbfReadRequest(const QString& table, int record) {
    return "R\t" + table.toLatin1() + kTab + QByteArray::number(record) + kLf;
}

// Each entry follows its own tab, and the line ends with one more tab before the line feed.
// toLatin1 does not keep characters outside Latin-1 as typed.
QByteArray DbfWriteRequest(const QString& table, int record, const QStringList& entries) {
    QByteArray out = "W\t" + table.toLatin1() + kTab + QByteArray::number(record);
    for (const QString& e : entries)
        out += kTab + e.toLatin1();
    return out + kTab + kLf;
}

// An empty line counts as an error. Any other line than DONE or ERROR is data split on tabs, so a
// trailing tab gives a last empty entry.
TDbfReply ParseDbfReply(const QByteArray& line) {
    TDbfReply r;
    if (line == "DONE") {
        r.Kind = TDbfReply::Done;
    } else if (line.isEmpty() || line == "ERROR") {
        r.Kind = TDbfReply::Error;
    } else {
        r.Kind = TDbfReply::Data;
        for (const QByteArray& piece : line.split(kTab))
            r.Entries.append(QString::fromLatin1(piece));
    }
    return r;
}

// The socket and both timers are children, so they go with the client. Each failed attempt or
// disconnect starts the single-shot reconnect timer, which gives one attempt per
// kReconnectDelayMs.
TdbfServ::TdbfServ(const QString& host, int port, QObject* parent)
    : QObject(parent), m_host(host), m_port(quint16(port)), m_socket(new QTcpSocket(this)),
      m_quietTimer(new QTimer(this)), m_reconnectTimer(new QTimer(this)) {
    m_quietTimer->setSingleShot(true);
    m_quietTimer->setInterval(kQuietGapMs);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setInterval(kReconnectDelayMs);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(m_socket, &QTcpSocket::readyRead, this, &TdbfServ::onReadyRead);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        qCInfo(lcDbf) << "connected to" << m_host << m_port;
        emit connectedChanged(true);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        qCInfo(lcDbf) << "disconnected from" << m_host << m_port;
        // Part of a reply cut off by the disconnect is dropped, so it never prefixes the next
        // reply.
        m_buffer.clear();
        emit connectedChanged(false);
        m_reconnectTimer->start();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The timer is restarted only for errors while not connected. A remote close is left to
        // the disconnected handler, which starts the timer itself.
        if (m_socket->state() != QAbstractSocket::ConnectedState &&
            e != QAbstractSocket::RemoteHostClosedError) {
            qCDebug(lcDbf) << "cannot connect to" << m_host << m_port << ":" << m_socket->errorString();
            m_reconnectTimer->start();
        }
    });
    connect(m_quietTimer, &QTimer::timeout, this, [this] {
        // A peer that does not end its reply with a line end: the quiet gap ends it.
        if (m_waiting && !m_buffer.isEmpty()) {
            const QByteArray reply = m_buffer;
            m_buffer.clear();
            finishReply(reply);
        }
    });
    connect(m_reconnectTimer, &QTimer::timeout, this, &TdbfServ::connectNow);
    connectNow();
}

TdbfServ::~TdbfServ() {
    m_reconnectTimer->stop();
    // Disconnecting the handlers first keeps abort's disconnected signal from emitting
    // connectedChanged and starting the reconnect timer during destruction.
    m_socket->disconnect(this);
    m_socket->abort();
}

void TdbfServ::connectNow() {
    // A half-open attempt is aborted first, so connectToHost always starts from UnconnectedState.
    if (m_socket->state() != QAbstractSocket::UnconnectedState) m_socket->abort();
    m_buffer.clear();
    m_socket->connectToHost(m_host, m_port);
}

bool TdbfServ::IsDbfConnected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TdbfServ::WaitConnected(int timeoutMs) {
    if (IsDbfConnected()) return true;
    // While a request is waiting, no second nested wait is started; false is returned at once.
    if (m_waiting) return false;
    return WaitUntil(this, m_socket, &QTcpSocket::connected, timeoutMs,
                     [this] { return IsDbfConnected(); }) == TWait::Done;
}

void TdbfServ::onReadyRead() {
    m_buffer += m_socket->readAll();
    if (!m_waiting) {
        // Nobody asked: a stray line is dropped, never kept for the next request.
        qCWarning(lcDbf) << "reply with no request, dropped:" << m_buffer.left(80);
        m_buffer.clear();
        return;
    }
    // Only the bytes up to the first line feed form the reply. Anything after it stays in the
    // buffer until the next request clears it.
    const qsizetype lf = m_buffer.indexOf(kLf);
    if (lf < 0) {
        // Without a line end, the buffer may grow to kMaxReply bytes before the connection is
        // dropped. Below that, each chunk restarts the quiet timer, so the reply is taken
        // kQuietGapMs after the last bytes.
        if (m_buffer.size() > kMaxReply) {
            qCWarning(lcDbf) << "reply too long, dropping the connection";
            dropConnection();
            return;
        }
        m_quietTimer->start();
        return;
    }
    m_quietTimer->stop();
    QByteArray line = m_buffer.left(lf);
    // A CR LF ending is accepted as well as a lone LF.
    if (line.endsWith('\r')) line.chop(1);
    m_buffer.remove(0, lf + 1);
    finishReply(line);
}

// The wait's condition checks m_gotReply, and the signal wakes that wait.
void TdbfServ::finishReply(const QByteArray& line) {
    m_reply = ParseDbfReply(line);
    m_gotReply = true;
    emit replyArrived();
}

void TdbfServ::dropConnection() {
    // Whatever the server still sends for the abandoned request goes with the old
    // connection; the new one starts clean.
    m_socket->abort();
    m_buffer.clear();
    emit connectedChanged(false);
    // At once, but only once: a server that is down is tried again at the usual
    // pace (start(0) would leave the timer's interval at 0, a loop).
    QTimer::singleShot(0, this, &TdbfServ::connectNow);
}

// Only one request runs at a time per client: a second one during the wait is refused, not queued.
// A request while disconnected fails without touching the socket.
bool TdbfServ::request(const QByteArray& bytes, TDbfReply& reply) {
    if (!IsDbfConnected()) return false;
    if (m_waiting) {
        qCWarning(lcDbf) << "a request while another waits on the same client was refused";
        return false;
    }
    // Clearing the buffer before writing keeps leftovers of an earlier reply from being read as
    // this one's.
    m_buffer.clear();
    m_gotReply = false;
    m_waiting = true;
    m_socket->write(bytes);
    TWaitLoop wait(this);
    wait.WakeOn(this, &TdbfServ::replyArrived);
    wait.WakeOn(m_socket, &QTcpSocket::disconnected);
    // The client may be freed under the wait (its window closed): then nothing of it
    // is touched again.
    if (wait.Run(kReplyTimeoutMs, [this] { return m_gotReply || !IsDbfConnected(); }) == TWait::OwnerGone)
        return false;
    // Clearing m_waiting makes onReadyRead drop whatever arrives from now on. m_answering records
    // only whether this request got its reply in time.
    m_waiting = false;
    m_quietTimer->stop();
    m_answering = m_gotReply;
    if (!m_gotReply) {
        qCWarning(lcDbf) << "no reply within" << kReplyTimeoutMs << "ms:" << bytes.left(40);
        // A request that timed out drops the connection, so a late reply to it cannot be taken as
        // the next request's reply.
        if (IsDbfConnected()) dropConnection();
        return false;
    }
    reply = m_reply;
    // An ERROR reply or an empty line returns false even though the server answered, so
    // IsAnswering stays true.
    return reply.Kind != TDbfReply::Error;
}

// A DONE reply leaves m_lastData as it was, so target then gets the entries of the last reply that
// carried data. On failure target is left empty.
bool TdbfServ::ReadRecord(const QString& table, int record, TStringListDbf& target) {
    if (!IsDbfConnected()) return false;
    TDbfReply reply;
    const bool ok = request(DbfReadRequest(table, record), reply);
    if (ok && reply.Kind == TDbfReply::Data) m_lastData = reply.Entries;
    target.clear();
    if (ok) target.append(m_lastData);
    return ok;
}

// Every entry is checked before anything is sent; one entry with TAB, CR or LF refuses the whole
// write. A data reply replaces m_lastData, which a later read that gets DONE hands out.
bool TdbfServ::WriteRecord(const QString& table, int record, const TStringListDbf& source) {
    if (!IsDbfConnected()) return false;
    for (const QString& e : source) {
        if (!travels(e)) {
            qCWarning(lcDbf) << "a value with TAB or a line end cannot be written to" << table << record;
            return false;
        }
    }
    TDbfReply reply;
    const bool ok = request(DbfWriteRequest(table, record, source), reply);
    if (ok && reply.Kind == TDbfReply::Data) m_lastData = reply.Entries;
    return ok;
}

// The search starts at record 1 and stops at the first match or the first failed read; there is no
// other bound. A missing or non-numeric field reads as 0 and therefore matches a value of 0.
bool TdbfServ::FindRecord(const QString& table, const QString& field, TStringListDbf& target, int value) {
    for (int record = 1;; ++record) {
        if (!ReadRecord(table, record, target)) return false;
        if (DbfInt(target, field) == value) return true;
    }
}
