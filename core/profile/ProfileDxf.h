#pragma once
#include "profile/ProfileDrawing.h"

#include <QByteArray>

namespace pluvenor {

// The names a CAD program looks for: a text style on an SHX font with a Chinese big font,
// so that the GBK texts show in any AutoCAD without a TrueType substitution. LibreCAD (2.2)
// ignores the style's fonts and draws a text in its own stroke font of the style's *name*,
// its "standard" font when it has none of that name, which holds no Chinese glyph at all:
// the style is named after LibreCAD's widest CJK font, KST32B (the Japanese JIS kanji, 2312
// of the 3755 common GB 2312 characters, 纵, 图, 设, 计, 标, 检 and 编 not among them;
// LibreCAD ships no font with more).
constexpr char16_t ProfileDxfTextStyle[] = u"kst32b";
constexpr char ProfileDxfShxFont[] = "txt.shx";
constexpr char ProfileDxfBigFont[] = "gbcbig.shx";

// The drawing as an ASCII DXF of release 12 (AC1009), code page ANSI_936: every text in GBK
// (a character GBK lacks is written as \U+XXXX; one beyond the basic plane, which \U+ cannot
// carry, throws Error naming it), coordinates in paper millimetres, each
// entity on its layer with the layer's colour (BYLAYER), CR LF line ends.
QByteArray ProfileDxf(const ProfileDrawing &drawing);

} // namespace pluvenor
