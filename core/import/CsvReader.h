#pragma once
#include "import/SheetRows.h"

#include <QByteArray>

namespace pluvenor {

// A CSV file as spreadsheet programs save it: UTF-8 with or without a byte-order mark, a
// UTF-16 file with its mark, or GBK (what a Chinese Excel saves as "CSV"); bytes that are no
// valid UTF-8 are taken as GBK. Fields are separated by commas, or by tabs when the first
// record holds more tabs than commas (a table copied out of a spreadsheet). A field in
// double quotes may hold separators, doubled quotes and line breaks. CR, LF or CR LF end a
// record; every record counts as one row, a blank line too. Empty fields are not kept; a
// field that holds something beyond MaxSheetRows or MaxSheetColumns makes it throw Error
// (SheetLimitText), and so does a file of more than MaxSheetCells fields with content.
SheetRows ReadCsv(const QByteArray &bytes);

} // namespace pluvenor
