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
        // As the controller's own readers take it: no other check.
        return c < 'A' ? (c & 0x0F) : ((c - 7) & 0x0F);
    };
    return value(0) * 16 + value(1) + value(2) * 4096 + value(3) * 256;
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
    takeReply(m_reply.left(end + 1));
    endPoll(true);
}

void TplcServ::takeReply(const QByteArray& reply) {
    // "%01$RD" + the word + check code + CR; an error reply ("%01!..") is short.
    if (reply.size() <= 10) return;
    const int word = HexWord(reply.mid(6, 4));
    if ((word != m_lastWord || m_forceAll) && !Workflow().OperatorInitials.isEmpty()) {
        for (const auto& s : kSignals) {
            const int bit = (word >> s.Bit) & 1;
            if (m_forceAll || bit != ((m_lastWord >> s.Bit) & 1)) writeRow(s.Letter, bit);
        }
        m_lastWord = word;
    }
    m_forceAll = false;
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
