// libFuzzer target: any byte stream, cut into chunks, through the framer and the
// frame parser of every scale type. Nothing may crash and nothing may grow
// without bound.
#include "weighing/uScale.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    TScaleSettings s;
    s.ScaleType = data[0] % int(ScaleTypes.size());
    s.ValidChar = QLatin1Char(char(data[1]));
    s.TakeTypeDefs();
    TScaleFramer framer;
    size_t at = 2;
    while (at < size) {
        const size_t len = std::min<size_t>(size - at, 1 + data[at] % 64);
        for (const QByteArray& frame :
             framer.Feed(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(len))))
            (void)ParseScaleFrame(frame, s);
        if (framer.Buffer().size() > TScaleFramer::kMaxPending + 64) std::abort();
        at += len;
    }
    return 0;
}
