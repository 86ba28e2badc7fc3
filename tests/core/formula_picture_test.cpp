// The formula picture: the save dialog's type rules, the geometry of the drawing and the
// written files, decoded again.
#include "views/FormulaPicture.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the user. askSaveFileName records what it was offered, then changes the name only
// when typed is non-null and the type only when switchTo is non-negative, and returns accept.
// confirmOverwrite records each name asked about and answers with replace. openFile only records.
struct ScriptedDialog : PictureSaveDialog {
    bool accept = true;
    QString typed;     // what the user types; empty: keep the proposed name
    int switchTo = -1; // file type the user selects; -1: keep the preselected one
    QString proposed;
    int preselected = -1;
    QStringList filters;
    QStringList opened;
    bool askSaveFileName(const QString &proposedName, const QStringList &f, QString &fileName,
                         int &fileTypeIndex) override
    {
        proposed = proposedName;
        preselected = fileTypeIndex;
        filters = f;
        // isNull, not isEmpty: a set but blank text such as three spaces still replaces the name,
        // which is how the blank-name test reaches the save code.
        if (!typed.isNull())
            fileName = typed;
        if (switchTo >= 0)
            fileTypeIndex = switchTo;
        return accept;
    }
    bool replace = true;
    QStringList asked;
    bool confirmOverwrite(const QString &fileName) override
    {
        asked << fileName;
        return replace;
    }
    void openFile(const QString &fileName) override { opened << fileName; }
};

// Collects each message as "caption|text" so a test can check both in one string; balloons are
// ignored.
struct RecordingUi : UserInterface {
    QStringList messages;
    void showMessage(MessageKind, const QString &caption, const QString &text) override
    {
        messages << caption + u'|' + text;
    }
    void showBalloon(Box, const QString &) override { }
    void hideBalloon() override { }
};

const FormulaPanelTexts tianjin{u"q="_s, u"2141(1+0.7562lgP)"_s, u"(t+9.6093)"_s, u"0.6893"_s, u"(L/s.ha)"_s};

// A file that is missing or does not decode gives an empty array, so it can never match an
// expected format.
QByteArray formatOnDisk(const QString &path)
{
    // By content, not by name.
    return QImage(path).isNull() ? QByteArray() : QImageReader::imageFormat(path);
}

} // namespace

