/*
 * Keeps a table from request names to runners, which the station's own host looks each request up
 * in, and a pointer to the host in use, which RunDialog goes through. SetDialogHost swaps that
 * pointer and puts the station's host back on nullptr.
 */
#include "base/uDialogs.h"

#include <QHash>
#include <QLoggingCategory>
#include <QString>

Q_LOGGING_CATEGORY(lcDialogs, "vorn.dialogs", QtWarningMsg)

namespace {
// A function-local static is built on first use, so registering before main finds it ready.
QHash<QString, TDialogRunner>& runners() {
    static QHash<QString, TDialogRunner> r;
    return r;
}

class TFormHost final : public TDialogHost {
public:
    bool Run(TDialogRequest& request) override {
        const auto it = runners().constFind(QLatin1String(request.Name()));
        if (it == runners().constEnd()) {
            qCWarning(lcDialogs) << "no form for the dialog" << request.Name();
            return false;
        }
        return it.value()(request);
    }
};

TFormHost g_formHost;
TDialogHost* g_host = &g_formHost;
} // namespace

void RegisterDialog(const char* name, TDialogRunner runner) {
    // A second registration under the same name replaces the first.
    runners().insert(QLatin1String(name), std::move(runner));
}

bool RunDialog(TDialogRequest& request) {
    return g_host->Run(request);
}

TDialogHost* SetDialogHost(TDialogHost* host) {
    TDialogHost* old = g_host;
    g_host = host ? host : &g_formHost;
    return old;
}
