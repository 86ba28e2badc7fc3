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

QString FindUserManual(const QString &exeDir)
{
    const QDir dir(exeDir);
    const QStringList found = dir.entryList({u"软件说明书*"_s}, QDir::Files | QDir::Readable, QDir::Name);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

} // namespace pluvenor
