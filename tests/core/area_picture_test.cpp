// The area picture's search order, the area window's sizes and the user manual lookup.
#include "views/AboutHelp.h"
#include "views/AreaPicture.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {
// A program folder whose res/ holds small pictures of the given names.
struct ProgramFolder {
    QTemporaryDir dir;
    explicit ProgramFolder(const QStringList &pictures)
    {
        QDir(dir.path()).mkdir(u"res"_s);
        for (const QString &name : pictures) {
            QImage image(4, 3, QImage::Format_RGB32);
            image.fill(Qt::red);
            const QString path = dir.filePath(u"res/"_s + name);
            // .gif cannot be written by Qt; a PNG under that name stands for it.
            EXPECT_TRUE(image.save(path, name.endsWith(u".gif"_s) ? "png" : nullptr)) << name.toStdString();
        }
    }
    QString exeDir() const { return dir.path() + u'/'; }
    QString res(const QString &name) const { return dir.filePath(u"res/"_s + name); }
};
} // namespace

TEST(AreaPicture, SearchOrder)
{
    struct Case {
        QStringList files;
        QString province, city, expected; // expected: a name in res/, or empty
    } cases[] = {
        {{u"北京.jpg"_s, u"北京-北京第I区（山区乡镇）.jpg"_s}, u"北京"_s, u"北京第I区（山区乡镇）"_s, u"北京.jpg"_s},
        {{u"北京.png"_s, u"北京-北京.jpg"_s}, u"北京"_s, u"北京"_s, u"北京-北京.jpg"_s},
        {{u"天津.gif"_s, u"天津-天津.png"_s, u"天津-天津.bmp"_s}, u"天津"_s, u"天津"_s, u"天津-天津.png"_s},
        {{u"天津-天津.bmp"_s}, u"天津"_s, u"天津"_s, u"天津-天津.bmp"_s},
        {{u"广东-广州.jpg"_s, u"广东-广州市区.jpg"_s}, u"广东"_s, u"广州市区"_s, u"广东-广州.jpg"_s},
        {{u"广东-广州.png"_s}, u"广东"_s, u"广州花都区"_s, u"广东-广州.png"_s},
        {{u"广东-深圳.jpg"_s}, u"广东"_s, u"广州"_s, QString()},
        {{u"天津.jpg"_s}, u"北京"_s, u"北京"_s, QString()},
        {{}, u"天津"_s, u"天津"_s, QString()},
        {{}, QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        ProgramFolder folder(c.files);
        EXPECT_EQ(FindAreaPicture(folder.exeDir(), c.province, c.city),
                  c.expected.isEmpty() ? QString() : folder.res(c.expected))
            << c.province.toStdString() << " " << c.city.toStdString();
    }
    // Names from the user's own formula file never lead out of res/: each name below would
    // reach a real picture if it were joined into the path unchecked.
    {
        ProgramFolder folder({u"x-..jpg"_s});
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(folder.dir.filePath(u"outside.jpg"_s))); // <exe>/outside.jpg
        ASSERT_TRUE(QDir(folder.dir.path()).mkpath(u"res/x-.."_s));     // a folder named x-..
        ASSERT_TRUE(QFileInfo::exists(folder.dir.filePath(u"res/../outside.jpg"_s)));
        ASSERT_TRUE(QFileInfo::exists(folder.dir.filePath(u"res/x-../../../outside.jpg"_s)));
        const struct {
            QString province, city;
        } escapes[] = {
            {u"../outside"_s, u"天津"_s},    // res/../outside.jpg
            {u"x"_s, u"../../../outside"_s}, // res/x-../../../outside.jpg
            {u"x"_s, u"."_s},                // res/x-..jpg
        };
        for (const auto &e : escapes)
            EXPECT_EQ(FindAreaPicture(folder.exeDir(), e.province, e.city).toStdString(), std::string())
                << e.province.toStdString() << " " << e.city.toStdString();
    }

    // A folder (not a file) under a picture's name is no picture.
    ProgramFolder folder({u"天津-天津.png"_s});
    QDir(folder.dir.path()).mkpath(u"res/天津.jpg"_s);
    EXPECT_EQ(FindAreaPicture(folder.dir.path(), u"天津"_s, u"天津"_s), folder.res(u"天津-天津.png"_s));
}

