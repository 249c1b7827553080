#include "records/uPLCServ.h"

#include "data/uRecWriter.h"
#include "data/uSql.h"
#include "workflow/uWorkState.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlc, "vorn.plc", QtWarningMsg)

namespace {
// Bit of the register word and the letter its signal is recorded under.
constexpr struct {
    int Bit;
    char Letter;
} kSignals[] = {{0, 'F'}, {1, 'S'}, {2, 'C'}, {3, 'N'}};

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool allOf(const QByteArray& s, bool (*test)(char)) {
    for (char c : s)
        if (!test(c)) return false;
    return true;
}

// The block check code over `body` (the exclusive-or of its bytes) against the two
// characters the reply carries: "**" is the interface's way of sending none.
bool checkCodeMatches(const QByteArray& body, const QByteArray& code) {
    if (code == "**") return true;
    if (code.size() != 2 || !allOf(code, isHex)) return false;
    unsigned char x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    return code.toUInt(nullptr, 16) == x;
}
} // namespace

TplcServ::TplcServ(const QString& host, int port, QObject* parent)
    : QObject(parent), m_host(host), m_port(port) {
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(kReplyMs);
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcPlc) << "no whole reply from" << m_host << m_port << "in time:" << m_reply;
        endPoll(false);
    });
}

TplcServ::~TplcServ() {
    if (m_socket) m_socket->abort();
    delete m_socket;
}

int TplcServ::HexWord(const QByteArray& four) {
    const auto value = [&](int i) {
        const char c = i < four.size() ? char(QChar::toUpper(uchar(four[i]))) : '0';
        // Decoded as the controller's own readers do it; CheckReply has vouched for
        // the digits of a reply.
        return c < 'A' ? (c & 0x0F) : ((c - 7) & 0x0F);
    };
    return value(0) * 16 + value(1) + value(2) * 4096 + value(3) * 256;
}

TPlcReply TplcServ::CheckReply(const QByteArray& reply) {
    TPlcReply r;
    const auto bad = [&r](const char* why) {
        r.Why = why;
        return r;
    };
    if (!reply.endsWith('\r') || reply.indexOf('\r') != reply.size() - 1)
        return bad("not one line ended by CR");
    // Header, data, two characters of check code, CR: the data's length is fixed by
    // the header, since we ask for one register only.
    const bool error = reply.startsWith("%01!");
    if (!error && !reply.startsWith("%01$RD")) return bad("not a reply of station 01 to RD");
    const qsizetype head = error ? 4 : 6, data = error ? 2 : 4;
    if (reply.size() != head + data + 3) return bad("the wrong length");
    const QByteArray digits = reply.mid(head, data);
    if (!checkCodeMatches(reply.left(head + data), reply.mid(head + data, 2)))
        return bad("a wrong block check code");
    if (error) {
        if (!allOf(digits, [](char c) { return c >= '0' && c <= '9'; }))
            return bad("an error code not decimal");
        r.Kind = TPlcReply::TKind::Error;
        r.ErrorCode = digits.toInt();
        return r;
    }
    if (!allOf(digits, isHex)) return bad("a word not hexadecimal");
    r.Kind = TPlcReply::TKind::Word;
    r.Word = HexWord(digits);
    return r;
}

void TplcServ::PollPlc() {
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_reply.clear();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TplcServ::connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TplcServ::readyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (!m_socket) return;
        // A reply the controller sent just before closing is still read out first.
        if (e == QAbstractSocket::RemoteHostClosedError && m_socket->bytesAvailable()) {
            readyRead();
            if (!m_socket) return;
        }
        qCInfo(lcPlc) << "poll of" << m_host << m_port << "failed:" << e;
        endPoll(false);
    });
    m_replyTimer.start();
    m_socket->connectToHost(m_host, quint16(m_port));
}

void TplcServ::connected() {
    if (m_socket) m_socket->write(kReadRequest, sizeof kReadRequest - 1);
}

void TplcServ::readyRead() {
    if (!m_socket) return;
    m_reply += m_socket->readAll();
    // The reply ends at its CR: a reply that comes in pieces is taken whole, never a
    // piece of it as the word.
    const qsizetype end = m_reply.indexOf('\r');
    if (end < 0) {
        if (m_reply.size() > 1024) endPoll(false); // no reply of ours is that long
        return;
    }
    endPoll(takeReply(m_reply.left(end + 1)));
}

bool TplcServ::takeReply(const QByteArray& reply) {
    const TPlcReply r = CheckReply(reply);
    // A refused reply is no change: m_forceAll waits for the next good one.
    if (r.Kind == TPlcReply::TKind::Error) {
        const QString what =
            QStringLiteral("the controller at %1:%2 answered with error %3; nothing recorded")
                .arg(m_host)
                .arg(m_port)
                .arg(r.ErrorCode, 2, 10, QLatin1Char('0'));
        qCWarning(lcPlc) << qUtf8Printable(what);
        return false;
    }
    if (r.Kind == TPlcReply::TKind::Bad) {
        const QString what = QStringLiteral("reply from %1:%2 refused, %3; nothing recorded:")
                                 .arg(m_host)
                                 .arg(m_port)
                                 .arg(QLatin1String(r.Why));
        qCWarning(lcPlc) << qUtf8Printable(what) << reply;
        return false;
    }
    const int word = r.Word;
    if ((word != m_lastWord || m_forceAll) && !Workflow().OperatorInitials.isEmpty()) {
        for (const auto& s : kSignals) {
            const int bit = (word >> s.Bit) & 1;
            if (m_forceAll || bit != ((m_lastWord >> s.Bit) & 1)) writeRow(s.Letter, bit);
        }
        m_lastWord = word;
    }
    m_forceAll = false;
    return true;
}

void TplcServ::endPoll(bool replied) {
    m_replyTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit pollFinished(replied);
}

void TplcServ::LogLogin(int value) {
    writeRow('L', value);
    if (value == 1) m_forceAll = true;
}

void TplcServ::writeRow(char letter, int value) {
    TSql s;
    s.Add(QStringLiteral("rdate"), QStringLiteral("now()"), false);
    s.Add(QStringLiteral("inits"), Workflow().OperatorInitials, true);
    s.Add(QStringLiteral("input"), QString(QLatin1Char(letter)), true);
    s.AddInt(QStringLiteral("value"), value);
    RunRecordSql(s.InsertText(QStringLiteral("INSERT INTO can603"), QStringLiteral("Values"), QString()));
}
