#pragma once
#include "book/CalcBook.h"

namespace pluvenor {

class NetworkTable;
class StormCalcModel;

// The book's data as the main window stands in mode 4: the table's segments, the selected
// province and city, the formula and return period of the last calculation and the
// default material.
CalcBookData CalcBookDataOf(const NetworkTable &table, const StormCalcModel &model);

} // namespace pluvenor
