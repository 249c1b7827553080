#pragma once
// The link to machine 18's controller (PLC): four on/off signals of the packing
// machine in data register 700, read every few seconds over the plant network
// (MEWTOCOL-COM over TCP: one request, one reply, the connection closed). A signal
// that changes while an operator is logged in becomes a `can603` row with the
// operator's initials; logins and logouts are marked there too (letter L).
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// What a reply to the read request says, once checked.
struct TPlcReply {
    enum class TKind { Word, Error, Bad };
    TKind Kind = TKind::Bad;
    int Word = -1;        // Word: the register's value
    int ErrorCode = -1;   // Error: the controller's code (40 check code, 41 format...)
    const char* Why = ""; // Bad: what is wrong with it
};

class TplcServ : public QObject {
    Q_OBJECT
public:
    TplcServ(const QString& host, int port, QObject* parent = nullptr);
    ~TplcServ() override;

    // One poll: a new connection, the read request, the reply (a poll still under
    // way is dropped first).
    void PollPlc();
    // The L row (1 at login, 0 at logout); a login also has the next reply record all
    // four signals under the new operator.
    void LogLogin(int value);

    // Four characters as the controller sends a word: hexadecimal digits, the low
    // byte first ("0500" is 0x0005).
    static int HexWord(const QByteArray& four);
    // One reply, up to and with its CR: "%01$RD", four hexadecimal digits, the block
    // check code (or "**") and CR; or "%01!", an error code of two digits, the check
    // code and CR. Anything else is Bad: noise on the line must never become a word.
    static TPlcReply CheckReply(const QByteArray& reply);

    static constexpr char kReadRequest[] = "%01#RDD0070000700**\r";
    // A reply not complete (its CR) this long after the request is dropped.
    static constexpr int kReplyMs = 3000;

    QString Host() const { return m_host; }
    int Port() const { return m_port; }
    int LastWord() const { return m_lastWord; }
    bool ForceAll() const { return m_forceAll; }

signals:
    // A poll ended: with a reply taken, or without (no connection, no or a bad reply).
    void pollFinished(bool replied);

private:
    void connected();
    void readyRead();
    void endPoll(bool replied);
    // Whether the reply was one to take (its word read).
    bool takeReply(const QByteArray& reply);
    void writeRow(char letter, int value);

    QString m_host;
    int m_port;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_reply;
    QTimer m_replyTimer;
    int m_lastWord = -1;
    bool m_forceAll = false;
};
