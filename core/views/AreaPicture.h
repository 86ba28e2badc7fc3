#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace pluvenor {

// The area picture of a province and city: the first existing file of
//   res/<province><ext>, then res/<province>-<city><ext> (res/<province>-广州<ext> for every
//   city whose name contains 广州),
// trying the extensions .jpg, .png, .gif, .bmp in this order, so that a .jpg of either kind
// comes before any .png. Empty when there is none, or when a name would lead out of res/.
QString FindAreaPicture(const QString &exeDir, const QString &province, const QString &city);

// Reads a picture file; throws Error with the picture reader's message when it cannot.
QImage ReadAreaPicture(const QString &fileName);

// The area window's inner size before any double click: 300 × 350 at 96 dpi.
QSize AreaWindowNormalSize(int dpi);
// The picture's natural size on a screen of dpi.
QSize AreaPictureNaturalSize(int dpi, QSize pictureSize);
// The inner size after a double click: back to the normal size when the window shows the
// picture at its natural width, otherwise the natural size.
QSize ToggledAreaWindowSize(int dpi, QSize pictureSize, QSize innerSize);
// Where the area window stands: its left edge at the main window's right edge (left plus
// width, frame included), its top at the main window's top.
QRect AreaWindowPlace(const QRect &mainFrame, QSize size);
// The picture inside the window: a 2-pixel margin, centred, scaled to fit with its
// proportions kept (small pictures are enlarged too).
QRect AreaPictureRect(QSize innerSize, QSize pictureSize);
constexpr int AreaWindowMargin = 2;

} // namespace pluvenor
