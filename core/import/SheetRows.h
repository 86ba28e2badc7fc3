#pragma once
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace pluvenor {

// The most a table to import may span. A sewer line of 100 000 segments is far beyond any
// design, and 256 columns (A…IV) hold the line's 35 columns many times over. A cell that
// holds something beyond them makes the reader refuse the file (SheetLimitText), so that
// its memory and time follow what the table means, not how far out a file puts one cell.
constexpr int MaxSheetRows = 100000;
constexpr int MaxSheetColumns = 256;
// Nor may it hold more than 2 million cells with content (20 on each of 100 000 rows): a
// cell costs some 70 bytes, and a file of tiny cells must not reach gigabytes within the
// other two limits.
constexpr qint64 MaxSheetCells = 2000000;

// The message of a reader that met a cell beyond the limits (row as shown, 1 for the first;
// column 0-based, -1 when the row itself is too far down).
inline QString SheetLimitText(int row, int column)
{
    using namespace Qt::Literals::StringLiterals;
    if (column < 0)
        return u"第%1行超出了可导入的范围（最多%2行）"_s.arg(row).arg(MaxSheetRows);
    return u"第%1行第%2列超出了可导入的范围（最多%3列）"_s.arg(row).arg(column + 1).arg(MaxSheetColumns);
}

// The message of a reader that met more cells than MaxSheetCells, at row `row`.
inline QString SheetCellsLimitText(int row)
{
    using namespace Qt::Literals::StringLiterals;
    return u"到第%1行，有内容的单元格超过了可导入的范围（最多%2个）"_s.arg(row).arg(MaxSheetCells);
}

// What a cell is besides its text.
enum class SheetCellKind : unsigned char {
    Plain,
    DateTime,       // a number shown as a date or a time: its text is the serial number
    FormulaNoValue, // a formula whose result the file does not hold: its text is empty
};

struct SheetCell {
    int column = 0; // 0-based: column A is 0
    QString text;
    SheetCellKind kind = SheetCellKind::Plain;
};

// One row of a spreadsheet or CSV file. `number` is the row as the spreadsheet program
// shows it (1 for the first), so that a message can point the user to it. Only the cells
// that hold something are kept, left to right (a row with one cell far out costs one
// cell); a cell that is not there reads as an empty text.
struct SheetRow {
    int number = 0;
    std::vector<SheetCell> cells;

    const SheetCell *find(int column) const
    {
        const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                         [](const SheetCell &c, int col) { return c.column < col; });
        return it != cells.end() && it->column == column ? &*it : nullptr;
    }
    QString text(int column) const
    {
        const SheetCell *c = find(column);
        return c ? c->text : QString();
    }
    // The texts from column A to the last cell kept.
    QStringList texts() const
    {
        QStringList out;
        for (const SheetCell &c : cells) {
            while (out.size() < c.column)
                out << QString();
            out << c.text;
        }
        return out;
    }
};

// Merged cells of a worksheet: only the top-left cell of the area holds the text. Rows are
// numbered as shown, columns 0-based; both ends included.
struct MergedArea {
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

// The rows of a table top to bottom, and the merged areas of a workbook's sheet (a CSV
// file has none).
struct SheetRows : std::vector<SheetRow> {
    std::vector<MergedArea> merged;
};

} // namespace pluvenor
