#include "support/Files.h"
#include "support/Run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::test {

TempDir::TempDir(std::source_location where)
{
    if (!isValid())
        fail(u"cannot make a temporary folder: "_s + errorString(), where);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, std::source_location where)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        fail(u"cannot write "_s + path + u": "_s + f.errorString(), where);
}

} // namespace pluvenor::test
