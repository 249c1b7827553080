#pragma once
// Every form that logic opens (the fill-adjust advice, the production-mode warning,
// and the case count, product, bag tare, calibration, net weight, packaging and
// labeller dialogs to come) is asked for through one host, as message boxes are asked
// of the prompter: the station's own host shows the real form; a test's host answers
// from its script at once, and fails the test on a dialog nobody expected.
//
// A request is a small record of what the form needs and what it gives back; its
// form module registers how to show it (RegisterDialog), and the station registers
// them all when it starts.
#include <functional>
#include <typeinfo>

class TDialogRequest {
public:
    virtual ~TDialogRequest() = default;
    // The request's name, for scripts and messages: "FillAdjust".
    virtual const char* Name() const = 0;
};

class TDialogHost {
public:
    virtual ~TDialogHost() = default;
    // Shows the dialog for the request and fills in its answer; false when it was
    // cancelled or could not be shown.
    virtual bool Run(TDialogRequest& request) = 0;
};

using TDialogRunner = std::function<bool(TDialogRequest&)>;

// The station's own host shows requests of that name with this runner.
void RegisterDialog(const char* name, TDialogRunner runner);
template <class TRequest> void RegisterDialog(std::function<bool(TRequest&)> runner) {
    RegisterDialog(TRequest::kName,
                   [runner](TDialogRequest& r) { return runner(static_cast<TRequest&>(r)); });
}

// Asks the host in use for the dialog.
bool RunDialog(TDialogRequest& request);

// The host in use; returns the previous one. nullptr puts the station's own back.
TDialogHost* SetDialogHost(TDialogHost* host);

// Requests name themselves with this.
#define VORN_DIALOG_REQUEST(NAME)                                                                            \
    static constexpr const char* kName = NAME;                                                               \
    const char* Name() const override {                                                                      \
        return kName;                                                                                        \
    }
