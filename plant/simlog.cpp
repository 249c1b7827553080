/*
 * Turns log lines into one-line JSON and appends them to a descriptor. JsonBytes turns raw bytes
 * into an ASCII JSON string. TLogLine collects ",\"key\":value" pieces in the order they are
 * added. TSimLog::Write puts seq, time, device and kind in front and writes the whole line. Until
 * Open succeeds the descriptor is -1 and Write drops every line.
 */
#include "simlog.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plant {

QByteArray JsonBytes(const QByteArray& bytes) {
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b >= 0x20 && b < 0x7f) {
            out += char(b);
        } else {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    out += '"';
    return out;
}

TLogLine& TLogLine::Add(const char* key, qint64 value) {
    return AddJson(key, QByteArray::number(value));
}

TLogLine& TLogLine::Add(const char* key, const QByteArray& text) {
    return AddJson(key, JsonBytes(text));
}

// The list starts as "[", so a comma goes only before the second and later items; an empty list
// gives [].
TLogLine& TLogLine::Add(const char* key, const QList<QByteArray>& texts) {
    QByteArray list = "[";
    for (const QByteArray& t : texts) {
        if (list.size() > 1) list += ',';
        list += JsonBytes(t);
    }
    return AddJson(key, list + ']');
}

// Each piece starts with a comma so Fields() can follow "kind" directly; the json is not checked.
TLogLine& TLogLine::AddJson(const char* key, const QByteArray& json) {
    m_fields += ",\"";
    m_fields += key;
    m_fields += "\":";
    m_fields += json;
    return *this;
}

// Standard output, used for "-", is never closed.
TSimLog::~TSimLog() {
    if (m_ownsFd && m_fd >= 0) ::close(m_fd);
}

bool TSimLog::Open(const QString& path, QString& why) {
    if (path == QLatin1String("-")) {
        m_fd = STDOUT_FILENO;
        return true;
    }
    // O_APPEND makes each write land at the current end, also with other processes appending.
    m_fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        why = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_ownsFd = true;
    return true;
}

void TSimLog::Write(const TLogLine& line) {
    // Returning before ++m_seq means seq only counts lines actually written.
    if (m_fd < 0) return;
    QByteArray text =
        "{\"seq\":" + QByteArray::number(++m_seq) +
        ",\"time\":" + JsonBytes(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1()) +
        ",\"device\":" + JsonBytes(m_device) + ",\"kind\":" + JsonBytes(line.Kind()) + line.Fields() + "}\n";
    // One write a line: lines of several simulators sharing a file stay whole.
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.constData() + done, size_t(text.size() - done));
        // EINTR is retried and a short write goes on from where it stopped; any other failure, or
        // a write of zero, drops the rest of the line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

} // namespace plant
