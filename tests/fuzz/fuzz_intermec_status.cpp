// libFuzzer target: any byte stream from an Intermec labeller, in the pieces a serial
// port hands over, through the engine's status road: each piece is one status, its
// first byte, and the engine shows the text that byte stands for.
#include "base/uComPort.h"
#include "base/uShared.h"
#include "labels/uPrint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TComPort port0, port1, zebra;
    static TLabeller engine(&port0, &port1, &zebra);
    static QString shown;
    static const bool connected = [] {
        QObject::connect(&engine, &TLabeller::statusText, [](int, const QString& text) { shown = text; });
        return true;
    }();
    (void)connected;
    Shared().Setup.Labeller = 0;
    engine.Port(0) = TLabellerPort{};
    size_t at = 0;
    while (at < size) {
        const size_t len = std::min<size_t>(size - at, 1 + data[at] % 64);
        const QByteArray chunk(reinterpret_cast<const char*>(data + at), qsizetype(len));
        engine.ReceivePrinterStatus(0, chunk);
        const int status = uchar(chunk.at(0));
        if (IntermecReplyStatus(chunk) != status || engine.Port(0).PrinterStatus != status ||
            shown != StatusText(status)) {
            std::fprintf(stderr, "status %d read as %d, shown \"%s\"\n", status, engine.Port(0).PrinterStatus,
                         qPrintable(shown));
            std::abort();
        }
        if (status == 28 && engine.Port(0).LabelPending) std::abort();
        at += len;
    }
    if (IntermecReplyStatus(QByteArray()) != -1) std::abort();
    return 0;
}
