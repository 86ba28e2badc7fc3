#pragma once
#include "import/SheetRows.h"
#include "network/NetworkTable.h"

#include <QString>
#include <vector>

namespace pluvenor {

// A sewer line typed into a spreadsheet, taken into the network table: one row per
// segment, the columns found by their headings wherever they stand (the data file's column
// names such as "管段长度m", the calculation book's captions such as "管长L（米）", or the
// same names with another unit: "管段长度km", "本段面积m2", "汇水面积(m²)"). Columns with
// other headings are ignored. The heading row is the first row that names at least three
// known columns; rows above it (a title block) and blank rows below it are skipped.
//
// Cells become the texts the row dialog writes: length m with 2 decimals, area ha with 4,
// P 1, ψ 3, additional flow L/s 2 (an empty cell 0), slope ‰ as FormatSlope (an empty
// cell is filled by the calculation with the default slope), each within the row dialog's
// range (a length above 0, a slope within MaxSlopePermille); a ditch's material as its descriptor
// ("梯形明沟 n=0.013 m=2"), its bottom width in general form. The optional columns of a
// branched line: manhole ids (起点井号, 终点井号), ground elevations in m with 3 decimals
// (negative ones too), 管段类型 and 道路类型 as one of their choices; a ditch's 明沟衬砌 and
// 明沟总深m (3 decimals), which a pipe row leaves empty; a start invert only on a source.
// Manhole ids, segment ids and material names as UnwritableTextProblem allows. A segment id
// the file gives stays; a row without one is named as the row dialog names it (NewSegmentId).
// Computed columns stay empty for the calculation.
struct NetworkImport {
    std::vector<NetworkTable::Row> rows;
    QString error; // empty when every row was read; else why not, naming row and column
};
NetworkImport ImportNetworkRows(const SheetRows &sheet);

// A table file read whole: an .xlsx workbook (told by its content, a zip package) or a CSV
// file; its rows imported as above. A file that cannot be read gives the reason in error.
NetworkImport ReadNetworkImportFile(const QString &path);

// Whether 载入数据 takes the file as a table to import (.csv, .xlsx) rather than a data file.
bool IsNetworkImportFileName(const QString &path);

// The filter of 载入数据's open dialog: the data file, the two table files, all files.
QString NetworkLoadFileFilter();

// 载入数据 (the toolbar's tag 3): asks as LoadNetworkFile does before replacing a table with
// data, then loads the chosen data file, or imports a .csv or .xlsx file. A file that cannot
// be read or imported leaves the table unchanged and says why in an error box. An imported
// table counts as not saved (it has no data file yet). True when the table was replaced.
bool LoadNetworkFileOrTable(NetworkTable &table, NetworkUserInterface &ui);

} // namespace pluvenor
