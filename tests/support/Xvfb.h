#pragma once
// A virtual X display of the test's own, with no window manager (as a plant kiosk and
// the demo have none), and xdotool to press keys on it as an operator would.
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    // Waits until the window that holds the keyboard has that title (and, as Qt names
    // windows, perhaps " — " and the program's display name after it), and is not
    // `notWindow` (an earlier window of that title, still closing): keys pressed then
    // reach it. Its window id, or empty after `seconds` (a loaded machine may take
    // many seconds to map and activate a window).
    QString WaitFocused(const QString& title, int seconds = 30, const QString& notWindow = QString()) const;
    // The environment for a program shown on this display.
    QProcessEnvironment Environment() const;
    // What the screen shows now, read from the server's frame buffer (no other X client
    // or tool is asked); null when it cannot be read.
    QImage Picture() const;

private:
    // The frame buffer as a file (Xvfb -fbdir), in the X window dump format.
    QTemporaryDir m_frameBuffer;
    QProcess m_xvfb;
    QString m_name;
    bool m_ok = false;
};
