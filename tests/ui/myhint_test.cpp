// The parameter help pictures and their window.
#include "HelpPictures.h"
#include "UnitMyHint.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;

namespace {

struct Ink {
    double share = 0; // non-background pixels / all pixels
    QRect bounds;     // box around them
};

Ink InkOf(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    qint64 count = 0;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == background)
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Ink ink;
    ink.share = double(count) / (double(image.width()) * image.height());
    if (right >= 0)
        ink.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return ink;
}

// Runs `during` once the dialog's modal loop runs; a guard closes the dialog when the checks
// did not, so that a fault fails the test instead of hanging it. False when the guard fired.
bool RunWhileModal(TFormMyHint &dialog, const std::function<void()> &start, const std::function<void()> &during)
{
    bool guardFired = false;
    QTimer check;
    check.setSingleShot(true);
    QObject::connect(&check, &QTimer::timeout, during);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (dialog.isVisible()) {
            guardFired = true;
            dialog.reject();
        }
    });
    check.start(0);
    guard.start(3000);
    start();
    return !guardFired;
}

} // namespace

class MyHintTest : public QObject {
    Q_OBJECT

private slots:
    void pictures_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1 return period") << 1 << QSize(426, 309);
        QTest::newRow("2 duration") << 2 << QSize(385, 231);
        QTest::newRow("3 correction factor") << 3 << QSize(409, 55);
        QTest::newRow("4 catchment area") << 4 << QSize(370, 141);
        QTest::newRow("5 runoff coefficient") << 5 << QSize(395, 272);
        QTest::newRow("6 pipe count") << 6 << QSize(362, 39);
        QTest::newRow("7 slopes") << 7 << QSize(446, 517);
        QTest::newRow("8 material") << 8 << QSize(409, 192);
        QTest::newRow("9 side slope") << 9 << QSize(384, 275);
    }

    // Each picture has its window size, a white ground, text that fits at a legible size,
    // ink spread over the picture and a clear border (nothing runs off an edge).
    void pictures()
    {
        QFETCH(int, tag);
        QFETCH(QSize, size);
        QCOMPARE(HelpPictureSize(tag), size);
        const QImage image = DrawHelpPicture(tag);
        QCOMPARE(image.size(), size);
        // tools/screenshot-help-pictures.sh sets this to look at the pictures.
        const QString saveDir = qEnvironmentVariable("MYHINT_SAVE_DIR");
        if (!saveDir.isEmpty())
            QVERIFY(image.save(u"%1/help-%2.png"_s.arg(saveDir).arg(tag)));
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::white));

        QVERIFY2(HelpPictureTextPixelSize(tag) >= HelpPictureMinPixelSize,
                 "text does not fit the picture at a legible size");

        const Ink ink = InkOf(image);
        QVERIFY2(ink.share > 0.03, qPrintable(u"ink share %1"_s.arg(ink.share)));
        QVERIFY2(ink.share < 0.6, qPrintable(u"ink share %1"_s.arg(ink.share)));
        QVERIFY(ink.bounds.width() > size.width() * 0.6);
        const QRect inner = QRect(QPoint(0, 0), size).adjusted(3, 3, -3, -3);
        QVERIFY2(inner.contains(ink.bounds),
                 qPrintable(u"ink reaches the edge: %1,%2 %3x%4"_s.arg(ink.bounds.x())
                                .arg(ink.bounds.y())
                                .arg(ink.bounds.width())
                                .arg(ink.bounds.height())));
    }

    void unknownTags()
    {
        for (int tag : {0, -1, 10}) {
            QVERIFY(DrawHelpPicture(tag).isNull());
            QVERIFY(!HelpPictureSize(tag).isValid());
            QCOMPARE(HelpPictureTextPixelSize(tag), 0);
        }
    }

    void windowHoldsNineTaggedPictures()
    {
        TFormMyHint dialog;
        const QList<QLabel *> images = {dialog.Image1, dialog.Image2, dialog.Image3, dialog.Image4, dialog.Image5,
                                        dialog.Image6, dialog.Image7, dialog.Image8, dialog.Image9};
        for (int tag = 1; tag <= HelpPictureCount; ++tag) {
            QLabel *image = images[tag - 1];
            QVERIFY(image);
            QCOMPARE(image->objectName(), u"Image%1"_s.arg(tag));
            QCOMPARE(dialog.ImageOfTag(tag), image);
            QCOMPARE(image->pixmap().size(), HelpPictureSize(tag));
        }
        QCOMPARE(dialog.ImageOfTag(10), nullptr);
    }

    // The window is kept between uses: a second picture replaces the first, the caption and
    // the client size follow, the window is centred over the main window, a click closes it.
    void showPictureThenClick()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 900, 700);
        mainWindow.show();
        TFormMyHint dialog(&mainWindow);

        struct Case {
            int tag;
            QString caption;
            QSize size;
        };
        const QList<Case> cases = {{7, u"悬吊管坡度(‰)"_s, QSize(446, 517)},
                                   {3, u"流量校正系数k"_s, QSize(409, 55)},
                                   {7, u"排出管坡度(‰)"_s, QSize(446, 517)}};
        for (const Case &c : cases) {
            bool checked = false;
            const bool closedByClick = RunWhileModal(
                dialog, [&] { dialog.ShowPicture(c.tag, c.caption, &mainWindow); },
                [&] {
                    checked = true;
                    QVERIFY(dialog.isVisible());
                    QVERIFY(dialog.isModal());
                    QCOMPARE(dialog.windowTitle(), c.caption);
                    QCOMPARE(dialog.size(), c.size);
                    for (int tag = 1; tag <= HelpPictureCount; ++tag)
                        QCOMPARE(dialog.ImageOfTag(tag)->isVisible(), tag == c.tag);
                    QLabel *shown = dialog.ImageOfTag(c.tag);
                    QCOMPARE(shown->geometry(), QRect(QPoint(0, 0), c.size));
                    // Centred with the outer (frame) sizes: left = main left + (main width −
                    // window width) / 2, top likewise.
                    const QRect main = mainWindow.frameGeometry();
                    const QRect self = dialog.frameGeometry();
                    QCOMPARE(self.topLeft(),
                             QPoint(main.left() + (main.width() - self.width()) / 2,
                                    main.top() + (main.height() - self.height()) / 2));
                    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(20, 10));
                });
            QVERIFY(checked);
            QVERIFY2(closedByClick, "a click on the picture did not close the window");
            QVERIFY(!dialog.isVisible());
        }
    }

    // Returns at once (no modal loop, so the guard never needs to close it), caption unchanged.
    void showPictureWithoutPictureDoesNothing()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 900, 700);
        TFormMyHint dialog(&mainWindow);
        dialog.setWindowTitle(u"before"_s);
        const bool returned = RunWhileModal(
            dialog, [&] { dialog.ShowPicture(10, u"after"_s, &mainWindow); }, [] {});
        QVERIFY(returned);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), u"before"_s);
    }
};

QTEST_MAIN(MyHintTest)
#include "myhint_test.moc"
