/*
 * Runs a nested event loop until the condition given to Run holds, the timeout passes or the
 * owning object is destroyed, and reports which of these ended it.
 */
#include "base/uWait.h"

#include <QTimer>

TWaitLoop::TWaitLoop(QObject* owner) : m_owner(owner), m_hasOwner(owner != nullptr) {
    if (owner) QObject::connect(owner, &QObject::destroyed, &m_loop, &QEventLoop::quit);
}

void TWaitLoop::check() {
    if (m_satisfied || !m_done) return;
    if (m_done()) {
        m_satisfied = true;
        m_loop.quit();
    }
}

TWait TWaitLoop::Run(int timeoutMs, std::function<bool()> done) {
    m_done = std::move(done);
    m_satisfied = false;
    check();
    if (m_satisfied) return TWait::Done;
    QTimer limit;
    // A negative timeout arms no timer, so the wait then ends only on the condition or the owner.
    if (timeoutMs >= 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        limit.start(timeoutMs);
    }
    m_loop.exec();
    if (m_hasOwner && !m_owner) return TWait::OwnerGone;
    // A wake may have come with the time's end: what counts is what holds now.
    if (!m_satisfied) check();
    return m_satisfied ? TWait::Done : TWait::TimedOut;
}
