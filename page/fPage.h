#pragma once
// The page window: one address full screen, worked by keys alone. In check mode the
// operator accepts or declines what the page says; in help mode there is nothing to
// answer and Esc leaves.
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

enum class TPageMode { Check, Help };

class TfrmPage : public QDialog {
    Q_OBJECT
public:
    // The profile outlives the window: a page must go before its profile.
    TfrmPage(QWebEngineProfile* profile, const QUrl& address, TPageMode mode, QWidget* parent = nullptr);

    QLabel* lblCaption;
    QWebEngineView* WebBrowser1;
    QPushButton* cmdAccept;
    QPushButton* cmdDecline;

    void cmdClick(QPushButton* button);

signals:
    void shown();
    void loaded(bool ok, const QString& title);
    // "accept", "decline", or "left" (help mode).
    void answered(const QString& answer);

protected:
    void showEvent(QShowEvent* e) override;
    // Esc leaves the help page; a check is only left by its answer.
    void reject() override;

private:
    void WebBrowser1DocumentComplete(bool ok);
    void setCaption(const QString& text);
    void scrollBy(const char* script);

    QUrl m_address;
    TPageMode m_mode;
    bool m_navigated = false;
};
