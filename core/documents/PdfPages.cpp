/*
 * Helpers for printed pages: a footer text, a font family list, point-to-dot conversion and PDF
 * output. RenderPdf paints into a memory buffer through QPdfWriter and returns the bytes.
 * WritePdfFile then puts them on disk and throws an error naming the file.
 */
#include "documents/PdfPages.h"

#include "common/Error.h"
#include "common/FileWrite.h"

#include <QBuffer>
#include <QDir>
#include <QPagedPaintDevice>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString PageNumberText(int page, int pages)
{
    return u"第 %1 页 共 %2 页"_s.arg(page).arg(pages);
}

QStringList PrintFontFamilies(const QString &first)
{
    QStringList families;
    if (!first.isEmpty())
        families << first;
    families << u"SimSun"_s << u"Microsoft YaHei"_s << u"微软雅黑"_s << u"WenQuanYi Micro Hei"_s
             << u"Noto Sans CJK SC"_s << u"Source Han Sans SC"_s;
    // removeDuplicates keeps the first occurrence, so a given family that is also in the fixed
    // list stays in first place.
    families.removeDuplicates();
    return families;
}

// At the writer's 600 dpi, one point is 600 / 72 ≈ 8.33 dots.
PagePoints::PagePoints(const QPaintDevice &device) : m_dotsPerPoint(device.logicalDpiX() / 72.0) { }

QByteArray RenderPdf(const QPageLayout &layout, const QString &title,
                     const std::function<void(QPagedPaintDevice &)> &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(u"Pluvenor"_s);
        // 600 dots per inch: fine enough for hairlines, small enough for whole-number
        // coordinates in the file.
        writer.setResolution(600);
        if (!writer.setPageLayout(layout))
            throw Error(u"无法设置PDF的页面。"_s);
        paint(writer);
    }
    // Empty output means Qt produced no PDF, though paint() returned normally.
    if (buffer.data().isEmpty())
        throw Error(u"无法生成PDF文件。"_s);
    return buffer.data();
}

void WritePdfFile(const QString &path, const QByteArray &pdf)
{
    const QString reason = WriteWholeFile(path, pdf);
    if (!reason.isEmpty())
        throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

bool HasPdfExtension(const QString &path)
{
    return path.endsWith(u".pdf"_s, Qt::CaseInsensitive);
}

QString PdfTargetName(const QString &chosenName)
{
    return HasPdfExtension(chosenName) ? chosenName : chosenName + u".pdf"_s;
}

} // namespace pluvenor
