// 工具 → 设计暴雨 driven through its widgets, offscreen: the table of the main window's
// place, the design storm's box errors, and the main window's state left as it was.
#include "ApplicationSetup.h"
#include "UnitStormCalc.h"
#include "UnitStormDesign.h"
#include "common/ProgramPaths.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The main window on the shipped database with a place selected in its model.
std::unique_ptr<TFormStormCalc> OpenMain(const QTemporaryDir &dir, const QString &province, const QString &city)
{
    // The main window gets its program paths inside the temporary directory, with its application
    // data in the "appdata" folder there.
    auto w = std::make_unique<TFormStormCalc>(MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s)));
    // Any message of the main window is dropped here rather than shown, so the test never waits on
    // a box.
    w->messageSink = [](MessageKind, const QString &, const QString &) {};
    w->show();
    // The startup work is done now, so the model is ready before the place is chosen below.
    w->StartupOnIdle();
    StormCalcModel &m = w->model();
    // SuppressCalc is raised only for the two selections and then put back to its former value, so
    // the window leaves here with the flag as it found it.
    const bool suppressed = m.SuppressCalc;
    m.SuppressCalc = true;
    // The city is tried only when the province was found, and qFatal ends the whole run on any
    // unknown place.
    if (!m.selectProvince(province) || !m.selectCity(city))
        qFatal("no such place");
    m.SuppressCalc = suppressed;
    return w;
}

} // namespace

class StormDesignTest : public QObject {
    Q_OBJECT

private slots:
    void tableOfTheMainWindowsPlace()
    {
        QTemporaryDir dir;
        auto main = OpenMain(dir, u"广东"_s, u"广州中心城区"_s);
        // A snapshot of the main window's formula texts, compared with the list at the end of the
        // test.
        QStringList itemsBefore;
        for (const auto &i : main->model().formulaItems)
            itemsBefore << i.text;
        // The tool works on the main window's own model, with the main window as its parent.
        TFormStormDesign w(main->model(), main.get());
        QStringList messages;
        w.messageSink = [&](MessageKind, const QString &, const QString &text) { messages << text; };
        // The text "3" is the P that the cell check below expects.
        w.refresh(u"3"_s);
        QCOMPARE(w.grid_Table->rowCount(), 11);
        QCOMPARE(w.grid_Table->columnCount(), 7);
        // t = 10, P = 3: the P=3 formula of 广州中心城区, 12682.648/(10 + 28.369)^0.93 = 426.69 L/s·ha.
        QCOMPARE(w.grid_Table->item(1, 1)->text(), u"%1"_s.arg(12682.648 / std::pow(38.369, 0.93), 0, 'f', 2));
        QVERIFY(w.lbl_Basis->text().contains(u"自动选择"_s));
        // The curves chart must hold 7 series and the rain chart 2.
        QCOMPARE(w.view_Idf->chart()->series().size(), 7);
        QCOMPARE(w.view_Storm->chart()->series().size(), 2);
        QVERIFY(w.lbl_StormCaption->text().contains(u"总雨量"_s));
        QVERIFY(messages.isEmpty());

        // A list with one entry that is not a number must give exactly one error text.
        w.edt_TableP->setText(u"2,x"_s);
        w.btn_TableCalc->click();
        QCOMPARE(messages, QStringList{u"出错：[重现期P]数值有误，请检查！"_s});
        messages.clear();
        // The step of 7 min does not divide 60 min (60 / 7 ≈ 8.57), so the storm calculation must
        // refuse it.
        w.edt_Duration->setText(u"60"_s);
        w.edt_Step->setText(u"7"_s);
        w.btn_StormCalc->click();
        QCOMPARE(messages, QStringList{u"出错：[时间步长Δt]应能整除降雨历时T，请检查！"_s});

        // The main window's list keeps its texts: the tool's calculations are put back.
        QStringList itemsAfter;
        // The list is read again after both failed calculations and compared with the snapshot.
        for (const auto &i : main->model().formulaItems)
            itemsAfter << i.text;
        QCOMPARE(itemsAfter, itemsBefore);
    }

