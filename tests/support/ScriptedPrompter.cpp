/*
 * Installs itself as the message prompter for as long as it lives and records every message. It
 * answers from a queue of expected text prefixes, then from an optional blanket answer, and
 * otherwise fails the test and returns Cancel. The destructor restores the previous prompter and
 * reports expectations never used.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

ScriptedPrompter::ScriptedPrompter() : m_previous(SetPrompter(this)) {}

ScriptedPrompter::~ScriptedPrompter() {
    SetPrompter(m_previous);
    VerifyAllShown();
}

void ScriptedPrompter::Expect(const QString& textStart, TMsgResult answer) {
    m_expected.push_back({textStart, answer});
}

void ScriptedPrompter::AllowAny(TMsgResult answer) {
    m_allowAny = true;
    m_anyAnswer = answer;
}

TMsgResult ScriptedPrompter::Ask(const QString& text, TMsgKind kind, TMsgButtons buttons) {
    m_seen.push_back({text, kind, buttons, false});
    // Runs before the answer is chosen, while the station is waiting on the message.
    if (DuringAsk) DuringAsk(text);
    if (!m_expected.empty()) {
        const TExpectation e = m_expected.front();
        m_expected.pop_front();
        // A mismatched text still uses up the expectation and returns its answer, so the test goes
        // on with the failure recorded.
        EXPECT_TRUE(text.startsWith(e.Start)) << "message was: " << text.toStdString()
                                              << "\nexpected it to start with: " << e.Start.toStdString();
        return e.Answer;
    }
    if (m_allowAny) return m_anyAnswer;
    ADD_FAILURE() << "unexpected message: " << text.toStdString();
    return TMsgResult::Cancel;
}

void ScriptedPrompter::Plain(const QString& text) {
    Ask(text, TMsgKind::Information, TMsgButtons::Ok);
    // Ask has just pushed this message's record, so back() is that record.
    m_seen.back().Plain = true;
}

QStringList ScriptedPrompter::Texts() const {
    QStringList out;
    for (const TPromptRecord& r : m_seen)
        out << r.Text;
    return out;
}

void ScriptedPrompter::VerifyAllShown() {
    for (const TExpectation& e : m_expected)
        ADD_FAILURE() << "expected message never shown: " << e.Start.toStdString();
    // Cleared so the destructor's own call does not report the same expectations a second time.
    m_expected.clear();
}
