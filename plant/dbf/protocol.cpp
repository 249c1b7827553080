#include "protocol.h"

namespace plant {
namespace {
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isName(const QByteArray& s, qsizetype maxLength) {
    if (s.isEmpty() || s.size() > maxLength) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

// TAB and LF are the wire's separators; any other control character in a value (a
// CR, a NUL, a DEL) would come back raw to every station that reads the record. The
// wire's texts are Latin-1, a byte a character: 0x80-0x9F are the C1 controls, NEL
// (0x85) among them. UTF-8's NEL, C2 85, holds that byte too and goes with it.
bool hasControlCharacter(const QByteArray& s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
    }
    return false;
}
} // namespace

bool ParseDbfRequest(const QByteArray& rawLine, TDbfRequest& out, QString& why) {
    if (rawLine.size() > kMaxLine) {
        why = QStringLiteral("line too long");
        return false;
    }
    QByteArray line = rawLine;
    // A CR before the LF ends the line for CRLF clients.
    if (line.endsWith('\r')) line.chop(1);
    const QList<QByteArray> pieces = line.split('\t');
    if (pieces.size() < 3) {
        why = QStringLiteral("not a request");
        return false;
    }
    if (pieces[0] != "R" && pieces[0] != "W") {
        why = QStringLiteral("unknown verb");
        return false;
    }
    out.Verb = pieces[0].at(0);
    // Table names become file names: nothing but letters, digits and '_' ever leaves
    // the data folder's own files.
    if (!isName(pieces[1], 64)) {
        why = QStringLiteral("bad table name");
        return false;
    }
    out.Table = pieces[1].toLower();
    const QByteArray& number = pieces[2];
    bool ok = !number.isEmpty() && number.size() <= 9;
    for (char c : number)
        ok = ok && c >= '0' && c <= '9';
    out.Record = ok ? number.toInt() : -1;
    if (!ok || out.Record > kMaxRecord) {
        why = QStringLiteral("bad record number");
        return false;
    }
    out.Entries.clear();
    if (out.Verb == 'R') {
        // "R table n" and nothing after it but an empty piece.
        for (qsizetype i = 3; i < pieces.size(); ++i)
            if (!pieces[i].isEmpty()) {
                why = QStringLiteral("a read carries no fields");
                return false;
            }
        return true;
    }
    for (qsizetype i = 3; i < pieces.size(); ++i) {
        const QByteArray& e = pieces[i];
        if (e.isEmpty()) continue; // the TAB before the line end
        const qsizetype eq = e.indexOf('=');
        if (eq <= 0 || !isName(e.left(eq), 10)) {
            why = QStringLiteral("bad field entry");
            return false;
        }
        if (hasControlCharacter(e)) {
            why = QStringLiteral("control character in the value of ") + QString::fromLatin1(e.left(eq));
            return false;
        }
        out.Entries.append(e);
    }
    return true;
}

} // namespace plant
