#pragma once
// The plant's tables as dBASE III files, one a table, in a data folder.
#include "catalogue.h"
#include "protocol.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <shapefil.h>

namespace plant {

// The longest a table may grow: the plant's longest holds 85 records (the super
// sacks), the lookup tables a few hundred. A stray client filling every table to it
// still leaves the data folder near 120 MiB rather than the 1.2 GiB that record
// numbers alone allow.
inline constexpr int kMaxRecords = 10000;
// What the data folder may hold: the plant's tables take a megabyte or two.
inline constexpr qint64 kMaxDataMiB = 64;

// How far the tables may grow, in one write and in all.
struct TDbfLimits {
    int MaxNewRecords = kMaxNewRecords; // one write past a table's end
    int MaxRecords = kMaxRecords;       // a table's length
    qint64 MaxDataBytes = kMaxDataMiB * 1024 * 1024;
};

class TDbfStore {
public:
    TDbfStore(QString dataDir, const TDbfCatalogue& catalogue, TDbfLimits limits = {});
    ~TDbfStore();
    TDbfStore(const TDbfStore&) = delete;
    TDbfStore& operator=(const TDbfStore&) = delete;

    // The reply line (without LF) to a request; `why` says why an "ERROR" was given.
    QByteArray Handle(const TDbfRequest& request, QString& why);
    // A whole line: parse and handle.
    QByteArray HandleLine(const QByteArray& line, QString& why);

    int RecordCount(const QByteArray& table);
    // Table files held open, one descriptor each.
    int OpenTables() const { return int(m_open.size()); }
    // What the data folder holds: its files at start and what the tables grew since.
    qint64 DataBytes() const { return m_dataBytes; }

private:
    DBFHandle open(const QByteArray& table, QString& why);
    QByteArray read(DBFHandle h, int record, QString& why);
    QByteArray write(DBFHandle h, int record, const QList<QByteArray>& entries, QString& why);

    QString m_dir;
    const TDbfCatalogue& m_catalogue;
    const TDbfLimits m_limits;
    qint64 m_dataBytes = 0;
    QHash<QByteArray, DBFHandle> m_open;
};

} // namespace plant
