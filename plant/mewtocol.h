#pragma once
// MEWTOCOL-COM, as a controller's network interface speaks it: "%" + station (2
// digits) + "#" + command + data + block check code (2 hex digits, or "**" for none)
// + CR; the reply "%" + station + "$" + command + data + BCC + CR, or an error reply
// "%" + station + "!" + error code (2 digits) + BCC + CR.
#include <QByteArray>
#include <QHash>

namespace plant {

// The block check code: the exclusive-or of every byte of `text`, as two upper-case
// hexadecimal digits.
QByteArray MewtocolBcc(const QByteArray& text);

// A data register word as the protocol sends it: four hexadecimal digits, the low
// byte first (0x0005 is "0500").
QByteArray MewtocolWord(int word);

// Error codes of the replies.
constexpr int kMewBccError = 40;     // the block check code does not match
constexpr int kMewFormatError = 41;  // the command is malformed
constexpr int kMewNotSupported = 42; // a command this controller does not know
constexpr int kMewAreaError = 61;    // a register range out of order or too long

// The reply to one request (CR included, or not: the request is taken up to its CR).
// Only "RD" of the data area "D" is known: the words of the registers asked for, from
// `registers` (0 where none is set).
QByteArray MewtocolReply(const QByteArray& request, const QHash<int, int>& registers);

} // namespace plant
