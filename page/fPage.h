#pragma once
// The page window: one address full screen, worked by keys alone. In check mode the
// operator accepts or declines what the page says; in help mode there is nothing to
// answer and Esc leaves; in view mode (a procedure) the caption is the procedure's
// and "&Ok" or Esc leaves. Only web pages are shown: an address that would put the
// station's own files or the browser's inner pages on the floor screen is refused with
// a message in the page's place, and so is a help page's link off the help site.
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

enum class TPageMode { Check, Help, View };

// Why the page window does not go to `url` (empty: it does). `home` is the address the
// window was opened on: a help page stays on its host. `mainFrame` is false for a
// frame inside a page, which may also hold the browser's own blank and inline content.
QString PageRefusal(const QUrl& url, TPageMode mode, const QUrl& home, bool mainFrame = true);

class TfrmPage : public QDialog {
    Q_OBJECT
public:
    // The profile outlives the window: a page must go before its profile.
    // An empty address shows an empty page. `title` is view mode's caption.
    TfrmPage(QWebEngineProfile* profile, const QUrl& address, TPageMode mode,
             const QString& title = QString(), QWidget* parent = nullptr);

    QLabel* lblCaption;
    QWebEngineView* WebBrowser1;
    QPushButton* cmdAccept;
    QPushButton* cmdDecline;
    QPushButton* cmdOk; // view mode
    QLabel* lblRefused; // what was not shown, and why

    void cmdClick(QPushButton* button);

signals:
    void shown();
    void loaded(bool ok, const QString& title);
    // "accept", "decline", or "left" (help and view modes).
    void answered(const QString& answer);
    // An address was not shown (the window's own, or one a page went to).
    void refused(const QUrl& address, const QString& why);

protected:
    void showEvent(QShowEvent* e) override;
    // Esc leaves the help page and a procedure; a check is only left by its answer.
    void reject() override;

private:
    void WebBrowser1DocumentComplete(bool ok);
    // Whether a navigation may go on; a refusal is shown and told.
    bool allowed(const QUrl& url, bool mainFrame);
    void setCaption(const QString& text);
    void scrollBy(const char* script);
    void takeKeyboard();
    // How often, and how far apart, the window asks for the keyboard.
    static constexpr int kActivations = 100;
    static constexpr int kActivationMs = 100;
    int m_activations = 0;

    QUrl m_address;
    TPageMode m_mode;
    bool m_navigated = false;
};
