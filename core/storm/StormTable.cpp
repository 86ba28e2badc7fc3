/*
 * Builds the intensity table from an intensity function and writes it out. The typed P and t lists
 * are read and checked first. Then one point is computed per pair of duration and return period
 * and stored row by row. The text, CSV, formula list and message list all read that store back
 * through StormTable::cell. The unit helpers choose which of a point's three intensities a cell
 * shows, and with how many decimals.
 */
#include "storm/StormTable.h"

#include "common/Messages.h"
#include "common/NumberText.h"
#include "common/TextCodec.h"
#include "engine/InputRules.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

std::optional<IntensityUnit> ParseIntensityUnit(const QString &text)
{
    // The comparison ignores case, so "MM/H" and "l/s.ha" are accepted. Text with blanks around it
    // matches no unit and gives nullopt.
    for (IntensityUnit u : {IntensityUnit::Lsha, IntensityUnit::MmMin, IntensityUnit::MmH})
        if (text.compare(IntensityUnitText(u), Qt::CaseInsensitive) == 0)
            return u;
    return std::nullopt;
}

QString IntensityUnitText(IntensityUnit unit)
{
    switch (unit) {
    case IntensityUnit::Lsha:
        return u"L/s.ha"_s;
    case IntensityUnit::MmMin:
        return u"mm/min"_s;
    case IntensityUnit::MmH:
        return u"mm/h"_s;
    }
    return QString();
}

int IntensityUnitDecimals(IntensityUnit unit)
{
    return unit == IntensityUnit::Lsha ? 2 : unit == IntensityUnit::MmMin ? 3 : 1;
}

double IntensityIn(const StormIntensityPoint &point, IntensityUnit unit)
{
    return unit == IntensityUnit::Lsha ? point.q : unit == IntensityUnit::MmMin ? point.iMin : point.iH;
}

StormTable MakeStormTable(const StormIntensityFunction &intensity, const QList<double> &P, const QList<double> &t)
{
    StormTable table;
    table.P = P;
    table.t = t;
    table.cells.reserve(size_t(P.size() * t.size()));
    // Looping over t outside and P inside gives the order that cell() expects, index ti·P.size() +
    // pi. With the 7 default P values, cell(2, 3) is cells[17].
    for (double minutes : t)
        for (double years : P)
            table.cells.push_back(intensity(years, minutes));
    return table;
}

QString StormTableText(const StormTable &table, IntensityUnit unit, QChar separator)
{
    QString text = u"历时min"_s;
    for (double p : table.P)
        text += separator + GeneralNumberText(p);
    text += u'\n';
    const int decimals = IntensityUnitDecimals(unit);
    for (qsizetype ti = 0; ti < table.t.size(); ++ti) {
        text += GeneralNumberText(table.t[ti]);
        for (qsizetype pi = 0; pi < table.P.size(); ++pi) {
            const StormIntensityPoint &c = table.cell(ti, pi);
            text += separator + (c.computed ? FormatFixed(IntensityIn(c, unit), decimals) : u"-"_s);
        }
        text += u'\n';
    }
    return text;
}

QByteArray StormTableCsv(const StormTable &table, IntensityUnit unit)
{
    // The newline replacement runs on the finished text, so every line ends in CR LF, the header
    // included.
    const QString text = StormTableText(table, unit, u',').replace(u"\n"_s, u"\r\n"_s);
    return encodeText(text, TextEncoding::Utf8Bom);
}

QStringList StormTableFormulas(const StormTable &table)
{
    QStringList list;
    for (const StormIntensityPoint &c : table.cells) {
        if (!c.computed)
            continue;
        // Lines are compared whole, so one formula text with two different sources gives two
        // lines.
        const QString line = c.source.isEmpty() ? c.formulaText : c.formulaText + u"（出处："_s + c.source + u"）"_s;
        if (!list.contains(line))
            list << line;
    }
    return list;
}

QStringList StormTableMessages(const StormTable &table)
{
    QStringList list;
    // Cells without a formula: the durations grouped by the return periods that lack one.
    QList<std::pair<QList<qsizetype>, QList<qsizetype>>> groups; // P indices → t indices
    for (qsizetype ti = 0; ti < table.t.size(); ++ti) {
        QList<qsizetype> missing;
        for (qsizetype pi = 0; pi < table.P.size(); ++pi)
            if (table.cell(ti, pi).noFormula)
                missing << pi;
        if (missing.isEmpty())
            continue;
        // Example: t 5 and 10 lack P 50 and 100, while t 15 lacks every P. This gives two groups:
        // ({50, 100}, {5, 10}) and (all P, {15}).
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == missing; });
        if (group == groups.end())
            groups.append({missing, {ti}});
        else
            group->second << ti;
    }
    for (const auto &[Ps, ts] : groups) {
        QStringList years, minutes;
        for (qsizetype pi : Ps)
            years << GeneralNumberText(table.P[pi]);
        for (qsizetype ti : ts)
            minutes << GeneralNumberText(table.t[ti]);
        const QString period = Ps.size() == table.P.size() ? QString() : u"重现期P=%1年、"_s.arg(years.join(u"、"_s));
        list << u"没有适用于%1降雨历时t=%2分钟的暴雨强度公式"_s.arg(period, minutes.join(u"、"_s));
    }
    // Cells that failed for another reason add their engine message once. Cells marked noFormula
    // are already covered by the groups above.
    for (const StormIntensityPoint &c : table.cells)
        if (!c.computed && !c.noFormula && !list.contains(c.message))
            list << c.message;
    return list;
}

std::optional<QList<double>> ParseNumberList(const QString &text)
{
    QList<double> values;
    // An empty text splits into one empty part, and a trailing comma leaves an empty last part;
    // both give nullopt.
    for (const QString &part : text.split(u',')) {
        const QString item = part.trimmed();
        if (item.isEmpty() || !IsNumberBoxText(item))
            return std::nullopt;
        const std::optional<double> v = ParseDecimal(item);
        if (!v || !std::isfinite(*v) || *v <= 0)
            return std::nullopt;
        values << *v;
    }
    return values;
}

// Exactly 100 values hold 99 commas and pass. 100 commas mean at least 101 items and are refused.
QString ReadStormTableList(const QString &text, const QString &label, QList<double> &values)
{
    // Counted before anything is parsed: a pasted list of millions stops here at once.
    if (text.count(u',') >= MaxStormTableValues)
        return u"出错：%1最多%2个数值，请检查！"_s.arg(label).arg(MaxStormTableValues);
    const std::optional<QList<double>> list = ParseNumberList(text);
    if (!list)
        return InvalidInputText(label);
    // values is assigned only on success; after an error it keeps what it held before.
    values = *list;
    return QString();
}

QString DefaultStormTableP()
{
    return u"2,3,5,10,20,50,100"_s;
}

QString DefaultStormTableT()
{
    return u"5,10,15,20,30,45,60,90,120,150,180"_s;
}

QString StormTableLabelP()
{
    return u"[重现期P]"_s;
}

QString StormTableLabelT()
{
    return u"[降雨历时t]"_s;
}

} // namespace pluvenor
