#pragma once
#include <QStringList>
#include <vector>

namespace pluvenor {

// One row of a spreadsheet or CSV file as its cell texts, left to right from column A (a
// cell that is not there reads as an empty text). `number` is the row as the spreadsheet
// program shows it (1 for the first), so that a message can point the user to it.
struct SheetRow {
    int number = 0;
    QStringList cells;
};
using SheetRows = std::vector<SheetRow>;

} // namespace pluvenor
