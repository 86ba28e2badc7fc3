#pragma once
#include <QString>

namespace pluvenor {

// Texts that several parts of the program show in the same words.

// The balloon text of an input that is not a number or not greater than 0, as every
// window of the program words it; `label` carries its square brackets ("[雨水流量]").
inline QString InvalidInputText(const QString &label)
{
    return QStringLiteral("出错：") + label + QStringLiteral("数值有误，请检查！");
}

} // namespace pluvenor
