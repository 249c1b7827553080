/*
 * Installs itself as the dialog host for as long as it lives and answers each request by its name:
 * first the next expected dialog in order, else any standing allowance, else a test failure. The
 * destructor restores the previous host and reports expected dialogs that never came.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs() : m_previous(SetDialogHost(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
    SetDialogHost(m_previous);
    VerifyAllShown();
}

bool ScriptedDialogs::Run(TDialogRequest& request) {
    const QString name = QLatin1String(request.Name());
    m_seen << name;
    // Only the front of the queue can match, so expected dialogs must come in scripted order; one
    // out of order falls through to the allowances.
    if (!m_expected.empty() && m_expected.front().Name == name) {
        const TAnswer a = m_expected.front();
        m_expected.pop_front();
        return a.Fn(request);
    }
    for (const TAnswer& a : m_allowed)
        if (a.Name == name) return a.Fn(request);
    ADD_FAILURE() << "unexpected dialog: " << name.toStdString()
                  << (m_expected.empty() ? std::string()
                                         : ", expected " + m_expected.front().Name.toStdString());
    // An unexpected dialog counts as not confirmed.
    return false;
}

void ScriptedDialogs::VerifyAllShown() {
    for (const TAnswer& a : m_expected)
        ADD_FAILURE() << "expected dialog never asked for: " << a.Name.toStdString();
    m_expected.clear();
}