    void theToolsMenuOpensIt()
    {
        QTemporaryDir dir;
        auto main = OpenMain(dir, u"天津"_s, u"天津"_s);
        // The action is found by its object name, and its parent must be the 工具 menu.
        auto *action = main->findChild<QAction *>(u"menu_StormDesign"_s);
        QVERIFY(action);
        QCOMPARE(action->text(), u"设计暴雨"_s);
        auto *menu = qobject_cast<QMenu *>(action->parent());
        QVERIFY(menu);
        QCOMPARE(menu->title(), u"工具(&T)"_s);
        // The value stays -1 if no design storm dialog is ever found modal.
        int rows = -1;
        // A zero-delay timer fires only once an event loop runs, and here that is the dialog's
        // modal loop that trigger() starts. The lambda reads the table and closes the dialog, so
        // trigger() can return.
        QTimer::singleShot(0, [&] {
            if (auto *w = qobject_cast<TFormStormDesign *>(QApplication::activeModalWidget())) {
                rows = w->grid_Table->rowCount();
                w->close();
            }
        });
        action->trigger();
        QCOMPARE(rows, 11);
    }

    void exportsWriteTheFiles()
    {
        QTemporaryDir dir;
        auto main = OpenMain(dir, u"天津"_s, u"天津"_s);
        TFormStormDesign w(main->model(), main.get());
        QStringList messages;
        w.messageSink = [&](MessageKind, const QString &, const QString &text) { messages << text; };
        w.refresh(u"3"_s);
        QString answer;
        // The save dialog is replaced by a function returning `answer`, which each step sets
        // before its click.
        w.askSaveFileName = [&](const QString &, const QString &, const QString &) { return answer; };
        // An unreadable file gives an empty array, so the checks below fail instead of crashing.
        const auto read = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        answer = dir.filePath(u"表.csv"_s);
        w.btn_TableCsv->click();
        // The CSV must start with the UTF-8 byte order mark and the header row, ending in CRLF.
        QVERIFY(read(answer).startsWith("\xEF\xBB\xBF历时min,2,3,5,10,20,50,100\r\n"));
        answer = dir.filePath(u"雨型.csv"_s);
        w.btn_StormCsv->click();
        QVERIFY(read(answer).contains("总雨量mm,"));
        answer = dir.filePath(u"雨型.png"_s);
        w.btn_StormPicture->click();
        // The picture must load back as an image.
        QVERIFY(!QImage(answer).isNull());
        answer = dir.filePath(u"曲线.gif"_s);
        w.btn_IdfPicture->click();
        // Only the .gif export may have spoken, with one message that names the allowed
        // extensions.
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains(u".png、.svg或.pdf"_s));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The "screenshots" argument skips the tests and saves one picture for each of the three tabs.
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // Screenshots for a person to look at (tools/screenshot-storm-design.sh).
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        SetUpApplication();
        QTemporaryDir tmp;
        auto main = OpenMain(tmp, u"广东"_s, u"广州中心城区"_s);
        TFormStormDesign w(main->model(), main.get());
        w.refresh(u"3"_s);
        w.show();
        const char *names[] = {"storm-table", "storm-curves", "storm-chicago"};
        for (int i = 0; i < 3; ++i) {
            w.tabs->setCurrentIndex(i);
            QApplication::processEvents();
            // Each tab gets 300 ms to draw its table or chart before it is grabbed.
            QTest::qWait(300);
            w.grab().save(dir + u'/' + QString::fromLatin1(names[i]) + u".png"_s);
        }
        return 0;
    }
    StormDesignTest test;
    // Without that argument, the test slots run as usual.
    return QTest::qExec(&test, argc, argv);
}

#include "stormdesign_test.moc"
