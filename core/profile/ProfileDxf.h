#pragma once
#include "profile/ProfileDrawing.h"

#include <QByteArray>

namespace pluvenor {

// The names a CAD program looks for: a text style on an SHX font with a Chinese big font,
// so that the GBK texts show in any AutoCAD without a TrueType substitution.
constexpr char16_t ProfileDxfTextStyle[] = u"纵断文字";
constexpr char ProfileDxfShxFont[] = "txt.shx";
constexpr char ProfileDxfBigFont[] = "gbcbig.shx";

// The drawing as an ASCII DXF of release 12 (AC1009), code page ANSI_936: every text in GBK
// (a character GBK lacks is written as \U+XXXX), coordinates in paper millimetres, each
// entity on its layer with the layer's colour (BYLAYER), CR LF line ends.
QByteArray ProfileDxf(const ProfileDrawing &drawing);

} // namespace pluvenor
