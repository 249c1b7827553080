/*
 * Shows the 84 records of the icass table in a grid and lets the operator print a sack's tag,
 * change its order number, or clear it. The dialog keeps its own DBF client at the filler
 * endpoint. A single-shot timer polls at the short interval until that client is connected, then
 * refreshes at the long interval. Every command goes through the plant talker: one asked while a
 * refresh or another command is talking is deferred and run afterwards. A tag prints as three
 * copies on the default printer, laid out in tenths of a millimetre.
 */
#include "bins/fFlavSacks.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "bins/fBinScreen.h"
#include "bins/fSingleB.h"
#include "bins/uPkgCmd.h"
#include "data/uDbfServ.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Sack numbers 1 to 84 are both the icass record numbers and grid rows 0 to 83.
constexpr int kSacks = 84;
const QStringList kHeadings{"SACK",
                            "ORDER NO.",
                            "PRODUCT",
                            "PRODUCT DESCRIPTION",
                            "SAP CODE",
                            "BLEND NO.",
                            "BLEND DESCRIPTION",
                            "WEIGHT",
                            "MACHINE",
                            "DATE",
                            "TIME"};
// The ten fields fill columns 1 to 10 in order after the sack number, so their order must match
// kHeadings and TColumn.
const char* const kFields[] = {"ORDER_NO",   "PROD_CODE", "PROD_DESC", "SAP_CODE", "BLEND_NO",
                               "BLEND_DESC", "WEIGHT",    "MACH_NO",   "DAT_E",    "TIM_E"};
// These are the grid's column indexes, also used by TagTexts and kTag; Sack is 0 and Time is 10.
enum TColumn { Sack, Order, Product, Description, Sap, Blend, BlendDesc, Weight, Machine, Date, Time };
} // namespace

TfrmFlavSacks::TfrmFlavSacks(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFlavSacks"));
    setWindowTitle(QStringLiteral("Flavour Super Sacks"));
    const TFillerDbfEndpoint end = ReadFillerDbfEndpoint();
    m_server = std::make_unique<TdbfServ>(end.Host, end.Port);
    sgSacks = new QTableWidget(kSacks, int(kHeadings.size()), this);
    sgSacks->setObjectName(QStringLiteral("sgSacks"));
    sgSacks->setHorizontalHeaderLabels(kHeadings);
    sgSacks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSacks->verticalHeader()->hide();
    // Eleven columns on the narrowest panel: the grid's text a size below the screen's.
    SetPointSize(sgSacks, 11);
    // Descriptions and blend descriptions take the width left over, on up to two lines; the fit is
    // repeated at show and after each refresh.
    FitColumns(sgSacks, {Description, BlendDesc}, 2);
    sgSacks->setMinimumHeight(ScaledPx(500));
    // Each action is a window-wide function-key shortcut that runs its slot through command(), so
    // it waits for any talk in progress.
    const auto action = [this](const char* name, const char* text, Qt::Key key,
                               void (TfrmFlavSacks::*slot)()) {
        auto* a = new QAction(QLatin1String(text), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, slot] { command(slot); });
        return a;
    };
    actPrintTag =
        action("actPrintTag", "Print Super Sack Tag", Qt::Key_F2, &TfrmFlavSacks::actPrintTagExecute);
    actUpdateOrderNo =
        action("actUpdateOrderNo", "Update Order No.", Qt::Key_F3, &TfrmFlavSacks::actUpdateOrderNoExecute);
    actClearSuperSack = action("actClearSuperSack", "Clear Super Sack Record", Qt::Key_F4,
                               &TfrmFlavSacks::actClearSuperSackExecute);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    m_talker = new TPlantTalker(this, Timer1);
    connect(Timer1, &QTimer::timeout, this, &TfrmFlavSacks::timer1Timer);
    QPushButton* exit = NamedButton(this, "btnExit", QStringLiteral("E&xit"), true);
    // The timer is stopped before the dialog closes, so no refresh starts after it.
    connect(exit, &QPushButton::clicked, this, [this] {
        Timer1->stop();
        accept();
    });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(sgSacks, 1);
    lay->addWidget(Caption(QStringLiteral("F2 - Print Super Sack Record     F3 - Update Order Number     "
                                          "F4 - Clear Super Sack Record"),
                           12));
    lay->addLayout(ButtonRow({exit}));
}

TfrmFlavSacks::~TfrmFlavSacks() {
    Timer1->stop();
}

