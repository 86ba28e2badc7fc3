#pragma once
#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <utility>
#include <vector>

namespace pluvenor {

// A picture the book carries on a sheet of its own after the calculation sheet.
struct CalcBookPicture {
    QByteArray png;
    QSizeF sizeMm; // its size on paper
};

// The sheet name of the profile picture.
QString CalcBookProfileSheetName(); // "纵断面图"

// Adds the sheet 纵断面图 holding the picture at its paper size to the parts of a book: the
// sheet, its drawing and the picture, and their entries in [Content_Types].xml, the
// workbook and the workbook's relationships (which the parts must hold).
void AddProfileSheet(std::vector<std::pair<QString, QByteArray>> &parts, const CalcBookPicture &picture);

} // namespace pluvenor
