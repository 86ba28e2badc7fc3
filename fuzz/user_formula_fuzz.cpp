// libFuzzer entry for the user formula file "自定义暴雨强度公式.txt": the bytes are written
// to a file and read as the program reads it, and every line is split and classified.
// Whatever the bytes, the reader gives lines without line breaks (or throws
// pluvenor::Error with a message), and splitting and classifying agree with the file's
// rules; anything else (another exception, a crash, a sanitizer report) is a finding.
#include "common/Error.h"
#include "userdata/UserFormulaFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void finding(const char *what, const QString &line)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, line.toUtf8().constData());
    std::abort();
}

void checkLine(const QString &line)
{
    if (line.contains(u'\r') || line.contains(u'\n'))
        finding("a line holds a line break", line);
    const QStringList fields = pluvenor::SplitUserFormulaFields(line);
    if (fields.isEmpty())
        finding("no fields", line);
    // Without quotes the fields are the text between the bars, nothing lost or added.
    if (!line.contains(u'"') && fields.join(u'|') != line)
        finding("the fields do not join back to the line", line);
    const QString t = line.trimmed();
    const pluvenor::UserLineKind kind = pluvenor::ClassifyUserFormulaLine(line);
    if ((kind == pluvenor::UserLineKind::Comment) != t.startsWith(u"//"_s))
        finding("comment line misclassified", line);
    if (kind != pluvenor::UserLineKind::Comment && (kind == pluvenor::UserLineKind::Blank) != t.isEmpty())
        finding("blank line misclassified", line);
    if (kind == pluvenor::UserLineKind::Hide && pluvenor::SplitUserFormulaFields(t).first().trimmed() != u"0"_s)
        finding("hide line without \"0\" first", line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One scratch file per fuzzing process, removed when it ends.
    static const struct ScratchFile {
        QString path
            = QDir::temp().filePath(u"pluvenor-user-formula-fuzz-%1.txt"_s.arg(QCoreApplication::applicationPid()));
        ~ScratchFile() { QFile::remove(path); }
    } scratch;
    const QString &path = scratch.path;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
            std::abort();
        }
    }
    try {
        const QStringList lines = pluvenor::ReadUserFormulaFile(path);
        for (const QString &line : lines)
            checkLine(line);
        const pluvenor::UserFormulaData parsed = pluvenor::ParseUserFormulaLines(lines);
        (void)parsed;
    } catch (const pluvenor::Error &e) {
        if (e.message().isEmpty())
            finding("pluvenor::Error without a message", QString());
    }
    // The same bytes as one line of text, as a window or a test passes it.
    checkLine(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).remove(u'\r').remove(u'\n'));
    return 0;
}
