#pragma once
#include "book/CalcBook.h"
#include "network/NetworkTable.h"

#include <vector>

namespace pluvenor {

class StormCalcModel;

// The book's data of the sewer line: the table's segments; the formula, return periods and
// place from what the last calculation recorded for each segment (never the selection of
// now); the main window's default material. Throws Error when a segment has no record (the
// table changed since its last calculation), so that no book contradicts its numbers.
CalcBookData CalcBookDataOf(const NetworkTable &table, const StormCalcModel &model);

// The title block's formula line: one formula's display text alone, or each formula in the
// order of first use with the segments it served, runs of neighbours joined by " ~ ":
// "1-2 ~ 17-18：q=…；18-19 ~ 40-41：q=…". segments and basis run in parallel.
QString CalcBookFormulaLine(const QStringList &segments, const std::vector<SegmentBasis> &basis);
// The return periods used, smallest first, in general form, joined by "、" ("3", "3、5").
QString CalcBookReturnPeriods(const std::vector<SegmentBasis> &basis);

// 输出结果 of the sewer line. A table that does not stand as its last calculation left it
// with the settings of now asks first whether to calculate (初算, 复算 or 取消); a
// calculation that stops writes no book. Then as ExportCalcBook; the written book, or an
// empty text when none was written.
QString ExportNetworkCalcBook(NetworkTable &table, StormCalcModel &model, NetworkUserInterface &ui);

} // namespace pluvenor
