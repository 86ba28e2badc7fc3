#pragma once
#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QPaintDevice;

namespace pluvenor {

// The footer of every printed page: "第 N 页 共 M 页".
QString PageNumberText(int page, int pages);

// Font families for a printed text: the named family first, then the CJK fonts of the
// desktops the program runs on, so that a page never shows empty boxes for 汉字.
QStringList PrintFontFamilies(const QString &first = QString());

// Lengths on a page are given in points (1/72 inch); a paint device counts in its own dots.
class PagePoints {
public:
    explicit PagePoints(const QPaintDevice &device);
    double operator()(double points) const { return points * m_dotsPerPoint; }
    double toPoints(double dots) const { return dots / m_dotsPerPoint; }

private:
    double m_dotsPerPoint;
};

// The pages `paint` draws on a PDF writer, as the bytes of the PDF file. The writer has the
// given page layout; `paint` calls newPage() between pages. Throws Error when Qt cannot
// make the PDF.
QByteArray RenderPdf(const QPageLayout &layout, const QString &title,
                     const std::function<void(QPagedPaintDevice &)> &paint);

// Writes the PDF whole through a temporary file (WriteWholeFile): a failed write leaves an
// older file of the name as it was. Throws Error naming the file.
void WritePdfFile(const QString &path, const QByteArray &pdf);

// The file ends in ".pdf", in any case.
bool HasPdfExtension(const QString &path);

// The chosen name as a PDF file name: with ".pdf" added unless it ends in it already.
QString PdfTargetName(const QString &chosenName);

} // namespace pluvenor
