/*
 * Turns catalogue text into table definitions that are looked up by lower-case table name. Each
 * line that is not blank and not a '#' comment names a table, or a {from..to} range of tables,
 * followed by FIELD:TYPE:WIDTH[.DECIMALS] words. Field names may also be ranges. Load clears the
 * earlier tables and error first, stops at the first malformed line and keeps the tables from the
 * lines before it. Every table a range names gets the same copy of the fields.
 */
#include "catalogue.h"

#include <QFile>
#include <QRegularExpression>

namespace plant {

// A linear search with an exact, case-sensitive match, so the caller must pass the name in upper
// case, as the catalogue stores it.
int TDbfTableDef::FieldIndex(const QByteArray& upperName) const {
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name == upperName) return i;
    return -1;
}

QVector<QByteArray> ExpandName(const QByteArray& pattern, bool* ok) {
    if (ok) *ok = true;
    // Only the first brace pair is expanded: "GR{1..2}X" gives GR1X and GR2X. A second pair stays
    // as literal text.
    const qsizetype open = pattern.indexOf('{');
    if (open < 0) return {pattern};
    // Only a whole {digits..digits} is accepted. A range such as {3..1} passes the match but gives
    // an empty list with ok still true.
    static const QRegularExpression range(QStringLiteral("^\\{(\\d+)\\.\\.(\\d+)\\}$"));
    const qsizetype close = pattern.indexOf('}', open);
    const auto m = close > open ? range.match(QString::fromLatin1(pattern.mid(open, close - open + 1)))
                                : QRegularExpressionMatch();
    if (!m.hasMatch()) {
        if (ok) *ok = false;
        return {};
    }
    QVector<QByteArray> out;
    const int from = m.captured(1).toInt(), to = m.captured(2).toInt();
    for (int i = from; i <= to; ++i)
        out.append(pattern.left(open) + QByteArray::number(i) + pattern.mid(close + 1));
    return out;
}

bool TDbfCatalogue::Load(const QByteArray& text) {
    m_tables.clear();
    m_error.clear();
    QByteArray joined = text;
    // A backslash at a line's end joins the next line to it, so the line numbers in error messages
    // count the joined lines, not the file's lines.
    joined.replace("\\\r\n", " ").replace("\\\n", " ");
    int lineNo = 0;
    for (const QByteArray& raw : joined.split('\n')) {
        ++lineNo;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok = true;
        // The first word is the table name or pattern, folded to lower case so that Table() finds
        // it.
        const QVector<QByteArray> tables = ExpandName(words[0].toLower(), &ok);
        QVector<TDbfField> fields;
        for (qsizetype w = 1; ok && w < words.size(); ++w) {
            const QList<QByteArray> parts = words[w].split(':');
            if (parts.size() != 3) {
                ok = false;
                break;
            }
            const QList<QByteArray> size = parts[2].split('.');
            TDbfField f;
            f.Type = parts[1].toUpper().at(0);
            f.Width = size[0].toInt(&ok);
            // "8.2" gives Width 8 and Decimals 2, and "8" gives Decimals 0. The decimals are not
            // checked against the width.
            f.Decimals = size.size() > 1 ? size[1].toInt() : 0;
            if (!ok || (f.Type != 'C' && f.Type != 'N' && f.Type != 'L') || f.Width < 1 || f.Width > 254)
                ok = false;
            bool expanded = true;
            const QVector<QByteArray> names = ExpandName(parts[0].toUpper(), &expanded);
            ok = ok && expanded;
            for (const QByteArray& name : names) {
                // The ten-character limit is checked after expansion: "TEMP{1..12}" fails only
                // because of TEMP10 to TEMP12, while TEMP1 to TEMP9 fit.
                if (name.isEmpty() || name.size() > 10) ok = false;
                f.Name = name;
                fields.append(f);
            }
        }
        // A table line without a single field is refused like a malformed one.
        if (!ok || fields.isEmpty()) {
            m_error = QStringLiteral("catalogue line %1 is not TABLE FIELD:TYPE:WIDTH ...").arg(lineNo);
            return false;
        }
        // A table named again on a later line replaces the earlier definition, because
        // QHash::insert overwrites.
        for (const QByteArray& t : tables)
            m_tables.insert(t, TDbfTableDef{t, fields});
    }
    return true;
}

bool TDbfCatalogue::LoadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return Load(f.readAll());
}

const TDbfTableDef* TDbfCatalogue::Table(const QByteArray& lowerName) const {
    const auto it = m_tables.constFind(lowerName);
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

} // namespace plant
