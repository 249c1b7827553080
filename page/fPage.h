#pragma once
// The page window: one address full screen, worked by keys alone. In check mode the
// operator accepts or declines what the page says; in help mode there is nothing to
// answer and Esc leaves; in view mode (a procedure) the caption is the procedure's
// and "&Ok" or Esc leaves.
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

enum class TPageMode { Check, Help, View };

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

    void cmdClick(QPushButton* button);

signals:
    void shown();
    void loaded(bool ok, const QString& title);
    // "accept", "decline", or "left" (help and view modes).
    void answered(const QString& answer);

protected:
    void showEvent(QShowEvent* e) override;
    // Esc leaves the help page and a procedure; a check is only left by its answer.
    void reject() override;

private:
    void WebBrowser1DocumentComplete(bool ok);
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
