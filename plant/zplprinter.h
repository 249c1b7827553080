#pragma once
// The ZPL the Zebra GL bag printer takes from the station, read as the printer reads
// it: ~JA cancels, ^XA ... ^XZ is one label format of fields (^FO position, ^A font,
// ^FD text, ^FS end of field), ^PR speed, ^FW orientation, ^PQ quantity. Anything
// else, or a format or field left open, is refused. No I/O here: bytes in, a log line
// for each format, cancel and mistake.
#include "simlog.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace plant {

struct TZebraCounts {
    qint64 Formats = 0; // well-formed formats
    qint64 Fields = 0;  // their fields
    qint64 Cancels = 0; // ~JA
    qint64 Errors = 0;  // refused formats and stray commands or bytes
};

class TZplPrinter {
public:
    using Sink = std::function<void(const TLogLine&)>;
    explicit TZplPrinter(Sink log) : m_log(std::move(log)) {}
    // Line ends are ignored wherever they come, as the printer ignores them.
    void Feed(const QByteArray& bytes);
    // The end of the input: a command, a field or a format left open is reported.
    void Finish();
    TZebraCounts Counts() const { return m_counts; }
    TLogLine CountsLine() const;

private:
    struct TField {
        qint64 X = -1, Y = -1;
        QByteArray Font, Orientation;
        qint64 H = -1, W = -1;
    };
    void parse(bool atEnd);
    void command(const QByteArray& name, const QByteArray& params, const QByteArray& raw);
    void formatCommand(const QByteArray& name, const QByteArray& params);
    void fail(const QByteArray& what);
    void endFormat();
    void flushStray();
    void error(const QByteArray& what, const QByteArray& bytes);

    Sink m_log;
    TZebraCounts m_counts;
    QByteArray m_in;
    QByteArray m_stray;
    // The format being received.
    bool m_inFormat = false;
    QByteArray m_raw;
    QList<QByteArray> m_errors;
    QByteArray m_speed, m_orientation;
    TField m_field;
    bool m_fieldOpen = false;
    QByteArray m_text;
    QList<QByteArray> m_fields; // JSON objects
    qint64 m_quantity = 1, m_pause = 0, m_replicates = 0;
    QByteArray m_override;
};

} // namespace plant
