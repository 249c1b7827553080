// libFuzzer target: any byte stream from a SATO labeller, in the pieces a serial port
// hands over, through the engine's status road. A status comes only when a frame
// closes, the frame being gathered never outgrows its bound, and whatever came before,
// the labeller's next good status is read by its second frame at the latest.
#include "base/uComPort.h"
#include "base/uShared.h"
#include "labels/uPrint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char* what, const QByteArray& bytes) {
    std::fprintf(stderr, "%s: %s\n", what, bytes.toPercentEncoding().constData());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TComPort port0, port1, zebra;
    static TLabeller engine(&port0, &port1, &zebra);
    Shared().Setup.Labeller = 1;
    engine.Port(0) = TLabellerPort{};
    size_t at = 0;
    while (at < size) {
        const size_t len = std::min<size_t>(size - at, 1 + data[at] % 64);
        const QByteArray chunk(reinterpret_cast<const char*>(data + at), qsizetype(len));
        TLabellerPort alone = engine.Port(0);
        const int status = SatoReplyStatus(alone, chunk);
        engine.ReceivePrinterStatus(0, chunk);
        const TLabellerPort& p = engine.Port(0);
        if (status != -1 && status != 17 && status != 25 && status != 28) fail("a status of no frame", chunk);
        if (status != -1 && !chunk.contains('\x03')) fail("a status before its ETX", chunk);
        if (status != -1 && p.PrinterStatus != status) fail("the engine took another status", chunk);
        if (p.Frame.size() > kSatoFrameMax) fail("a frame past its bound", p.Frame);
        if (p.Frame != alone.Frame || p.InFrame != alone.InFrame) fail("the engine framed otherwise", chunk);
        at += len;
    }
    const QByteArray good("\x02"
                          "00A000000\x03");
    engine.ReceivePrinterStatus(0, good);
    engine.Port(0).PrinterStatus = -1;
    engine.ReceivePrinterStatus(0, good);
    if (engine.Port(0).PrinterStatus != 17) fail("a good status not read after", engine.Port(0).Frame);
    return 0;
}
