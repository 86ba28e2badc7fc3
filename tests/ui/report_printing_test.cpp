// 打印... and 导出PDF... of the main window's report, driven through the real menus and keys,
// offscreen; the printed pages read back with pdftotext.
#include "ApplicationSetup.h"
#include "NetworkPanel.h"
#include "ReportPrinting.h"
#include "UnitStormCalc.h"
#include "book/CalcBook.h"
#include "common/ProgramPaths.h"
#include "documents/ReportPdf.h"
#include "support/PdfText.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The report's lines as the window shows them, without blanks, empty lines left out.
QStringList SqueezedLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n'))
        if (!test::squeezed(line).isEmpty())
            lines << test::squeezed(line);
    return lines;
}

} // namespace

// Each slot builds its own window through open(), which replaces the temporary directory and
// clears the collected messages, so no slot sees files or messages left by another.
class ReportPrintingTest : public QObject {
    Q_OBJECT

private:
    // messageSink is set before StartupOnIdle, so a message raised during start-up is already
    // recorded; the window is shown because the key tests wait for it to become active.
    std::unique_ptr<TFormStormCalc> open()
    {
        // Assigning a new QTemporaryDir deletes the previous one and its files; the window of the
        // previous slot is gone by then, since its unique_ptr was local to that slot.
        m_dir = std::make_unique<QTemporaryDir>();
        auto w = std::make_unique<TFormStormCalc>(MakeProgramPaths(m_dir->path(), m_dir->filePath(u"appdata"_s)));
        m_messages.clear();
        w->messageSink
            = [this](MessageKind, const QString &caption, const QString &text) { m_messages << caption + u'|' + text; };
        w->show();
        w->StartupOnIdle();
        return w;
    }

    // Finds the ReportPrinting object among the window's children; it is null if there is none,
    // and the slots use the result without checking.
    static ReportPrinting *printing(TFormStormCalc &w) { return w.findChild<ReportPrinting *>(); }

