// What the import fuzz targets check of every input: the rows a reader gives keep their
// promises (rows top to bottom and columns left to right within the limits, only cells
// that hold something), and a table the import takes writes a data file that reads back to
// the same cells within the data file reader's cap. Anything else (an exception other than
// Error, a crash, a sanitizer report) is a finding.
#pragma once
#include "common/UserFileRead.h"
#include "import/TableImport.h"
#include "network/NetworkFile.h"
#include "network/NetworkTable.h"

#include <cstdio>
#include <cstdlib>

namespace pluvenor::fuzz {

[[noreturn]] inline void finding(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

inline void checkImportOf(const SheetRows &rows)
{
    int lastRow = 0;
    for (const SheetRow &row : rows) {
        if (row.number <= lastRow || row.number > MaxSheetRows)
            finding("rows out of order or beyond the limit");
        lastRow = row.number;
        int lastColumn = -1;
        for (const SheetCell &cell : row.cells) {
            if (cell.column <= lastColumn || cell.column >= MaxSheetColumns)
                finding("cells out of order or beyond the limit");
            lastColumn = cell.column;
        }
    }
    const NetworkImport imported = ImportNetworkRows(rows);
    if (!imported.error.isEmpty())
        return;
    if (imported.rows.empty())
        finding("an import without rows and without an error");
    NetworkTable table;
    table.setRows(std::vector<NetworkTable::Row>(imported.rows));
    const QByteArray bytes = WriteNetworkFileBytes(table);
    if (bytes.size() > UserFileSizeCap)
        finding("an import whose data file passes the reader's cap");
    const NetworkFileContent again = ParseNetworkFileBytes(bytes);
    if (!again.error.isEmpty()) {
        std::fprintf(stderr, "the data file of an import does not read: %s\n", again.error.toUtf8().constData());
        std::abort();
    }
    NetworkTable reread;
    ApplyNetworkFileContent(reread, again);
    if (reread.rowCount() != table.rowCount())
        finding("the data file of an import reads back to another number of rows");
    for (int r = 1; r <= table.rowCount(); ++r)
        for (int c = 0; c < NetworkColumnCount; ++c)
            if (reread.cell(r, c) != table.cell(r, c)) {
                std::fprintf(stderr, "cell %d,%d: \"%s\" reads back as \"%s\"\n", r, c,
                             table.cell(r, c).toUtf8().constData(), reread.cell(r, c).toUtf8().constData());
                std::abort();
            }
}

} // namespace pluvenor::fuzz
