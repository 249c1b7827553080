/*
 * Turns a stream of ZPL bytes into log lines, one for each finished format, cancel or mistake.
 * Feed drops line ends and appends to m_in. parse cuts whole commands off its front, holding any
 * text before a command in m_stray, and hands each command to command. command tracks whether a
 * format is open, resets the format state on ^XA or ~JA, and passes commands inside a format on to
 * formatCommand. Mistakes inside a format collect through fail and become a single error line at
 * ^XZ; mistakes outside a format are logged at once by error. Finish must come last, to settle
 * what parse held back while waiting for more bytes.
 */
#include "zplprinter.h"

#include <cstring>

namespace plant {

namespace {
bool isPrefix(char c) {
    return c == '^' || c == '~';
}

// Gives the index of the first ^ or ~ at or after from, or -1 when there is none; parse uses it to
// find both where stray text ends and where a command's parameters end.
qsizetype nextPrefix(const QByteArray& s, qsizetype from) {
    for (qsizetype i = from; i < s.size(); ++i)
        if (isPrefix(s[i])) return i;
    return -1;
}

// A whole number from lo to hi; an empty text gives the default when there is one.
bool number(const QByteArray& s, qint64 lo, qint64 hi, qint64& out, const qint64* fallback = nullptr) {
    // An empty argument that has a default takes it: number("", 0, 2, z, &zero) sets z to 0 and
    // succeeds.
    if (s.isEmpty() && fallback) {
        out = *fallback;
        return true;
    }
    // At most nine digits and nothing but digits, so toLongLong cannot overflow and a sign, space
    // or point is refused: "-1" and "12a" both fail before the range check.
    if (s.isEmpty() || s.size() > 9) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    out = s.toLongLong();
    return out >= lo && out <= hi;
}

bool oneOf(const QByteArray& s, const char* letters) {
    // The nonzero test keeps a NUL byte from matching strchr's terminator, so a one-byte "\0" is
    // never one of the letters.
    return s.size() == 1 && s[0] != 0 && std::strchr(letters, s[0]) != nullptr;
}

QByteArray argument(const QList<QByteArray>& args, int i) {
    // An argument missing from the split list reads as empty, so number's default applies to it,
    // as for a ^PQ sent without its fourth value.
    return i < args.size() ? args[i] : QByteArray();
}

// The commands without parameters end with their name.
bool bare(const QByteArray& name) {
    // Because these take no parameters, parse need not wait for the next prefix to know where they
    // end, so ^XZ is acted on as soon as its three bytes arrive.
    return name == "^XA" || name == "^XZ" || name == "^FS" || name == "~JA";
}
} // namespace

void TZplPrinter::Feed(const QByteArray& bytes) {
    // Dropping line ends here lets a command split by CR LF read as one; parse(false) then
    // consumes only complete commands and leaves a trailing one in m_in for the next Feed.
    for (const char c : bytes)
        if (c != '\r' && c != '\n') m_in += c;
    parse(false);
}

void TZplPrinter::Finish() {
    // parse(true) takes a last command with no following prefix as complete; trailing stray text
    // is reported next, and a format still open is reported and closed so its error line is not
    // lost.
    parse(true);
    flushStray();
    if (m_inFormat) {
        fail("format without ^XZ");
        endFormat();
    }
}

void TZplPrinter::parse(bool atEnd) {
    while (!m_in.isEmpty()) {
        // Text before the next prefix is set aside rather than reported, so stray text split
        // across two Feeds is reported as one piece.
        if (!isPrefix(m_in[0])) {
            const qsizetype p = nextPrefix(m_in, 0);
            m_stray += m_in.left(p < 0 ? m_in.size() : p);
            m_in.remove(0, p < 0 ? m_in.size() : p);
            continue;
        }
        // A command is starting, so the stray text before it is reported now, inside the open
        // format if there is one.
        flushStray();
        // ^A takes its font's name as its first parameter: the name has one letter.
        const bool font = m_in[0] == '^' && m_in.size() >= 2 && (m_in[1] | 0x20) == 'a';
        // Names are three bytes, such as ^XA, ~JA or ^FO, except ^A, whose next byte is the font:
        // for "^A0N,30,20" the name is "^A" and the parameters are "0N,30,20".
        const qsizetype nameLength = font ? 2 : 3;
        // Too few bytes for a name: wait for more, unless the input has ended, in which case the
        // fragment is logged at once through error.
        if (m_in.size() < nameLength) {
            if (!atEnd) return;
            error("command cut short", m_in);
            m_in.clear();
            return;
        }
        // Upper-cased, so ^xa is taken as ^XA.
        const QByteArray name = m_in.left(nameLength).toUpper();
        qsizetype end = nameLength;
        if (!bare(name)) {
            // A command's parameters run to the next command.
            end = nextPrefix(m_in, nameLength);
            // With no following prefix the parameters may still be arriving, so parse waits,
            // except at the end, where they run to the end of the input.
            if (end < 0) {
                if (!atEnd) return;
                end = m_in.size();
            }
        }
        const QByteArray raw = m_in.left(end);
        const QByteArray params = m_in.mid(nameLength, end - nameLength);
        m_in.remove(0, end);
        command(name, params, raw);
    }
}

void TZplPrinter::command(const QByteArray& name, const QByteArray& params, const QByteArray& raw) {
    // ~JA and ^XA first close a format left open, which logs that format as an error. ~JA then
    // only counts and logs a cancel. ^XA starts a new format and clears every per-format field,
    // with quantity 1 and override N as the values a format has when no ^PQ comes.
    static const char* const kKnown[] = {"^XA", "^XZ", "^FO", "^A", "^FD", "^FS", "^PR", "^FW", "^PQ", "~JA"};
    bool known = false;
    for (const char* k : kKnown)
        known = known || name == k;
    if (name == "~JA" || name == "^XA") {
        if (m_inFormat) {
            fail("format without ^XZ");
            endFormat();
        }
        if (name == "~JA") {
            ++m_counts.Cancels;
            m_log(TLogLine("cancel"));
            return;
        }
        m_inFormat = true;
        m_raw = raw;
        m_errors.clear();
        m_speed.clear();
        m_orientation.clear();
        m_field = TField();
        m_fieldOpen = false;
        m_fields.clear();
        m_quantity = 1;
        m_pause = 0;
        m_replicates = 0;
        m_override = "N";
        return;
    }
    // Outside a format only ^XA and ~JA are taken. Anything else is logged at once, and the
    // message says whether the name is unknown, is a lone ^XZ, or is a known command out of place.
    if (!m_inFormat) {
        error(!known          ? "unknown command " + name
              : name == "^XZ" ? QByteArray("^XZ without ^XA")
                              : name + " outside a format",
              raw);
        return;
    }
    // Every command of the format, accepted or not, joins m_raw, so an error line shows the bytes
    // as received.
    m_raw += raw;
    // Only ^FS closes a field opened by ^FD, so any other command, another ^FD included, discards
    // the field with an error: "^FDabc^FO1,1" records "field without ^FS".
    if (m_fieldOpen && name != "^FS") {
        fail("field without ^FS");
        m_fieldOpen = false;
        m_field = TField();
    }
    // An unknown command spoils the format, but parsing goes on, so later mistakes are listed too.
    if (!known) return fail("unknown command " + name);
    formatCommand(name, params);
}

void TZplPrinter::formatCommand(const QByteArray& name, const QByteArray& params) {
    // An empty parameter text splits into one empty argument, which number treats as missing.
    const QList<QByteArray> args = params.split(',');
    if (name == "^XZ") return endFormat();
    if (name == "^FD") {
        m_fieldOpen = true;
        // The whole parameter is the text, commas included, since args is not used here.
        m_text = params;
        return;
    }
    if (name == "^FS") {
        if (!m_fieldOpen) return fail("^FS without ^FD");
        // Position is logged only when ^FO set one and font details only when ^A set a font; the
        // text is logged both as sent and in hex.
        TLogLine field("field");
        if (m_field.X >= 0) field.Add("x", m_field.X).Add("y", m_field.Y);
        if (!m_field.Font.isEmpty()) {
            // The orientation comes from the field's ^A, then from the format's ^FW, then defaults
            // to N.
            const QByteArray o = !m_field.Orientation.isEmpty() ? m_field.Orientation
                                 : !m_orientation.isEmpty()     ? m_orientation
                                                                : QByteArray("N");
            field.Add("font", m_field.Font).Add("orientation", o);
            if (m_field.H >= 0) field.Add("h", m_field.H);
            if (m_field.W >= 0) field.Add("w", m_field.W);
        }
        field.Add("text", m_text).Add("hex", m_text.toHex());
        m_fields << field.Object();
        m_fieldOpen = false;
        m_field = TField();
        return;
    }
    if (name == "^FO") {
        qint64 z = 0;
        const qint64 zero = 0;
        // x and y have no default, so "^FO10" fails on the missing y; a third value, if given,
        // must be 0 to 2.
        if (args.size() > 3 || !number(argument(args, 0), 0, 32000, m_field.X) ||
            !number(argument(args, 1), 0, 32000, m_field.Y) || !number(argument(args, 2), 0, 2, z, &zero)) {
            // A refused position is reset, so the field logs no x and y.
            m_field.X = m_field.Y = -1;
            return fail("^FO needs x,y from 0 to 32000: " + params);
        }
        return;
    }
    if (name == "^A") {
        // ^Afo,h,w: font name, orientation (or the ^FW default), height and width.
        QByteArray rest = params.mid(1);
        TField& f = m_field;
        f.Font = params.left(1);
        f.Orientation.clear();
        f.H = f.W = -1;
        bool ok = f.Font.size() == 1 &&
                  ((f.Font[0] >= 'A' && f.Font[0] <= 'Z') || (f.Font[0] >= '0' && f.Font[0] <= '9'));
        // A non-comma byte here is the orientation; in "0,30,20" there is none, so the field uses
        // ^FW's orientation.
        if (ok && !rest.isEmpty() && rest[0] != ',') {
            f.Orientation = rest.left(1);
            ok = oneOf(f.Orientation, "NRIB");
            rest = rest.mid(1);
        }
        if (ok && !rest.isEmpty()) {
            const QList<QByteArray> hw = rest.mid(1).split(',');
            const qint64 none = -1;
            // Height and width may each be left empty, which stores -1, meaning not logged.
            ok = hw.size() <= 2 && number(argument(hw, 0), 1, 32000, f.H, &none) &&
                 number(argument(hw, 1), 1, 32000, f.W, &none);
        }
        if (!ok) {
            // Clearing the font keeps a refused ^A out of the field's log object.
            f.Font.clear();
            return fail(
                "^A needs a font, an orientation N, R, I or B, and a height and width from 1 to 32000: " +
                params);
        }
        return;
    }
    if (name == "^PR") {
        qint64 speed = 0;
        // Each of up to three arguments must be a letter A to E or a number 1 to 14; only the
        // first is kept as the speed.
        for (const QByteArray& a : args)
            if (!(oneOf(a, "ABCDE") || number(a, 1, 14, speed)) || args.size() > 3)
                return fail("^PR needs speeds A to E or 1 to 14: " + params);
        m_speed = args.first();
        return;
    }
    if (name == "^FW") {
        const qint64 none = 0;
        qint64 justify = 0;
        // The orientation letter is kept; an optional second value from 0 to 2 is checked but not
        // kept.
        if (args.size() > 2 || !oneOf(args.first(), "NRIB") ||
            !number(argument(args, 1), 0, 2, justify, &none))
            return fail("^FW needs an orientation N, R, I or B: " + params);
        m_orientation = args.first();
        return;
    }
    if (name == "^PQ") {
        const qint64 one = 1, zero = 0;
        const QByteArray o = argument(args, 3);
        // Quantity, pause, replicates and override may each be omitted, taking 1, 0, 0 and N; each
        // number runs up to 99999999.
        if (args.size() > 4 || !number(argument(args, 0), 1, 99999999, m_quantity, &one) ||
            !number(argument(args, 1), 0, 99999999, m_pause, &zero) ||
            !number(argument(args, 2), 0, 99999999, m_replicates, &zero) || !(o.isEmpty() || oneOf(o, "YN")))
            return fail("^PQ needs quantity,pause,replicates,Y or N: " + params);
        m_override = o.isEmpty() ? QByteArray("N") : o;
        return;
    }
}

void TZplPrinter::fail(const QByteArray& what) {
    // Only records the mistake against the open format; nothing is logged until endFormat.
    m_errors << what;
}

void TZplPrinter::endFormat() {
    m_inFormat = false;
    if (m_fieldOpen) fail("field without ^FS");
    m_fieldOpen = false;
    // Any mistake makes the whole format one error line, with the first mistake as what, the full
    // list and the raw bytes, and its fields are not counted.
    if (!m_errors.isEmpty()) {
        ++m_counts.Errors;
        m_log(TLogLine("error").Add("what", m_errors.first()).Add("errors", m_errors).Add("bytes", m_raw));
        return;
    }
    ++m_counts.Formats;
    m_counts.Fields += m_fields.size();
    TLogLine l("format");
    // The format number is the running count of good formats, so the first good one is 1.
    l.Add("format", m_counts.Formats);
    if (!m_speed.isEmpty()) l.Add("speed", m_speed);
    if (!m_orientation.isEmpty()) l.Add("orientation", m_orientation);
    l.AddJson("fields", '[' + m_fields.join(',') + ']')
        .Add("quantity", m_quantity)
        .Add("pause", m_pause)
        .Add("replicates", m_replicates)
        .Add("override", m_override)
        .Add("bytes", m_raw);
    m_log(l);
}

void TZplPrinter::flushStray() {
    if (m_stray.isEmpty()) return;
    // Inside a format, stray text spoils it and joins its raw bytes; outside one, it is an error
    // logged at once.
    if (m_inFormat) {
        m_raw += m_stray;
        fail("bytes outside a command: " + m_stray);
    } else {
        error("bytes outside a command", m_stray);
    }
    m_stray.clear();
}

void TZplPrinter::error(const QByteArray& what, const QByteArray& bytes) {
    ++m_counts.Errors;
    m_log(TLogLine("error").Add("what", what).Add("bytes", bytes));
}

TLogLine TZplPrinter::CountsLine() const {
    TLogLine l("counts");
    l.Add("formats", m_counts.Formats)
        .Add("fields", m_counts.Fields)
        .Add("cancels", m_counts.Cancels)
        .Add("errors", m_counts.Errors);
    return l;
}

} // namespace plant
