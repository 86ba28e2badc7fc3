#pragma once
#include "profile/ProfileDrawing.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class QPainter;

namespace pluvenor {

enum class ProfileFileFormat { Svg, Png, Pdf, Dxf };

// The format of a file name by its extension in any case (.svg, .png, .pdf, .dxf); none
// for another extension.
std::optional<ProfileFileFormat> ProfileFormatOfFileName(const QString &fileName);
// The message for a file name of another extension.
QString ProfileExtensionMessage(const QString &fileName);
// The save dialog's filters, in the order of ProfileFileFormat, and the suffix of one
// ("dxf" for index 3; an index out of range is taken as the nearest).
QStringList ProfileFileFilters();
QString ProfileFileSuffix(int filterIndex);

// White paper around the drawing in every picture, mm.
constexpr double ProfilePaperMargin = 10;
// The paper of a drawing with its margins, mm.
QSizeF ProfilePaperSize(const ProfileDrawing &drawing);

// Draws the profile on a painter whose device has pixelsPerMm pixels per paper millimetre,
// the paper's top left corner at the device's origin. Lines are at least minLinePixels wide
// (a thin line on a small bitmap would vanish).
void PaintProfile(QPainter &painter, const ProfileDrawing &drawing, double pixelsPerMm, double minLinePixels = 0);

// The bitmap's resolution: 8 pixels per mm (203 dpi), less for a long path so that the
// picture stays within 16 000 pixels across and 12 million pixels in all.
double ProfilePngPixelsPerMm(const ProfileDrawing &drawing);
QImage ProfileImage(const ProfileDrawing &drawing, double pixelsPerMm);

// The file's bytes in a format; Error when an encoder fails.
QByteArray ProfileFileBytes(const ProfileDrawing &drawing, ProfileFileFormat format);

// Writes the drawing whole to fileName in the format of its extension (a failed write
// leaves an old file as it was). Throws Error with the reason.
void WriteProfileFile(const ProfileDrawing &drawing, const QString &fileName);

} // namespace pluvenor
