#include "profile/ProfileFile.h"

#include "common/Error.h"
#include "common/FileWrite.h"
#include "profile/ProfileDxf.h"
#include "views/FormulaPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

struct FormatInfo {
    ProfileFileFormat format;
    const char16_t *suffix;
    const char16_t *filter;
};
const FormatInfo formats[] = {
    {ProfileFileFormat::Svg, u"svg", u"SVG矢量图 (*.svg)"},
    {ProfileFileFormat::Png, u"png", u"PNG图片 (*.png)"},
    {ProfileFileFormat::Pdf, u"pdf", u"PDF文件 (*.pdf)"},
    {ProfileFileFormat::Dxf, u"dxf", u"AutoCAD R12 DXF文件 (*.dxf)"},
};

// Paper colours of the layers: the CAD colours, darkened where they would not show on white.
QColor paperColour(ProfileLayer layer)
{
    switch (layer) {
    case ProfileLayer::Ground:
        return QColor(0, 140, 0);
    case ProfileLayer::Pipe:
        return QColor(200, 0, 0);
    case ProfileLayer::Manhole:
        return QColor(0, 0, 200);
    case ProfileLayer::Annotation:
    case ProfileLayer::Table:
        break;
    }
    return Qt::black;
}

// The colours of a picture: greys from black to white, and each paper colour blended
// into white in steps, for the edges that antialiasing softens.
QList<QRgb> paperPalette()
{
    QList<QRgb> palette;
    for (int g = 0; g <= 15; ++g)
        palette << qRgb(g * 17, g * 17, g * 17);
    for (ProfileLayer layer : {ProfileLayer::Ground, ProfileLayer::Pipe, ProfileLayer::Manhole}) {
        const QColor c = paperColour(layer);
        for (int step = 0; step < 12; ++step) {
            const auto mix = [&](int v) { return 255 - (255 - v) * (12 - step) / 12; };
            palette << qRgb(mix(c.red()), mix(c.green()), mix(c.blue()));
        }
    }
    return palette;
}

// Line widths on paper, mm.
double lineWidth(ProfileLayer layer)
{
    switch (layer) {
    case ProfileLayer::Pipe:
        return 0.5;
    case ProfileLayer::Ground:
    case ProfileLayer::Manhole:
        return 0.35;
    case ProfileLayer::Annotation:
        return 0.18;
    case ProfileLayer::Table:
        break;
    }
    return 0.25;
}

// The painter works in tenths of a millimetre, so that font sizes (whole pixels of the
// painter's own units) keep a tenth of a millimetre.
constexpr double Units = 10;

// A text as XML 1.0 can carry it: a character XML forbids (a control character, U+FFFE,
// U+FFFF, half of a surrogate pair) becomes U+FFFD, so that an odd manhole id cannot make the
// SVG file unreadable.
QString XmlSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c.isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            out += c;
            out += text[++k];
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed
            = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u < 0xFFFE);
        out += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString writeErrorMessage(const QString &fileName, const QString &reason)
{
    return u"无法写入纵断面图文件 %1：%2"_s.arg(fileName, reason);
}

} // namespace

std::optional<ProfileFileFormat> ProfileFormatOfFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const FormatInfo &f : formats)
        if (suffix.compare(QString::fromUtf16(f.suffix), Qt::CaseInsensitive) == 0)
            return f.format;
    return std::nullopt;
}

QString ProfileExtensionMessage(const QString &fileName)
{
    return u"纵断面图文件的扩展名应为 .svg、.png、.pdf 或 .dxf：%1"_s.arg(fileName);
}

QStringList ProfileFileFilters()
{
    QStringList filters;
    for (const FormatInfo &f : formats)
        filters << QString::fromUtf16(f.filter);
    return filters;
}

QString ProfileFileSuffix(int filterIndex)
{
    return QString::fromUtf16(formats[std::clamp(filterIndex, 0, int(std::size(formats)) - 1)].suffix);
}

QSizeF ProfilePaperSize(const ProfileDrawing &drawing)
{
    return {drawing.bounds.width() + 2 * ProfilePaperMargin, drawing.bounds.height() + 2 * ProfilePaperMargin};
}

