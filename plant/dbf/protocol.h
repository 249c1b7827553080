#pragma once
// The DBF server's side of the wire: one request a line, one reply a line.
#include <QByteArray>
#include <QList>
#include <QString>

namespace plant {

struct TDbfRequest {
    char Verb = 0;    // 'R' or 'W'
    QByteArray Table; // lower case, [a-z0-9_]
    int Record = -1;
    QList<QByteArray> Entries; // "NAME=value", in order
};

// The highest record number a request may name: a write past the end extends the
// table, and a table may not be grown without bound by one line.
inline constexpr int kMaxRecord = 99999;
// The longest line a client may send.
inline constexpr qsizetype kMaxLine = 64 * 1024;

// Parses one line (without its LF). False with the reason when it is refused.
bool ParseDbfRequest(const QByteArray& line, TDbfRequest& out, QString& why);

} // namespace plant
