/*
 * Answers parsed DBF requests against the files in one data folder. HandleLine parses a line,
 * Handle opens the table, and read or write then builds the reply. A table's file is opened or
 * created from its catalogue definition on first use, and the handle stays open until the store is
 * destroyed. A write is checked against three limits (new records, table length and the data
 * folder's total bytes) and against every field's type and width before anything is written.
 * m_dataBytes starts from a scan of the folder and then grows by the bytes this store adds.
 */
#include "store.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QVector>

#include <cmath>
#include <cstdio>

namespace plant {
namespace {
// Every file under the folder: whatever shares the disk counts against the cap.
qint64 folderBytes(const QString& dir) {
    // The total includes hidden files and files in subfolders, not only the tables.
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// A record's bytes in the file: its deletion flag and every field's width.
qint64 recordBytes(DBFHandle h) {
    // One byte for the deletion flag: fields 10 and 8 wide give 19 bytes a record.
    qint64 bytes = 1;
    const int n = DBFGetFieldCount(h);
    for (int i = 0; i < n; ++i) {
        int width = 0;
        DBFGetFieldInfo(h, i, nullptr, &width, nullptr);
        bytes += width;
    }
    return bytes;
}
} // namespace

// The folder is counted once; from then on only this server changes it, and it
// counts what it adds rather than asking the disk at every write.
TDbfStore::TDbfStore(QString dataDir, const TDbfCatalogue& catalogue, TDbfLimits limits)
    : m_dir(std::move(dataDir)), m_catalogue(catalogue), m_limits(limits), m_dataBytes(folderBytes(m_dir)) {}

TDbfStore::~TDbfStore() {
    for (DBFHandle h : std::as_const(m_open))
        DBFClose(h);
}

DBFHandle TDbfStore::open(const QByteArray& table, QString& why) {
    // A table that is already open is served from the cache. A failed open is not cached, so the
    // next request tries again.
    if (DBFHandle h = m_open.value(table)) return h;
    const TDbfTableDef* def = m_catalogue.Table(table);
    if (!def) {
        why = QStringLiteral("unknown table");
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(QDir(m_dir).filePath(QString::fromLatin1(table) + ".dbf"));
    DBFHandle h = nullptr;
    if (QFileInfo::exists(QString::fromLocal8Bit(path))) {
        // An existing file keeps the fields it holds; the catalogue shapes only the files created
        // here.
        h = DBFOpen(path.constData(), "rb+");
    } else {
        // Latin-1 (ANSI) texts, as the stations send them.
        h = DBFCreateEx(path.constData(), "LDID/87");
        for (const TDbfField& f : def->Fields) {
            // An N field with decimals becomes a double and one without becomes an integer. For
            // example, N:8.2 becomes FTDouble and N:6 becomes FTInteger.
            const DBFFieldType t = f.Type == 'L'    ? FTLogical
                                   : f.Type == 'C'  ? FTString
                                   : f.Decimals > 0 ? FTDouble
                                                    : FTInteger;
            if (h && DBFAddField(h, f.Name.constData(), t, f.Width, f.Decimals) < 0) {
                DBFClose(h);
                h = nullptr;
            }
        }
        // Its header: 32 bytes, 32 a field, the header's end mark and the file's.
        if (h) m_dataBytes += 32 + 32 * qint64(def->Fields.size()) + 2;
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
    // -1 stands for both an unknown table and a file that cannot be opened.
    return h ? DBFGetRecordCount(h) : -1;
}

QByteArray TDbfStore::read(DBFHandle h, int record, QString& why) {
    // The parser admits only digits, so record is never negative here.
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
        // The reply looks like "NAME=abc\tQTY=5", with the fields in the file's order.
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
    // With 10 records and MaxNewRecords 1000, record 1009 (1000 new) is allowed and record 1010 is
    // refused.
    if (record >= count && record - count >= m_limits.MaxNewRecords) {
        why = QStringLiteral("writing record %1 would add %2 records to a table of %3, more than %4")
                  .arg(record)
                  .arg(record - count + 1)
                  .arg(count)
                  .arg(m_limits.MaxNewRecords);
        return "ERROR";
    }
    // A table longer already (from before the cap was lowered) keeps its records
    // writable; it only grows no further.
    if (record >= count && record >= m_limits.MaxRecords) {
        why = QStringLiteral("writing record %1 would make the table %2 records long, more than %3")
                  .arg(record)
                  .arg(record + 1)
                  .arg(m_limits.MaxRecords);
        return "ERROR";
    }
    const qint64 rowBytes = recordBytes(h);
    // The growth covers the blank records and the named one: with count 10, record 12 and 19-byte
    // rows, that is 3 × 19 = 57 bytes.
    const qint64 growth = record >= count ? qint64(record - count + 1) * rowBytes : 0;
    if (growth > 0 && m_dataBytes + growth > m_limits.MaxDataBytes) {
        why = QStringLiteral("writing record %1 would grow the data folder by %2 bytes to %3, more than %4")
                  .arg(record)
                  .arg(growth)
                  .arg(m_dataBytes + growth)
                  .arg(m_limits.MaxDataBytes);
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
                // The value must fit the field once formatted with the field's decimals: with
                // width 5 and 2 decimals, "123.4" becomes "123.40", which is 6 characters and is
                // refused. snprintf reports the full length even when the text would not fit in
                // the buffer.
                ok = ok && std::isfinite(v) && std::snprintf(text, sizeof text, "%.*f", decimals, v) <= width;
            }
            if (!ok) {
                why = QStringLiteral("not a number for ") + QString::fromLatin1(name);
                return "ERROR";
            }
        } else if (type == FTLogical) {
            // Y and N are accepted as well, and the write stores them as T and F.
            value = value.trimmed().toUpper();
            if (!value.isEmpty() && value != "T" && value != "F" && value != "Y" && value != "N") {
                why = QStringLiteral("not T or F for ") + QString::fromLatin1(name);
                return "ERROR";
            }
        } else if (value.size() > width) {
            // A text value longer than its field is cut to the field's width without an error.
            value.truncate(width);
        }
        auto same =
            std::find_if(pending.begin(), pending.end(), [&](const TPending& p) { return p.Field == field; });
        // Removing the earlier entry means the field is written at the position of its last
        // mention, with its last value.
        if (same != pending.end()) pending.erase(same);
        pending.append({field, value});
    }
    // A write past the end adds blank records up to the one named.
    for (int r = count; r <= record; ++r)
        if (!DBFWriteNULLAttribute(h, r, 0)) {
            // Only the records actually added before the failure are counted, so m_dataBytes keeps
            // matching the file.
            m_dataBytes += qint64(DBFGetRecordCount(h) - count) * rowBytes;
            why = QStringLiteral("cannot extend the table");
            return "ERROR";
        }
    m_dataBytes += growth;
    for (const TPending& p : pending) {
        const DBFFieldType type = DBFGetFieldInfo(h, p.Field, nullptr, nullptr, nullptr);
        bool ok;
        // An empty value clears the field to NULL, whatever its type.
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
    // Rewrites the header so that the new record count is stored in the file.
    DBFUpdateHeader(h);
    return "DONE";
}

QByteArray TDbfStore::Handle(const TDbfRequest& request, QString& why) {
    DBFHandle h = open(request.Table, why);
    if (!h) return "ERROR";
    // The parser lets only 'R' and 'W' through, so anything that is not 'R' is a write.
    return request.Verb == 'R' ? read(h, request.Record, why)
                               : write(h, request.Record, request.Entries, why);
}

QByteArray TDbfStore::HandleLine(const QByteArray& line, QString& why) {
    TDbfRequest request;
    // The parser has already set why when the line is refused.
    if (!ParseDbfRequest(line, request, why)) return "ERROR";
    return Handle(request, why);
}

} // namespace plant
