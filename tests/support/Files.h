#pragma once
// Files of the tests: temporary folders and whole-file reads and writes.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace pluvenor::test {

// A temporary folder, removed with its contents at the end of its scope; a folder that
// cannot be made fails the test.
class TempDir : public QTemporaryDir {
public:
    explicit TempDir(const char *file = __builtin_FILE(), int line = __builtin_LINE());
};

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes the whole file, making its folder first; a failed write fails the test.
void writeFile(const QString &path, const QByteArray &bytes, const char *file = __builtin_FILE(),
               int line = __builtin_LINE());

} // namespace pluvenor::test