void PaintProfile(QPainter &painter, const ProfileDrawing &d, double pixelsPerMm, double minLinePixels)
{
    const double left = d.bounds.left() - ProfilePaperMargin;
    const double top = d.bounds.bottom() + ProfilePaperMargin; // y grows upwards in the drawing
    auto at = [&](QPointF p) { return QPointF((p.x() - left) * Units, (top - p.y()) * Units); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(pixelsPerMm / Units, pixelsPerMm / Units);
    painter.setBrush(Qt::NoBrush);
    for (const ProfilePolyline &l : d.lines) {
        const double width = std::max(lineWidth(l.layer), minLinePixels / pixelsPerMm) * Units;
        painter.setPen(QPen(paperColour(l.layer), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        QPolygonF polygon;
        for (const QPointF &p : l.points)
            polygon << at(p);
        if (l.closed)
            painter.drawPolygon(polygon);
        else
            painter.drawPolyline(polygon);
    }
    // A drawing has a few text heights and thousands of texts: a font and its metrics per
    // pixel size, made once.
    std::map<int, std::pair<QFont, QFontMetricsF>> fonts;
    for (const ProfileText &t : d.texts) {
        // The CAD text height is that of a capital; the em of a TrueType font is about a
        // quarter larger.
        const int pixels = std::max(1, int(std::lround(t.height * 1.25 * Units)));
        auto found = fonts.find(pixels);
        if (found == fonts.end()) {
            QFont font = FormulaPictureFont(FormulaPictureTextPoints);
            font.setPixelSize(pixels);
            font.setHintingPreference(QFont::PreferNoHinting);
            found = fonts.emplace(pixels, std::pair<QFont, QFontMetricsF>(font, QFontMetricsF(font))).first;
        }
        const QFont &font = found->second.first;
        const QFontMetricsF &metrics = found->second.second;
        const double width = metrics.horizontalAdvance(t.text);
        const double dx = t.align == ProfileTextAlign::Left ? 0
            : t.align == ProfileTextAlign::Center           ? -width / 2
                                                            : -width;
        painter.save();
        painter.setFont(font);
        painter.setPen(paperColour(t.layer));
        painter.translate(at(t.at));
        painter.rotate(-t.angle);
        painter.drawText(QPointF(dx, (metrics.ascent() - metrics.descent()) / 2), t.text);
        painter.restore();
    }
    painter.restore();
}

double ProfilePngPixelsPerMm(const ProfileDrawing &drawing)
{
    const QSizeF paper = ProfilePaperSize(drawing);
    return std::min(
        {8.0, 16000.0 / paper.width(), 16000.0 / paper.height(), std::sqrt(12e6 / (paper.width() * paper.height()))});
}

QImage ProfileImage(const ProfileDrawing &drawing, double pixelsPerMm)
{
    const QSizeF paper = ProfilePaperSize(drawing);
    QImage image(int(std::ceil(paper.width() * pixelsPerMm)), int(std::ceil(paper.height() * pixelsPerMm)),
                 QImage::Format_RGB32);
    if (image.isNull())
        throw Error(u"纵断面图太大，无法生成图片"_s);
    const int dotsPerMetre = int(std::lround(pixelsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintProfile(painter, drawing, pixelsPerMm, 1.0);
    painter.end();
    return image;
}

QByteArray ProfileFileBytes(const ProfileDrawing &drawing, ProfileFileFormat format)
{
    if (format == ProfileFileFormat::Dxf)
        return ProfileDxf(drawing);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSizeF paper = ProfilePaperSize(drawing);
    // Vector files at 254 dpi: ten device units to the millimetre.
    constexpr int vectorDpi = 254;
    constexpr double vectorPixelsPerMm = 10;
    switch (format) {
    case ProfileFileFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        const QSize size(int(std::ceil(paper.width() * vectorPixelsPerMm)),
                         int(std::ceil(paper.height() * vectorPixelsPerMm)));
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(vectorDpi);
        svg.setTitle(u"纵断面图"_s);
        QPainter painter;
        if (!painter.begin(&svg))
            throw Error(u"无法生成SVG文件"_s);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        ProfileDrawing safe = drawing;
        for (ProfileText &t : safe.texts)
            t.text = XmlSafeText(t.text);
        PaintProfile(painter, safe, vectorPixelsPerMm);
        painter.end();
        buffer.close();
        // The generator names the first family only; a viewer without it would draw the
        // Chinese texts in a font that has none.
        const QByteArray family = FormulaPictureFont(FormulaPictureTextPoints).family().toUtf8();
        QByteArray families;
        for (const QString &f : FormulaPictureFont(FormulaPictureTextPoints).families())
            families += f.toUtf8() + ", ";
        bytes.replace(QByteArray("font-family=\"" + family + '"'),
                      QByteArray("font-family=\"" + families + "sans-serif\""));
        break;
    }
    case ProfileFileFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(paper, QPageSize::Millimeter, u"纵断面图"_s, QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(vectorDpi);
        pdf.setTitle(u"纵断面图"_s);
        pdf.setCreator(u"Pluvenor"_s);
        QPainter painter;
        if (!painter.begin(&pdf))
            throw Error(u"无法生成PDF文件"_s);
        PaintProfile(painter, drawing, vectorPixelsPerMm);
        painter.end();
        break;
    }
    case ProfileFileFormat::Png: {
        // Written with a palette: a third of the bytes of true colour, and a palette image
        // is stored unfiltered, which makes a long path's picture several times faster.
        const QImage image
            = ProfileImage(drawing, ProfilePngPixelsPerMm(drawing))
                  .convertToFormat(QImage::Format_Indexed8, paperPalette(), Qt::ThresholdDither | Qt::AvoidDither);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            throw Error(u"无法生成PNG图片：%1"_s.arg(writer.errorString()));
        break;
    }
    case ProfileFileFormat::Dxf:
        break;
    }
    return bytes;
}

void WriteProfileFile(const ProfileDrawing &drawing, const QString &fileName)
{
    const std::optional<ProfileFileFormat> format = ProfileFormatOfFileName(fileName);
    if (!format)
        throw Error(ProfileExtensionMessage(fileName));
    QByteArray bytes;
    try {
        bytes = ProfileFileBytes(drawing, *format);
    } catch (const Error &e) {
        throw Error(writeErrorMessage(fileName, e.message()));
    }
    const QString reason = WriteWholeFile(fileName, bytes);
    if (!reason.isEmpty())
        throw Error(writeErrorMessage(fileName, reason));
}

} // namespace pluvenor