TEST(FormulaPictureSave, TheTypeLeftSelectedDecidesNameAndFormat)
{
    struct Case {
        int tag;
        QString typed;
        int switchTo;
        QString expectedName;
        QByteArray expectedFormat;
    } cases[] = {
        {1, u"公式.png"_s, -1, u"公式.bmp"_s, "bmp"}, // typed .png under the BMP type
        {2, u"公式"_s, 2, u"公式.png"_s, "png"},      // JPG item, then PNG selected
        {3, u"公式.JPG"_s, 1, u"公式.jpg"_s, "jpeg"},
        {2, u"图 1.v2.PNG"_s, -1, u"图 1.v2.jpg"_s, "jpeg"}, // the last extension only
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ScriptedDialog dialog;
        // The blanks must be trimmed before the extension is replaced, or the saved name would
        // keep them.
        dialog.typed = u"  "_s + dir.filePath(c.typed) + u" "_s; // surrounding blanks are trimmed
        dialog.switchTo = c.switchTo;
        RecordingUi ui;
        const QString written = SaveFormulaPicture(c.tag, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, dialog, ui);
        EXPECT_EQ(dialog.preselected, c.tag - 1);
        EXPECT_EQ(dialog.proposed, ProposedFormulaPictureName(u"天津"_s, u"天津"_s, u"I区"_s, c.tag));
        EXPECT_EQ(written, dir.filePath(c.expectedName)) << c.typed.toStdString();
        EXPECT_EQ(formatOnDisk(written), c.expectedFormat) << c.typed.toStdString();
        EXPECT_EQ(dialog.opened, QStringList{written});
        // Exactly one file is written, under the corrected name; the name as typed is never
        // created.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.expectedName});
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

TEST(FormulaPictureSave, AnOtherFileNamedByTheTypeIsReplacedOnlyWhenConfirmed)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(u"公式.bmp"_s);
    QFile old(bmp);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    RecordingUi ui;
    ScriptedDialog keep;
    keep.typed = dir.filePath(u"公式.png"_s);
    keep.replace = false;
    // The typed .png is renamed to the existing 公式.bmp under the preselected BMP type, so the save
    // asks before overwriting it. A refusal writes nothing and leaves the 3-byte old file.
    EXPECT_TRUE(SaveFormulaPicture(1, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, keep, ui).isEmpty());
    EXPECT_EQ(keep.asked, QStringList{bmp});
    EXPECT_EQ(QFileInfo(bmp).size(), 3);
    ScriptedDialog replace;
    replace.typed = keep.typed;
    // With replace left true, the old bytes give way to a real BMP.
    EXPECT_EQ(SaveFormulaPicture(1, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, replace, ui), bmp);
    EXPECT_EQ(formatOnDisk(bmp), "bmp");
    // The name the dialog itself asked about is not asked again.
    ScriptedDialog same;
    same.typed = bmp;
    // Here the typed name already ends in .bmp under the BMP type, so the name does not change and
    // confirmOverwrite is not called.
    EXPECT_EQ(SaveFormulaPicture(1, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, same, ui), bmp);
    EXPECT_TRUE(same.asked.isEmpty());
    EXPECT_EQ(ReplacePictureQuestion(bmp), u"文件“公式.bmp”已存在，要替换它吗？"_s);
}

TEST(FormulaPictureSave, ProposedNameAndTypeList)
{
    // The filter order fixes the type index: 0 is bmp, 1 jpg and 2 png. Tags 1 to 3 map to these,
    // which matches the extension of each proposed name.
    EXPECT_EQ(FormulaPictureFilters(),
              (QStringList{u"位图文件 (*.bmp)"_s, u"JPG文件 (*.jpg)"_s, u"PNG文件 (*.png)"_s}));
    // The proposed name joins the three given texts with hyphens inside the brackets.
    EXPECT_EQ(ProposedFormulaPictureName(u"天津"_s, u"天津"_s, u"I区"_s, 1), u"暴雨强度公式(天津-天津-I区).bmp"_s);
    EXPECT_EQ(ProposedFormulaPictureName(u"广东"_s, u"广州"_s, u"总公式"_s, 2),
              u"暴雨强度公式(广东-广州-总公式).jpg"_s);
    // A title with a slash must not name a folder.
    EXPECT_EQ(ProposedFormulaPictureName(u"辽宁"_s, u"沈阳"_s, u"苏家屯区/经开区"_s, 3),
              u"暴雨强度公式(辽宁-沈阳-苏家屯区_经开区).png"_s);
}

TEST(FormulaPictureSave, CancelOrBlankNameWritesNothing)
{
    QTemporaryDir dir;
    RecordingUi ui;
    ScriptedDialog cancel;
    cancel.accept = false;
    // A cancel returns an empty path. A name that is blank after trimming is treated the same way:
    // no message and nothing opened.
    EXPECT_TRUE(SaveFormulaPicture(1, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, cancel, ui).isEmpty());
    ScriptedDialog blank;
    blank.typed = u"   "_s;
    EXPECT_TRUE(SaveFormulaPicture(3, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, blank, ui).isEmpty());
    EXPECT_TRUE(cancel.opened.isEmpty() && blank.opened.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(FormulaPictureSave, AFailedWriteIsReportedAndNothingOpened)
{
    QTemporaryDir dir;
    // A folder named folder.png makes the write fail even though its parent exists. The other
    // target fails because its parent folder is missing.
    QDir(dir.path()).mkdir(u"folder.png"_s);
    for (const QString &target : {dir.filePath(u"missing/公式.png"_s), dir.filePath(u"folder.png"_s)}) {
        ScriptedDialog dialog;
        dialog.typed = target;
        RecordingUi ui;
        EXPECT_TRUE(SaveFormulaPicture(3, tianjin, u"天津"_s, u"天津"_s, u"I区"_s, dialog, ui).isEmpty());
        ASSERT_EQ(ui.messages.size(), 1);
        // Caption and text are checked together. The text goes on after the colon with a reason
        // that is not fixed here.
        EXPECT_TRUE(ui.messages[0].startsWith(u"错误|出错：无法写入图片文件 "_s + target + u"："_s))
            << ui.messages[0].toStdString();
        EXPECT_TRUE(dialog.opened.isEmpty());
    }
    // The failed saves must neither remove the folder nor create the missing parent.
    EXPECT_TRUE(QFileInfo(dir.filePath(u"folder.png"_s)).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"missing"_s)));
}

TEST(FormulaPictureRender, FormatFollowsTheExtensionInAnyCase)
{
    EXPECT_EQ(PictureFormatOfFileName(u"a.BMP"_s), "bmp");
    EXPECT_EQ(PictureFormatOfFileName(u"a.Jpg"_s), "jpeg");
    // Only the last extension counts, in any case; ".jpeg" and a trailing ".txt" are not accepted.
    EXPECT_EQ(PictureFormatOfFileName(u"dir.png/a.png"_s), "png");
    EXPECT_TRUE(PictureFormatOfFileName(u"a.jpeg"_s).isEmpty());
    EXPECT_TRUE(PictureFormatOfFileName(u"a.png.txt"_s).isEmpty());
    QTemporaryDir dir;
    // An unsupported extension throws before any file is created.
    EXPECT_THROW(RenderFormulaPicture(tianjin, dir.filePath(u"a.gif"_s)), Error);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"a.gif"_s)));

    // Lossless formats carry exactly the drawn pixels; an old file is replaced whole.
    const QImage drawn = DrawFormulaPicture(tianjin);
    // RGB888 is the drawing's own format; the decoded lossless files are converted to it before
    // the comparison.
    EXPECT_EQ(drawn.format(), QImage::Format_RGB888);
    for (const QString &name : {u"p.BMP"_s, u"p.png"_s, u"p.jpg"_s}) {
        const QString path = dir.filePath(name);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Each target first holds 100000 junk bytes, so the write must replace the existing file
        // rather than keep it.
        old.write(QByteArray(100000, 'x'));
        old.close();
        ASSERT_TRUE(RenderFormulaPicture(tianjin, path));
        QImageReader reader(path);
        // The reader decides by content, so the upper-case .BMP is decoded by what the file holds,
        // not by its name.
        reader.setDecideFormatFromContent(true);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << name.toStdString();
        EXPECT_EQ(back.size(), drawn.size());
        // JPEG is lossy, so only its size is compared.
        if (!name.endsWith(u".jpg"_s)) {
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888), drawn) << name.toStdString();
        }
    }
}

