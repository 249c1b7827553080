#pragma once
// The simulators' log: one JSON object a line, each line written and flushed at once,
// so that a test or a benchmark can count what a device received while it runs.
// Every text value is ASCII: each byte the device received is one character of the
// same code (0x82 is "\u0082"), so a reader gets the bytes back exactly
// (QString::toLatin1, or jq's `explode`), code page 850 accents included.
#include <QByteArray>
#include <QList>
#include <QString>

namespace plant {

// The JSON string of raw bytes, quotes included.
QByteArray JsonBytes(const QByteArray& bytes);

// One log line's fields, in the order they are added, after the ones every line has.
class TLogLine {
public:
    explicit TLogLine(const char* kind) : m_kind(kind) {}
    TLogLine& Add(const char* key, qint64 value);
    TLogLine& Add(const char* key, int value) { return Add(key, qint64(value)); }
    TLogLine& Add(const char* key, const QByteArray& text);
    TLogLine& Add(const char* key, const char* text) { return Add(key, QByteArray(text)); }
    TLogLine& Add(const char* key, const QList<QByteArray>& texts);
    // A value already in JSON (an object, a list of objects).
    TLogLine& AddJson(const char* key, const QByteArray& json);
    const QByteArray& Kind() const { return m_kind; }
    // The fields after "kind", each with its leading comma.
    const QByteArray& Fields() const { return m_fields; }
    // The fields as a JSON object of their own.
    QByteArray Object() const { return '{' + m_fields.mid(1) + '}'; }

private:
    QByteArray m_kind;
    QByteArray m_fields;
};

// Appends lines to a file ("-": standard output), or drops them when there is none.
// Each line starts with "seq" (1, 2, ... in this run), "time" (local, milliseconds),
// "device" (the simulator's name) and "kind".
class TSimLog {
public:
    TSimLog() = default;
    TSimLog(const TSimLog&) = delete;
    TSimLog& operator=(const TSimLog&) = delete;
    ~TSimLog();
    bool Open(const QString& path, QString& why);
    void SetDevice(const QByteArray& name) { m_device = name; }
    void Write(const TLogLine& line);

private:
    int m_fd = -1;
    bool m_ownsFd = false;
    qint64 m_seq = 0;
    QByteArray m_device;
};

} // namespace plant
