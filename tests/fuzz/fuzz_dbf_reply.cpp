// libFuzzer target: the DBF client's reply parser on any line.
#include "data/uDbfServ.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const TDbfReply r = ParseDbfReply(line);
    // A data reply needs one entry per tab-separated field: "a\tb" has to give two entries.
    if (r.Kind == TDbfReply::Data && r.Entries.size() != line.count('\t') + 1) std::abort();
    // The field lookups on entries built from arbitrary bytes must not crash; their results are
    // discarded.
    TStringListDbf list;
    list.append(r.Entries);
    (void)DbfInt(list, QStringLiteral("WEIGHT"));
    (void)DbfFloat(list, QStringLiteral("AVERAGE"));
    return 0;
}
