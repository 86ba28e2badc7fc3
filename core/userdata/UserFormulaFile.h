#pragma once
#include "common/TextCodec.h"

#include <QString>
#include <QStringList>

namespace pluvenor {

// The user formula file "自定义暴雨强度公式.txt": one record per line, fields separated by
// "|" (a field that begins with a double quote runs to its closing quote). Lines are
// classified on their trimmed text.
enum class UserLineKind { Comment, Blank, Hide, Formula };

QStringList SplitUserFormulaFields(const QString &line); // fields as stored, not trimmed
UserLineKind ClassifyUserFormulaLine(const QString &line);

// Reads the file into lines (CR, LF and CR LF all end a line); the encoding read from
// its byte-order mark (GBK without one) is returned in *encoding.
QStringList ReadUserFormulaFile(const QString &path, TextEncoding *encoding = nullptr);

// Ids of database formulas the user deleted: the fields after the first of the first
// hide line (a line whose first field is "0").
QStringList HiddenFormulaIds(const QStringList &lines);

} // namespace pluvenor
