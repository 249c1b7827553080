#pragma once
// What every screen that talks to the plant's DBF server shares while a request waits.
// A screen's DBF client takes one request at a time, and its waits let keys, clicks and
// timer ticks through: the screen's refresh is held, and what the operator asks
// meanwhile (a command key, a button) is kept and done right after, in the order it
// came — never refused half-way, never lost without a word.
#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QTimer;

class TPlantTalker : public QObject {
    Q_OBJECT
public:
    // `refresh` is the screen's refresh timer, held while the screen talks. The talker
    // is the screen's child: it goes with the screen, whatever waits on it then.
    TPlantTalker(QObject* screen, QTimer* refresh);

    bool Talking() const { return m_talking; }
    // The refresh goes on after a talk only while the screen is shown, unless a screen
    // that lives hidden keeps refreshing (the flavour batching screen).
    void SetRefreshWhileHidden(bool on) { m_whileHidden = on; }
    // True when the screen is talking to the plant: `later` then runs when it is done.
    bool Defer(std::function<void()> later);

    // Marks the screen as talking and holds its refresh for its lifetime; the outer one
    // of nested talks starts the refresh again (when it ran before) and runs what was
    // deferred.
    class TTalk {
    public:
        explicit TTalk(TPlantTalker* talker);
        ~TTalk();
        TTalk(const TTalk&) = delete;
        TTalk& operator=(const TTalk&) = delete;

    private:
        QPointer<TPlantTalker> m_talker;
        bool m_outer;
        bool m_timerWasActive;
    };

signals:
    // The talk is over and everything deferred has run.
    void idle();

private:
    QTimer* m_refresh;
    bool m_whileHidden = false;
    bool m_talking = false;
    QVector<std::function<void()>> m_deferred;
};
