// The views around the main window, driven through the real windows offscreen: the area
// window beside the main window, formula pictures from the menus, help and about.
#include "AuxiliaryViews.h"
#include "NetworkPanel.h"
#include "ToolTipTiming.h"
#include "UnitAbout.h"
#include "UnitAreaDefine.h"
#include "UnitStormCalc.h"
#include "common/BuildSettings.h"
#include "common/ProgramPaths.h"
#include "common/Version.h"
#include "views/AboutHelp.h"
#include "views/AreaPicture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// A picture with a frame and a cross, so that a person looking at a screenshot sees how it
// is placed; natural size as given.
QImage fixturePicture(QSize size, QColor colour)
{
    // RGB32 has no alpha channel, so the fill colour is opaque everywhere; the frame and the two
    // diagonals are drawn over it afterwards.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    // The rectangle is pulled in (for 640×480 it runs from 1,1 to 637,477) so that the 3-pixel pen
    // stays inside the image edges.
    p.drawRect(image.rect().adjusted(1, 1, -2, -2));
    // Corner-to-corner lines, together with the next line, make the cross; on 640×480 this one
    // passes y = 75 at x = 100.
    p.drawLine(0, 0, size.width(), size.height());
    p.drawLine(0, size.height(), size.width(), 0);
    return image;
}

// Each test builds its own instance; the temporary folder serves as both the program folder and
// the parent of appdata. Because window is declared after dir, it is destroyed first, while the
// folder still exists.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TFormStormCalc> window;
    // Not owned: it is a child found inside window, and start() fetches it again after every
    // restart.
    AuxiliaryViews *aux = nullptr;
    // Each entry is "caption|text", so tests can check the caption with a prefix such as 错误| or
    // 提示|.
    QStringList messages;
    // Every URL handed to openUrl, in order; a restart keeps the list.
    QList<QUrl> opened;

    // prepare receives the folder path with a trailing slash, so callers append "res/…" directly.
    // It runs after res exists and before the window starts, so the window finds its files at
    // startup.
    explicit Fixture(const std::function<void(const QString &exeDir)> &prepare = {})
    {
        // The res folder must exist before prepare writes pictures into it.
        QDir(dir.path()).mkdir(u"res"_s);
        if (prepare)
            prepare(dir.path() + u'/');
        start();
    }
    // The program ended (its settings saved) and started again on the same folders.
    void restart()
    {
        // The old window is destroyed before the new one is made, so the new one starts on the
        // folders the old one leaves behind; aux points at freed memory until start() sets it
        // again.
        window.reset();
        // Only messages are cleared; opened keeps what the earlier run recorded.
        messages.clear();
        start();
    }
    void start()
    {
        // The same two folders on every start, so a restart sees what the last run saved.
        window = std::make_unique<TFormStormCalc>(MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s)));
        // Messages are recorded instead of shown, so no dialog blocks the test and their wording
        // can be checked.
        window->messageSink
            = [this](MessageKind, const QString &caption, const QString &text) { messages << caption + u'|' + text; };
        aux = window->findChild<AuxiliaryViews *>();
        // Reporting success without opening anything; withNothingToOpenAFileTheMessageNamesIt
        // replaces this with one that returns false.
        aux->openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        // A known position so that the expected places of the area window can be computed.
        window->move(100, 80);
        window->show();
        // Called directly rather than waiting for idle time; the restart test expects the restored
        // province and area window right after this returns.
        window->StartupOnIdle();
    }
    // Full path of a file in the res folder, as it appears in messages.
    QString res(const QString &name) const { return dir.filePath(u"res/"_s + name); }
    // Null when no action has that object name.
    QAction *action(const QString &name) const { return window->findChild<QAction *>(name); }
};

// QVERIFY returns only from this helper, so a failed save is recorded but the calling lambda goes
// on.
void writeFixture(const QString &path, QSize size, QColor colour = QColor(0xcc, 0xe5, 0xff))
{
    QVERIFY(fixturePicture(size, colour).save(path));
}

