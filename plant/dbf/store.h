#pragma once
// The plant's tables as dBASE III files, one a table, in a data folder.
#include "catalogue.h"
#include "protocol.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <shapefil.h>

namespace plant {

class TDbfStore {
public:
    // `maxNewRecords`: how many records one write may add past a table's end.
    TDbfStore(QString dataDir, const TDbfCatalogue& catalogue, int maxNewRecords = kMaxNewRecords);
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

private:
    DBFHandle open(const QByteArray& table, QString& why);
    QByteArray read(DBFHandle h, int record, QString& why);
    QByteArray write(DBFHandle h, int record, const QList<QByteArray>& entries, QString& why);

    QString m_dir;
    const TDbfCatalogue& m_catalogue;
    int m_maxNewRecords;
    QHash<QByteArray, DBFHandle> m_open;
};

} // namespace plant
