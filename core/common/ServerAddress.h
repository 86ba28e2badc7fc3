#pragma once
#include <QString>

namespace pluvenor {

// Scheme and host of the maker's web server ("https://host[:port]"), which takes shared
// formulas and answers update checks: the value of "服务器地址" in the section "OPTIONS" of
// options.ini when it is set (an administrator may point the program at a mirror), else
// the build setting. Empty when neither names one. The file is only read here.
QString MakerServerAddress(const QString &optionsIniPath);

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
