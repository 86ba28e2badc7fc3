#pragma once
#include "book/CalcBookProfileSheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace pluvenor {

class UserInterface;

// What the calculation book (计算书) shows: the segments of the sewer line as the network
// table holds them, and the lines of the title block.
struct CalcBookData {
    // One entry per segment in chain order, each the 20 cell texts of the table row in
    // column order (segment number, length, ... fall). Missing cells count as empty.
    QList<QStringList> rows;
    QString province; // the main window's selection
    QString city;
    // The title block's formula line and return periods, as the calculation used them
    // (CalcBookDataOf): one formula's display text, or each formula with the segments it
    // served; the return periods in years ("3", or "3、5").
    QString formulaText;
    QString returnPeriods;
    QString defaultMaterial; // the main window's default pipe material: shown when no row names one
    // The title block's fields of the line (its data file's title line); an empty one is a
    // blank to fill in by hand.
    QString project;  // 工程名称
    QString designer; // 设计
    QString checker;  // 校对
    QString reviewer; // 审核
    // 管道连接方式: "管顶平接" for a line whose elevations were calculated; empty otherwise.
    QString connection;
    // Columns after T, for a line with manholes or elevations: each a heading and the index
    // of the cell of every row it shows. None for a line of today, whose book stays as it was.
    struct ExtraColumn {
        QString heading;
        int cell = 0;
    };
    std::vector<ExtraColumn> extraColumns;
    // The sheet 设计校核: one entry per finding of the design checks, each the texts of
    // segment, check, value, limit, clause, severity and note; none: every segment passes.
    QList<QStringList> findings;
    // The longitudinal profile of a line with elevations, on a second sheet; none when empty.
    CalcBookPicture profile;
};

// The table holds nothing to write: no row, or one row whose segment number is blank.
bool CalcBookRowsEmpty(const QList<QStringList> &rows);

// The proposed file name of the save dialog: "<province>-<city> 室外详算结果.xlsx".
QString CalcBookProposedName(const QString &province, const QString &city);

// The chosen name with its extension replaced by (or, without one, extended with) ".xlsx";
// a name ending in ".pdf" (any case) asks for the PDF book and ends in ".pdf".
QString CalcBookTargetName(const QString &chosenName);

// The parts of the .xlsx package of the book, filled with the data, by path inside the
// package ([Content_Types].xml first). The PDF book is drawn from the same parts.
using CalcBookParts = std::vector<std::pair<QString, QByteArray>>;
CalcBookParts BuildCalcBookParts(const CalcBookData &data);

// The whole .xlsx package of the book, in memory: the template carried in the program,
// filled with the data. Throws Error when the template cannot be read or packed.
QByteArray BuildCalcBook(const CalcBookData &data);

enum class CalcBookReplaced {
    Nothing,        // there was no book of that name
    OldToTrash,     // the old book went to the desktop's trash
    OldOverwritten, // no trash on this desktop: the new book replaced the old one in one step
};

// The steps of WriteCalcBook, in order; a test may stop the writer after any of them.
enum class CalcBookWriteStep {
    NewBookWritten, // the new book is complete in a temporary file beside the target
    OldBookKept,    // the old book has a second name in a private folder beside the target
    NewBookInPlace, // the new book has the target's name (one rename over the old one)
    OldBookInTrash, // the old book's second name went to the trash
};

// Writes the book to `target`: the PDF book when its name ends in ".pdf" (any case), else
// the .xlsx package. The new book is complete on disk beside the target and the
// old one (if any) keeps a second name before the new one is renamed over it; only then
// does the old one go to the trash. Stopped at any point, the target holds either the
// complete old book or the complete new one. Where there is no trash, the old book is
// simply replaced. On any failure the old book stays where it was and Error is thrown:
// "创建文件不成功，请确定文件是否被占用！" when the target cannot be replaced, a message
// naming the file otherwise. `afterStep`, when given, is called after each step (tests).
CalcBookReplaced WriteCalcBook(const QString &target, const CalcBookData &data,
                               const std::function<void(CalcBookWriteStep)> &afterStep = {});

// The toolbar's "输出结果": checks the table, asks for the file name through
// `askFileName(proposedName, filter)` (an empty answer cancels), writes the book and
// reports failures through `ui`. Returns the written file, or an empty text when nothing
// was written. Opening the book is the window's next step (OpenCalcBook).
QString ExportCalcBook(const CalcBookData &data, UserInterface &ui,
                       const std::function<QString(const QString &, const QString &)> &askFileName);

// The filter of the save dialog, in the "description|pattern|description|pattern" form of
// the program's file dialogs.
QString CalcBookFileFilter();

// Opens the book with the desktop's default application for its type (.xlsx or .pdf).
bool OpenCalcBook(const QString &path);

} // namespace pluvenor
