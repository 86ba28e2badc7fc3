#pragma once
#include <QString>

namespace pluvenor {

// Scheme and host of the maker's web server ("https://host[:port]"), which takes shared
// formulas and answers update checks: the value of "服务器地址" in the section "OPTIONS" of
// options.ini when it is set (an administrator may point the program at a mirror), else
// the build setting. Empty when neither names one. The file is only read here.
QString MakerServerAddress(const QString &optionsIniPath);

// A text from a server (an answer, a note, an address, an error that quotes one) made fit
// for a terminal or a plain-text box: control characters (ESC sequences, CR, LF, BEL …),
// the marks that reorder text on screen (bidirectional embeddings, overrides, isolates)
// and the invisible format characters removed.
QString PlainServerText(const QString &text);
// The same for a text of several lines: CR LF, CR and LF each end a line and become one
// LF; everything else is cleaned as PlainServerText does.
QString PlainServerLines(const QString &text);

// The options.ini key and section of that setting.
inline QString ServerAddressSection()
{
    return QStringLiteral("OPTIONS");
}
inline QString ServerAddressKey()
{
    return QStringLiteral("服务器地址");
}

} // namespace pluvenor
