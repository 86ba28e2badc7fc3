#pragma once
// PDF files read back by poppler-utils: the text of pages, the page count and size, and
// where words stand on a page.
#include "support/Run.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace pluvenor::test {

// The text of pages first … last (0: from the first, to the last) as pdftotext reads it:
// `mode` "-layout" keeps each printed line on a line, "-raw" keeps the order the page
// draws its texts in.
inline QString pdfText(const QString &pdf, const QString &mode = QStringLiteral("-layout"), int first = 0, int last = 0)
{
    QStringList args{mode, QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << pdf << QStringLiteral("-");
    const CliRun r = runProgram(QStringLiteral("pdftotext"), args);
    if (r.code != 0)
        fail(QStringLiteral("pdftotext cannot read %1: %2").arg(pdf, r.err));
    return r.out;
}

// A text without its blanks and line breaks: pdftotext puts blanks of its own between
// the pieces it finds, so texts are compared without them.
inline QString squeezed(const QString &text)
{
    QString s = text;
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}

// "Pages: N" and "Page size: W x H pts" of pdfinfo.
struct PdfInfo {
    int pages = 0;
    double width = 0, height = 0; // points
};

inline PdfInfo pdfInfo(const QString &pdf)
{
    const CliRun r = runProgram(QStringLiteral("pdfinfo"), {pdf});
    PdfInfo info;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(r.out);
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(r.out);
    if (r.code != 0 || !pages.hasMatch() || !size.hasMatch())
        fail(QStringLiteral("pdfinfo cannot read %1: %2").arg(pdf, r.err));
    info.pages = pages.captured(1).toInt();
    info.width = size.captured(1).toDouble();
    info.height = size.captured(2).toDouble();
    return info;
}

// The words of page `page` with their boxes, in points from the page's top left.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline std::vector<PdfWord> pdfWords(const QString &pdf, int page)
{
    const CliRun r
        = runProgram(QStringLiteral("pdftotext"),
                     {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                      QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    std::vector<PdfWord> words;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QRegularExpressionMatchIterator it = word.globalMatch(r.out);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

} // namespace pluvenor::test
