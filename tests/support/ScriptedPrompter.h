#pragma once
// Answers the station's message boxes from a script and records every one of
// them. A message nobody expected fails the test.
#include "base/uPrompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

struct TPromptRecord {
    QString Text;
    TMsgKind Kind;
    TMsgButtons Buttons;
    bool Plain = false;
};

class ScriptedPrompter : public TPrompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // The next message must start with `textStart`; it is answered with `answer`.
    void Expect(const QString& textStart, TMsgResult answer = TMsgResult::Ok);
    // Any number of messages may come; each is answered with `answer`.
    void AllowAny(TMsgResult answer = TMsgResult::Ok);

    TMsgResult Ask(const QString& text, TMsgKind kind, TMsgButtons buttons) override;
    void Plain(const QString& text) override;

    // Runs while each message is up (to look at the station's state meanwhile).
    std::function<void(const QString&)> DuringAsk;

    const std::deque<TPromptRecord>& Seen() const { return m_seen; }
    QStringList Texts() const;
    // Fails the test when expected messages never came.
    void VerifyAllShown();

private:
    struct TExpectation {
        QString Start;
        TMsgResult Answer;
    };
    std::deque<TExpectation> m_expected;
    std::deque<TPromptRecord> m_seen;
    bool m_allowAny = false;
    TMsgResult m_anyAnswer = TMsgResult::Ok;
    TPrompter* m_previous;
};
