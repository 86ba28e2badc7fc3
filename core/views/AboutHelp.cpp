/*
 * Builds the about box's texts and the "no program opens this" messages, each by filling one
 * placeholder, and looks for the user manual by its name prefix in the program folder, then in the
 * shared-documents folder beside it.
 */
#include "views/AboutHelp.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString AboutVersionText(const QString &version)
{
    return u"版本：Ver%1"_s.arg(version);
}

QString AboutFormulaCountText(const QString &formulaCount)
{
    return u"公式总数：%1"_s.arg(formulaCount);
}

QString AboutLastUpdateText(const QString &databaseDate)
{
    return u"最后更新：%1"_s.arg(databaseDate);
}

QString NoProgramOpensFileText(const QString &path)
{
    return u"没有找到可以打开此文件的程序，文件在：\n%1"_s.arg(QDir::toNativeSeparators(path));
}

QString NoProgramOpensAddressText(const QString &address)
{
    return u"没有找到可以打开此网址的程序，网址是：\n%1"_s.arg(address);
}

QString FindUserManual(const QString &exeDir)
{
    // A system install keeps its documents apart from the program: bin/../share/pluvenor.
    const QStringList folders = {exeDir, exeDir + u"/../share/pluvenor"_s};
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Only readable files that match the prefix count, sorted by name, so the first name in
        // sort order wins; the program folder is searched before ../share/pluvenor.
        const QStringList found = dir.entryList({u"软件说明书*"_s}, QDir::Files | QDir::Readable, QDir::Name);
        if (!found.isEmpty())
            return QDir::cleanPath(dir.filePath(found.first()));
    }
    return {};
}

} // namespace pluvenor
