/*
 * Turns a formula panel's texts into a white bitmap: a left text, a top text over a bar, a bottom
 * text with a smaller exponent beside it, and a right text. It saves that bitmap as BMP, JPEG or
 * PNG. LayoutFormulaPicture computes every position from font metrics, DrawFormulaPicture paints
 * from that layout, and RenderFormulaPicture encodes the image and writes it. SaveFormulaPicture
 * ties these to the save dialog and reports failures through the user interface.
 */
#include "views/FormulaPicture.h"

#include "common/Error.h"
#include "common/FileWrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

const QList<PictureFileType> &FormulaPictureFileTypes()
{
    // The order fixes the type indexes the dialog uses and the tags: tag 1 is BMP, 2 is JPEG, 3 is
    // PNG.
    static const QList<PictureFileType> types = {
        {u"位图文件"_s, u"*.bmp"_s, u".bmp"_s, "bmp"},
        {u"JPG文件"_s, u"*.jpg"_s, u".jpg"_s, "jpeg"},
        {u"PNG文件"_s, u"*.png"_s, u".png"_s, "png"},
    };
    return types;
}

QStringList FormulaPictureFilters()
{
    QStringList filters;
    for (const PictureFileType &t : FormulaPictureFileTypes())
        filters << t.name + u" ("_s + t.mask + u')';
    return filters;
}

