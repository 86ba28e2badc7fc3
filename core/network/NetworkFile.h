#pragma once
#include "network/NetworkTable.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace pluvenor {

// The network data file: line 1 the title "室外详细计算文件，版本号1.10，" + the maker's web
// address, then one line per column (heading, then the cells of rows 1…n) joined by
// commas; fields with a blank, a control character, a comma or a double quote are quoted.
// Written in GBK without a mark, or in UTF-8 with a mark when a cell holds a character
// GBK cannot hold; CR LF line ends. Read: versions 1.10 and 1.00 (no additional-flow line;
// it reads 0), GBK or a UTF-8 / UTF-16 mark, CR, LF or CR LF.

// The title line this program writes for a line of today (version 1.10).
QString NetworkFileTitle();
// The title line of version 1.20, written for a line that uses manholes, elevations or
// the design inputs: "室外详细计算文件，版本号1.20，最小覆土=0.70，起点管内底标高=8.000，" and the
// maker's web address; the part of the start invert only when one is given, then the book's
// title block, each field only when given: "工程名称=…，设计=…，校对=…，审核=…，" (in a name, "%",
// "，" and control characters as %XX of their UTF-8 bytes). Readers of 1.10 look for the title
// word only, so the line inputs sit there unseen by them.
QString NetworkFileTitle120(const QString &minCover, const QString &startInvert,
                            const NetworkTable::BookTitle &bookTitle = {});

// Why a field of the book's title block (named `field`, e.g. "工程名称") cannot be kept as
// typed, or empty: a control character (it would break the line or vanish from the book) or
// more than BookTitleFieldLimit characters.
constexpr int BookTitleFieldLimit = 100;
QString BookTitleFieldProblem(const QString &field, const QString &text);

// The fields of one line, and one line made of fields, with the quoting of the format.
QStringList SplitNetworkFileLine(const QString &line);
QString JoinNetworkFileLine(const QStringList &fields);

// The whole file as bytes (title, 20 column lines, CR LF after each; version 1.20 when the
// line uses a stored column 20…32 or a line input: then also one line per stored column).
QByteArray WriteNetworkFileBytes(const NetworkTable &table);

// A file read whole: the data rows to load, or the message that says why not.
struct NetworkFileContent {
    std::vector<NetworkTable::Row> rows; // every column the file names; others empty
    std::vector<bool> namedColumns;      // per column: the file has a line for it
    QString error;                       // empty when the content can be applied; else the text of the "错误" box
    QString minCover, startInvert;       // the line inputs of a version 1.20 title; empty otherwise
    NetworkTable::BookTitle bookTitle;   // the book's title block of a version 1.20 title
};
// Parses the whole file before anything is loaded: the title word, every column line of
// the same field count, at least one data row, a line for every column (the additional
// flow of a version 1.00 file reads 0). The lines of columns 20…32 are optional (a file of
// 1.10 or 1.00 has none: they read empty). A file cut short or with a line of another field
// count is refused as a whole, and so is a file whose rows hold what the row dialog refuses:
// a length of 0, a slope out of range, an id or material name UnwritableTextProblem names
// (the message names the segment and the column).
NetworkFileContent ParseNetworkFileBytes(const QByteArray &bytes);

// Puts parsed content into the table (row count of the file; unnamed columns keep their
// former texts in the rows that remain; columns 20…33 and the line inputs are always
// those of the file). No recalculation, no renumbering, totals untouched.
void ApplyNetworkFileContent(NetworkTable &table, const NetworkFileContent &content);

// The file name saving uses for the chosen one: its extension replaced by ".txt" (added
// when it has none); empty for a blank name.
QString NetworkSaveFileName(const QString &chosen);

// Writes the table to the file whole and atomically (WriteWholeFile); the old file stays as
// it was when writing fails, and a target that is not a regular file (a FIFO, a device) is
// refused. Empty on success, else the message to show.
QString WriteNetworkFile(const NetworkTable &table, const QString &path);
// Reads and parses a file (ParseNetworkFileBytes); a read failure is in error.
NetworkFileContent ReadNetworkFile(const QString &path);

// The toolbar buttons 保存数据 and 载入数据 with their questions and messages: empty table
// → "没有数据可以保存！"; the save dialog proposes the file the line was loaded from or last
// saved as (NetworkTable::fileName, as .txt), else "室外详算数据.txt"; loading over changes
// not saved offers 保存 / 不保存 / 取消 (NetworkTableMayClose), over a saved line with data it
// asks "载入数据会使现有的数据丢失，继续吗？"; a file that is not a network file or is damaged
// leaves the table unchanged with a message. True when a file was written / loaded; the
// table then counts as saved, under that file's name.
bool SaveNetworkFile(NetworkTable &table, NetworkUserInterface &ui);
bool LoadNetworkFile(NetworkTable &table, NetworkUserInterface &ui);
// The two halves of LoadNetworkFile, for a loader of more kinds of file: the question and
// the open dialog with `filter` (empty: nothing to load), and a data file read into the table.
QString AskNetworkFileToLoad(NetworkTable &table, NetworkUserInterface &ui, const QString &filter);
bool LoadNetworkFileAt(NetworkTable &table, NetworkUserInterface &ui, const QString &path);

// Closing the program with a sewer line changed since it was last saved or loaded (or
// never saved) asks "室外详算的数据还没有保存，要保存吗？" with 保存 / 不保存 / 取消; 保存 saves as
// 保存数据 does. True when the program may close: nothing to save, 不保存, or saved; a
// cancelled or failed save, and 取消, keep it open.
bool NetworkTableMayClose(NetworkTable &table, NetworkUserInterface &ui);
QString NetworkSaveBeforeCloseQuestion();

} // namespace pluvenor
