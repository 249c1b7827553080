#include "fPage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

namespace {
// Every navigation of the page, the first one and a link's alike, is asked for here:
// a page must not lead the operator where the window itself would not go.
class TGuardedPage final : public QWebEnginePage {
public:
    using Guard = std::function<bool(const QUrl&, bool)>;
    TGuardedPage(QWebEngineProfile* profile, Guard guard, QObject* parent)
        : QWebEnginePage(profile, parent), m_guard(std::move(guard)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return m_guard(url, isMainFrame);
    }

private:
    Guard m_guard;
};
} // namespace

QString PageRefusal(const QUrl& url, TPageMode mode, const QUrl& home, bool mainFrame) {
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A frame may hold what a page makes of itself (blank, inline or script-made
    // content), never a file of the station's or a page of the browser's own.
    const bool inPage = scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
                        scheme == QLatin1String("blob");
    if (!web && !(inPage && !mainFrame))
        return QStringLiteral("only web pages (http, https) are shown on this station");
    if (mainFrame && mode == TPageMode::Help && url.host().compare(home.host(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("the help stays on its own site, %1").arg(home.host());
    return QString();
}

TfrmPage::TfrmPage(QWebEngineProfile* profile, const QUrl& address, TPageMode mode, const QString& title,
                   QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_address(address), m_mode(mode) {
    setObjectName(QStringLiteral("frmWebSafety"));
    // No window manager draws a title bar on a station: the caption is shown here.
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont f = lblCaption->font();
    f.setPointSize(18);
    f.setBold(true);
    lblCaption->setFont(f);
    lblCaption->setStyleSheet(QStringLiteral("background: navy; color: white; padding: 4px;"));

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setPage(new TGuardedPage(
        profile, [this](const QUrl& url, bool mainFrame) { return allowed(url, mainFrame); }, WebBrowser1));
    // The keys stay with the window's buttons; the page is scrolled by the keys below.
    WebBrowser1->setFocusPolicy(Qt::NoFocus);
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, &TfrmPage::WebBrowser1DocumentComplete);

    lblRefused = new QLabel(this);
    lblRefused->setObjectName(QStringLiteral("lblRefused"));
    lblRefused->setWordWrap(true);
    lblRefused->setAlignment(Qt::AlignCenter);
    lblRefused->setTextFormat(Qt::PlainText);
    {
        QFont rf = lblRefused->font();
        rf.setPointSize(16);
        lblRefused->setFont(rf);
    }
    lblRefused->setStyleSheet(QStringLiteral("background: #fff3c4; color: #7a0000; padding: 16px;"));
    lblRefused->hide();

    cmdAccept = new QPushButton(QStringLiteral("&Accept"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setDefault(true);
    cmdDecline = new QPushButton(QStringLiteral("&Decline"), this);
    cmdDecline->setObjectName(QStringLiteral("cmdDecline"));
    for (QPushButton* b : {cmdAccept, cmdDecline}) {
        QFont bf = b->font();
        bf.setPointSize(16);
        b->setFont(bf);
        b->setMinimumWidth(180);
        connect(b, &QPushButton::clicked, this, [this, b] { cmdClick(b); });
    }
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    {
        QFont bf = cmdOk->font();
        bf.setPointSize(16);
        cmdOk->setFont(bf);
        cmdOk->setMinimumWidth(180);
    }
    connect(cmdOk, &QPushButton::clicked, this, &TfrmPage::reject);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch();
    buttons->addWidget(cmdAccept);
    buttons->addWidget(cmdDecline);
    buttons->addWidget(cmdOk);
    buttons->addStretch();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(lblCaption);
    lay->addWidget(lblRefused);
    lay->addWidget(WebBrowser1, 1);
    lay->addLayout(buttons);

    const struct {
        QKeySequence Key;
        const char* Script;
    } scrolls[] = {
        {Qt::Key_Down, "window.scrollBy(0, 40)"},
        {Qt::Key_Up, "window.scrollBy(0, -40)"},
        {Qt::Key_PageDown, "window.scrollBy(0, window.innerHeight * 0.9)"},
        {Qt::Key_PageUp, "window.scrollBy(0, -window.innerHeight * 0.9)"},
        {Qt::Key_Home, "window.scrollTo(0, 0)"},
        {Qt::Key_End, "window.scrollTo(0, document.body.scrollHeight)"},
    };
    for (const auto& s : scrolls) {
        auto* sc = new QShortcut(s.Key, this);
        const char* script = s.Script;
        connect(sc, &QShortcut::activated, this, [this, script] { scrollBy(script); });
    }

    switch (m_mode) {
    case TPageMode::Help:
        cmdAccept->hide();
        cmdDecline->hide();
        cmdOk->hide();
        setCaption(QStringLiteral("Help"));
        break;
    case TPageMode::View:
        cmdAccept->hide();
        cmdDecline->hide();
        cmdOk->setDefault(true);
        setCaption(title + QStringLiteral("..."));
        break;
    case TPageMode::Check:
        cmdOk->hide();
        setCaption(QStringLiteral("Safety ..."));
        break;
    }
    // Full screen without a window manager: frameless, the primary screen's size.
    if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
}

void TfrmPage::setCaption(const QString& text) {
    setWindowTitle(text);
    lblCaption->setText(text);
}

void TfrmPage::scrollBy(const char* script) {
    WebBrowser1->page()->runJavaScript(QString::fromLatin1(script));
}

void TfrmPage::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Without a window manager a window takes the keyboard only when activated, and
    // the display refuses that until the window is really mapped, which on a busy
    // machine can be well after this: asked again until it holds the keyboard.
    m_activations = 0;
    QTimer::singleShot(0, this, &TfrmPage::takeKeyboard);
    if (!m_navigated) {
        m_navigated = true;
        if (!m_address.isEmpty() && allowed(m_address, true)) {
            WebBrowser1->load(m_address);
        } else if (!m_address.isEmpty()) {
            // Nothing to show at all: the message takes the page's place.
            WebBrowser1->hide();
            lblRefused->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        }
        emit shown();
    }
}

void TfrmPage::takeKeyboard() {
    if (!isVisible()) return;
    QWidget* keys = this;
    if (m_mode == TPageMode::Check) keys = cmdAccept;
    if (m_mode == TPageMode::View) keys = cmdOk;
    if (!isActiveWindow()) {
        activateWindow();
        raise();
    }
    keys->setFocus();
    if (!isActiveWindow() && ++m_activations < kActivations)
        QTimer::singleShot(kActivationMs, this, &TfrmPage::takeKeyboard);
}

bool TfrmPage::allowed(const QUrl& url, bool mainFrame) {
    const QString why = PageRefusal(url, m_mode, m_address, mainFrame);
    if (why.isEmpty()) return true;
    QString sentence = why;
    sentence[0] = sentence[0].toUpper();
    lblRefused->setText(QStringLiteral("Not shown: %1\n\n%2.").arg(url.toDisplayString(), sentence));
    lblRefused->show();
    emit refused(url, why);
    return false;
}

void TfrmPage::WebBrowser1DocumentComplete(bool ok) {
    // A page that did not load keeps the caption it had; its error page still shows.
    // A procedure keeps the caption of its catalogue entry.
    if (ok && m_mode != TPageMode::View) setCaption(WebBrowser1->title());
    emit loaded(ok, WebBrowser1->title());
}

void TfrmPage::cmdClick(QPushButton* button) {
    if (!cmdAccept->isEnabled()) return;
    // One answer only, however fast the keys come.
    cmdAccept->setEnabled(false);
    cmdDecline->setEnabled(false);
    emit answered(button == cmdDecline ? QStringLiteral("decline") : QStringLiteral("accept"));
    button == cmdDecline ? done(1) : done(0);
}

void TfrmPage::reject() {
    if (m_mode == TPageMode::Check) return;
    emit answered(QStringLiteral("left"));
    done(0);
}
