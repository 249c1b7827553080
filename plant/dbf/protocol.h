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

// The highest record number a request may name: a bound on every table's length,
// however many writes grew it.
inline constexpr int kMaxRecord = 99999;
// The longest line a client may send, counted up to its LF.
inline constexpr qsizetype kMaxLine = 64 * 1024;
// How many records one write may add past a table's end: the plant's tables hold a
// few hundred records at most, and a stray record number must not fill the disk.
inline constexpr int kMaxNewRecords = 1000;

// Parses one line (without its LF). False with the reason when it is refused.
bool ParseDbfRequest(const QByteArray& line, TDbfRequest& out, QString& why);

} // namespace plant
