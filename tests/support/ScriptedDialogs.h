#pragma once
// Answers the dialogs the station's logic asks for, from a script, at once: no form
// is shown, no test waits for one. A dialog nobody expected fails the test.
#include "base/uDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class ScriptedDialogs : public TDialogHost {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // The next dialog must be a TRequest; `answer` fills in what the operator gave
    // and returns whether the dialog was confirmed.
    template <class TRequest> void Expect(std::function<bool(TRequest&)> answer) {
        m_expected.push_back({TRequest::kName, wrap(std::move(answer))});
    }
    // Any number of TRequest dialogs may come; each is answered so.
    template <class TRequest> void AllowAny(std::function<bool(TRequest&)> answer) {
        m_allowed.push_back({TRequest::kName, wrap(std::move(answer))});
    }

    bool Run(TDialogRequest& request) override;
    // The names of the dialogs asked for, in order.
    const QStringList& Seen() const { return m_seen; }
    // Fails the test for every expected dialog that never came.
    void VerifyAllShown();

private:
    struct TAnswer {
        QString Name;
        std::function<bool(TDialogRequest&)> Fn;
    };
    template <class TRequest>
    static std::function<bool(TDialogRequest&)> wrap(std::function<bool(TRequest&)> f) {
        return [f](TDialogRequest& r) { return f(static_cast<TRequest&>(r)); };
    }
    TDialogHost* m_previous;
    std::deque<TAnswer> m_expected;
    std::deque<TAnswer> m_allowed;
    QStringList m_seen;
};
