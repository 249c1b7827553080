/*
 * Shows every link of the station in a modal dialog, one wrapped line per link. The lines are
 * built from StationDisplay().Links() when the dialog is created and rebuilt on every
 * linksChanged. Sizes come from the parent's screen, or the primary screen when there is no
 * parent: the text height follows the screen height, and the width is fixed at four fifths of the
 * screen width.
 */
#include "app/fLinks.h"

#include "base/uDisplay.h"
#include "base/uShared.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QColor kOk(120, 220, 120);
const QColor kFault(255, 110, 110);
} // namespace

TfrmLinks::TfrmLinks(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLinks"));
    setWindowTitle(QStringLiteral("Links"));
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024x768 area is assumed.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Text height is 2.8 % of the screen height, at least 14 pixels: a height of 768 gives 21, and
    // 480 gives 13, raised to 14.
    m_px = std::max(14, area.height() * 28 / 1000);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    auto* lay = new QVBoxLayout(this);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(m_px / 2);
    lay->addLayout(m_rows);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QFont f = ok->font();
    f.setPixelSize(m_px);
    ok->setFont(f);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
    // A screen 1024 pixels wide gives a fixed width of 819. The height follows the rows through
    // adjustSize.
    setFixedWidth(area.width() * 8 / 10);
    showLinks();
    // A link that changes while it is open shows so at once.
    connect(&StationDisplay(), &TStationDisplay::linksChanged, this, &TfrmLinks::showLinks);
}

// Empties the row layout, deleting each row's label and its layout item. It then adds one row per
// link, or a single notice when there are none, and resizes the dialog to fit the new rows.
void TfrmLinks::showLinks() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<TLinkState>& links = StationDisplay().Links();
    if (links.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No link is set up on this station."), this);
        m_rows->addWidget(none);
    }
    for (const TLinkState& s : links) {
        auto* l = new QLabel(this);
        // The name drops the spaces of the link's name, so a link called "DBF server" becomes
        // "lnkDBFserver".
        l->setObjectName(QStringLiteral("lnk") + QString(s.Name).remove(QLatin1Char(' ')));
        // Plain text, so a link's report is never read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        // Never colour alone: the word and the mark say it too.
        l->setText((s.Ok ? QStringLiteral("\u25CF ") : QStringLiteral("\u25B2 ")) + s.Name +
                   (s.Ok ? QStringLiteral(" — working\n") : QStringLiteral(" — FAULT\n")) + s.Text);
        QFont f = l->font();
        f.setPixelSize(m_px);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, s.Ok ? kOk : kFault);
        l->setPalette(p);
        m_rows->addWidget(l);
    }
    adjustSize();
}
