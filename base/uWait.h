#pragma once
// The one way the station waits — for a DBF reply, a connection, a labeller, the
// PLC: a nested event loop that ends when what it waits for has happened, when its
// time is up, or when its owner is destroyed. Timers, ports and sockets go on under
// it. Never a hand-made loop, never a sleep.
#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include <functional>

enum class TWait {
    Done,      // what was waited for happened
    TimedOut,  // the time was up first
    OwnerGone, // the owner was destroyed meanwhile: touch nothing of it
};

class TWaitLoop {
public:
    // The wait ends as soon as `owner` is destroyed (a window closed under it).
    explicit TWaitLoop(QObject* owner);
    TWaitLoop(const TWaitLoop&) = delete;
    TWaitLoop& operator=(const TWaitLoop&) = delete;

    // `done` is looked at again whenever the sender emits the signal.
    template <class Sender, class Signal> void WakeOn(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &m_loop, [this] { check(); });
    }

    // Runs until `done` holds (looked at first, and at every wake), for at most
    // `timeoutMs` (below 0: no limit).
    TWait Run(int timeoutMs, std::function<bool()> done);

private:
    void check();

    QEventLoop m_loop;
    QPointer<QObject> m_owner;
    bool m_hasOwner;
    std::function<bool()> m_done;
    bool m_satisfied = false;
};

// One signal, one condition: the common case.
template <class Sender, class Signal>
TWait WaitUntil(QObject* owner, const Sender* sender, Signal signal, int timeoutMs,
                std::function<bool()> done) {
    TWaitLoop w(owner);
    w.WakeOn(sender, signal);
    return w.Run(timeoutMs, std::move(done));
}
