/*
 * Writes the PDF bytes to a temporary file and runs poppler's tools on it. ReadPdfText parses the
 * XML that pdftotext -bbox prints into page sizes and word boxes. PdfFonts takes the first column
 * of pdffonts' table. Errors come back as text; ReadPdfText sets Ok only when both the tool and
 * the XML parse succeed.
 */
#include "PdfText.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QXmlStreamReader>

namespace {
// Runs a poppler tool on the PDF, with `after` after the file's name; its output, or
// an error.
bool runTool(const QString& tool, QStringList args, const QStringList& after, const QByteArray& pdf,
             QByteArray* out, QString* error) {
    QTemporaryFile file;
    // The file stays open and exists until the function returns, after the tool has finished with
    // it.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        *error = QStringLiteral("cannot write the PDF to a temporary file");
        return false;
    }
    // Options first, then the file, then `after`; "-" as pdftotext's output file sends it to
    // standard output.
    args << file.fileName() << after;
    QProcess p;
    p.start(tool, args);
    // A timeout of 30 s, a crash or a non-zero exit code all return the tool's error output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = tool + QStringLiteral(" failed (Debian package poppler-utils): ") + p.errorString() +
                 QLatin1Char(' ') + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    *out = p.readAllStandardOutput();
    return true;
}
} // namespace

const TPdfWord* TPdfText::Word(const QString& text) const {
    for (const TPdfWord& w : Words)
        if (w.Text == text) return &w;
    return nullptr;
}

TPdfText ReadPdfText(const QByteArray& pdf) {
    TPdfText result;
    QByteArray xml;
    if (!runTool(QStringLiteral("pdftotext"), {"-bbox", "-enc", "UTF-8"}, {"-"}, pdf, &xml, &result.Error))
        return result;
    QXmlStreamReader r(xml);
    const auto number = [&](const char* name) {
        return r.attributes().value(QLatin1String(name)).toDouble();
    };
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == QLatin1String("page")) {
            result.Pages << QSizeF(number("width"), number("height"));
        } else if (r.name() == QLatin1String("word")) {
            TPdfWord w;
            // A word belongs to the last page seen, so one before any page would get -1.
            w.Page = int(result.Pages.size()) - 1;
            w.Box = QRectF(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            // readElementText reads up to the word's end tag, so the loop carries on after it.
            w.Text = r.readElementText();
            result.Words << w;
        }
    }
    if (r.hasError()) {
        result.Error = QStringLiteral("pdftotext's output does not read: ") + r.errorString();
        return result;
    }
    result.Ok = true;
    return result;
}

QStringList PdfFonts(const QByteArray& pdf, QString* error) {
    QByteArray out;
    QString why;
    QStringList fonts;
    if (!runTool(QStringLiteral("pdffonts"), {}, {}, pdf, &out, &why)) {
        if (error) *error = why;
        return fonts;
    }
    // A header, a line of dashes, then one font a line, its name first.
    const QList<QByteArray> lines = out.split('\n');
    // Starting at 2 skips the header and the line of dashes.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name =
            QString::fromUtf8(lines[i]).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        // "ABCDEF+LiberationSans" becomes "LiberationSans"; a name without '+' is kept whole.
        if (!name.isEmpty()) fonts << name.section(QLatin1Char('+'), -1);
    }
    return fonts;
}