void TfrmFlavSacks::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows, such as those from the window system, skip the setup; only the dialog's
    // own show numbers the rows and starts the polling.
    if (e->spontaneous()) return;
    setCursor(Qt::BlankCursor);
    for (int r = 0; r < kSacks; ++r)
        SetCells(sgSacks, r, {QString::number(r + 1)});
    FitColumns(sgSacks, {Description, BlendDesc}, 2);
    raise();
    activateWindow();
    Timer1->start(TfrmBinScreen::kShortMs);
}

// Until the client connects the timer retries every 100 ms; from then on it refreshes and waits
// 5000 ms. The timer is restarted after Refresh returns, so the interval counts from the end of
// the refresh, and only while the dialog is visible.
void TfrmFlavSacks::timer1Timer() {
    if (m_server->IsDbfConnected()) {
        Timer1->setInterval(TfrmBinScreen::kLongMs);
        Refresh();
    } else {
        Timer1->setInterval(TfrmBinScreen::kShortMs);
    }
    if (isVisible()) Timer1->start();
}

void TfrmFlavSacks::command(void (TfrmFlavSacks::*what)()) {
    // When the talker is busy, the command is queued as a call to itself and runs again later
    // through this same check.
    if (m_talker->Defer([this, what] { command(what); })) return;
    // Holding a talk for the whole command makes a refresh asked meanwhile wait until the command
    // is done.
    TPlantTalker::TTalk talk(m_talker);
    (this->*what)();
}

void TfrmFlavSacks::Refresh() {
    QPointer<TfrmFlavSacks> self(this);
    TPlantTalker::TTalk talk(m_talker);
    for (int k = 1; k <= kSacks; ++k) {
        TStringListDbf s;
        m_server->ReadRecord(QStringLiteral("icass"), k, s);
        // The dialog can be destroyed while a read is in progress; it then stops before touching
        // the grid.
        if (!self) return;
        QStringList cells{QString::number(k)};
        for (const char* f : kFields)
            cells << DbfValue(s, QLatin1String(f));
        SetCells(sgSacks, k - 1, cells);
    }
    FitColumns(sgSacks, {Description, BlendDesc}, 2);
}

// `row` is a sack number, read from grid row row - 1; a cell that was never made gives an empty
// text. A number of 0 or less gives the headings instead.
QStringList TfrmFlavSacks::TagTexts(int row) const {
    if (row <= 0) return kHeadings;
    QStringList t;
    for (int c = 0; c < sgSacks->columnCount(); ++c) {
        const QTableWidgetItem* item = sgSacks->item(row - 1, c);
        t << (item ? item->text() : QString());
    }
    return t;
}

void TfrmFlavSacks::actPrintTagExecute() {
    const int row = AskSackNo();
    QString error;
    if (!PrintSuperSackTag(TagTexts(row), &error))
        ShowMessageBox(QStringLiteral("The super sack tag was not printed: %1").arg(error), TMsgKind::Error,
                       TMsgButtons::Ok);
}

void TfrmFlavSacks::actUpdateOrderNoExecute() {
    QPointer<TfrmFlavSacks> self(this);
    const int sack = AskSackNo();
    // A cancelled entry changes no sack.
    if (sack <= 0 || !self) return;
    const int order = AskOrderNo();
    if (order <= 0 || !self) return;
    TStringListDbf asRead;
    // The record is read first, so WriteFullRecord gets the record as read together with the
    // single ORDER_NO change.
    if (!m_server->ReadRecord(QStringLiteral("icass"), sack, asRead) || !self) return;
    TStringListDbf changes;
    DbfAddInt(changes, QStringLiteral("ORDER_NO"), order);
    WriteFullRecord(*m_server, QStringLiteral("icass"), sack, asRead, changes);
    if (self) Refresh();
}

void TfrmFlavSacks::actClearSuperSackExecute() {
    QPointer<TfrmFlavSacks> self(this);
    const int sack = AskSackNo();
    if (sack <= 0 || !self) return;
    TStringListDbf asRead;
    if (!m_server->ReadRecord(QStringLiteral("icass"), sack, asRead) || !self) return;
    // The confirmation shows only when the emptied record was written.
    if (!WriteFullRecord(*m_server, QStringLiteral("icass"), sack, asRead, EmptiedSack(asRead)) || !self)
        return;
    ShowMessage(QStringLiteral("Super Sack #%1 is Cleared.").arg(sack));
    if (self) Refresh();
}