TEST(AreaPicture, UnreadablePictureThrowsTheReadersMessage)
{
    ProgramFolder folder({u"天津.png"_s});
    EXPECT_EQ(ReadAreaPicture(folder.res(u"天津.png"_s)).size(), QSize(4, 3));
    QFile broken(folder.res(u"北京.jpg"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    try {
        ReadAreaPicture(folder.res(u"北京.jpg"_s));
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().startsWith(u"无法读取适用范围图片 "_s + folder.res(u"北京.jpg"_s) + u"："_s));
        EXPECT_GT(e.message().size(), (u"无法读取适用范围图片 "_s + folder.res(u"北京.jpg"_s) + u"："_s).size());
    }
}

TEST(AreaWindowGeometry, SizesAndPlace)
{
    EXPECT_EQ(AreaWindowNormalSize(96), QSize(300, 350));
    EXPECT_EQ(AreaWindowNormalSize(120), QSize(375, 437)); // integer division
    EXPECT_EQ(AreaWindowNormalSize(144), QSize(450, 525));
    for (int dpi : {96, 120, 144}) {
        const QSize picture(640, 480);
        QSize inner = AreaWindowNormalSize(dpi);
        inner = ToggledAreaWindowSize(dpi, picture, inner);
        EXPECT_EQ(inner, QSize(dpi * 640 / 96, dpi * 480 / 96));
        inner = ToggledAreaWindowSize(dpi, picture, inner);
        EXPECT_EQ(inner, AreaWindowNormalSize(dpi));
    }
    // A picture 300 wide already shows at its natural width: the click keeps the normal size.
    EXPECT_EQ(ToggledAreaWindowSize(96, QSize(300, 100), QSize(300, 350)), QSize(300, 350));
    EXPECT_EQ(AreaWindowPlace(QRect(100, 50, 467, 670), QSize(300, 350)), QRect(567, 50, 300, 350));

    // Fit with the proportions kept, centred in the 2-pixel margin, small pictures enlarged.
    EXPECT_EQ(AreaPictureRect(QSize(300, 350), QSize(592, 296)), QRect(2, 2 + (346 - 148) / 2, 296, 148));
    EXPECT_EQ(AreaPictureRect(QSize(300, 350), QSize(10, 20)), QRect(2 + (296 - 173) / 2, 2, 173, 346));
    EXPECT_TRUE(AreaPictureRect(QSize(300, 350), QSize()).isEmpty());
}

TEST(AboutHelp, TextsAndManualLookup)
{
    EXPECT_EQ(AboutVersionText(u"2.17"_s), u"版本：Ver2.17"_s);
    EXPECT_EQ(AboutFormulaCountText(u"312"_s), u"公式总数：312"_s);
    EXPECT_EQ(AboutLastUpdateText(u"2026-12-16"_s), u"最后更新：2026-12-16"_s);

    QTemporaryDir dir;
    QDir d(dir.path());
    EXPECT_TRUE(FindUserManual(dir.path()).isEmpty());
    d.mkpath(u"软件说明书_files"_s); // a folder is not the manual
    d.mkpath(u"doc"_s);
    QFile(dir.filePath(u"doc/软件说明书.html"_s)).open(QIODevice::WriteOnly); // nor a subfolder's file
    EXPECT_TRUE(FindUserManual(dir.path()).isEmpty());
    QFile(dir.filePath(u"软件说明书.html"_s)).open(QIODevice::WriteOnly);
    QFile(dir.filePath(u"软件说明书V2.pdf"_s)).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindUserManual(dir.path()), dir.filePath(u"软件说明书.html"_s));

    // A system install: bin/pluvenor, share/pluvenor/软件说明书.html.
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(u"bin"_s);
    EXPECT_TRUE(FindUserManual(prefix.filePath(u"bin"_s)).isEmpty());
    QDir(prefix.path()).mkpath(u"share/pluvenor"_s);
    QFile(prefix.filePath(u"share/pluvenor/软件说明书.html"_s)).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindUserManual(prefix.filePath(u"bin"_s)), prefix.filePath(u"share/pluvenor/软件说明书.html"_s));
}
