#pragma once
// What a PDF shows, read back with poppler's tools (Debian package poppler-utils):
// its pages' sizes, its words with their boxes, the fonts it uses.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

struct TPdfWord {
    int Page = 0; // from 0
    QString Text;
    QRectF Box; // points from the page's top-left corner; the top is the line's top
};

struct TPdfText {
    bool Ok = false;
    QString Error;       // what went wrong when not Ok
    QList<QSizeF> Pages; // points
    QList<TPdfWord> Words;
    // The first word with that text; null when there is none.
    const TPdfWord* Word(const QString& text) const;
};

TPdfText ReadPdfText(const QByteArray& pdf);
// The names of the fonts the PDF uses, without the subset tag ("LiberationSans").
QStringList PdfFonts(const QByteArray& pdf, QString* error = nullptr);
