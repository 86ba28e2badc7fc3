/*
 * Converts file types between the program's dialog filter strings and QFileDialog.
 * DialogNameFilters builds the list the dialog shows. After a save, NameWithChosenType reads the
 * selected type back and adds its extension to a name typed without one.
 */
#include "common/DialogFilter.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString DialogNameFilters(const QString &filter)
{
    // Patterns in half- or full-width brackets at the end of a description.
    static const QRegularExpression ownPatterns(u"\\s*[(（][^()（）]*\\*[^()（）]*[)）]$"_s);
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are taken as description/pattern pairs, and a trailing description without patterns is
    // dropped: "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // If removing the bracketed patterns would leave nothing, the whole description is kept.
        const QString shortened = QString(description).remove(ownPatterns).trimmed();
        if (!shortened.isEmpty())
            description = shortened;
        // Semicolons between patterns become spaces, so "*.txt;*.csv" becomes "(*.txt *.csv)".
        filters << u"%1 (%2)"_s.arg(description, QString(parts[i + 1]).replace(u';', u' ').trimmed());
    }
    return filters.join(u";;"_s);
}

} // namespace pluvenor

namespace pluvenor {

QString NameWithChosenType(const QString &fileName, const QString &selectedFilter)
{
    if (fileName.isEmpty())
        return fileName;
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    // Only a dot after the first character of the last path part counts as an extension, so
    // ".profile" still gets one.
    if (name.lastIndexOf(u'.') > 0)
        return fileName;
    static const QRegularExpression patterns(u"\\(([^()]*)\\)\\s*$"_s);
    const QStringList list = patterns.match(selectedFilter).captured(1).split(u' ', Qt::SkipEmptyParts);
    static const QRegularExpression oneExtension(u"^\\*\\.([^.*?\\[\\]]+)$"_s);
    // The extension is added only when the type has exactly one pattern of the form *.ext, where
    // ext has no dot or wildcard. "*.*" fails this match and adds nothing.
    const QRegularExpressionMatch m = list.size() == 1 ? oneExtension.match(list[0]) : QRegularExpressionMatch();
    return m.hasMatch() ? fileName + u'.' + m.captured(1) : fileName;
}

} // namespace pluvenor
