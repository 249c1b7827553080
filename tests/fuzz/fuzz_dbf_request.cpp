// libFuzzer target: the DBF server's request parser on any line. A request it
// accepts must come from a line within the length limit, name a table of letters,
// digits and '_' only and a record in range, and carry no control character in a
// value (a CR, a NUL would go back raw to every station that reads the record).
#include "dbf/protocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    plant::TDbfRequest r;
    QString why;
    if (plant::ParseDbfRequest(line, r, why)) {
        if (line.size() > plant::kMaxLine) std::abort();
        for (char c : r.Table)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) std::abort();
        if (r.Table.isEmpty() || r.Record < 0 || r.Record > plant::kMaxRecord) std::abort();
        if (r.Verb != 'R' && r.Verb != 'W') std::abort();
        for (const QByteArray& e : r.Entries)
            for (char c : e)
                if (static_cast<unsigned char>(c) < 0x20) std::abort();
    } else if (why.isEmpty()) {
        std::abort(); // every refusal says why, for the server's log
    }
    return 0;
}