// Uses the same placement function as the code under test, so tests check that the window follows
// the main window, not the placement rule.
QRect beside(const TFormStormCalc &w, QSize size)
{
    return AreaWindowPlace(w.frameGeometry(), size);
}

} // namespace

class AuxiliaryViewsTest : public QObject {
    Q_OBJECT

private slots:
    // The 640×480 picture is shown in a 300×350 window, so the shown size does not come from the
    // picture.
    void areaWindowStandsBesideAndFollowsTheMainWindow()
    {
        Fixture f([](const QString &exe) { writeFixture(exe + u"res/天津.png"_s, {640, 480}); });
        QVERIFY(f.aux->ShowAreaPicture(u"天津"_s, u"天津"_s));
        TFormAreaDefine *area = f.aux->areaWindow();
        QVERIFY(area && area->isVisible());
        QVERIFY(area->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(area->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(area->Image_AreaDefine->toolTip(), u"双击放大"_s);
        // 300×350 is expected here even though the picture is 640×480.
        QCOMPARE(area->geometry(), beside(*f.window, {300, 350}));

        f.window->move(150, 120);
        // Following the move happens through events, so the check is repeated until it holds or
        // the default timeout ends.
        QTRY_COMPARE(area->geometry(), beside(*f.window, {300, 350}));
        // An enlarged main window: still beside it.
        const QRect before = area->geometry();
        f.window->resize(f.window->size() + QSize(200, 50));
        QTRY_COMPARE(area->geometry(), beside(*f.window, {300, 350}));
        // Proves the place depends on the main window's size, not only its position.
        QVERIFY(area->geometry() != before);

        // A city without a picture hides the window; a hidden window stays where it was.
        QVERIFY(!f.aux->ShowAreaPicture(u"北京"_s, u"北京"_s));
        QVERIFY(!area->isVisible());
        const QPoint kept = area->pos();
        f.window->move(40, 30);
        // Gives any pending move handling time to run before the unchanged position is asserted.
        QTest::qWait(20);
        QCOMPARE(area->pos(), kept);
        QVERIFY(f.messages.isEmpty());
    }

    void doubleClickTogglesTheNaturalSizeAndDragMoves()
    {
        // A province-city .jpg name is found as well as the province-only .png of the other tests.
        Fixture f([](const QString &exe) { writeFixture(exe + u"res/天津-天津.jpg"_s, {520, 410}); });
        QVERIFY(f.aux->ShowAreaPicture(u"天津"_s, u"天津"_s));
        TFormAreaDefine *area = f.aux->areaWindow();
        QCOMPARE(area->size(), QSize(300, 350));
        // The first double-click switches to the picture's natural 520×410, resizing both the
        // window and the label; the second switches back.
        QTest::mouseDClick(area->Image_AreaDefine, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(area->size(), QSize(520, 410));
        QCOMPARE(area->Image_AreaDefine->size(), QSize(520, 410));
        QTest::mouseDClick(area->Image_AreaDefine, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(area->size(), QSize(300, 350));

        // Pressing any button on the picture and moving drags the window.
        const QPoint start = area->pos();
        // A right-button press, to show that dragging is not limited to the left button.
        QTest::mousePress(area->Image_AreaDefine, Qt::RightButton, {}, QPoint(40, 40));
        // Built by hand so that the move carries the held right button in its button state.
        QMouseEvent move(QEvent::MouseMove, QPointF(70, 55), area->Image_AreaDefine->mapToGlobal(QPointF(70, 55)),
                         Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(area->Image_AreaDefine, &move);
        QTest::mouseRelease(area->Image_AreaDefine, Qt::RightButton, {}, QPoint(70, 55));
        // The window moves by the mouse offset: (70 − 40, 55 − 40) = (30, 15).
        QCOMPARE(area->pos(), start + QPoint(30, 15));
    }

    void optionOffDestroysTheWindowAndOnMakesANewOne()
    {
        Fixture f([](const QString &exe) { writeFixture(exe + u"res/天津.png"_s, {640, 480}); });
        // At startup the option is checkable, ticked and enabled.
        QAction *option = f.action(u"menu_ShowAreaDefine"_s);
        QVERIFY(option && option->isCheckable() && option->isChecked() && option->isEnabled());
        QVERIFY(f.window->model().selectProvince(u"天津"_s));
        f.window->model().cbb_ProvinceChange();
        QVERIFY(f.aux->ShowAreaPicture(u"天津"_s, u"天津"_s));
        QPointer<TFormAreaDefine> first = f.aux->areaWindow();
        // The default click position is the label's centre; the double-click enlarges the window
        // to 640×480.
        QTest::mouseDClick(first->Image_AreaDefine, Qt::LeftButton);
        QCOMPARE(first->size(), QSize(640, 480));

        option->trigger();
        QVERIFY(!option->isChecked());
        QVERIFY(!f.aux->showAreaDefine());
        // A QPointer becomes null when its object is deleted, so this proves the window was
        // destroyed, not just hidden.
        QVERIFY(first.isNull());
        QVERIFY(!f.aux->areaWindow());

        option->trigger();
        QVERIFY(f.aux->showAreaDefine());
        TFormAreaDefine *second = f.aux->areaWindow();
        QVERIFY(second && second->isVisible());
        // The new window starts at 300×350 again; the enlarged state of the first window is not
        // carried over.
        QCOMPARE(second->size(), QSize(300, 350));
        QCOMPARE(second->geometry(), beside(*f.window, {300, 350}));
    }

    void cityChangeShowsItsPictureWhileTicked()
    {
        Fixture f([](const QString &exe) {
            writeFixture(exe + u"res/天津.png"_s, {640, 480}, Qt::yellow);
            writeFixture(exe + u"res/广东-广州.jpg"_s, {400, 300}, Qt::green);
        });
        // setCurrentIndex does not emit textActivated, which Qt sends only on user choice, so the
        // helper emits it itself to reach the window's handler.
        auto choose = [&](QComboBox *box, const QString &text) {
            const int i = box->findText(text);
            QVERIFY2(i >= 0, qPrintable(text));
            box->setCurrentIndex(i);
            emit box->textActivated(text);
        };
        choose(f.window->cbb_Province, u"天津"_s);
        TFormAreaDefine *area = f.aux->areaWindow();
        QVERIFY(area && area->isVisible());
        // (100, 100) lies off the frame and both diagonals (at x = 100 they are at y = 75 and y =
        // 405), so it shows the yellow fill of the 天津 picture.
        QCOMPARE(area->Image_AreaDefine->picture().pixelColor(100, 100), QColor(Qt::yellow));
        choose(f.window->cbb_Province, u"广东"_s);
        // The city item is found by substring because its text may hold more than the city name.
        const QString guangzhou = [&] {
            for (int i = 0; i < f.window->cbb_City->count(); ++i)
                if (f.window->cbb_City->itemText(i).contains(u"广州"_s))
                    return f.window->cbb_City->itemText(i);
            return QString();
        }();
        QVERIFY(!guangzhou.isEmpty());
        choose(f.window->cbb_City, guangzhou);
        QVERIFY(area->isVisible());
        // 400×300 is the size of the 广东-广州 picture, so the window now shows that one.
        QCOMPARE(area->Image_AreaDefine->picture().size(), QSize(400, 300));

        // Settings restored with the option off (the tick only, no action): the next city
        // change leaves no picture of another city standing, and the menu shows the tick.
        f.window->model().windowOptions.showAreaDefine = false;
        choose(f.window->cbb_Province, u"天津"_s);
        QVERIFY(!f.aux->areaWindow());
        // The first menu-bar entry is the menu that holds menu_ShowAreaDefine.
        QMenu *fileMenu = f.window->menuBar()->actions().first()->menu();
        // Emitted by hand so that the tick is brought into line with the model, as when the user
        // opens the menu.
        emit fileMenu->aboutToShow();
        QVERIFY(!f.action(u"menu_ShowAreaDefine"_s)->isChecked());
        QVERIFY(f.messages.isEmpty());
    }

    void anUntickedOptionStaysUntickedAfterARestart()
    {
        Fixture f([](const QString &exe) { writeFixture(exe + u"res/天津.png"_s, {640, 480}); });
        // With the option ticked, choosing the province alone is enough to show the window.
        QVERIFY(f.window->model().selectProvince(u"天津"_s));
        QVERIFY(f.aux->areaWindow() && f.aux->areaWindow()->isVisible());
        QAction *option = f.action(u"menu_ShowAreaDefine"_s);
        option->trigger();
        QVERIFY(!option->isChecked());

        // The province and the unticked option come back from what the previous run saved.
        f.restart();
        QCOMPARE(f.window->cbb_Province->currentText(), u"天津"_s);
        QVERIFY(!f.action(u"menu_ShowAreaDefine"_s)->isChecked());
        QVERIFY(!f.aux->areaWindow());
        // Opening the menu and changing the city keep it so.
        QMenu *fileMenu = f.window->menuBar()->actions().first()->menu();
        emit fileMenu->aboutToShow();
        QVERIFY(!f.action(u"menu_ShowAreaDefine"_s)->isChecked());
        // Leaving the province and coming back must not create the window while the option is off.
        QVERIFY(f.window->model().selectProvince(u"北京"_s));
        QVERIFY(f.window->model().selectProvince(u"天津"_s));
        QVERIFY(!f.aux->areaWindow());

        // Ticked again, the next start shows the picture of the restored city.
        f.action(u"menu_ShowAreaDefine"_s)->trigger();
        f.restart();
        QVERIFY(f.action(u"menu_ShowAreaDefine"_s)->isChecked());
        QVERIFY(f.aux->areaWindow() && f.aux->areaWindow()->isVisible());
        QVERIFY(f.messages.isEmpty());
    }

    void unreadablePictureClearsHidesAndTellsWhy()
    {
        Fixture f([](const QString &exe) {
            writeFixture(exe + u"res/天津.png"_s, {640, 480});
            // The file claims to be a picture but cannot be decoded, unlike a missing file, which
            // stays silent.
            QFile broken(exe + u"res/北京.jpg"_s);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("GIF89a but not really");
        });
        QVERIFY(f.aux->ShowAreaPicture(u"天津"_s, u"天津"_s));
        TFormAreaDefine *area = f.aux->areaWindow();
        // A failed read both hides the window and clears the picture, so the 天津 picture does not
        // linger.
        QVERIFY(!f.aux->ShowAreaPicture(u"北京"_s, u"北京"_s));
        QVERIFY(!area->isVisible());
        QVERIFY(area->Image_AreaDefine->picture().isNull());
        // Exactly one message, with the caption 错误 and the full path of the file that could not be
        // read.
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(u"错误|出错：无法读取适用范围图片 "_s + f.res(u"北京.jpg"_s)),
                 qPrintable(f.messages[0]));
    }

    void formulaPicturesFromBothMenus()
    {
        Fixture f;
        QVERIFY(f.window->model().selectProvince(u"天津"_s));
        f.window->model().cbb_ProvinceChange();
        f.window->model().MyCalcFuncMain();
        QString proposed;
        QString typed;
        int switchTo = -1;
        int preselected = -1;
        // The stub stands in for the file dialog: it records the proposed name and the preselected
        // filter, answers with typed, and changes the filter when switchTo is set.
        f.aux->saveDialog = [&](const QString &p, const QStringList &, QString &fileName, int &index) {
            proposed = p;
            preselected = index;
            fileName = typed;
            if (switchTo >= 0)
                index = switchTo;
            return true;
        };
        const QString item = f.window->ComboBoxFormulaInCity->currentText();
        QVERIFY(!item.isEmpty());

        // 编辑(&E) → BMP with 公式.png typed: 公式.bmp in BMP format, then opened.
        typed = f.dir.filePath(u"公式.png"_s);
        f.action(u"BMP2"_s)->trigger();
        // Filter indexes are BMP 0, JPG 1, PNG 2; the BMP menu item preselects 0.
        QCOMPARE(preselected, 0);
        // The proposed name is built from province, city and the current formula item.
        QCOMPARE(proposed, u"暴雨强度公式(天津-天津-%1).bmp"_s.arg(item));
        const QString bmp = f.dir.filePath(u"公式.bmp"_s);
        // The format is read from the content: the typed .png extension gave way to the chosen BMP
        // filter, so 公式.bmp is written and 公式.png never is.
        QCOMPARE(QImageReader::imageFormat(bmp), QByteArray("bmp"));
        QVERIFY(!QFile::exists(typed));
        // The saved picture is opened once through openUrl.
        QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(bmp)});

        // The pop-up menu of the formula panel: JPG chosen, PNG selected in the dialog.
        auto *popup = f.window->findChild<QMenu *>(u"PopupMenu1"_s);
        QVERIFY(popup);
        // The custom policy means the label's pop-up menu is shown by the window's own code.
        QCOMPARE(f.window->LabelFormulaTop->contextMenuPolicy(), Qt::CustomContextMenu);
        QStringList texts;
        for (QAction *a : popup->actions())
            texts << a->objectName() + u'=' + a->text();
        // The separator has an empty name and text, giving the "=" entry.
        QCOMPARE(texts,
                 (QStringList{u"BMP1=保存公式图片(BMP格式)"_s, u"JPG1=保存公式图片(JPG格式)"_s,
                              u"PNG1=保存公式图片(PNG格式)"_s, u"="_s, u"N5=编辑公式"_s,
                              u"Menu_DelCurrentFormula=删除公式"_s}));
        // A name with no extension, JPG chosen (preselected 1), but the dialog switches to PNG
        // (index 2): the result must be 图.png in PNG format.
        typed = f.dir.filePath(u"图"_s);
        switchTo = 2;
        f.window->findChild<QAction *>(u"JPG1"_s)->trigger();
        QCOMPARE(preselected, 1);
        QCOMPARE(QImageReader::imageFormat(f.dir.filePath(u"图.png"_s)), QByteArray("png"));
        const QImage picture(f.dir.filePath(u"图.png"_s));
        // A rough check that something of a formula's size was drawn.
        QVERIFY(picture.width() > 100 && picture.height() > 40);
        QVERIFY(f.messages.isEmpty());

        // A folder that does not exist: the error, nothing opened.
        typed = f.dir.filePath(u"无此文件夹/图.png"_s);
        switchTo = -1;
        f.opened.clear();
        f.action(u"mniPNG2"_s)->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages[0].startsWith(u"错误|出错：无法写入图片文件"_s));
        QVERIFY(f.opened.isEmpty());
    }

    void helpOpensTheManualOrNothing()
    {
        // Without the manual file, help stays enabled but opens nothing and says nothing.
        Fixture without;
        QAction *help = without.action(u"Menu_help1"_s);
        QVERIFY(help->isEnabled());
        help->trigger();
        QVERIFY(without.opened.isEmpty());
        QVERIFY(without.messages.isEmpty());

        Fixture with([](const QString &exe) {
            QFile manual(exe + u"软件说明书.html"_s);
            QVERIFY(manual.open(QIODevice::WriteOnly));
        });
        with.action(u"Menu_help1"_s)->trigger();
        // With the manual beside the program, it is opened as a local file URL.
        QCOMPARE(with.opened, QList<QUrl>{QUrl::fromLocalFile(with.dir.filePath(u"软件说明书.html"_s))});
    }

    // Nothing on the desktop opens the file: every opener says so, naming the file.
    void withNothingToOpenAFileTheMessageNamesIt()
    {
        Fixture f([](const QString &exe) {
            QFile manual(exe + u"软件说明书.html"_s);
            QVERIFY(manual.open(QIODevice::WriteOnly));
        });
        // Returning false acts as if no program on the desktop could open the URL.
        f.aux->openUrl = [&](const QUrl &url) {
            f.opened << url;
            return false;
        };
        QVERIFY(f.window->model().selectProvince(u"天津"_s));
        f.aux->saveDialog = [&](const QString &, const QStringList &, QString &fileName, int &) {
            fileName = f.dir.filePath(u"公式.png"_s);
            return true;
        };
        // Three ways of opening a file, each expected to pass its path to openUrl and then raise
        // exactly one 提示 message naming it.
        const struct {
            QString what, path;
            std::function<void()> open;
        } openers[] = {
            {u"manual"_s, f.dir.filePath(u"软件说明书.html"_s), [&] { f.action(u"Menu_help1"_s)->trigger(); }},
            {u"picture"_s, f.dir.filePath(u"公式.png"_s), [&] { f.action(u"mniPNG2"_s)->trigger(); }},
            {u"book"_s, f.dir.filePath(u"计算书.xlsx"_s),
             [&] { f.window->network->openBook(f.dir.filePath(u"计算书.xlsx"_s)); }},
        };
        for (const auto &o : openers) {
            f.messages.clear();
            f.opened.clear();
            o.open();
            QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(o.path)});
            QCOMPARE(f.messages.size(), 1);
            // The path is compared in native form, as the message shows it, e.g. with backslashes
            // on Windows.
            QVERIFY2(f.messages[0].startsWith(u"提示|"_s) && f.messages[0].contains(QDir::toNativeSeparators(o.path)),
                     qPrintable(o.what + u": "_s + f.messages[0]));
        }
        // An address that nothing opens is named too.
        f.messages.clear();
        // openAddress reports failure and names the address in its message.
        QVERIFY(!f.aux->openAddress(u"https://example.invalid/group"_s));
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages[0].contains(u"https://example.invalid/group"_s));
    }

    void nextToolTipFollowsAfterItsPause()
    {
        // A second install must not add a second object under the application.
        ToolTipTiming::install();
        ToolTipTiming::install();
        QCOMPARE(qApp->findChildren<ToolTipTiming *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        QWidget host;
        host.resize(200, 100);
        auto *a = new QPushButton(u"A"_s, &host);
        a->setToolTip(u"提示A"_s);
        auto *b = new QPushButton(u"B"_s, &host);
        b->move(0, 50);
        b->setToolTip(u"提示B"_s);
        host.show();
        auto hover = [](QWidget *w) {
            // Sending the tooltip help event directly imitates hovering over the button.
            QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(w, &e);
        };
        hover(a);
        QTRY_COMPARE(QToolTip::text(), u"提示A"_s);
        QElapsedTimer since;
        since.start();
        hover(b);
        // The second tooltip is held back, so the first one still shows right after the hover.
        QCOMPARE(QToolTip::text(), u"提示A"_s); // held back
        QTRY_COMPARE(QToolTip::text(), u"提示B"_s);
        // At least the delay had passed before B appeared, minus 20 ms of slack for timer
        // resolution.
        QVERIFY(since.elapsed() >= NextToolTipDelayMs - 20);
        QToolTip::hideText();
    }

    void aboutBoxAndAddressItems()
    {
        Fixture f;
        // Items whose address the build leaves empty are not offered.
        QCOMPARE(f.action(u"Menu_AddQQ"_s)->isVisible(), !BuildSettings::DiscussionGroupAddress().isEmpty());
        QString version, count, date, title, userFiles;
        bool linkVisible = true;
        bool onTop = false;
        // The zero-delay timer runs inside the about box's modal loop: it copies the values, then
        // clicks OK to end the loop, and the checks follow after trigger returns.
        QTimer::singleShot(0, [&] {
            auto *about = f.window->findChild<TFormAbout *>();
            QVERIFY(about && about->isVisible());
            title = about->windowTitle();
            version = about->Label_Version->text();
            count = about->Label_FormulaNum->text();
            date = about->Label_LastUpdateDate->text();
            userFiles = about->Label_UserFiles->text();
            linkVisible = about->LinkLabel1->isVisible();
            onTop = about->windowFlags() & Qt::WindowStaysOnTopHint;
            about->ButtonOK->click();
        });
        // Returns once the timer above has closed the box.
        f.action(u"Menu_About"_s)->trigger();
        QCOMPARE(title, u"关于"_s);
        QCOMPARE(version, u"版本：Ver"_s + ProgramVersion);
        QVERIFY(!f.window->model().FormulaCount.isEmpty());
        QCOMPARE(count, u"公式总数："_s + f.window->model().FormulaCount);
        QCOMPARE(date, u"最后更新："_s + f.window->model().DatabaseDate);
        // Where the user's formula and pipe files are kept.
        QVERIFY2(userFiles.contains(f.window->model().paths.UserFilesDir), qPrintable(userFiles));
        QCOMPARE(linkVisible, !BuildSettings::MakerWebAddress().isEmpty());
        // The about box stays above other windows.
        QVERIFY(onTop);
        // The box is made once and reused.
        QTimer::singleShot(0, [&] { f.window->findChild<TFormAbout *>()->ButtonOK->click(); });
        f.action(u"Menu_About"_s)->trigger();
        QCOMPARE(f.window->findChildren<TFormAbout *>().size(), 1);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With the argument "screenshots", pictures are written instead of running the tests.
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // For a person to look at (tools/screenshot-auxiliary-views.sh): the area window
        // beside the main window with a fixture picture, the about box, a formula picture.
        const QString out = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        Fixture f([](const QString &exe) {
            QImage map = fixturePicture({480, 560}, QColor(0xdd, 0xee, 0xdd));
            QPainter p(&map);
            QFont font = p.font();
            font.setPixelSize(28);
            p.setFont(font);
            // Text on the picture names the file it came from, for whoever looks at the
            // screenshot.
            p.drawText(map.rect(), Qt::AlignCenter, u"天津 示例图片\n（res/天津-天津.jpg）"_s);
            p.end();
            map.save(exe + u"res/天津-天津.jpg"_s);
        });
        const int i = f.window->cbb_Province->findText(u"天津"_s);
        f.window->cbb_Province->setCurrentIndex(i);
        emit f.window->cbb_Province->textActivated(u"天津"_s);
        f.window->move(20, 20);
        // Lets the move take effect before the area window is placed beside it.
        QApplication::processEvents();
        f.aux->ShowAreaPicture(u"天津"_s, u"天津"_s);
        // Time for both windows to be shown and placed before the screen is grabbed.
        QTest::qWait(300);
        // An 820×720 area from the screen's top-left corner, enough to hold the main window at
        // 20,20 and the area window beside it.
        f.window->screen()->grabWindow(0, 0, 0, 820, 720).save(out + u"/area-beside-main.png"_s);
        // The grab runs inside the about box's modal loop, 300 ms in, after which OK closes the
        // box.
        QTimer::singleShot(300, [&] {
            auto *about = f.window->findChild<TFormAbout *>();
            about->grab().save(out + u"/about.png"_s);
            about->ButtonOK->click();
        });
        f.action(u"Menu_About"_s)->trigger();
        f.aux->saveDialog = [&](const QString &, const QStringList &, QString &fileName, int &) {
            fileName = out + u"/formula-picture.png"_s;
            return true;
        };
        // Saved through the stub dialog; the fixture's openUrl only records the file, so nothing
        // is opened.
        f.action(u"mniPNG2"_s)->trigger();
        // Screenshot mode ends here without running any test.
        return 0;
    }
    AuxiliaryViewsTest test;
    // Runs the private slots in order; the command-line arguments select or filter them.
    return QTest::qExec(&test, argc, argv);
}

#include "auxiliary_views_test.moc"
