#pragma once
#include "profile/ProfilePath.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace pluvenor {

// One calculated segment of a sewer line, as its row holds it. A chain names its manholes
// by the numbers of its segment numbers ("3-4": from 3 to 4).
struct ProfileRow {
    QString segment; // 管段编号, for messages
    QString startManhole, endManhole;
    double length = 0;        // m
    double slopePermille = 0; // ‰
    double height = 0;        // m: the pipe's outer diameter, or a ditch's depth
    double groundStart = 0, groundEnd = 0;
    double invertStart = 0, invertEnd = 0;
    QString sizeText; // the 管径 row
};

// The manholes a path may start or end at, in the order the rows name them.
QStringList ProfileManholeIds(const std::vector<ProfileRow> &rows);

// A plot scale box (1:N): a number from 1 to 100000 in digits and the point. Throws Error "[横向比例]数值有误，请检查！"
// (the box's caption) otherwise.
double ProfileScaleOfText(const QString &text, const QString &caption);
QString ProfileScaleCaptionH(); // "横向比例"
QString ProfileScaleCaptionV(); // "纵向比例"

// The path drawn: from the manhole `from` down to `to`. Without `from`, the path that
// reaches `to` from a source along the longest length (without `to` as well: the longest
// of the line from a source to an outlet); without `to`, down to the outlet. Stations start
// at 0 at the first manhole. Throws Error naming an unknown manhole, a `to` that is not
// downstream of `from`, or a cycle.
ProfilePath ProfilePathOfRows(const std::vector<ProfileRow> &rows, const QString &from = {}, const QString &to = {});

} // namespace pluvenor
