/*
 * TSql keeps three parallel lists, filled only through Add: lower-cased names, trimmed values, and
 * whether each value is quoted. The text builders walk those lists in the order the columns were
 * added. UpdateText writes name=value pairs. InsertText writes a column list and a value list
 * around the caller's keyword and tail. UpsertText adds an on-duplicate-key update of the non-key
 * columns, and PairText writes an update followed by a guarded insert. Names pass through
 * ColumnName and values through valueText on the way out.
 */
#include "data/uSql.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// Drops every leading and trailing character whose code is at or below the space (blanks, tabs,
// newlines, other control characters); inner ones stay, so " a\tb\n" gives "a\tb".
QString trimControls(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from).unicode() <= ' ')
        ++from;
    while (to > from && s.at(to - 1).unicode() <= ' ')
        --to;
    return s.mid(from, to - from);
}

// Only A to Z are lowered and other letters stay as typed; FindName lowers too, so "Speed" and
// "speed" are the same column.
QString asciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}
} // namespace

void TSql::Clear() {
    m_names.clear();
    m_values.clear();
    m_quote.clear();
}

int TSql::FindName(const QString& name) const {
    return int(m_names.indexOf(asciiLower(name)));
}

void TSql::Add(const QString& name, const QString& value, bool quote) {
    if (FindName(name) >= 0) return;
    m_names.append(asciiLower(name));
    m_values.append(trimControls(value));
    m_quote.append(quote);
}

void TSql::AddInt(const QString& name, int value) {
    Add(name, QString::number(value), false);
}

void TSql::AddFloat(const QString& name, double value) {
    Add(name, FloatText(value), false);
}

void TSql::AddBool(const QString& name, bool value) {
    Add(name, value ? QStringLiteral("1") : QStringLiteral("0"), false);
}

void TSql::AddDateTime(const QString& name, const QDateTime& value) {
    // Milliseconds are dropped; the value goes quoted as, for example, '2024-01-02 03:04:05'.
    Add(name, value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), true);
}

QString TSql::EscapeQuotes(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString TSql::FloatText(double value) {
    // These words go unquoted, since AddFloat passes quote false.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    // 15 significant digits, then the shortest of them.
    char buf[64];
    // The magnitude as one digit, a point, 14 digits and the exponent: 1234.5 gives
    // "1.23450000000000e+03". The sign is added back further down.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    QByteArray digits;
    // buf[1] is the point, so digits holds the leading digit and then the 14 after it.
    digits.append(buf[0]);
    const char* p = buf + 2;
    while (*p && *p != 'e')
        digits.append(*p++);
    // atoi reads from just after the 'e', so "+03" gives 3.
    const int exponent = std::atoi(p + 1);
    // "123450000000000" becomes "12345"; at least one digit is always kept.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray out = value < 0 ? "-" : "";
    // Exponents from -5 to 14 are written out in place, and the others in E notation.
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // Exponent 3 with digits "12345" gives whole "1234" and fraction "5", so "1234.5". For
            // 1000.0 the digits "1" are padded to "1000" with no fraction, so no point is written.
            const QByteArray whole = digits.left(exponent + 1).leftJustified(exponent + 1, '0');
            const QByteArray fraction = digits.mid(exponent + 1);
            out += whole;
            if (!fraction.isEmpty()) out += "." + fraction;
        } else {
            // 0.00123 has exponent -3 and digits "123", giving "0." + "00" + "123".
            out += "0." + QByteArray(-exponent - 1, '0') + digits;
        }
    } else {
        // 1.5e20 gives "1.5E20"; 2e-7 gives "2E-7".
        out += digits.left(1);
        if (digits.size() > 1) out += "." + digits.mid(1);
        out += "E" + QByteArray::number(exponent);
    }
    return QString::fromLatin1(out);
}

QString TSql::ColumnName(const QString& lowerName) {
    return IsReservedWord(lowerName) ? QLatin1Char('`') + lowerName + QLatin1Char('`') : lowerName;
}

QString TSql::valueText(qsizetype i) const {
    // Quoted values have their quotes doubled and are wrapped in single quotes; the others go as
    // they are.
    return m_quote[i] ? QLatin1Char('\'') + EscapeQuotes(m_values[i]) + QLatin1Char('\'') : m_values[i];
}

QString TSql::UpdateText(const QString& head, const QString& condition) const {
    QString out = head + QStringLiteral(" set ");
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        // Names a and b give, for example, "update t set a=1, b='x'", with the condition added
        // after a space.
        out += ColumnName(m_names[i]) + QLatin1Char('=') + valueText(i);
    }
    if (!condition.isEmpty()) out += QLatin1Char(' ') + condition;
    return out;
}

QString TSql::InsertText(const QString& head, const QString& keyword, const QString& tail) const {
    QStringList names;
    for (const QString& n : m_names)
        names << ColumnName(n);
    QString out = head + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") ") +
                  keyword + QStringLiteral(" (");
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        out += valueText(i);
    }
    return out + QLatin1Char(')') + tail;
}

QString TSql::PairText(const QString& table, const QStringList& keyColumns) const {
    QStringList names, values, sets, keys;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString column = ColumnName(m_names[i]), value = valueText(i);
        names << column;
        // keyColumns must be lower-case, because the names it is matched against are.
        values << value;
        (keyColumns.contains(m_names[i]) ? keys : sets) << column + QLatin1Char('=') + value;
    }
    const QString where = QStringLiteral(" where ") + keys.join(QStringLiteral(" and "));
    QString out;
    // When every column is a key column there is nothing to update, and only the insert is
    // written.
    if (!sets.isEmpty())
        out = QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
              where + QStringLiteral("; ");
    // Keys machine=3 and set speed=5 give "update t set speed=5 where machine=3; insert into t
    // (machine, speed) select 3, 5 from dual where not exists (select 1 from t where machine=3)".
    // The insert adds a row only when no row has the key.
    return out + QStringLiteral("insert into ") + table + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
           values.join(QStringLiteral(", ")) + QStringLiteral(" from dual where not exists (select 1 from ") +
           table + where + u')';
}

QString TSql::UpsertText(const QString& head, const QString& keyword, const QStringList& keyColumns) const {
    QStringList updates;
    // Each non-key column takes values(column), which is the value the insert would have put.
    for (const QString& n : m_names)
        if (!keyColumns.contains(n))
            updates << ColumnName(n) + QStringLiteral("=values(") + ColumnName(n) + u')';
    if (updates.isEmpty()) return InsertText(head, keyword, QString());
    return InsertText(head, keyword,
                      QStringLiteral(" on duplicate key update ") + updates.join(QStringLiteral(", ")));
}
