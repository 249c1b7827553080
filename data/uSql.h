#pragma once
// Collects the columns of one row and writes the text of its UPDATE or INSERT.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class TSql {
public:
    void Clear();
    // Position of the (lower-cased) name, or -1.
    int FindName(const QString& name) const;
    // The first value given for a column stays; names are lower-cased and values
    // trimmed of blanks and control characters.
    void Add(const QString& name, const QString& value, bool quote);
    void AddInt(const QString& name, int value);
    void AddFloat(const QString& name, double value);
    void AddBool(const QString& name, bool value);
    void AddDateTime(const QString& name, const QDateTime& value);

    // Every single quote doubled. The sessions run with NO_BACKSLASH_ESCAPES, so
    // this is all a text needs to be safe inside quotes: callers that write SQL by
    // hand quote typed text with it too.
    static QString EscapeQuotes(const QString& text);
    // General format, at most 15 significant digits, always a decimal point.
    static QString FloatText(double value);

    QString UpdateText(const QString& head, const QString& condition) const;
    QString InsertText(const QString& head, const QString& keyword, const QString& tail) const;
    // The insert, and when a row with the same key is there, an update of every column
    // but the key columns (lower-case names): one statement right whatever the table
    // holds when it arrives, for writes that must wait out an outage.
    QString UpsertText(const QString& head, const QString& keyword, const QStringList& keyColumns) const;
    // What the upsert does, for a table without the unique key on the key columns:
    // the update of the rows with this key, then the insert when there is none. Two
    // statements, meant for one transaction.
    QString PairText(const QString& table, const QStringList& keyColumns) const;

    int Count() const { return int(m_names.size()); }

    // A column name as it goes into the text: in backquotes when it is a reserved word.
    static QString ColumnName(const QString& lowerName);
    static bool IsReservedWord(const QString& lowerName);

private:
    QString valueText(qsizetype i) const;

    QStringList m_names;
    QStringList m_values;
    QVector<bool> m_quote;
};
