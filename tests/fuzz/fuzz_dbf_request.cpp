// libFuzzer target: the DBF server's request parser on any line. A request it
// accepts must name a table of letters, digits and '_' only, and a record in range.
#include "dbf/protocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    plant::TDbfRequest r;
    QString why;
    if (plant::ParseDbfRequest(line, r, why)) {
        for (char c : r.Table)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) std::abort();
        if (r.Table.isEmpty() || r.Record < 0 || r.Record > plant::kMaxRecord) std::abort();
        if (r.Verb != 'R' && r.Verb != 'W') std::abort();
    }
    return 0;
}