namespace {
// Grey below 60 counts as black, a stricter threshold than the 128 that inkIn uses.
bool black(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 60;
}
// Scans the half-open rectangle, clipped to the image, for any pixel darker than grey 128. An
// empty rectangle or one outside the image gives false.
bool inkIn(const QImage &image, int left, int top, int right, int bottom)
{
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}
} // namespace

TEST(FormulaPictureRender, BarIsAsWideAsTheWiderPartAndTheOtherIsCentred)
{
    const QFontMetrics text(FormulaPictureFont(FormulaPictureTextPoints));
    const QFontMetrics small(FormulaPictureFont(FormulaPictureExponentPoints));
    const FormulaPanelTexts wideTop{u"q="_s, u"2011(1+0.811lgP)"_s, u"(t+8)"_s, u"0.711"_s, u"(L/s.ha)"_s};
    const FormulaPanelTexts wideBottom{u"i="_s, u"167"_s, u"(t+10.123456)"_s, u"0.75"_s, u"(mm/min)"_s};
    QTemporaryDir dir;
    // wideTop has the wider numerator and wideBottom the wider denominator, so both branches of
    // the centring are reached.
    for (const FormulaPanelTexts &texts : {wideTop, wideBottom}) {
        // The expected numbers rebuild the layout from font metrics. The bar spans the wider of
        // the top and the bottom plus its exponent, after the left text and a space plus a 4-pixel
        // margin. The width adds the right text with its leading space and 4 pixels at each side;
        // the height is two text lines plus 8.
        const FormulaPictureLayout p = LayoutFormulaPicture(texts);
        const int wT = text.horizontalAdvance(texts.top);
        const int wB = text.horizontalAdvance(texts.bottom) + small.horizontalAdvance(texts.exponent);
        const int wL = text.horizontalAdvance(texts.left + u' ');
        const int W = std::max(wT, wB);
        EXPECT_EQ(p.barRight - p.barLeft, W);
        EXPECT_EQ(p.barLeft, wL + 4);
        EXPECT_EQ(p.width, wL + W + text.horizontalAdvance(u' ' + texts.right) + 8);
        EXPECT_EQ(p.height, 2 * text.height() + 8);
        // The narrower part is centred by integer halving: with W = 200 and wT = 150, the top
        // starts 25 pixels right of the bar's left end.
        EXPECT_EQ(p.posT.x(), wL + (W - wT) / 2 + 4);
        EXPECT_EQ(p.posB1.x(), wL + (W - wB) / 2 + 4);
        // The bottom's y is half the height plus one line height, halved, plus 2.
        EXPECT_EQ(p.posB1.y(), (p.height / 2 + text.height()) / 2 + 2);
        EXPECT_EQ(p.posR.x(), wL + W + 4);
        if (texts.top == wideTop.top) {
            EXPECT_EQ(p.posT.x(), p.barLeft);
            EXPECT_GT(p.posB1.x(), p.barLeft);
        } else {
            EXPECT_EQ(p.posB1.x(), p.barLeft);
            EXPECT_GT(p.posT.x(), p.barLeft);
        }

        // In the decoded file: the bar is two rows of black exactly from barLeft to barRight.
        const QString path = dir.filePath(u"bar.png"_s);
        ASSERT_TRUE(RenderFormulaPicture(texts, path));
        const QImage image(path);
        ASSERT_EQ(image.size(), QSize(p.width, p.height));
        // The bar is two rows thick, rows barY − 1 and barY, and its right end is exclusive:
        // barRight − 1 is black and barRight is not.
        for (int y : {p.barY - 1, p.barY}) {
            EXPECT_FALSE(black(image, p.barLeft - 1, y));
            EXPECT_TRUE(black(image, p.barLeft, y));
            EXPECT_TRUE(black(image, p.barRight - 1, y));
            EXPECT_FALSE(black(image, p.barRight, y));
        }
        // The rows just above and below the bar must not be black, so the bar is exactly two rows.
        EXPECT_FALSE(black(image, p.barLeft + 1, p.barY - 2));
        EXPECT_FALSE(black(image, p.barLeft + 1, p.barY + 1));
        // The background is pure white at the corner.
        EXPECT_TRUE(qGray(image.pixel(0, 0)) == 255);
    }
}

