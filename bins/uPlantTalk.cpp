#include "bins/uPlantTalk.h"

#include <QTimer>
#include <QWidget>

#include <utility>

TPlantTalker::TPlantTalker(QObject* screen, QTimer* refresh) : QObject(screen), m_refresh(refresh) {}

bool TPlantTalker::Defer(std::function<void()> later) {
    if (!m_talking) return false;
    m_deferred << std::move(later);
    return true;
}

TPlantTalker::TTalk::TTalk(TPlantTalker* talker)
    : m_talker(talker), m_outer(!talker->m_talking), m_timerWasActive(talker->m_refresh->isActive()) {
    if (!m_outer) return;
    talker->m_refresh->stop();
    talker->m_talking = true;
}

TPlantTalker::TTalk::~TTalk() {
    // The screen may have gone under the wait (the station closing, the screen left).
    if (!m_talker || !m_outer) return;
    TPlantTalker* t = m_talker;
    t->m_talking = false;
    const auto* screen = qobject_cast<const QWidget*>(t->parent());
    const bool shown = t->m_whileHidden || !screen || screen->isVisible();
    if (m_timerWasActive && shown && !t->m_refresh->isActive()) t->m_refresh->start();
    // What came meanwhile, in the order it came; each may talk again.
    const QVector<std::function<void()>> later = std::exchange(t->m_deferred, {});
    for (const auto& f : later) {
        if (!m_talker) return;
        f();
    }
    if (m_talker && !m_talker->m_talking) emit m_talker->idle();
}
