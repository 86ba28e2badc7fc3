#include "hydraulics/PipeCatalogue.h"

#include "common/IniFile.h"
#include "common/NumberText.h"
#include "database/FormulaDatabase.h"
#include "hydraulics/Hydraulics.h"

#include <QFileInfo>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// The diameter lists are stored joined by "|"; an empty text is an empty list.
QStringList splitList(const QString &joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(u'|');
}

std::optional<double> entryNumber(const QStringList &list, qsizetype i)
{
    if (i < 0 || i >= list.size())
        return std::nullopt;
    return ParseDecimal(list[i]);
}

// Velocity limits of the slope search (m/s): plastic pipes 5, cast iron and steel 10.
constexpr double kPlasticMaxVelocity = 5;
constexpr double kMetalMaxVelocity = 10;

// One capacity inside a search: v and Q change only when it can be computed.
bool capacity(double D, double fill, double slopePermille, double n, double &v, double &Q)
{
    double A, P, R, vv = 0, qq = 0;
    if (!PipeFlowAtFill(D, fill, slopePermille, n, A, P, R, vv, qq))
        return false;
    v = vv;
    Q = qq;
    return true;
}

} // namespace

PipeCatalogue::PipeCatalogue(FormulaDatabase &database, QString userPipeFile)
    : m_database(database), m_userPipeFile(std::move(userPipeFile))
{
}

TPipeMaterial PipeCatalogue::LoadPipeMaterial(const QString &name) const
{
    TPipeMaterial material;
    material.name = name;
    if (QFileInfo::exists(m_userPipeFile)) {
        // Keys are matched without regard to case, as the Windows INI service does.
        const IniFile ini = IniFile::read(m_userPipeFile, IniFile::KeyCase::Insensitive);
        if (ini.hasSection(name)) {
            material.diameters = splitList(ini.readString(name, u"Diamter"_s));
            material.innerDiameters = splitList(ini.readString(name, u"InnerDiamter"_s));
            material.prefix = ini.readString(name, u"Prefix"_s);
            material.roughness = ini.readDouble(name, u"CrudeRadio"_s, 0);
            material.pipeType = ini.readString(name, u"PipeType"_s);
            return material;
        }
    }
    if (const std::optional<PipeRow> row = m_database.pipeRow(name)) {
        material.diameters = splitList(row->Diamter);
        material.innerDiameters = splitList(row->InnerDiamter);
        material.prefix = row->Prefix;
        material.roughness = row->CrudeRadio;
        material.pipeType = row->PipeType;
    }
    return material;
}

QStringList PipeCatalogue::ListPipeMaterials() const
{
    QStringList names;
    for (const PipeRow &row : m_database.pipeRows())
        names << row.PipeName;
    if (QFileInfo::exists(m_userPipeFile)) {
        const QStringList sections = IniFile::read(m_userPipeFile).sections();
        for (qsizetype i = sections.size() - 1; i >= 0; --i)
            if (!names.contains(sections[i], Qt::CaseInsensitive))
                names << sections[i];
    }
    return names;
}

bool PipeCatalogue::FindMinPipeDiameter(const QString &name, bool byInner, double targetM3s,
                                        double fill, double slopePermille, double &nominalD,
                                        double &usedD, QString &prefix, double &v,
                                        double &Q) const noexcept
{
    try {
        return pluvenor::FindMinPipeDiameter(LoadPipeMaterial(name), byInner, targetM3s, fill,
                                             slopePermille, nominalD, usedD, prefix, v, Q);
    } catch (...) {
        return false;
    }
}

bool PipeCatalogue::PipeCapacityOfDiameter(const QString &name, bool byInner, double nominalD,
                                           double fill, double slopePermille, double &usedD,
                                           QString &prefix, double &v, double &Q) const noexcept
{
    try {
        return pluvenor::PipeCapacityOfDiameter(LoadPipeMaterial(name), byInner, nominalD, fill,
                                                slopePermille, usedD, prefix, v, Q);
    } catch (...) {
        return false;
    }
}

bool PipeCatalogue::FindMinPipeSlope(const QString &name, bool byInner, double nominalD,
                                     double targetM3s, double fill, double &slopePermille,
                                     double &usedD, QString &prefix, double &v,
                                     double &Q) const noexcept
{
    try {
        return pluvenor::FindMinPipeSlope(LoadPipeMaterial(name), byInner, nominalD, targetM3s,
                                          fill, slopePermille, usedD, prefix, v, Q);
    } catch (...) {
        return false;
    }
}

bool FindMinPipeDiameter(const TPipeMaterial &material, bool byInner, double targetM3s,
                         double fill, double slopePermille, double &nominalD, double &usedD,
                         QString &prefix, double &v, double &Q) noexcept
{
    try {
        prefix = material.prefix;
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

bool PipeCapacityOfDiameter(const TPipeMaterial &material, bool byInner, double nominalD,
                            double fill, double slopePermille, double &usedD, QString &prefix,
                            double &v, double &Q) noexcept
{
    try {
        prefix = material.prefix;
        for (qsizetype i = 0; i < material.diameters.size(); ++i) {
            const std::optional<double> nominal = entryNumber(material.diameters, i);
            if (!nominal)
                return false;
            if (*nominal != nominalD)
                continue;
            const std::optional<double> used =
                byInner ? entryNumber(material.innerDiameters, i) : nominal;
            if (!used)
                return false;
            usedD = *used;
            return capacity(usedD, fill, slopePermille, material.roughness, v, Q);
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool FindMinPipeSlope(const TPipeMaterial &material, bool byInner, double nominalD,
                      double targetM3s, double fill, double &slopePermille, double &usedD,
                      QString &prefix, double &v, double &Q) noexcept
{
    try {
        prefix = material.prefix;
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
        const std::optional<double> used =
            entryNumber(byInner ? material.innerDiameters : material.diameters, chosen);
        if (!used)
            return false;
        usedD = *used;

        const bool plastic = material.pipeType == u"塑料管"_s;
        slopePermille = 2;
        for (int step = 0; step < 10000; ++step) {
            if (!capacity(usedD, fill, slopePermille, material.roughness, v, Q))
                return false;
            if (plastic && v > kPlasticMaxVelocity)
                return false;
            if (!plastic && v > kMetalMaxVelocity)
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
