/*
 * Describes pipe materials and sizes pipes by the Manning capacity of PipeFlowAtFill. A
 * PipeCatalogue builds each TPipeMaterial from the user's INI pipe file when that file has a
 * section of the name, and otherwise from the database row. The user file is read on demand and
 * cached until its file stamp changes. The free functions FindMinPipeDiameter,
 * PipeCapacityOfDiameter and FindMinPipeSlope walk a material's "|"-joined diameter lists in
 * order. The catalogue's methods of the same names load the material, forward to them and turn any
 * exception into false.
 */
#include "hydraulics/PipeCatalogue.h"

#include "common/IniFile.h"
#include "common/NumberText.h"
#include "database/FormulaDatabase.h"
#include "hydraulics/Hydraulics.h"

#include <QSet>
#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// The diameter lists are stored joined by "|"; an empty text is an empty list.
QStringList splitList(const QString &joined)
{
    // QString::split on an empty text gives one empty entry, so the check is needed for an empty
    // text to become an empty list; "100|150" gives two entries.
    return joined.isEmpty() ? QStringList() : joined.split(u'|');
}

std::optional<double> entryNumber(const QStringList &list, qsizetype i)
{
    // An index past the end, for example an inner list shorter than the nominal list, gives
    // nullopt just like an unreadable entry, so callers handle both the same way.
    if (i < 0 || i >= list.size())
        return std::nullopt;
    return ParseDecimal(list[i]);
}

// Highest design velocities of GB 50014 (m/s): metal pipes 10, non-metal pipes 5.
constexpr double kNonMetalMaxVelocity = 5;
constexpr double kMetalMaxVelocity = 10;

// One capacity inside a search: v and Q change only when it can be computed.
bool capacity(double D, double fill, double slopePermille, double n, double &v, double &Q)
{
    // Temporaries are needed because PipeFlowAtFill writes its outputs one by one until a step
    // fails; without them, a failure could leave the caller's v set and Q stale.
    double A, P, R, vv = 0, qq = 0;
    if (!PipeFlowAtFill(D, fill, slopePermille, n, A, P, R, vv, qq))
        return false;
    v = vv;
    Q = qq;
    return true;
}

} // namespace

bool IsMetalClass(const QString &pipeType)
{
    // The comparison is exact, with no trimming. This is only the fallback used when no explicit
    // metal flag reads as 0 or 1.
    return pipeType == u"钢管"_s || pipeType == u"铸铁管"_s;
}

std::optional<bool> ParseMetalFlag(const QString &text)
{
    // Only "1" and "0" are accepted, after trimming; anything else, the empty text included, gives
    // nullopt so that callers fall back to IsMetalClass.
    const QString t = text.trimmed();
    if (t == u"1"_s)
        return true;
    if (t == u"0"_s)
        return false;
    return std::nullopt;
}

QString MetalFlagText(bool metal)
{
    return metal ? u"1"_s : u"0"_s;
}

double MaxVelocity(const TPipeMaterial &material)
{
    return material.metal ? kMetalMaxVelocity : kNonMetalMaxVelocity;
}

bool IsOuterDiameterSeries(const TPipeMaterial &material)
{
    const QString prefix = material.prefix.trimmed();
    // The match is exact and case-sensitive, unlike SizesInMillimetres: a prefix "DN" is not an
    // outer-diameter series here.
    return prefix == u"dn"_s || prefix == u"de"_s;
}

bool SizesInMillimetres(const TPipeMaterial &material)
{
    static const QStringList marks = {u"dn"_s, u"de"_s, u"d"_s, u"φ"_s, u"ф"_s, u"ø"_s, u"∅"_s};
    // Only the letters (and the diameter sign) count: "DN.", "dn " and "Φ" are millimetres.
    QString prefix;
    for (const QChar c : material.prefix)
        if (c.isLetter() || c == u'∅')
            prefix += c.toLower();
    // For example, "DN." keeps "dn" and matches, a prefix with no letters counts as millimetres,
    // and "mm" keeps "mm", which is not listed.
    return prefix.isEmpty() || marks.contains(prefix);
}

