#pragma once
#include <QImage>
#include <QSize>

namespace pluvenor {

// The parameter help pictures behind the input labels of the main window, Tags 1 to 9:
// 1 return period P, 2 rainfall duration t, 3 flow correction factor k, 4 catchment area F,
// 5 runoff coefficient ψ, 6 number of pipes n, 7 pipe slopes, 8 pipe material,
// 9 ditch side slope m. They are drawn here rather than shipped as image files; the
// figures, tables and clause numbers are those of GB 50015-2019.
inline constexpr int HelpPictureCount = 9;

// Smallest text size, in pixels, that a picture may shrink its text to so that it fits.
inline constexpr int HelpPictureMinPixelSize = 11;

// The fixed size of picture `tag` (its size in the picture window); an invalid QSize for a
// tag without a picture.
QSize HelpPictureSize(int tag);

// The text size, in pixels, picture `tag` is drawn with: the largest size at which all of
// its text fits inside the picture without clipping. 0 when even the smallest size does
// not fit, and for a tag without a picture. Needs a QGuiApplication (fonts).
int HelpPictureTextPixelSize(int tag);

// Picture `tag`, drawn at HelpPictureSize(tag) on a white background; a null QImage for a
// tag without a picture. Needs a QGuiApplication (fonts).
QImage DrawHelpPicture(int tag);

} // namespace pluvenor
