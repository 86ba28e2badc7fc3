// pluvenor-cli formula-picture: the written files decode in Qt and in an independent reader
// (Python's standard library), in the format of the extension; other extensions are refused.
#include "common/FileWrite.h"
#include "support/Run.h"
#include "views/FormulaPicture.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;

namespace {

// Reads the header of a PNG (inflating every row), a BMP or a JPEG file with Python's
// standard library only; prints "FORMAT WIDTH HEIGHT".
const char *const pythonReader = R"PY(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
if data[:8] == b'\x89PNG\r\n\x1a\n':
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])[0]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    channels = {0: 1, 2: 3, 6: 4}[colour]
    assert len(zlib.decompress(idat)) == h * (1 + w * channels * depth // 8)
    print('png', w, h)
elif data[:2] == b'BM':
    size, = struct.unpack('<I', data[2:6])
    offset, = struct.unpack('<I', data[10:14])
    w, h, planes, bits = struct.unpack('<iiHH', data[18:30])
    assert size == len(data) and bits == 24
    assert len(data) - offset >= abs(h) * ((w * 3 + 3) // 4 * 4)
    print('bmp', w, abs(h))
elif data[:2] == b'\xff\xd8':
    assert data[-2:] == b'\xff\xd9'
    pos = 2
    while True:
        marker, n = struct.unpack('>HH', data[pos:pos + 4])
        if marker in (0xffc0, 0xffc1, 0xffc2):
            h, w = struct.unpack('>HH', data[pos + 5:pos + 9])
            print('jpeg', w, h)
            break
        pos += 2 + n
)PY";

// Runs the embedded Python reader on one file and returns its trimmed "FORMAT WIDTH HEIGHT" line.
// A failed assertion in the reader, such as a CRC, row count or BMP size mismatch, gives a
// non-zero exit. That exit fails the calling test through the EXPECT, but the output is still
// returned.
QString pythonRead(const QString &file)
{
    // python3 must be on the path. The reader text goes in with -c and the file becomes its first
    // argument, with a 30-second limit.
    const CliRun r
        = test::runProgram(u"python3"_s, {u"-c"_s, QString::fromUtf8(pythonReader), file}, {.timeoutMs = 30000});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.trimmed();
}

} // namespace

TEST(FormulaPictureCli, WritesTheFormatOfTheExtension)
{
    QTemporaryDir dir;
    struct Case {
        QString name;
        QByteArray format;
    } cases[] = {{u"式.PNG"_s, "png"}, {u"式.jpg"_s, "jpeg"}, {u"式.Bmp"_s, "bmp"}};
    QSize first;
    for (const Case &c : cases) {
        const QString file = dir.filePath(c.name);
        // "--formula 2" picks the city's second formula; a successful run prints nothing to
        // standard output.
        const CliRun r = cli({u"formula-picture"_s, u"天津"_s, u"天津"_s, u"--formula"_s, u"2"_s, u"-o"_s, file});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(QImageReader::imageFormat(file), c.format);
        const QImage image(file);
        ASSERT_FALSE(image.isNull());
        // The first decoded size is the reference that the other two encodings are compared
        // against.
        if (first.isEmpty())
            first = image.size();
        EXPECT_EQ(image.size(), first); // one drawing, three encodings
        // The independent reader must report the same format name and the same size as Qt.
        EXPECT_EQ(pythonRead(file),
                  u"%1 %2 %3"_s.arg(QString::fromLatin1(c.format)).arg(first.width()).arg(first.height()));
    }
    // The second formula of 天津 is drawn, not the first.
    const FormulaPanelTexts second{u"q="_s, u"2728(1+0.7672lgP)"_s, u"(t+13.4757)"_s, u"0.7386"_s, u"(L/s.ha)"_s};
    // PNG is lossless, so after conversion to RGB888 the file must equal, pixel for pixel, the
    // drawing made from the second formula's texts.
    EXPECT_EQ(QImage(dir.filePath(u"式.PNG"_s)).convertToFormat(QImage::Format_RGB888), DrawFormulaPicture(second));
}

TEST(FormulaPictureCli, RefusalsAndFailures)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        int code;
        // Usage errors exit with 2: a wrong extension, a missing -o, an unknown city or a formula
        // number out of range. A failed write exits with 1. Only the start of standard error is
        // compared, because the message goes on with the path or a reason.
        QString error;
    } cases[] = {
        {{u"天津"_s, u"天津"_s, u"-o"_s, dir.filePath(u"a.gif"_s)},
         2,
         u"出错：图片文件的扩展名应为 .bmp、.jpg 或 .png："_s},
        {{u"天津"_s, u"天津"_s, u"-o"_s, dir.filePath(u"a.jpeg"_s)},
         2,
         u"出错：图片文件的扩展名应为 .bmp、.jpg 或 .png："_s},
        {{u"天津"_s, u"天津"_s, u"-o"_s, dir.filePath(u"png"_s)},
         2,
         u"出错：图片文件的扩展名应为 .bmp、.jpg 或 .png："_s},
        {{u"天津"_s, u"天津"_s}, 2, u"用法：pluvenor-cli formula-picture"_s},
        {{u"天津"_s, u"无此城市"_s, u"-o"_s, dir.filePath(u"a.png"_s)}, 2, u"出错：没有找到城市“无此城市”"_s},
        {{u"天津"_s, u"天津"_s, u"--formula"_s, u"9"_s, u"-o"_s, dir.filePath(u"a.png"_s)},
         2,
         u"出错：公式序号应为1到4之间的整数"_s},
        {{u"天津"_s, u"天津"_s, u"-o"_s, dir.filePath(u"无此文件夹/a.png"_s)}, 1, u"出错：无法写入图片文件 "_s},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(QStringList{u"formula-picture"_s} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.error)) << r.err.toStdString();
    }
    // No refused or failed run may leave any file or folder behind, not even the missing
    // subfolder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// "-o" naming a FIFO, or a link to one (as a link to /dev/null would be), is refused: it
// stays what it was and nothing blocks on it.
TEST(FormulaPictureCli, NeverSavesOverAFifo)
{
#ifndef Q_OS_UNIX
    // GTEST_SKIP ends the test here, so the checks below run on Unix only.
    GTEST_SKIP() << "Windows has no FIFO in a folder";
#else
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"式.png"_s), link = dir.filePath(u"链接.bmp"_s);
    // The pipe is made with owner-only permissions. The link gives it a .bmp name, so both the
    // direct path and the linked path are tried.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString &target : {fifo, link}) {
        const CliRun r = cli({u"formula-picture"_s, u"天津"_s, u"天津"_s, u"-o"_s, target});
        EXPECT_EQ(r.code, 1) << target.toStdString();
        // The error names the target exactly as given and ends with the text of
        // NotRegularTargetReason().
        EXPECT_EQ(r.err, u"出错：无法写入图片文件 %1：%2\n"_s.arg(target, NotRegularTargetReason()));
        struct stat st { };
        // lstat, not stat, so the link itself is examined. The FIFO must still be a FIFO and the
        // link still a link, not turned into regular files.
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, target == fifo ? S_IFIFO : S_IFLNK);
    }
    // QDir::System is needed for the FIFO to be listed; only the two entries made above may
    // remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(), 2);
#endif
}
