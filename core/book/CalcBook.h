#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pluvenor {

class UserInterface;

// What the calculation book (计算书) shows: the segments of the sewer line as the network
// table holds them, and the lines of the title block.
struct CalcBookData {
    // One entry per segment in chain order, each the 20 cell texts of the table row in
    // column order (segment number, length, ... fall). Missing cells count as empty.
    QList<QStringList> rows;
    QString province;        // the main window's selection
    QString city;
    // The title block's formula line and return periods, as the calculation used them
    // (CalcBookDataOf): one formula's display text, or each formula with the segments it
    // served; the return periods in years ("3", or "3、5").
    QString formulaText;
    QString returnPeriods;
    QString defaultMaterial; // the main window's default pipe material
};

// The table holds nothing to write: no row, or one row whose segment number is blank.
bool CalcBookRowsEmpty(const QList<QStringList> &rows);

// The proposed file name of the save dialog: "<province>-<city> 室外详算结果.xlsx".
QString CalcBookProposedName(const QString &province, const QString &city);

// The chosen name with its extension replaced by (or, without one, extended with) ".xlsx".
QString CalcBookTargetName(const QString &chosenName);

// The whole .xlsx package of the book, in memory: the template carried in the program,
// filled with the data. Throws Error when the template cannot be read or packed.
QByteArray BuildCalcBook(const CalcBookData &data);

enum class CalcBookReplaced {
    Nothing,      // there was no book of that name
    OldToTrash,   // the old book went to the desktop's trash
    OldOverwritten, // no trash on this desktop: the new book replaced the old one in one step
};

// Writes the book to `target`. The new book is complete on disk beside the target before
// the old one (if any) is moved to the trash; where there is no trash the complete new
// file is renamed over the old one. On any failure the old book stays where it was and
// Error is thrown: "创建文件不成功，请确定文件是否被占用！" when the target cannot be
// replaced, a message naming the file otherwise.
CalcBookReplaced WriteCalcBook(const QString &target, const CalcBookData &data);

// The toolbar's "输出结果": checks the table, asks for the file name through
// `askFileName(proposedName, filter)` (an empty answer cancels), writes the book and
// reports failures through `ui`. Returns the written file, or an empty text when nothing
// was written. Opening the book is the window's next step (OpenCalcBook).
QString ExportCalcBook(const CalcBookData &data, UserInterface &ui,
                       const std::function<QString(const QString &, const QString &)> &askFileName);

// The filter of the save dialog, in the "description|pattern|description|pattern" form of
// the program's file dialogs.
QString CalcBookFileFilter();

// Opens the book with the desktop's default application for .xlsx files.
bool OpenCalcBook(const QString &path);

} // namespace pluvenor
