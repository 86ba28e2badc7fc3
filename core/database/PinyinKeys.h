#pragma once
#include <QString>

namespace pluvenor {

// Search key of a province or city name: the pinyin initials of its characters
// (北京 → BJ, 重庆 → CQ); ASCII passes unchanged, "[" and "]" are removed.
QString FirstLetterKey(const QString &name);

// Pinyin initial of the GB2312 character with the GBK bytes h, l: a letter, a blank
// (three radical forms of level 2), or an empty text (symbols and other bytes).
QString CharFirstLetter(unsigned char h, unsigned char l);

} // namespace pluvenor