namespace {
// Positions and heights are tenths of a millimetre from the printable page's top left.
struct TTagText {
    // An index into TColumn and the tag's texts.
    int Column; // -1: the fixed text
    const char* Fixed;
    int X, Y, Height;
};
// clang-format off
constexpr TTagText kTag[] = {
    {-1, "Super Sack #:", 160, 230, 100},          {Sack, nullptr, 840, 210, 150},
    {-1, "Date:", 1140, 230, 100},                 {Date, nullptr, 1420, 210, 130},
    {-1, "Order Number:", 280, 430, 100},          {Order, nullptr, 980, 390, 150},
    {-1, "Product Code:", 280, 650, 100},          {Product, nullptr, 930, 610, 150},
    {-1, "Product Description:", 280, 850, 100},   {Description, nullptr, 360, 1020, 150},
    {-1, "Sync Code:", 280, 1250, 100},            {Sap, nullptr, 780, 1210, 150},
    {-1, "Blend No. / Description:", 280, 1450, 100}, {Blend, nullptr, 380, 1560, 150},
    {BlendDesc, nullptr, 980, 1560, 150},          {-1, "Weight:", 280, 1810, 100},
    {Weight, nullptr, 680, 1790, 150},             {-1, "lbs.", 1030, 1790, 150},
    {-1, "Machine No.:", 280, 2000, 100},          {Machine, nullptr, 980, 1970, 150},
};
// clang-format on

void drawTag(QPainter& p, const QStringList& texts, double dotsPerTenthMm, const QRectF& page) {
    // Device dots per tenth of a millimetre are the resolution divided by 254; at 600 dpi that is
    // about 2.36, so a height of 150 becomes about 354 dots.
    const auto px = [dotsPerTenthMm](double tenths) { return tenths * dotsPerTenthMm; };
    const auto draw = [&](const QString& text, double x, double y, int height, bool centred) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(qMax(1, int(px(height))));
        // The height is the character cell's: the font is scaled until its line is that high.
        const double cell = QFontMetricsF(f).height();
        // With a wanted height of 354 and a measured line of 400, the new size is 354 × 354 / 400,
        // which is about 313.
        if (cell > 0) f.setPixelSize(qMax(1, int(px(height) * px(height) / cell)));
        p.setFont(f);
        // Centred texts ignore x and are placed by their measured width across the page.
        const double left = centred ? (page.width() - QFontMetricsF(f).horizontalAdvance(text)) / 2 : px(x);
        p.drawText(QRectF(left, px(y), page.width(), page.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    draw(QStringLiteral("Flavour Super Sacks"), 0, 20, 60, true);
    draw(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat), 0, 90, 60, true);
    QPen pen(Qt::black);
    pen.setWidthF(px(5));
    p.setPen(pen);
    // Two rules are drawn 20 mm from the top and bottom edges of the printable page.
    p.drawLine(QPointF(0, px(200)), QPointF(page.width(), px(200)));
    p.drawLine(QPointF(0, page.height() - px(200)), QPointF(page.width(), page.height() - px(200)));
    // texts.value gives an empty text for a column past the list's end.
    for (const TTagText& t : kTag)
        draw(t.Column < 0 ? QLatin1String(t.Fixed) : texts.value(t.Column), t.X, t.Y, t.Height, false);
}
} // namespace

bool PrintSuperSackTag(const QStringList& texts, QString* error) {
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    // Without a default printer nothing is printed and no copy is started.
    if (queue.isNull()) {
        if (error) *error = QStringLiteral("the system has no default printer");
        return false;
    }
    // Each copy is its own print job; if a later copy fails, the earlier ones have already printed
    // and the call still returns false.
    for (int copy = 0; copy < 3; ++copy) {
        QPrinter printer(queue, QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Flavour Super Sacks"));
        printer.setPageOrientation(QPageLayout::Portrait);
        // Margins set to the printer's minimum leave the largest printable page for the layout.
        printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
        QPainter painter;
        if (!painter.begin(&printer)) {
            if (error) *error = QStringLiteral("the printer %1 takes no job").arg(queue.printerName());
            return false;
        }
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        // The tag is drawn from the printable page's own origin.
        drawTag(painter, texts, printer.resolution() / 254.0, QRectF(0, 0, page.width(), page.height()));
        painter.end();
    }
    return true;
}

void RegisterFlavSacksDialog() {
    // The dialog runs modally on the stack and the request always reports true.
    RegisterDialog<TFlavSacksRequest>([](TFlavSacksRequest&) {
        TfrmFlavSacks dlg(DialogParent());
        dlg.exec();
        return true;
    });
}
