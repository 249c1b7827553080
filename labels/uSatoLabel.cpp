#include "labels/uSatoLabel.h"

#include "base/uShared.h"
#include "data/uExpress.h"
#include "labels/uLabelLibs.h"
#include "labels/uPrint.h"
#include "labels/uZLabel.h"
#include "workflow/uWorkState.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

const QString kSelect = QStringLiteral("SELECT * from satolabel WHERE Prod_Code=%1");

// The CUPS job options a QPrinter sends with its job: the key Qt's own print dialog
// sets them under, which its public headers do not name.
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
constexpr int kCopies = 9999;
const QString kFont = QStringLiteral("Arial");
// IPP's orientation-requested: 4 is landscape. The "landscape" option QPrinter sends
// itself arrives at the queue as false.
const QStringList kLandscape{QStringLiteral("orientation-requested"), QStringLiteral("4")};

struct TQueueFacts {
    int Dpi = 0;
    QStringList Sources;
};

// What the queue says of its default resolution and its paper sources. A queue
// listed as "name/instance" is the queue "name" with options of its own.
TQueueFacts queueFacts(const QString& printer) {
    TQueueFacts facts;
    QString why;
    const TCupsCalls* cups = CupsCalls(&why);
    if (!cups) {
        qCWarning(lcLabels) << "printer" << printer
                            << "cannot be asked its resolution and paper sources:" << why;
        return facts;
    }
    const QByteArray queue = printer.section(u'/', 0, 0).toUtf8();
    char uri[HTTP_MAX_URI];
    cups->httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups->ippPort(),
                           "/printers/%s", queue.constData());
    ipp_t* request = cups->ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-resolution-default", "media-source-supported"};
    cups->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                        wanted);
    ipp_t* response = cups->cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || cups->ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        qCWarning(lcLabels) << "printer" << printer << "does not say its resolution and paper sources:"
                            << cups->cupsLastErrorString();
        cups->ippDelete(response);
        return facts;
    }
    if (ipp_attribute_t* a =
            cups->ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION)) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = cups->ippGetResolution(a, 0, &y, &units);
        facts.Dpi = units == IPP_RES_PER_CM ? qRound(x * 2.54) : x;
    }
    if (ipp_attribute_t* a = cups->ippFindAttribute(response, "media-source-supported", IPP_TAG_ZERO))
        for (int i = 0; i < cups->ippGetCount(a); ++i)
            facts.Sources << QString::fromUtf8(cups->ippGetString(a, i, nullptr));
    cups->ippDelete(response);
    return facts;
}

// Text placed by the top-left corner of its line, not by its baseline.
void drawTopLeft(QPainter& painter, int x, int y, const QString& text) {
    const qreal ascent = QFontMetricsF(painter.font(), painter.device()).ascent();
    painter.drawText(QPointF(x, y + ascent), text);
}
} // namespace

bool TSatoLabel::Load(int productCode) {
    TSQLStatement st(Cbase());
    if (!st.Execute(kSelect.arg(productCode))) {
        Clear();
        return false;
    }
    ProdCode = st.FieldAsInteger(QStringLiteral("PROD_CODE"));
    ProdDesc = st.FieldAsText(QStringLiteral("PROD_DESC"));
    for (int n = 1; n <= kLines; ++n) {
        const size_t i = size_t(n - 1);
        Text[i] = st.FieldAsText(QStringLiteral("TEXT_%1").arg(n));
        X[i] = st.FieldAsInteger(QStringLiteral("X_%1").arg(n));
        Y[i] = st.FieldAsInteger(QStringLiteral("Y_%1").arg(n));
        Size[i] = st.FieldAsInteger(QStringLiteral("SIZE_%1").arg(n));
    }
    return true;
}

QList<QPageSize> SatoPaperSizes(const QString& printer) {
    return QPrinterInfo::printerInfo(printer).supportedPageSizes();
}

QStringList SatoPaperSources(const QString& printer) {
    return queueFacts(printer).Sources;
}

int SatoResolution(const QString& printer) {
    return queueFacts(printer).Dpi;
}

void PrintSatoLabel() {
    const TSetup& setup = Shared().Setup;
    if (setup.SATOPrinter.isEmpty() || setup.SATOPaperSize == -1) return;

    QPrinterInfo queue = QPrinterInfo::printerInfo(setup.SATOPrinter);
    if (queue.isNull()) queue = QPrinterInfo::defaultPrinter();
    if (queue.isNull()) {
        qCWarning(lcLabels) << "no printer" << setup.SATOPrinter << "and no default printer: no SATO label";
        return;
    }
    QPrinter printer(queue, QPrinter::HighResolution);
    const TQueueFacts facts = queueFacts(queue.printerName());
    if (facts.Dpi > 0) printer.setResolution(facts.Dpi);

    const QList<QPageSize> sizes = queue.supportedPageSizes();
    const bool sizeKnown = setup.SATOPaperSize >= 0 && setup.SATOPaperSize < sizes.size();
    // A size the queue does not have leaves the queue's own, not QPrinter's.
    printer.setPageSize(sizeKnown ? sizes.at(setup.SATOPaperSize) : queue.defaultPageSize());
    QStringList options = kLandscape;
    if (setup.SATOPaperSource >= 0 && setup.SATOPaperSource < facts.Sources.size())
        options << QStringLiteral("media-source") << facts.Sources.at(setup.SATOPaperSource);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The layouts count from the corner of what the printer can print, not from a
    // margin of our own.
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
    printer.printEngine()->setProperty(kCupsOptions, options);
    printer.setCopyCount(kCopies);

    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcLabels) << "printer" << queue.printerName() << "does not take a job";
        return;
    }
    TSatoLabel label;
    if (label.Load(Workflow().CurrentSpec.ProdCode)) {
        for (size_t i = 0; i < TSatoLabel::kLines; ++i) {
            if (label.X[i] == 0 && label.Y[i] == 0) continue;
            QFont font(kFont);
            // A size of 0 or less is no size: the font's own stands.
            if (label.Size[i] > 0) font.setPointSize(label.Size[i]);
            painter.setFont(font);
            drawTopLeft(painter, label.X[i], label.Y[i], ConvertAccentsToText(label.Text[i]));
        }
    } else {
        // The printer's test label: it shows a layout is missing and the printer works.
        drawTopLeft(painter, 50, 50, QStringLiteral("Hello World"));
    }
    painter.end();
}