    // Takes the menu of the first menu-bar action as the 文件 menu; value(0) gives a null action
    // instead of indexing past the end when the bar is empty.
    static QMenu *fileMenu(TFormStormCalc &w) { return w.menuBar()->actions().value(0)->menu(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Each entry is caption and text joined by '|', for example 提示|没有计算过程可以输出！ after Ctrl+P in
    // mode 4.
    QStringList m_messages;

private slots:
    void fileMenuOffersPrintAndPdfForModesOneToThree()
    {
        auto w = open();
        QMenu *file = fileMenu(*w);
        QStringList texts;
        for (QAction *a : file->actions())
            texts << (a->isSeparator() ? u"-"_s : a->text());
        QCOMPARE(texts,
                 (QStringList{u"显示适用范围图示"_s, u"-"_s, u"打印..."_s, u"导出PDF..."_s, u"-"_s, u"编辑管道参数"_s,
                              u"-"_s, u"退出"_s}));
        ReportPrinting *p = printing(*w);
        QCOMPARE(p->menu_Print->shortcut(), QKeySequence(u"Ctrl+P"_s));
        // The actions are checked only after aboutToShow, the point at which the menu is refreshed
        // for the current mode, so the menu never has to be opened.
        emit file->aboutToShow();
        QVERIFY(p->menu_Print->isEnabled() && p->menu_ExportPdf->isEnabled());
        // Mode 4 shows the sewer line, no report: nothing to print.
        w->RadioButton4->click();
        emit file->aboutToShow();
        QVERIFY(!p->menu_Print->isEnabled() && !p->menu_ExportPdf->isEnabled());
    }

    void ctrlPPrintsTheReportWithItsHeaderAndFooter()
    {
        auto w = open();
        const QString pdf = m_dir->filePath(u"printed.pdf"_s);
        int dialogs = 0;
        // printDialog prints directly into a PDF with the report page layout and returns
        // acceptance, so the key path runs offscreen and its pages can be read back; dialogs
        // counts how often it is reached.
        printing(*w)->printDialog = [&](const std::function<void(QPagedPaintDevice &)> &print) {
            ++dialogs;
            QPdfWriter printer(pdf);
            printer.setPageLayout(ReportPageLayout());
            print(printer);
            return true;
        };
        w->activateWindow();
        // Ctrl+P reaches the window's shortcut only once the window is active, hence the wait
        // before focusing the memo and pressing the key.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Memo_Result->setFocus();
        QTest::keyClick(w->Memo_Result, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(dialogs, 1);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        const QStringList page = SqueezedLines(test::pdfText(pdf));
        const StormCalcModel &m = w->model();
        // The second page line starts with the region heading and is cut at 日期 so the date stays
        // out of the check; if 日期 were absent, indexOf gives -1 and left(-1) keeps the whole line.
        QCOMPARE(page.value(1).left(page.value(1).indexOf(u"日期"_s)),
                 u"地区：%1-%2"_s.arg(m.AllData.Province, m.AllData.City));
        const QStringList report = SqueezedLines(w->Memo_Result->toPlainText());
        // The report's lines must form one unbroken run after the header lines; first > 1 also
        // fails when the first report line is missing and indexOf returns -1.
        const qsizetype first = page.indexOf(report.first());
        QVERIFY(first > 1);
        QCOMPARE(page.mid(first, report.size()), report);
        QCOMPARE(page.last(), u"第1页共1页"_s);

        // Mode 4: a note instead of a dialog.
        w->RadioButton4->click();
        w->activateWindow();
        // dialogs stays at 1, because in mode 4 the print hook is not reached and only the note
        // arrives through messageSink.
        QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(dialogs, 1);
        QCOMPARE(m_messages, QStringList{u"提示|没有计算过程可以输出！"_s});
    }

    void reportMenuExportsThePdf()
    {
        auto w = open();
        QString proposed, filter;
        // The hook records the proposed name and filter and answers a name without extension; the
        // file is then read back as 报告.pdf, so the export must add .pdf.
        printing(*w)->saveDialog = [&](const QString &p, const QString &f) {
            proposed = p;
            filter = f;
            return m_dir->filePath(u"报告"_s);
        };
        emit w->Memo_Result->customContextMenuRequested(QPoint(10, 10));
        QMenu *menu = w->findChild<QMenu *>(u"ReportPopupMenu"_s);
        QVERIFY(menu);
        // QTRY_VERIFY keeps polling, because the menu may only become visible after the event loop
        // has run.
        QTRY_VERIFY(menu->isVisible());
        QAction *exportPdf = nullptr;
        QStringList texts;
        for (QAction *a : menu->actions()) {
            texts << a->text();
            if (a->text() == u"导出PDF..."_s)
                exportPdf = a;
        }
        QVERIFY2(texts.contains(u"打印..."_s), qPrintable(texts.join(u',')));
        QVERIFY(exportPdf && exportPdf->isEnabled());
        menu->close();
        exportPdf->trigger();
        const StormCalcModel &m = w->model();
        QCOMPARE(proposed, u"%1-%2 计算过程.pdf"_s.arg(m.AllData.Province, m.AllData.City));
        QCOMPARE(filter, u"PDF文件（*.pdf）|*.pdf|所有文件（*.*）|*.*"_s);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        const QString pdf = m_dir->filePath(u"报告.pdf"_s);
        const QStringList page = SqueezedLines(test::pdfText(pdf));
        const QStringList report = SqueezedLines(w->Memo_Result->toPlainText());
        QVERIFY(!report.isEmpty());
        // Each report line only has to appear somewhere on the page, unlike the print test, which
        // demands one contiguous run.
        for (const QString &line : report)
            QVERIFY2(page.contains(line), qPrintable(line));
        // The shortcut works again once the menu is gone.
        QVERIFY(printing(*w)->menu_Print->isEnabled());
    }
};

// Without the screenshots argument, main hands the arguments to QTest::qExec and runs the slots.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // Screenshots for a person to look at (tools/screenshot-report-pdf.sh): the 文件 menu,
        // the report's pop-up menu, the print dialog, and a report PDF to render.
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        SetUpApplication();
        QTemporaryDir tmp;
        TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        w.show();
        w.StartupOnIdle();
        QTest::qWait(300);
        QMenu *file = w.menuBar()->actions().value(0)->menu();
        // exec() blocks until the menu closes, so the timer is armed first and its callback grabs
        // the screen and then closes the menu, which lets exec() return.
        QTimer::singleShot(400, [&] {
            w.screen()->grabWindow(0).save(dir + u"/file-menu.png"_s);
            file->close();
        });
        file->exec(w.mapToGlobal(w.menuBar()->geometry().bottomLeft()));
        QTimer::singleShot(400, [&] {
            w.screen()->grabWindow(0).save(dir + u"/report-menu.png"_s);
            if (QMenu *menu = w.findChild<QMenu *>(u"ReportPopupMenu"_s))
                menu->close();
        });
        emit w.Memo_Result->customContextMenuRequested(QPoint(40, 40));
        QTest::qWait(800);
        ReportPrinting *p = w.findChild<ReportPrinting *>();
        QTimer::singleShot(600, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                dialog->grab().save(dir + u"/print-dialog.png"_s);
                dialog->close();
            }
        });
        p->menu_Print->trigger();
        // saveDialog is replaced only after printing, so the export writes report.pdf to the
        // screenshot folder without showing a dialog.
        p->saveDialog = [&](const QString &, const QString &) -> QString { return dir + u"/report.pdf"_s; };
        p->menu_ExportPdf->trigger();
        // 输出结果's save dialog: the book as .xlsx or as PDF, its types opened.
        QTimer::singleShot(600, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                if (auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s)) {
                    types->setCurrentIndex(1);
                    types->showPopup();
                }
                QTest::qWait(300);
                w.screen()->grabWindow(0).save(dir + u"/book-save-dialog.png"_s);
                dialog->close();
            }
        });
        // askSaveFileName blocks in a modal dialog; the timer above selects the second file type,
        // opens the list, grabs the screen and closes the dialog.
        w.network->userInterface->askSaveFileName(CalcBookProposedName(u"天津"_s, u"天津"_s), CalcBookFileFilter());
        return 0;
    }
    ReportPrintingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "report_printing_test.moc"
