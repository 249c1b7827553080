/*
 * Turns a text into a Code 39 pattern of modules. zint encodes the text and renders it as a
 * vector, and the bar rectangles of that vector are then mapped back onto whole modules. Each
 * failure leaves Modules empty and puts the reason in Error, so Ok() is false.
 */
#include "labels/uBarcode.h"

#include "labels/uLabelLibs.h"

#include <cmath>
#include <memory>

namespace {
// The deleter keeps the loaded calls, so the unique_ptr frees the symbol through the same library
// on every return path.
struct TZintDelete {
    const TZintCalls* Zint;
    void operator()(zint_symbol* s) const { Zint->ZBarcode_Delete(s); }
};
} // namespace

TBarcodeSymbol Code39Symbol(const QString& text) {
    TBarcodeSymbol out;
    QString data = text;
    // At most one star is dropped at each end: "*40123*" becomes "40123".
    if (data.startsWith(QLatin1Char('*'))) data.remove(0, 1);
    if (data.endsWith(QLatin1Char('*'))) data.chop(1);
    if (data.isEmpty()) {
        out.Error = QStringLiteral("nothing to encode");
        return out;
    }
    QString why;
    const TZintCalls* zint = ZintCalls(&why);
    if (!zint) {
        out.Error = QStringLiteral("the bar code library: %1").arg(why);
        return out;
    }
    const std::unique_ptr<zint_symbol, TZintDelete> symbol(zint->ZBarcode_Create(), TZintDelete{zint});
    if (!symbol) {
        out.Error = QStringLiteral("out of memory");
        return out;
    }
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 1;
    symbol->whitespace_width = 0;
    // With no quiet zones, the leftmost bar starts module 0 and the bars span exactly the symbol's
    // width.
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    const QByteArray bytes = data.toUtf8();
    const int encoded = zint->ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    // zint return codes below ZINT_ERROR are warnings, and the symbol is still usable.
    if (encoded >= ZINT_ERROR || zint->ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR ||
        !symbol->vector || symbol->width <= 0) {
        out.Error = QString::fromUtf8(symbol->errtxt);
        return out;
    }
    // The vector's bars are in its own units; one module is the symbol's width in
    // modules into the bars' span.
    float left = 0, right = 0;
    bool first = true;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        if (first || r->x < left) left = r->x;
        if (first || r->x + r->width > right) right = r->x + r->width;
        first = false;
    }
    if (first || right <= left) {
        out.Error = QStringLiteral("no bars");
        return out;
    }
    // Example: a width of 100 modules with bars spanning 0 to 200 units gives a unit of 2, so a
    // rectangle at x 10 and width 4 sets modules 5 and 6.
    const float unit = (right - left) / float(symbol->width);
    out.Modules = QVector<bool>(symbol->width, false);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        // lround absorbs float drift, so an edge at 4.9999 units still lands on a module boundary.
        const int from = int(std::lround((r->x - left) / unit));
        const int to = int(std::lround((r->x + r->width - left) / unit));
        for (int m = std::max(0, from); m < std::min(to, symbol->width); ++m)
            out.Modules[m] = true;
    }
    // zint's human-readable text includes the start and stop stars.
    out.Text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return out;
}
