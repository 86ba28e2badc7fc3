#include "userdata/UserFormulaFile.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QStringList SplitUserFormulaFields(const QString &line)
{
    QStringList fields;
    QString field;
    int i = 0;
    const int n = int(line.size());
    bool atFieldStart = true;
    while (i < n) {
        const QChar c = line[i];
        if (atFieldStart && c == u'"') {
            // Quoted field: up to the closing quote; a doubled quote stands for one.
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            atFieldStart = false;
            continue;
        }
        if (c == u'|') {
            fields << field;
            field.clear();
            atFieldStart = true;
        } else {
            field += c;
            atFieldStart = false;
        }
        ++i;
    }
    fields << field;
    return fields;
}

UserLineKind ClassifyUserFormulaLine(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u"//"_s))
        return UserLineKind::Comment;
    if (t.isEmpty())
        return UserLineKind::Blank;
    if (SplitUserFormulaFields(t).first().trimmed() == u"0"_s)
        return UserLineKind::Hide;
    return UserLineKind::Formula;
}

QStringList ReadUserFormulaFile(const QString &path, TextEncoding *encoding)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const DecodedText decoded = decodeText(f.readAll());
    if (encoding)
        *encoding = decoded.encoding;
    QString text = decoded.text;
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line
    return lines;
}

QStringList HiddenFormulaIds(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (ClassifyUserFormulaLine(line) == UserLineKind::Hide)
            return SplitUserFormulaFields(line.trimmed()).mid(1);
    }
    return {};
}

} // namespace pluvenor
