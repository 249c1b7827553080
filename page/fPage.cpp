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
    WebBrowser1->setPage(new QWebEnginePage(profile, WebBrowser1));
    // The keys stay with the window's buttons; the page is scrolled by the keys below.
    WebBrowser1->setFocusPolicy(Qt::NoFocus);
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, &TfrmPage::WebBrowser1DocumentComplete);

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
        if (!m_address.isEmpty()) WebBrowser1->load(m_address);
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
