#pragma once
#include "common/UserFileRead.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pluvenor {

class FormulaDatabase;

// File name of the user's own pipe materials, in the program folder; written by the pipe
// catalogue editor, one INI section per material.
inline QString UserPipeFileName()
{
    return QStringLiteral("自定义管道.ini");
}

// One pipe material: nominal diameters and calculation inner diameters (mm, as the texts
// stored, same count, smallest first), the prefix shown before a diameter ("dn", "DN"),
// the Manning roughness n, the class ("塑料管", "铸铁管" or "钢管") and whether it is a metal
// pipe. Entries are turned into numbers only by the calculations; an entry that is no
// number fails them. The wall thicknesses (mm, one per entry) are optional: a list without
// them, or an empty entry, says nothing of that size's wall.
//
// The class picks the riser table; the metal flag picks the velocity limit (metal 10 m/s,
// non-metal 5 m/s, GB 50014). They differ for a pipe such as 钢筋混凝土管, stored in the
// class 铸铁管 for the riser table but not a metal pipe.
struct TPipeMaterial {
    QString name;
    QStringList diameters, innerDiameters;
    QStringList walls;
    QString prefix;
    double roughness = 0;
    QString pipeType;
    bool metal = false;
};

// Name of the metal flag: column of the table `pipe` and key of a user section.
inline QString MetalKey()
{
    return QStringLiteral("Metal");
}

// Name of the wall thicknesses: column of the table `pipe` and key of a user section, joined
// by "|" like the diameters. Data written before it existed have none.
inline QString WallKey()
{
    return QStringLiteral("Wall");
}

// The flag a material has when its data do not say: 钢管 and 铸铁管 are metal pipes, any
// other class (塑料管, an empty or unknown one) is not. Pipe files written before the flag
// existed are read this way.
bool IsMetalClass(const QString &pipeType);

// The metal flag as stored: "1" metal, "0" not; any other text (none, empty) says nothing.
std::optional<bool> ParseMetalFlag(const QString &text);
QString MetalFlagText(bool metal);

// The highest velocity (m/s) a material may run at: 10 for metal pipes, 5 for others.
double MaxVelocity(const TPipeMaterial &material);

// A material listed by its outer diameter: the nominal size of a dn (de) series is the
// pipe's outside, as GB/T 5836.1 and GB/T 19472.1 list plastic pipes.
bool IsOuterDiameterSeries(const TPipeMaterial &material);

// Whether the material's nominal sizes are millimetres: no prefix or one of the usual
// millimetre marks (DN, dn, de, D, d, Φ, ф, Ø, ∅, with any letter case; other characters
// than letters, such as the point of "DN.", do not count). A user material listed in
// inches ("in12") is not: its sizes are compared by their inner diameters.
bool SizesInMillimetres(const TPipeMaterial &material);

// The position of the entry whose nominal diameter equals `nominal` (mm as listed), -1
// when there is none or an entry before it is no number.
qsizetype SizeIndex(const TPipeMaterial &material, double nominal);

// The outer diameter (mm) of entry `index`, the pipe's height over its invert where cover
// is measured (GB 50014 measures it to the pipe's outer top):
//   the nominal size of an outer-diameter series;
//   else the inner diameter plus twice the wall where the entry gives a wall;
//   else the larger of the inner diameter and the nominal size (when sizes are
//   millimetres): the outside of a pipe listed by its bore is not below its DN.
// None when the entry's diameters are no numbers.
std::optional<double> OuterDiameter(const TPipeMaterial &material, qsizetype index);

// A material by name for the line's calculations and checks; none when it cannot be read.
using MaterialLookup = std::function<std::optional<TPipeMaterial>(const QString &name)>;

// The pipe catalogue: the materials of the table `pipe`, overlaid by the sections of the
// user pipe file. The file is read once and again whenever its modification time or size
// has changed, so a material saved in the editor is used by the next calculation. A user
// file that cannot be read is left out (the table's materials stay) with one note to the
// note sink per state of the file.
class PipeCatalogue {
public:
    PipeCatalogue(FormulaDatabase &database, QString userPipeFile);

    const QString &userPipeFile() const { return m_userPipeFile; }
    void setUserPipeFile(const QString &path);
    void setNoteSink(std::function<void(const QString &)> sink) { m_noteSink = std::move(sink); }

    // The user section of exactly this name (letter case counts) when there is one, with
    // its missing keys empty or 0; else the table row; else a material with every value
    // empty or 0. Throws pluvenor::Error on a database error.
    TPipeMaterial LoadPipeMaterial(const QString &name) const;

    // The names for the material list: the table rows in stored order, then the user
    // sections from the last to the first, skipping names already listed (compared without
    // regard to letter case). Throws pluvenor::Error on a database error.
    QStringList ListPipeMaterials() const;

    // The catalogue searches below on the material of that name; a database or file error
    // is a false result, they never throw.
    bool FindMinPipeDiameter(const QString &name, bool byInner, double targetM3s, double fill, double slopePermille,
                             double &nominalD, double &usedD, QString &prefix, double &v, double &Q) const noexcept;
    bool PipeCapacityOfDiameter(const QString &name, bool byInner, double nominalD, double fill, double slopePermille,
                                double &usedD, QString &prefix, double &v, double &Q) const noexcept;
    bool FindMinPipeSlope(const QString &name, bool byInner, double nominalD, double targetM3s, double fill,
                          double &slopePermille, double &usedD, QString &prefix, double &v, double &Q) const noexcept;

private:
    // The user file's sections: every header in file order, and the first section of each
    // exact name as a material.
    struct UserPipes {
        QStringList sectionNames;
        QList<TPipeMaterial> materials;
        QHash<QString, qsizetype> byName;
    };
    const UserPipes &userPipes() const;

    FormulaDatabase &m_database;
    QString m_userPipeFile;
    std::function<void(const QString &)> m_noteSink;
    mutable bool m_read = false;
    mutable UserFileStamp m_stamp;
    mutable UserPipes m_user;
};

// The searches on a material at hand. Diameters in mm, slopes in ‰, flows in m³/s, v in
// m/s. `byInner` calculates with the inner diameter of an entry instead of its nominal
// one; usedD is the diameter calculated with. The prefix output is the material's prefix.
// Any entry that is not a number, a missing inner diameter or a capacity that cannot be
// computed ends the search with false; v and Q then keep the last values computed.

// The first entry, in stored order, whose capacity at the fill ratio and slope reaches the
// target. None: false, with the last (largest) entry in the outputs.
bool FindMinPipeDiameter(const TPipeMaterial &material, bool byInner, double targetM3s, double fill,
                         double slopePermille, double &nominalD, double &usedD, QString &prefix, double &v,
                         double &Q) noexcept;

// The capacity of the entry whose nominal diameter equals nominalD; false when there is
// no such entry.
bool PipeCapacityOfDiameter(const TPipeMaterial &material, bool byInner, double nominalD, double fill,
                            double slopePermille, double &usedD, QString &prefix, double &v, double &Q) noexcept;

// The smallest whole slope from 2 ‰ up, in steps of 1 ‰, at which the entry of nominalD
// (the last entry when none equals it) carries the target. False as soon as the velocity
// passes MaxVelocity of the material, checked before the capacity.
// After 10 000 steps without either: true, with slope 10 002 ‰ and the last capacity.
bool FindMinPipeSlope(const TPipeMaterial &material, bool byInner, double nominalD, double targetM3s, double fill,
                      double &slopePermille, double &usedD, QString &prefix, double &v, double &Q) noexcept;

} // namespace pluvenor