qsizetype SizeIndex(const TPipeMaterial &material, double nominal)
{
    // The first equal entry wins. An unreadable entry before the match ends the scan with -1.
    for (qsizetype i = 0; i < material.diameters.size(); ++i) {
        const std::optional<double> d = entryNumber(material.diameters, i);
        if (!d)
            return -1;
        if (*d == nominal)
            return i;
    }
    return -1;
}

std::optional<double> OuterDiameter(const TPipeMaterial &material, qsizetype index)
{
    const std::optional<double> nominal = entryNumber(material.diameters, index);
    const std::optional<double> inner = entryNumber(material.innerDiameters, index);
    if (!nominal || !inner)
        return std::nullopt;
    // In a dn or de series the nominal size already is the outer diameter.
    if (IsOuterDiameterSeries(material))
        return *nominal;
    // For example, inner 100 with wall 5 gives 110. A missing or non-positive wall falls through
    // to the next rule.
    if (const std::optional<double> wall = entryNumber(material.walls, index); wall && *wall > 0)
        return *inner + 2 * *wall;
    // Without walls, a millimetre series takes the larger value, so nominal 110 with inner 101.6
    // gives 110. Any other series gives the inner diameter.
    return SizesInMillimetres(material) ? std::max(*inner, *nominal) : *inner;
}

PipeCatalogue::PipeCatalogue(FormulaDatabase &database, QString userPipeFile)
    : m_database(database), m_userPipeFile(std::move(userPipeFile))
{ }

void PipeCatalogue::setUserPipeFile(const QString &path)
{
    if (path == m_userPipeFile)
        return;
    m_userPipeFile = path;
    // Clearing m_read makes the next userPipes call read the new file even if its stamp equals the
    // old one.
    m_read = false;
    m_user = {};
}

const PipeCatalogue::UserPipes &PipeCatalogue::userPipes() const
{
    // The cache fills lazily inside a const method and is rebuilt whenever the file's stamp
    // changes. The returned reference stays valid only until the next refresh or setUserPipeFile.
    const UserFileStamp stamp = StampOfUserFile(m_userPipeFile);
    if (m_read && stamp == m_stamp)
        return m_user;
    m_read = true;
    m_stamp = stamp;
    m_user = {};
    const UserFileRead read = ReadUserFile(m_userPipeFile);
    // A failed read is reported through m_noteSink, if one is set, once per stamp, and leaves the
    // user list empty, so only the database serves. Any other status that is not Ok gives the
    // empty list without a note.
    if (read.status == UserFileRead::Failed) {
        if (m_noteSink)
            m_noteSink(UserFileLeftOutNote(m_userPipeFile, read.reason));
        return m_user;
    }
    if (read.status != UserFileRead::Ok)
        return m_user;
    const IniFile ini = IniFile::fromData(read.bytes, IniFile::KeyCase::Insensitive);
    for (const IniFile::SectionEntries &section : ini.allSections()) {
        // Every section name is recorded, duplicates included, for ListPipeMaterials.
        m_user.sectionNames << section.name;
        if (m_user.byName.contains(section.name))
            continue; // with duplicates the first one counts
        TPipeMaterial material;
        material.name = section.name;
        // Keys are matched without regard to case, as the Windows INI service does; the
        // first of equal keys counts.
        bool seen[7] = {};
        std::optional<bool> metal;
        const auto take = [&](int k, const QString &key, const QString &name) {
            if (seen[k] || key.compare(name, Qt::CaseInsensitive) != 0)
                return false;
            seen[k] = true;
            return true;
        };
        for (const auto &[key, value] : section.entries) {
            if (take(0, key, u"Diamter"_s))
                material.diameters = splitList(value);
            else if (take(1, key, u"InnerDiamter"_s))
                material.innerDiameters = splitList(value);
            else if (take(2, key, u"Prefix"_s))
                material.prefix = value;
            else if (take(3, key, u"CrudeRadio"_s))
                material.roughness = ParseDecimal(value).value_or(0);
            else if (take(4, key, u"PipeType"_s))
                material.pipeType = value;
            else if (take(5, key, MetalKey()))
                metal = ParseMetalFlag(value);
            else if (take(6, key, WallKey()))
                material.walls = splitList(value);
        }
        // An absent or unreadable Metal value falls back to the pipe type.
        material.metal = metal.value_or(IsMetalClass(material.pipeType));
        m_user.byName.insert(section.name, m_user.materials.size());
        m_user.materials << std::move(material);
    }
    return m_user;
}

