#pragma once
#include <QString>

namespace pluvenor {

// The program's version: the formula database must carry the same text in its first
// options row, and the caption and about box show it.
inline const QString ProgramVersion = QStringLiteral("2.17");

} // namespace pluvenor
