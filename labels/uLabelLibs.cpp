#include "labels/uLabelLibs.h"

#include <dlfcn.h>

namespace {
// What the first load found: the calls, or why there are none. Loaded once; a library
// that was not there is not looked for again (installing it means restarting).
template <class TCalls> struct TLoaded {
    bool Ok = false;
    TCalls Calls;
    QString Why;
};

template <class F> bool bind(void* library, const char* name, F& call, QString& why) {
    call = reinterpret_cast<F>(dlsym(library, name));
    if (!call) why = QStringLiteral("it has no %1").arg(QLatin1String(name));
    return call != nullptr;
}

// The library, then each of its calls by `bindAll`; the first that fails says why.
template <class TCalls, class F> TLoaded<TCalls> load(const char* soname, F bindAll) {
    TLoaded<TCalls> l;
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        l.Why = QString::fromLocal8Bit(dlerror());
    else
        l.Ok = bindAll(library, l.Calls, l.Why);
    return l;
}

template <class TCalls>
const TCalls* result(const TLoaded<TCalls>& loaded, const char* soname, QString* why) {
    if (!loaded.Ok && why)
        *why = QStringLiteral("%1 cannot be loaded: %2").arg(QLatin1String(soname), loaded.Why);
    return loaded.Ok ? &loaded.Calls : nullptr;
}
} // namespace

#define VORN_BIND(name) bind(library, #name, c.name, why)

const TCupsCalls* CupsCalls(QString* why) {
    static const TLoaded<TCupsCalls> loaded =
        load<TCupsCalls>(VORN_CUPS_SONAME, [](void* library, TCupsCalls& c, QString& why) {
            return VORN_BIND(httpAssembleURIf) && VORN_BIND(ippPort) && VORN_BIND(ippNewRequest) &&
                   VORN_BIND(ippAddString) && VORN_BIND(ippAddStrings) && VORN_BIND(cupsDoRequest) &&
                   VORN_BIND(cupsLastErrorString) && VORN_BIND(ippGetStatusCode) && VORN_BIND(ippDelete) &&
                   VORN_BIND(ippFindAttribute) && VORN_BIND(ippGetResolution) && VORN_BIND(ippGetCount) &&
                   VORN_BIND(ippGetString);
        });
    return result(loaded, VORN_CUPS_SONAME, why);
}

const TZintCalls* ZintCalls(QString* why) {
    static const TLoaded<TZintCalls> loaded =
        load<TZintCalls>(VORN_ZINT_SONAME, [](void* library, TZintCalls& c, QString& why) {
            return VORN_BIND(ZBarcode_Create) && VORN_BIND(ZBarcode_Delete) && VORN_BIND(ZBarcode_Encode) &&
                   VORN_BIND(ZBarcode_Buffer_Vector);
        });
    return result(loaded, VORN_ZINT_SONAME, why);
}
