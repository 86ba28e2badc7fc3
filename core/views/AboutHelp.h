#pragma once
#include <QString>

namespace pluvenor {

// The three lines of the about box.
QString AboutVersionText(const QString &version);           // "版本：Ver2.17"
QString AboutFormulaCountText(const QString &formulaCount); // "公式总数：…"
QString AboutLastUpdateText(const QString &databaseDate);   // "最后更新：…"

// The user manual's file name as it ships beside the program.
inline const QString UserManualFileName = QStringLiteral("软件说明书.html");
// The first file of the program folder (not its subfolders) whose name begins with
// "软件说明书", else of ../share/pluvenor where a system install puts it; empty when there
// is none, and the help item then does nothing.
QString FindUserManual(const QString &exeDir);

// When no program of the desktop opens a file (the manual, a calculation book, a picture)
// or an address: says so, naming where the file is.
QString NoProgramOpensFileText(const QString &path);
QString NoProgramOpensAddressText(const QString &address);

// Once a tooltip has been shown, the next one follows this long after the pointer moves
// on to another control with a tooltip.
constexpr int NextToolTipDelayMs = 100;

} // namespace pluvenor
