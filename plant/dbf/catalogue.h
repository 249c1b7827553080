#pragma once
// The plant's table catalogue: which tables exist and their fields.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace plant {

struct TDbfField {
    QByteArray Name; // upper case, at most 10 characters
    char Type = 'C'; // C, N or L
    int Width = 10;
    int Decimals = 0;
};

struct TDbfTableDef {
    QByteArray Name; // lower case
    QVector<TDbfField> Fields;
    int FieldIndex(const QByteArray& upperName) const;
};

class TDbfCatalogue {
public:
    // Parses the catalogue text; false with ErrorText() on a malformed line.
    bool Load(const QByteArray& text);
    bool LoadFile(const QString& path);
    QString ErrorText() const { return m_error; }

    const TDbfTableDef* Table(const QByteArray& lowerName) const;
    int TableCount() const { return int(m_tables.size()); }

private:
    QHash<QByteArray, TDbfTableDef> m_tables;
    QString m_error;
};

// "grinder{1..3}" -> grinder1, grinder2, grinder3; a name without braces -> itself.
QVector<QByteArray> ExpandName(const QByteArray& pattern, bool* ok = nullptr);

} // namespace plant
