/*
 * Adds the report's print and PDF export actions to the main window's first menu-bar menu and to
 * the report box's pop-up menu, enabled only while the main window is created and its model holds
 * a printable report. Printing builds a PrintedReport from the model and hands a paint callback to
 * the replaceable printDialog. Export passes the report, province, city, this object and
 * saveDialog to ExportReportPdf. Messages go through the private UserInterface override to the
 * main window's message sink. The constructor dereferences Memo_Result and the menu bar, so both
 * must exist before it runs.
 */
#include "ReportPrinting.h"

#include "UnitStormCalc.h"
#include "calc/StormCalcModel.h"
#include "common/DialogFilter.h"
#include "common/Error.h"
#include "documents/ReportPdf.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
const QString kNothingToPrint = u"没有计算过程可以输出！"_s;
}

ReportPrinting::ReportPrinting(TFormStormCalc &main) : QObject(&main), m_main(main)
{
    setObjectName(u"ReportPrinting"_s);
    // The default hook returns false on cancel without calling print, and an exception thrown by
    // print passes out to the caller.
    printDialog = [this](const std::function<void(QPagedPaintDevice &)> &print) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(ReportPageLayout());
        printer.setDocName(u"计算过程"_s);
        QPrintDialog dialog(&printer, &m_main);
        dialog.setObjectName(u"PrintDialog1"_s);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        print(printer);
        return true;
    };
    // The filter the user picked is returned in selected and passed with the name to
    // NameWithChosenType.
    saveDialog = [this](const QString &proposed, const QString &filter) {
        QString selected;
        return NameWithChosenType(
            QFileDialog::getSaveFileName(&m_main, QString(), proposed, DialogNameFilters(filter), &selected), selected);
    };

    menu_Print = new QAction(u"打印..."_s, &m_main);
    menu_Print->setObjectName(u"menu_Print"_s);
    menu_Print->setShortcut(QKeySequence::Print);
    menu_Print->setShortcutContext(Qt::WindowShortcut);
    connect(menu_Print, &QAction::triggered, this, &ReportPrinting::menu_PrintClick);
    menu_ExportPdf = new QAction(u"导出PDF..."_s, &m_main);
    menu_ExportPdf->setObjectName(u"menu_ExportPdf"_s);
    connect(menu_ExportPdf, &QAction::triggered, this, &ReportPrinting::menu_ExportPdfClick);
    // The shortcut works wherever the focus is in the window, menu open or not.
    m_main.addAction(menu_Print);

    // 文件: after the area picture, before the pipe editor.
    const QList<QAction *> menus = m_main.menuBar()->actions();
    // The first menu-bar action is taken as the file menu; if there is none, the actions stay only
    // on the window, so the shortcut still works. If menu_PipeInfo is not found, before is null
    // and Qt appends the actions at the end.
    if (QMenu *file = menus.isEmpty() ? nullptr : menus.first()->menu()) {
        QAction *before = m_main.findChild<QAction *>(u"menu_PipeInfo"_s);
        file->insertAction(before, menu_Print);
        file->insertAction(before, menu_ExportPdf);
        file->insertSeparator(before);
        // Enabling is refreshed each time the menu opens, not kept current in between.
        connect(file, &QMenu::aboutToShow, this, &ReportPrinting::updateActions);
    }

    // The report's pop-up menu: the text box's own items, then these two.
    m_main.Memo_Result->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_main.Memo_Result, &QWidget::customContextMenuRequested, this, &ReportPrinting::showReportMenu);
}

bool ReportPrinting::printable()
{
    return m_main.created() && ReportIsPrintable(m_main.model());
}

void ReportPrinting::updateActions()
{
    const bool on = printable();
    menu_Print->setEnabled(on);
    menu_ExportPdf->setEnabled(on);
}

void ReportPrinting::showReportMenu(const QPoint &pos)
{
    // The pop-up menu is built anew on each request and deletes itself on close.
    QMenu *menu = m_main.Memo_Result->createStandardContextMenu(pos);
    menu->setObjectName(u"ReportPopupMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(menu_Print);
    menu->addAction(menu_ExportPdf);
    updateActions();
    // The shortcut must not stay off once the menu is gone.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        menu_Print->setEnabled(true);
        menu_ExportPdf->setEnabled(true);
    });
    // The request position is in viewport coordinates, so it is mapped from the viewport.
    menu->popup(m_main.Memo_Result->viewport()->mapToGlobal(pos));
}

void ReportPrinting::menu_PrintClick()
{
    // This check is repeated here because the shortcut keeps the action enabled outside the menus.
    if (!printable()) {
        showMessage(MessageKind::Information, u"提示"_s, kNothingToPrint);
        return;
    }
    // The report is built before the dialog so the paint lambda can borrow it by reference until
    // printDialog returns.
    const PrintedReport report = PrintedReportOf(m_main.model());
    try {
        printDialog([&report](QPagedPaintDevice &device) { PaintReport(device, report); });
    } catch (const Error &e) {
        // Only Error is caught here; any other exception propagates.
        showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
}

void ReportPrinting::menu_ExportPdfClick()
{
    if (!printable()) {
        showMessage(MessageKind::Information, u"提示"_s, kNothingToPrint);
        return;
    }
    const StormCalcModel &m = m_main.model();
    ExportReportPdf(PrintedReportOf(m), m.AllData.Province, m.AllData.City, *this, saveDialog);
}

void ReportPrinting::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    m_main.messageSink(kind, caption, text);
}

} // namespace pluvenor