TEST(FormulaPictureRender, ExponentIsFourPointsSmallerAndFollowsTheBase)
{
    EXPECT_EQ(FormulaPictureExponentPoints, FormulaPictureTextPoints - 4);
    // Point sizes become pixel sizes at 96 dpi: 20 × 96/72 ≈ 26.7 gives 27, and 16 × 96/72 ≈ 21.3
    // gives 21.
    EXPECT_EQ(FormulaPictureFont(20).pixelSize(), 27); // 20 pt at 96 dpi
    EXPECT_EQ(FormulaPictureFont(16).pixelSize(), 21);
    const FormulaPictureLayout p = LayoutFormulaPicture(tianjin);
    const QFontMetrics text(FormulaPictureFont(20));
    const QFontMetrics small(FormulaPictureFont(16));
    // The exponent starts where the base text ends and shares its y; only its smaller font keeps
    // it raised.
    EXPECT_EQ(p.posB2.x(), p.posB1.x() + text.horizontalAdvance(tianjin.bottom));
    EXPECT_EQ(p.posB2.y(), p.posB1.y());
    EXPECT_EQ(p.wB2, small.horizontalAdvance(tianjin.exponent));
    EXPECT_LT(small.height(), text.height());

    // The exponent's ink lies right of the base and no lower than its own smaller line.
    const QImage image = DrawFormulaPicture(tianjin);
    // Ink must appear inside the exponent's box, and none may appear below its smaller line down
    // to the bottom of the picture.
    EXPECT_TRUE(inkIn(image, p.posB2.x(), p.posB2.y(), p.posB2.x() + p.wB2, p.posB2.y() + small.height()));
    EXPECT_FALSE(inkIn(image, p.posB2.x(), p.posB2.y() + small.height() + 1, p.posB2.x() + p.wB2, p.height));
    // Left and right pieces stand on the middle line.
    EXPECT_TRUE(inkIn(image, 4, 0, p.barLeft, p.height));
    EXPECT_TRUE(inkIn(image, p.barRight, 0, p.width, p.height));
}
