#pragma once
// Acts on the station's modal dialogs as they appear, the way an operator would.
// A modal dialog nobody expected fails the test and is closed, so that no test
// ever hangs on one.
#include <QDialog>

#include <functional>
#include <vector>

class ModalDriver {
public:
    static ModalDriver& Instance();
    // Started by the test program's main.
    void Start();

    // `fn` acts on the next modal dialog of class T (once) or on every one.
    template <class T> void OnNext(std::function<void(T*)> fn) { add<T>(std::move(fn), true); }
    template <class T> void Always(std::function<void(T*)> fn) { add<T>(std::move(fn), false); }
    void Clear() { m_handlers.clear(); }
    // How many modal dialogs were handled since the last Clear.
    int Handled() const { return m_handled; }

private:
    struct Handler {
        std::function<bool(QWidget*)> Act; // false when the widget is not its class
        bool Once;
    };
    template <class T> void add(std::function<void(T*)> fn, bool once) {
        m_handlers.push_back({[fn](QWidget* w) {
                                  T* t = qobject_cast<T*>(w);
                                  if (!t) return false;
                                  fn(t);
                                  return true;
                              },
                              once});
    }
    void tick();

    std::vector<Handler> m_handlers;
    QWidget* m_seen = nullptr;
    int m_seenTicks = 0;
    int m_handled = 0;
};

// Closes every modal dialog of class T with accept() while it lives.
template <class T> struct AcceptAll {
    AcceptAll() {
        ModalDriver::Instance().Always<T>([](T* d) { d->accept(); });
    }
    ~AcceptAll() { ModalDriver::Instance().Clear(); }
};
