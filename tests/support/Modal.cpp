/*
 * One instance polls every 20 ms, on a timer owned by the application, for the active modal widget
 * and offers it to the handlers in the order they were added; the first that takes its class acts
 * on it, and a once-handler is then dropped. A dialog no handler takes is failed and closed after
 * 100 ticks.
 */
#include "Modal.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

ModalDriver& ModalDriver::Instance() {
    static ModalDriver d;
    return d;
}

void ModalDriver::Start() {
    auto* t = new QTimer(qApp);
    QObject::connect(t, &QTimer::timeout, [this] { tick(); });
    t->start(20);
}

void ModalDriver::tick() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
        m_seen = nullptr;
        return;
    }
    if (w != m_seen) {
        m_seen = w;
        m_seenTicks = 0;
    }
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        const bool once = it->Once;
        if (it->Act(w)) {
            ++m_handled;
            // Returns right after erasing, since the iterator is no longer valid.
            if (once) m_handlers.erase(it);
            // A dialog still open after its handler ran starts a fresh wait.
            m_seen = nullptr;
            return;
        }
    }
    // Give a test a moment to register its handler, then fail and close it.
    if (++m_seenTicks > 100) {
        ADD_FAILURE() << "unexpected modal dialog: " << w->metaObject()->className() << " \""
                      << w->windowTitle().toStdString() << "\"";
        if (auto* d = qobject_cast<QDialog*>(w))
            d->done(QDialog::Rejected);
        else
            w->close();
        m_seen = nullptr;
    }
}