QString ProposedFormulaPictureName(const QString &province, const QString &city, const QString &formulaItem, int tag)
{
    const auto &types = FormulaPictureFileTypes();
    // Tags outside 1..3 are clamped, so tag 0 gives .bmp and tag 7 gives .png.
    const int index = std::clamp(tag, 1, int(types.size())) - 1;
    QString name = u"暴雨强度公式(%1-%2-%3)"_s.arg(province, city, formulaItem);
    for (QChar &c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    return name + types[index].extension;
}

QString FormulaPictureFileName(const QString &chosenName, int fileTypeIndex)
{
    const QString name = chosenName.trimmed();
    if (name.isEmpty())
        return {};
    const auto &types = FormulaPictureFileTypes();
    const QString extension = types[std::clamp(fileTypeIndex, 0, int(types.size()) - 1)].extension;
    // The extension is what follows the last point of the last path element.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    // Example with PNG chosen: "a.b/pic.jpg" gives "a.b/pic.png", and "a.b/pic" gives
    // "a.b/pic.png", because a dot before the last slash is no extension.
    return (dot > slash ? name.left(dot) : name) + extension;
}

QByteArray PictureFormatOfFileName(const QString &fileName)
{
    // A name without a suffix gives ".", which matches no type, so the result is empty; the
    // comparison ignores case, so "X.PNG" is PNG.
    const QString suffix = u'.' + QFileInfo(fileName).suffix();
    for (const PictureFileType &t : FormulaPictureFileTypes())
        if (suffix.compare(t.extension, Qt::CaseInsensitive) == 0)
            return t.format;
    return {};
}

QFont FormulaPictureFont(int pointSize)
{
    QFont font;
    font.setFamilies({u"Microsoft YaHei"_s, u"微软雅黑"_s, u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s,
                      u"Source Han Sans SC"_s});
    // The bitmap is drawn at 96 dpi: a font of n points is n·96/72 pixels high, rounded.
    font.setPixelSize((pointSize * 96 + 36) / 72);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

FormulaPictureLayout LayoutFormulaPicture(const FormulaPanelTexts &panel)
{
    const QFontMetrics text(FormulaPictureFont(FormulaPictureTextPoints));
    const QFontMetrics exponent(FormulaPictureFont(FormulaPictureExponentPoints));
    FormulaPictureLayout p;
    // The added spaces keep the left and right texts apart from the bar.
    p.L = panel.left + u' ';
    p.T = panel.top;
    p.B1 = panel.bottom;
    p.B2 = panel.exponent;
    p.R = u' ' + panel.right;

    // Every text line has the plain text's height; the exponent's own height is never used, so it
    // cannot change the picture's height.
    const int hL = text.height(), hT = text.height(), hB1 = text.height(), hR = text.height();
    p.wT = text.horizontalAdvance(p.T);
    p.wB1 = text.horizontalAdvance(p.B1);
    p.wB2 = exponent.horizontalAdvance(p.B2);
    p.wB = p.wB1 + p.wB2;
    p.W = std::max(p.wT, p.wB);
    p.wL = text.horizontalAdvance(p.L);
    p.wR = text.horizontalAdvance(p.R);
    // A 4-pixel border on each side: width and height each get 8 more, and every x position is
    // shifted by 4.
    p.width = p.wL + p.W + p.wR + 8;
    p.height = hT + hB1 + 8;
    const int H = p.height;
    p.posL = {4, (H - hL) / 2};
    p.posT = {p.wL + (p.W - p.wT) / 2 + 4, (H / 2 - hT) / 2};
    const int x0 = p.wL + (p.W - p.wB) / 2 + 4;
    // Example with a text height of 20: H = 48, the top text starts at y = (24 − 20) / 2 = 2, the
    // bar sits at y = 24, and the bottom text and exponent start at y = (24 + 20) / 2 + 2 = 24.
    const int y0 = (H / 2 + hB1) / 2 + 2;
    p.posB1 = {x0, y0};
    p.posB2 = {x0 + p.wB1, y0};
    p.posR = {p.wL + p.W + 4, (H - hR) / 2};
    p.barLeft = p.wL + 4;
    p.barRight = p.wL + p.W + 4;
    p.barY = H / 2;
    return p;
}

QImage DrawFormulaPicture(const FormulaPanelTexts &panel)
{
    const FormulaPictureLayout p = LayoutFormulaPicture(panel);
    QImage image(p.width, p.height, QImage::Format_RGB888);
    // The saved file then records the same resolution that the pixel font sizes assume.
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    const QFont font = FormulaPictureFont(FormulaPictureTextPoints);
    const QFont exponentFont = FormulaPictureFont(FormulaPictureExponentPoints);
    // Positions are the top edges of the texts; QPainter draws at the baseline.
    auto draw = [&](const QFont &f, QPoint topLeft, const QString &s) {
        painter.setFont(f);
        painter.drawText(topLeft.x(), topLeft.y() + QFontMetrics(f).ascent(), s);
    };
    draw(font, p.posL, p.L);
    draw(font, p.posT, p.T);
    draw(font, p.posB1, p.B1);
    draw(exponentFont, p.posB2, p.B2);
    draw(font, p.posR, p.R);
    // The bar covers the rows barY − 1 and barY, exactly from barLeft to barRight.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(p.barLeft, p.barY - FormulaPictureBarWidth / 2, p.barRight - p.barLeft, FormulaPictureBarWidth,
                     Qt::black);
    painter.end();
    return image;
}

bool RenderFormulaPicture(const FormulaPanelTexts &panel, const QString &fileName)
{
    const QByteArray format = PictureFormatOfFileName(fileName);
    // The format comes from the file's extension, not from the type chosen in the dialog;
    // SaveFormulaPicture makes the two agree through FormulaPictureFileName.
    if (format.isEmpty())
        throw Error(u"不支持的图片格式：%1（只能保存为 .bmp、.jpg 或 .png）"_s.arg(fileName));
    const QImage image = DrawFormulaPicture(panel);
    // Encoded in memory first, then saved whole like every file the program writes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format); // the encoders' default quality and compression
    if (!writer.write(image))
        throw Error(u"无法写入图片文件 %1：%2"_s.arg(fileName, writer.errorString()));
    // An empty reason means the whole file was written.
    const QString reason = WriteWholeFile(fileName, bytes);
    if (!reason.isEmpty())
        throw Error(u"无法写入图片文件 %1：%2"_s.arg(fileName, reason));
    return true;
}

QString ReplacePictureQuestion(const QString &fileName)
{
    return u"文件“%1”已存在，要替换它吗？"_s.arg(QFileInfo(fileName).fileName());
}

QString SaveFormulaPicture(int tag, const FormulaPanelTexts &panel, const QString &province, const QString &city,
                           const QString &formulaItem, PictureSaveDialog &dialog, UserInterface &ui)
{
    const auto &types = FormulaPictureFileTypes();
    // After the dialog, chosen and typeIndex are read as the name and file type the user picked.
    int typeIndex = std::clamp(tag, 1, int(types.size())) - 1;
    QString chosen = ProposedFormulaPictureName(province, city, formulaItem, tag);
    if (!dialog.askSaveFileName(chosen, FormulaPictureFilters(), chosen, typeIndex))
        return {};
    const QString fileName = FormulaPictureFileName(chosen, typeIndex);
    if (fileName.isEmpty())
        return {};
    // A second confirmation is asked here only when fixing the extension produced a name other
    // than the one returned. For example, "公式" with BMP chosen becomes "公式.bmp", and that file may
    // already exist.
    if (fileName != chosen.trimmed() && QFileInfo::exists(fileName) && !dialog.confirmOverwrite(fileName))
        return {};
    try {
        if (!RenderFormulaPicture(panel, fileName))
            return {};
    } catch (const Error &e) {
        // A failed render is shown as an error message and gives the same empty result as a
        // cancel.
        ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return {};
    }
    // Only a picture that was saved is opened and returned.
    dialog.openFile(fileName);
    return fileName;
}

} // namespace pluvenor
