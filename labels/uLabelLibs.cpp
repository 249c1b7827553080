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

void* open(const char* soname, QString& why) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) why = QString::fromLocal8Bit(dlerror());
    return library;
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
    static const TLoaded<TCupsCalls> loaded = [] {
        TLoaded<TCupsCalls> l;
        QString& why = l.Why;
        void* library = open(VORN_CUPS_SONAME, why);
        TCupsCalls& c = l.Calls;
        l.Ok = library && VORN_BIND(httpAssembleURIf) && VORN_BIND(ippPort) && VORN_BIND(ippNewRequest) &&
               VORN_BIND(ippAddString) && VORN_BIND(ippAddStrings) && VORN_BIND(cupsDoRequest) &&
               VORN_BIND(cupsLastErrorString) && VORN_BIND(ippGetStatusCode) && VORN_BIND(ippDelete) &&
               VORN_BIND(ippFindAttribute) && VORN_BIND(ippGetResolution) && VORN_BIND(ippGetCount) &&
               VORN_BIND(ippGetString);
        return l;
    }();
    return result(loaded, VORN_CUPS_SONAME, why);
}

const TZintCalls* ZintCalls(QString* why) {
    static const TLoaded<TZintCalls> loaded = [] {
        TLoaded<TZintCalls> l;
        QString& why = l.Why;
        void* library = open(VORN_ZINT_SONAME, why);
        TZintCalls& c = l.Calls;
        l.Ok = library && VORN_BIND(ZBarcode_Create) && VORN_BIND(ZBarcode_Delete) &&
               VORN_BIND(ZBarcode_Encode) && VORN_BIND(ZBarcode_Buffer_Vector);
        return l;
    }();
    return result(loaded, VORN_ZINT_SONAME, why);
}
