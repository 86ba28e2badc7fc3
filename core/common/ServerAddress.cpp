#include "common/ServerAddress.h"

#include "common/BuildSettings.h"
#include "common/Error.h"
#include "common/IniFile.h"

namespace pluvenor {

QString MakerServerAddress(const QString &optionsIniPath)
{
    QString address;
    if (!optionsIniPath.isEmpty()) {
        try {
            address = IniFile::read(optionsIniPath).readString(ServerAddressSection(), ServerAddressKey()).trimmed();
        } catch (const Error &) {
            // An unreadable options.ini leaves the build's address.
        }
    }
    if (address.isEmpty())
        address = BuildSettings::ServerAddress().trimmed();
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

} // namespace pluvenor
