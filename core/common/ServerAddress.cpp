#include "common/ServerAddress.h"

#include "common/BuildSettings.h"
#include "common/Error.h"
#include "common/IniFile.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// What a terminal or a text box would act on, or what makes a text read otherwise on screen
// than it is: controls (C0, DEL, C1), format characters (bidirectional marks, embeddings,
// overrides and isolates, zero-width characters) and the line and paragraph separators.
bool hiddenFromView(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString PlainServerText(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        if (!hiddenFromView(c))
            plain += QString::fromUcs4(&c, 1);
    return plain;
}

QString PlainServerLines(const QString &text)
{
    QString unified = text;
    unified.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    for (QString &line : lines)
        line = PlainServerText(line);
    return lines.join(u'\n');
}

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
