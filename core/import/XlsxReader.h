#pragma once
#include "import/SheetRows.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace pluvenor {

// The first worksheet of an .xlsx workbook (the first in the workbook's own order, found
// through its relationship, not by a part name), read with libzip and an XML stream reader:
// no spreadsheet program is needed. Shared strings (rich-text runs joined, phonetic hints
// left out), inline strings, numbers (their stored text, such as "30" or "1E-3"), booleans
// ("TRUE"/"FALSE"), formula results and error values are cell texts; empty and missing cells
// read as empty texts and are not kept; rows without cells are left out. A number shown as
// a date or a time (by a built-in or a custom number format of the cell) and a date cell
// are marked SheetCellKind::DateTime, a formula whose result the file does not hold
// FormulaNoValue; the sheet's merged areas come with the rows. Text nested however deep is
// read without recursion. Throws Error with a message that says what is wrong when the
// bytes are no workbook or a part of it cannot be read, and when a cell that holds
// something lies beyond MaxSheetRows or MaxSheetColumns (SheetLimitText) or is one more than
// MaxSheetCells.
SheetRows ReadXlsxFirstSheet(const QByteArray &bytes);

// The same from the XML of the sheet, its shared strings and its styles, without the zip
// package around them (the fuzz target reads the parts this way).
SheetRows ReadWorksheetParts(const QByteArray &sheet, const std::optional<QByteArray> &sharedStrings,
                             const std::optional<QByteArray> &styles);

// A cell reference such as "AA12": the 0-based column (26) and the 1-based row (12);
// nothing for a text that is no reference within the sheet limits (XFD1048576).
struct CellReference {
    int column = 0;
    int row = 0;
};
std::optional<CellReference> ParseCellReference(QStringView reference);

} // namespace pluvenor
