/*
 * Answers MEWTOCOL-COM requests as a controller would. MewtocolReply cuts the request at its CR,
 * then checks the frame, the check code and the command, in that order. It then builds either an
 * RD reply of register words or a two-digit error reply. Both kinds of reply end in a check code
 * that MewtocolBcc computes over everything before it.
 */
#include "mewtocol.h"

namespace plant {

namespace {
QByteArray errorReply(const QByteArray& station, int code) {
    const QByteArray body = '%' + station + '!' + QByteArray::number(code).rightJustified(2, '0');
    return body + MewtocolBcc(body) + '\r';
}

bool digits(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool hexDigits(const QByteArray& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
} // namespace

QByteArray MewtocolBcc(const QByteArray& text) {
    unsigned char x = 0;
    for (char c : text)
        x ^= static_cast<unsigned char>(c);
    // x is 0 to 255, and number(x, 16) gives one or two lower-case digits: 0x0A becomes "a", then
    // "A", then "0A".
    return QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
}

QByteArray MewtocolWord(int word) {
    const auto hex2 = [](int b) { return QByteArray::number(b & 0xFF, 16).toUpper().rightJustified(2, '0'); };
    // hex2 keeps only the low byte of its argument, so 0x1234 gives "34" then "12", that is
    // "3412".
    return hex2(word) + hex2(word >> 8);
}

QByteArray MewtocolReply(const QByteArray& request, const QHash<int, int>& registers) {
    QByteArray r = request;
    const qsizetype cr = r.indexOf('\r');
    if (cr >= 0) r.truncate(cr);
    // "%01#" at least, and two characters of check code.
    if (r.size() < 8 || r[0] != '%' || r[3] != '#' || !digits(r.mid(1, 2)))
        return errorReply("01", kMewFormatError);
    const QByteArray station = r.mid(1, 2);
    const QByteArray bcc = r.right(2), body = r.left(r.size() - 2);
    // A check code that is not one is a malformed request, not a wrong check code.
    if (bcc != "**" && !hexDigits(bcc)) return errorReply(station, kMewFormatError);
    // The request's code is upper-cased before comparing, so lower-case hex digits in it are
    // accepted.
    if (bcc != "**" && bcc.toUpper() != MewtocolBcc(body)) return errorReply(station, kMewBccError);
    const QByteArray command = body.mid(4, 2);
    if (command != "RD") return errorReply(station, kMewNotSupported);
    // RD D sssss eeeee: one area, first and last register.
    const QByteArray args = body.mid(6);
    if (args.size() != 11 || args[0] != 'D' || !digits(args.mid(1, 5)) || !digits(args.mid(6, 5)))
        return errorReply(station, kMewFormatError);
    const int first = args.mid(1, 5).toInt(), last = args.mid(6, 5).toInt();
    // At most 27 registers a request: first 100 with last 126 gives 27 words, while last 127 is
    // refused with 61.
    if (last < first || last - first >= 27) return errorReply(station, kMewAreaError);
    QByteArray reply = '%' + station + "$RD";
    for (int reg = first; reg <= last; ++reg)
        reply += MewtocolWord(registers.value(reg, 0));
    return reply + MewtocolBcc(reply) + '\r';
}

} // namespace plant
