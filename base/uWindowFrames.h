#pragma once
// The station's windows as an operator sees them from two metres, with or without a
// window manager. A plant kiosk has none: there, nobody draws a frame or a title, a
// dialog stacks flush on the one before it and a message reads as part of the form
// under it. Where no window manager draws frames, every window but the main one gets a
// frame and a title bar of the station's own, is centred over the window it belongs
// to, and a window under a modal one is drawn dimmed; the focused control carries a
// thick outline everywhere. Installed once at start, before the first window; no form
// knows about it.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QRgb>
#include <QSet>

class QWidget;

enum class TFrameDrawer {
    WindowManager, // the window manager (or Qt's own decorations) frames the windows
    Station,       // nobody does: the station draws them
};

struct xcb_connection_t;
// An X11 window manager runs on that connection's display: a root window's
// _NET_SUPPORTING_WM_CHECK names a window that carries the same property naming itself,
// or a WM_S<screen> selection has an owner.
bool X11WindowManagerRuns(xcb_connection_t* connection);

// Who frames the windows on the display this application runs on. VORN_FRAMES=own or
// VORN_FRAMES=wm decides for a plant whose window manager misbehaves; otherwise:
//  - X11: a window manager that runs (X11WindowManagerRuns);
//  - Wayland: the compositor's decorations, or Qt's own where it offers none, unless
//    QT_WAYLAND_DISABLE_WINDOWDECORATION turns them off (the kiosk setup);
//  - offscreen, minimal, framebuffer and the like: nobody.
TFrameDrawer DecideFrameDrawer();

// How the station draws the frames, title bars and focus outlines: exact colours, drawn
// without smoothing, so that a picture of the screen finds each by its colour alone.
namespace WindowLook {
inline constexpr int kFrameWidth = 4;
// The frame's outer line, dark, then its light band: the window in front, and one under
// a modal window.
inline constexpr QRgb kFrameEdge = qRgb(0x10, 0x10, 0x10);
inline constexpr QRgb kFrameActive = qRgb(0x4F, 0xC8, 0xFF);
inline constexpr QRgb kFrameDimmed = qRgb(0x8C, 0x8C, 0x8C);
inline constexpr QRgb kTitleActive = qRgb(0x12, 0x3C, 0x74);
inline constexpr QRgb kTitleActiveText = qRgb(0xFF, 0xFF, 0xFF);
inline constexpr QRgb kTitleDimmed = qRgb(0x4C, 0x4C, 0x4C);
inline constexpr QRgb kTitleDimmedText = qRgb(0xA8, 0xA8, 0xA8);
// The focused control's outline, on a light form and on a dark one.
inline constexpr int kFocusWidth = 3;
inline constexpr QRgb kFocusOnLight = qRgb(0x00, 0x1E, 0xB4);
inline constexpr QRgb kFocusOnDark = qRgb(0xFF, 0xEA, 0x00);
} // namespace WindowLook

// The focus outline on a form of that background: the one of the two that stands out
// more.
QRgb FocusOutlineOn(const QColor& background);

class TWindowFrames final : public QObject {
    Q_OBJECT
public:
    // Decides who draws the frames and installs the station's style on the application;
    // again (tests) decides anew and replaces what the last one installed.
    static TWindowFrames* Install();
    // The one installed, or none.
    static TWindowFrames* Installed();
    ~TWindowFrames() override;

    TFrameDrawer Drawer() const { return m_drawer; }
    // The station draws this window's frame and title bar.
    bool Framed(const QWidget* window) const;
    // A modal window is over this one: its title and buttons are drawn dimmed (they
    // still do what they do).
    static bool Dimmed(const QWidget* window);
    // The title bar's font on the window's screen, 3 % of the screen's height, and the
    // bar's height.
    static QFont TitleFont(const QWidget* window);
    static int TitleHeight(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit TWindowFrames(TFrameDrawer drawer);
    bool wantsFrame(const QWidget* w) const;
    void frame(QWidget* w);
    void unframe(QWidget* w);
    void placeTitleBar(QWidget* w);
    void centre(QWidget* w);
    void paintFrame(QWidget* w);
    void refreshLater();
    void refreshDimming();

    TFrameDrawer m_drawer;
    QSet<const QWidget*> m_framed;
    bool m_refreshQueued = false;
};
