/*
 * Finds an area picture under res/ by province and city, reads it with its orientation applied,
 * and sizes and places the area window in pixels scaled from 96 dpi. The toggle compares the
 * window's current inner width with the picture's natural width to choose between the natural and
 * the normal size.
 */
#include "views/AreaPicture.h"

#include "common/Error.h"

#include <QFileInfo>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// A province or city name is a file-name part; one that holds a separator or is "." / ".."
// would lead out of res/ and is never looked up.
bool safeNamePart(const QString &s)
{
    return !s.isEmpty() && !s.contains(u'/') && !s.contains(u'\\') && s != u"."_s && s != u".."_s;
}
} // namespace

QString FindAreaPicture(const QString &exeDir, const QString &province, const QString &city)
{
    if (!safeNamePart(province))
        return {};
    QString dir = exeDir;
    // A separator is added only when missing, so "C:/app" and "C:/app/" both give "C:/app/res/";
    // an empty exeDir gives the relative "res/".
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    dir += u"res/"_s;
    const QString second = city.contains(u"广州"_s) ? u"广州"_s : city;
    for (const QString &ext : {u".jpg"_s, u".png"_s, u".gif"_s, u".bmp"_s}) {
        const QString provincePicture = dir + province + ext;
        if (QFileInfo(provincePicture).isFile())
            return provincePicture;
        // An unsafe city name skips only the city pictures; the province picture is still tried
        // with every extension.
        if (!safeNamePart(second))
            continue;
        const QString cityPicture = dir + province + u'-' + second + ext;
        if (QFileInfo(cityPicture).isFile())
            return cityPicture;
    }
    return {};
}

QImage ReadAreaPicture(const QString &fileName)
{
    QImageReader reader(fileName);
    // Applies orientation metadata such as EXIF rotation while reading.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(u"无法读取适用范围图片 %1：%2"_s.arg(fileName, reader.errorString()));
    return image;
}

QSize AreaWindowNormalSize(int dpi)
{
    // Integer division truncates: at 120 dpi this gives 375 × 437, since 120 · 350 / 96 = 437.5.
    return {dpi * 300 / 96, dpi * 350 / 96};
}

QSize AreaPictureNaturalSize(int dpi, QSize pictureSize)
{
    return {dpi * pictureSize.width() / 96, dpi * pictureSize.height() / 96};
}

QSize ToggledAreaWindowSize(int dpi, QSize pictureSize, QSize innerSize)
{
    const QSize natural = AreaPictureNaturalSize(dpi, pictureSize);
    if (natural.width() == innerSize.width())
        return AreaWindowNormalSize(dpi);
    return natural;
}

QRect AreaWindowPlace(const QRect &mainFrame, QSize size)
{
    return {QPoint(mainFrame.left() + mainFrame.width(), mainFrame.top()), size};
}

QRect AreaPictureRect(QSize innerSize, QSize pictureSize)
{
    // Example: an inner size of 304 × 354 leaves a room of 300 × 350; a 600 × 350 picture scales
    // to 300 × 175 and is placed at (2, 2 + 175 / 2) = (2, 89).
    const QSize room = innerSize - QSize(2 * AreaWindowMargin, 2 * AreaWindowMargin);
    if (pictureSize.isEmpty() || room.isEmpty())
        return {};
    const QSize fit = pictureSize.scaled(room, Qt::KeepAspectRatio);
    return {QPoint(AreaWindowMargin + (room.width() - fit.width()) / 2,
                   AreaWindowMargin + (room.height() - fit.height()) / 2),
            fit};
}

} // namespace pluvenor