TPipeMaterial PipeCatalogue::LoadPipeMaterial(const QString &name) const
{
    const UserPipes &user = userPipes();
    // A user section with exactly this name hides the database row.
    if (const auto it = user.byName.constFind(name); it != user.byName.constEnd())
        return user.materials[*it];
    // An unknown name gives a material that holds only its name and empty lists; every search over
    // it returns false.
    TPipeMaterial material;
    material.name = name;
    if (const std::optional<PipeRow> row = m_database.pipeRow(name)) {
        material.diameters = splitList(row->Diamter);
        material.innerDiameters = splitList(row->InnerDiamter);
        material.walls = splitList(row->Wall);
        material.prefix = row->Prefix;
        material.roughness = row->CrudeRadio;
        material.pipeType = row->PipeType;
        material.metal = ParseMetalFlag(row->Metal).value_or(IsMetalClass(row->PipeType));
    }
    return material;
}

QStringList PipeCatalogue::ListPipeMaterials() const
{
    QStringList names;
    QSet<QString> listed; // case-folded
    // Database names come first, in row order.
    for (const PipeRow &row : m_database.pipeRows()) {
        names << row.PipeName;
        listed.insert(row.PipeName.toCaseFolded());
    }
    const QStringList &sections = userPipes().sectionNames;
    // User sections are walked from last to first. Of several that differ only in case, the
    // spelling of the last one is listed. A name already present in the database, compared
    // case-folded, is not repeated.
    for (qsizetype i = sections.size() - 1; i >= 0; --i) {
        const QString folded = sections[i].toCaseFolded();
        if (!listed.contains(folded)) {
            listed.insert(folded);
            names << sections[i];
        }
    }
    return names;
}

bool PipeCatalogue::FindMinPipeDiameter(const QString &name, bool byInner, double targetM3s, double fill,
                                        double slopePermille, double &nominalD, double &usedD, QString &prefix,
                                        double &v, double &Q) const noexcept
{
    // The material is loaded inside the try, so a failure while reading the user file or the
    // database also ends as false.
    try {
        return pluvenor::FindMinPipeDiameter(LoadPipeMaterial(name), byInner, targetM3s, fill, slopePermille, nominalD,
                                             usedD, prefix, v, Q);
    } catch (...) {
        return false;
    }
}

bool PipeCatalogue::PipeCapacityOfDiameter(const QString &name, bool byInner, double nominalD, double fill,
                                           double slopePermille, double &usedD, QString &prefix, double &v,
                                           double &Q) const noexcept
{
    try {
        return pluvenor::PipeCapacityOfDiameter(LoadPipeMaterial(name), byInner, nominalD, fill, slopePermille, usedD,
                                                prefix, v, Q);
    } catch (...) {
        return false;
    }
}

bool PipeCatalogue::FindMinPipeSlope(const QString &name, bool byInner, double nominalD, double targetM3s, double fill,
                                     double &slopePermille, double &usedD, QString &prefix, double &v,
                                     double &Q) const noexcept
{
    try {
        return pluvenor::FindMinPipeSlope(LoadPipeMaterial(name), byInner, nominalD, targetM3s, fill, slopePermille,
                                          usedD, prefix, v, Q);
    } catch (...) {
        return false;
    }
}

