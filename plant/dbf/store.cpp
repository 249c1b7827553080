#include "store.h"

#include <QDir>
#include <QFileInfo>
#include <QVector>

#include <cmath>
#include <cstdio>

namespace plant {

TDbfStore::TDbfStore(QString dataDir, const TDbfCatalogue& catalogue, int maxNewRecords)
    : m_dir(std::move(dataDir)), m_catalogue(catalogue), m_maxNewRecords(maxNewRecords) {}

TDbfStore::~TDbfStore() {
    for (DBFHandle h : std::as_const(m_open))
        DBFClose(h);
}

DBFHandle TDbfStore::open(const QByteArray& table, QString& why) {
    if (DBFHandle h = m_open.value(table)) return h;
    const TDbfTableDef* def = m_catalogue.Table(table);
    if (!def) {
        why = QStringLiteral("unknown table");
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(QDir(m_dir).filePath(QString::fromLatin1(table) + ".dbf"));
    DBFHandle h = nullptr;
    if (QFileInfo::exists(QString::fromLocal8Bit(path))) {
        h = DBFOpen(path.constData(), "rb+");
    } else {
        // Latin-1 (ANSI) texts, as the stations send them.
        h = DBFCreateEx(path.constData(), "LDID/87");
        for (const TDbfField& f : def->Fields) {
            const DBFFieldType t = f.Type == 'L'    ? FTLogical
                                   : f.Type == 'C'  ? FTString
                                   : f.Decimals > 0 ? FTDouble
                                                    : FTInteger;
            if (h && DBFAddField(h, f.Name.constData(), t, f.Width, f.Decimals) < 0) {
                DBFClose(h);
                h = nullptr;
            }
        }
    }
    if (!h) {
        why = QStringLiteral("cannot open the table's file");
        return nullptr;
    }
    m_open.insert(table, h);
    return h;
}

int TDbfStore::RecordCount(const QByteArray& table) {
    QString why;
    DBFHandle h = open(table, why);
    return h ? DBFGetRecordCount(h) : -1;
}

QByteArray TDbfStore::read(DBFHandle h, int record, QString& why) {
    if (record >= DBFGetRecordCount(h)) {
        why = QStringLiteral("no such record");
        return "ERROR";
    }
    QByteArray out;
    const int n = DBFGetFieldCount(h);
    for (int i = 0; i < n; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        const DBFFieldType type = DBFGetFieldInfo(h, i, name, nullptr, nullptr);
        QByteArray value;
        if (type == FTLogical) {
            // Unset logicals (blank or '?') read as false, like the plant's own tables.
            const char* raw = DBFReadLogicalAttribute(h, record, i);
            const char c = raw ? raw[0] : 'F';
            value = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
        } else if (!DBFIsAttributeNULL(h, record, i)) {
            value = QByteArray(DBFReadStringAttribute(h, record, i)).trimmed();
        }
        if (i > 0) out += '\t';
        out += QByteArray(name) + '=' + value;
    }
    return out;
}

QByteArray TDbfStore::write(DBFHandle h, int record, const QList<QByteArray>& entries, QString& why) {
    struct TPending {
        int Field;
        QByteArray Value;
    };
    // Check everything before changing anything: a write applies all its fields or
    // none. A field named twice takes its last value.
    const int count = DBFGetRecordCount(h);
    if (record >= count && record - count >= m_maxNewRecords) {
        why = QStringLiteral("writing record %1 would add %2 records to a table of %3, more than %4")
                  .arg(record)
                  .arg(record - count + 1)
                  .arg(count)
                  .arg(m_maxNewRecords);
        return "ERROR";
    }
    QVector<TPending> pending;
    for (const QByteArray& e : entries) {
        const qsizetype eq = e.indexOf('=');
        const QByteArray name = e.left(eq);
        const int field = DBFGetFieldIndex(h, name.constData());
        if (field < 0) {
            why = QStringLiteral("unknown field ") + QString::fromLatin1(name);
            return "ERROR";
        }
        int width = 0, decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(h, field, nullptr, &width, &decimals);
        QByteArray value = e.mid(eq + 1);
        if (type == FTInteger || type == FTDouble) {
            value = value.trimmed();
            bool ok = value.isEmpty();
            if (!ok) {
                const double v = value.toDouble(&ok);
                char text[64];
                ok = ok && std::isfinite(v) && std::snprintf(text, sizeof text, "%.*f", decimals, v) <= width;
            }
            if (!ok) {
                why = QStringLiteral("not a number for ") + QString::fromLatin1(name);
                return "ERROR";
            }
        } else if (type == FTLogical) {
            value = value.trimmed().toUpper();
            if (!value.isEmpty() && value != "T" && value != "F" && value != "Y" && value != "N") {
                why = QStringLiteral("not T or F for ") + QString::fromLatin1(name);
                return "ERROR";
            }
        } else if (value.size() > width) {
            value.truncate(width);
        }
        auto same =
            std::find_if(pending.begin(), pending.end(), [&](const TPending& p) { return p.Field == field; });
        if (same != pending.end()) pending.erase(same);
        pending.append({field, value});
    }
    // A write past the end adds blank records up to the one named.
    for (int r = count; r <= record; ++r)
        if (!DBFWriteNULLAttribute(h, r, 0)) {
            why = QStringLiteral("cannot extend the table");
            return "ERROR";
        }
    for (const TPending& p : pending) {
        const DBFFieldType type = DBFGetFieldInfo(h, p.Field, nullptr, nullptr, nullptr);
        bool ok;
        if (p.Value.isEmpty())
            ok = DBFWriteNULLAttribute(h, record, p.Field);
        else if (type == FTInteger || type == FTDouble)
            ok = DBFWriteDoubleAttribute(h, record, p.Field, p.Value.toDouble());
        else if (type == FTLogical)
            ok = DBFWriteLogicalAttribute(h, record, p.Field, (p.Value == "T" || p.Value == "Y") ? 'T' : 'F');
        else
            ok = DBFWriteStringAttribute(h, record, p.Field, p.Value.constData());
        if (!ok) {
            why = QStringLiteral("the value does not fit its field");
            return "ERROR";
        }
    }
    DBFUpdateHeader(h);
    return "DONE";
}

QByteArray TDbfStore::Handle(const TDbfRequest& request, QString& why) {
    DBFHandle h = open(request.Table, why);
    if (!h) return "ERROR";
    return request.Verb == 'R' ? read(h, request.Record, why)
                               : write(h, request.Record, request.Entries, why);
}

QByteArray TDbfStore::HandleLine(const QByteArray& line, QString& why) {
    TDbfRequest request;
    if (!ParseDbfRequest(line, request, why)) return "ERROR";
    return Handle(request, why);
}

} // namespace plant
