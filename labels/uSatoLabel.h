#pragma once
// The GL bag label of the SATO printer: up to six text lines per product, kept in
// `satolabel` (maintained outside the station), printed as a page through the
// system's printing service (CUPS).
//
// What the settings of section `Setup` mean on CUPS:
// - SATOPrinter: the name of the CUPS queue, as QPrinterInfo lists it.
// - SATOPaperSize: the position of the paper size in that queue's list of sizes
//   (QPrinterInfo::supportedPageSizes(), the PageSize choices of its PPD in their
//   order): SatoPaperSizes() below.
// - SATOPaperSource: the position of the paper source in the queue's
//   media-source-supported list (from the InputSlot choices of its PPD, in their
//   order), sent with the job as its media-source: SatoPaperSources() below.
// - The layout's X, Y: dots at the queue's default resolution (its
//   printer-resolution-default, the DefaultResolution of its PPD), from the top-left
//   corner of the printable area of the landscape page (Qt rounds that area's margins
//   to whole points). A queue that does not answer gets QPrinter's 1200 dots an inch.
// A stored size or source that the queue does not have leaves the queue's default.
#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <array>

class TSatoLabel {
public:
    static constexpr int kLines = 6;

    TSatoLabel() = default;

    // Product code -1, every text empty, every number 0.
    void Clear() { *this = TSatoLabel(); }
    // The layout of the product; false (and cleared) when there is none or the
    // database could not say.
    bool Load(int productCode);

    int ProdCode = -1;
    QString ProdDesc; // not printed
    // Line n of the label is index n - 1. A line whose X and Y are both 0 is not
    // printed.
    std::array<QString, kLines> Text{};
    std::array<int, kLines> X{};    // left of the text, in the printer's dots
    std::array<int, kLines> Y{};    // top of the text, in the printer's dots
    std::array<int, kLines> Size{}; // points
};

// Prints the label of the current product on the SATO printer: landscape, 9999
// copies. Nothing when the printer or its paper size is not set.
void PrintSatoLabel();

// The paper sizes of a queue; SATOPaperSize is a position in this list.
QList<QPageSize> SatoPaperSizes(const QString& printer);
// The paper sources (IPP media-source keywords) of a queue; SATOPaperSource is a
// position in this list. Empty when the queue has none or does not answer.
QStringList SatoPaperSources(const QString& printer);
// Dots an inch of the layout's units on that queue: its default resolution, 0 when
// it names none.
int SatoResolution(const QString& printer);