bool FindMinPipeDiameter(const TPipeMaterial &material, bool byInner, double targetM3s, double fill,
                         double slopePermille, double &nominalD, double &usedD, QString &prefix, double &v,
                         double &Q) noexcept
{
    try {
        prefix = material.prefix;
        // Entries are tried in list order, and the first whose capacity reaches the target wins.
        for (qsizetype i = 0; i < material.diameters.size(); ++i) {
            // An entry that cannot be read or computed (a diameter of 0 in a user's list) is
            // skipped: the next ones may carry the flow. Its capacity is never compared, so a
            // stale Q of an earlier entry cannot pass for it.
            const std::optional<double> inner = entryNumber(material.innerDiameters, i);
            const std::optional<double> nominal = entryNumber(material.diameters, i);
            if (!inner || !nominal)
                continue;
            const double used = byInner ? *inner : *nominal;
            double vv = 0, qq = 0;
            if (!capacity(used, fill, slopePermille, material.roughness, vv, qq))
                continue;
            // The outputs follow each computable entry. On false they hold the last computable
            // one, and only prefix changes if no entry computes.
            nominalD = *nominal;
            usedD = used;
            v = vv;
            Q = qq;
            if (Q >= targetM3s)
                return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool PipeCapacityOfDiameter(const TPipeMaterial &material, bool byInner, double nominalD, double fill,
                            double slopePermille, double &usedD, QString &prefix, double &v, double &Q) noexcept
{
    try {
        prefix = material.prefix;
        for (qsizetype i = 0; i < material.diameters.size(); ++i) {
            const std::optional<double> nominal = entryNumber(material.diameters, i);
            if (!nominal)
                return false;
            // The match uses exact double equality against the parsed entry.
            if (*nominal != nominalD)
                continue;
            const std::optional<double> used = byInner ? entryNumber(material.innerDiameters, i) : nominal;
            if (!used)
                return false;
            usedD = *used;
            // usedD is written even when the capacity fails; v and Q change only on success.
            return capacity(usedD, fill, slopePermille, material.roughness, v, Q);
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool FindMinPipeSlope(const TPipeMaterial &material, bool byInner, double nominalD, double targetM3s, double fill,
                      double &slopePermille, double &usedD, QString &prefix, double &v, double &Q) noexcept
{
    try {
        prefix = material.prefix;
        // When nominalD is not in the list, the last entry is used. An empty list gives index -1,
        // which entryNumber rejects, so the result is false.
        qsizetype chosen = material.diameters.size() - 1;
        for (qsizetype i = 0; i < material.diameters.size(); ++i) {
            const std::optional<double> nominal = entryNumber(material.diameters, i);
            if (!nominal)
                return false;
            if (*nominal == nominalD) {
                chosen = i;
                break;
            }
        }
        const std::optional<double> used = entryNumber(byInner ? material.innerDiameters : material.diameters, chosen);
        if (!used)
            return false;
        usedD = *used;

        const double maxVelocity = MaxVelocity(material);
        // The slope rises in steps of 1 ‰ from 2 ‰. If the target is first met at 7 ‰, the result
        // is true with slopePermille = 7 and the v and Q of that slope.
        slopePermille = 2;
        for (int step = 0; step < 10000; ++step) {
            if (!capacity(usedD, fill, slopePermille, material.roughness, v, Q))
                return false;
            // The velocity limit is checked before the flow. A slope that would carry the target
            // but exceeds 5 or 10 m/s fails, and a steeper slope only raises v.
            if (v > maxVelocity)
                return false;
            if (Q >= targetM3s)
                return true;
            slopePermille = slopePermille + 1;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace pluvenor
