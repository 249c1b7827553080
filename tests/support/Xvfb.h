#pragma once
// A virtual X display of the test's own, with no window manager (as a plant kiosk and
// the demo have none), and xdotool to press keys on it as an operator would.
#include <QProcess>
#include <QString>
#include <QStringList>

class XvfbDisplay {
public:
    explicit XvfbDisplay(int width = 1280, int height = 1024);
    ~XvfbDisplay();
    bool Ok() const { return m_ok; }
    QString Name() const { return m_name; } // ":93"
    // Presses keys on the focused window, as `xdotool key` names them ("ctrl+a").
    bool Key(const QString& keys) const;
    // Types text on the focused window.
    bool Type(const QString& text) const;
    // Waits until a window of that exact title is shown (the station's dialogs are the
    // only titled windows on a display without a window manager).
    bool WaitWindow(const QString& title, int seconds = 30) const;
    // The environment for a program shown on this display.
    QProcessEnvironment Environment() const;

private:
    QProcess m_xvfb;
    QString m_name;
    bool m_ok = false;
};
