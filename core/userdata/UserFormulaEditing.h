#pragma once
#include "common/Error.h"
#include "common/TextCodec.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pluvenor {

struct TFormulaObject;

// The write side of the user formula file "自定义暴雨强度公式.txt": the rules that add,
// correct, delete and hide formulas over its lines, and the rewrite of the whole file.
// Lines are never reordered, except that a modified formula's line moves to the end;
// comment, blank and hide lines keep their place.

// The three choices of the formula dialog, each an index of its list.
enum FormulaUnitChoice { UnitQ = 0, UnitIMmMin = 1, UnitIMmH = 2 };
enum FormulaStyleChoice { StyleOne = 0, StyleTwo = 1 };
enum FormulaLogChoice { LogLg = 0, LogLn = 1 };

// unit 17 / 34 / 50, style +256 / +512, logarithm +4096 / +8192.
int ComposeFormulaType(int unitIndex, int styleIndex, int logIndex);

// The dialog's choices for a stored type code; an empty choice leaves its list as it is.
struct FormulaChoices {
    std::optional<int> unit, style, log;
};
FormulaChoices FormulaChoicesFromType(int code);

// The twelve codes the dialog can write (4369 … 8754).
bool IsDialogFormulaType(int code);

// What one stored formula line holds, as the user typed it (trimmed).
struct UserFormulaInput {
    QString province, city;
    int type = 0;
    QString a1;
    QString c; // the second coefficient box: field c for 样式一, field a1c for 样式二
    QString b, n;
};

// The nine fields id|province|city|type|a1|c|a1c|b|n, joined as they are.
QString ComposeUserFormulaLine(int id, const UserFormulaInput &input);
// The formula object a stored line becomes (title "自定义", no area, source or condition).
TFormulaObject UserFormulaObject(const QString &id, const UserFormulaInput &input);

// A field that holds "|" or a line break, or begins with a double quote, would change how
// the line is split: such a field cannot be stored.
bool IsStorableUserFormulaField(const QString &text);

// The composed formula run through the evaluator for P and t (the dialog's check: P = 2,
// t = 10), as the calculation will run it later; nullopt when it computes, else the
// evaluator's message.
std::optional<QString> UserFormulaEvaluationError(const UserFormulaInput &input, double P = 2, double t = 10);

// A line of the user formula file that an edit cannot use: the message names the file and
// the line ("文件“自定义暴雨强度公式.txt”第3行：…"); EditUserFormulaFile gives the file's
// whole path instead.
class UserFormulaLineError : public Error {
public:
    UserFormulaLineError(int line, const QString &reason);
    int line() const { return m_line; } // from 1
    const QString &reason() const { return m_reason; }

private:
    int m_line;
    QString m_reason;
};

// The smallest id from 50001 up that no formula line uses. A formula line whose first
// field is not an integer throws UserFormulaLineError (the file is then not written).
int NextUserFormulaId(const QStringList &lines);

// Removes every formula line whose first field, read as an integer, equals id (scanning
// from the last line to the first, comment and blank lines skipped). A formula line
// whose first field is not an integer throws UserFormulaLineError before anything is removed.
void RemoveUserFormulaLines(QStringList &lines, int id);

// Removes the first formula line whose trimmed first field is id; false when none.
bool RemoveFirstUserFormulaLine(QStringList &lines, const QString &id);

// Adds id to the first hide line ("0|…"), or appends the hide line "0|id".
void HideDatabaseFormula(QStringList &lines, const QString &id);

// The bytes of the file in `encoding`, every line ended by CR LF. GBK text holding a
// character GBK cannot represent is written as UTF-8 with a byte-order mark instead (the
// readers accept it), so that no name ever turns into "?".
QByteArray EncodeUserFormulaLines(const QStringList &lines, TextEncoding encoding, TextEncoding *written = nullptr);

// The file as an edit starts from it: its lines and the encoding it was read in; no file
// gives no lines (GBK). A file that exists but could not be read completely (no right to
// read it, larger than the cap, a FIFO or a device) throws Error and is left alone:
// rewriting it with the edited lines would lose everything that was not read.
struct UserFormulaFileLines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Gbk;
};
UserFormulaFileLines ReadUserFormulaFileForEdit(const QString &path);

// Rewrites the whole file in `encoding` through a temporary file beside it (WriteWholeFile):
// a failure throws Error and leaves the old file as it was.
void WriteUserFormulaFile(const QString &path, const QStringList &lines, TextEncoding encoding);
// The same in the encoding the file has now (GBK when it is new); a file that cannot be
// read completely throws Error as ReadUserFormulaFileForEdit does.
void WriteUserFormulaFile(const QString &path, const QStringList &lines);

// One edit of the file, held locked (UserFileLock) from the read to the write, so that two
// programs editing at once both keep their change: `edit` changes the lines read and
// returns true to have them written, false to leave the file as it is. Throws Error as the
// read, the lock and the write do; nothing is written then.
bool EditUserFormulaFile(const QString &path, const std::function<bool(QStringList &lines)> &edit);

} // namespace pluvenor
