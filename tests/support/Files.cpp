/*
 * Turns failures to make a folder or write a file into test failures, passing the caller's file
 * and line to fail, so the report points at the test.
 */
#include "support/Files.h"
#include "support/Run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::test {

TempDir::TempDir(const char *file, int line)
{
    if (!isValid())
        fail(u"cannot make a temporary folder: "_s + errorString(), file, line);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, const char *file, int line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write or a failed flush fails the test just as a failed open does.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        fail(u"cannot write "_s + path + u": "_s + f.errorString(), file, line);
}

} // namespace pluvenor::test
