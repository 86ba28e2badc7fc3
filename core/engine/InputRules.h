#pragma once
#include <QString>

namespace pluvenor {

// The eleven number boxes of the main window take the digits and the point only: no sign,
// no exponent, no blank. The window's key filter and the reading of a box (pasted text, a
// value given on the command line) apply the same rule.
inline bool IsNumberBoxCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// True when every character of the text could have been typed into a number box.
inline bool IsNumberBoxText(const QString &text)
{
    for (QChar c : text)
        if (!IsNumberBoxCharacter(c))
            return false;
    return true;
}

// The key filter of the number boxes: true when a key press is to be dropped. `text` is
// the text the key types; `commandModifier` is set when Ctrl, Alt or Meta is held (a
// shortcut such as Ctrl+C, or a menu key). Only typed characters are judged: keys that type
// nothing or a control character (Tab, Backtab, Enter, Escape, Backspace, Delete, the
// arrows) and shortcuts pass.
inline bool NumberBoxDropsKey(const QString &text, bool commandModifier)
{
    if (commandModifier)
        return false;
    for (QChar c : text)
        if (c.isPrint() && !IsNumberBoxCharacter(c))
            return true;
    return false;
}

} // namespace pluvenor
