#pragma once
#include "book/CalcBook.h"

#include <QByteArray>

namespace pluvenor {

// The calculation book as a PDF file, drawn by the program itself for users without a
// spreadsheet program. It is drawn from the parts of the .xlsx book (BuildCalcBookParts),
// so that it shows what the workbook shows, laid out as the workbook prints: the cells,
// texts and number formats of the sheet, its column widths and row heights, merged cells,
// borders, the page setup (A4 landscape, one page wide, centred, the margins), the rows
// repeated on every page (print titles) and the footer "第 N 页 共 M 页".
// Throws Error when the parts cannot be read.
QByteArray BuildCalcBookPdf(const CalcBookData &data);
QByteArray CalcBookPdfOfParts(const CalcBookParts &parts);

} // namespace pluvenor
