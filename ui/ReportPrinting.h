#pragma once
#include "common/UserInterface.h"

#include <QObject>
#include <functional>

class QAction;
class QPagedPaintDevice;
class QPoint;

namespace pluvenor {

class TFormStormCalc;

// 打印... (Ctrl+P) and 导出PDF... of the report of modes 1–3, in the 文件 menu and in the
// report's pop-up menu. A child of the main window; the page itself is drawn by the core
// (PaintReport), this only shows the dialogs.
class ReportPrinting : public QObject, private UserInterface {
    Q_OBJECT

public:
    explicit ReportPrinting(TFormStormCalc &main);

    QAction *menu_Print = nullptr;
    QAction *menu_ExportPdf = nullptr;

    // The system's print dialog over a printer set to the report's page layout; true when
    // the user chose to print. Tests replace it (and receive the device to print on).
    std::function<bool(const std::function<void(QPagedPaintDevice &)> &print)> printDialog;
    // The save dialog of 导出PDF (proposed name, filter in the program's form); an empty
    // answer cancels. Tests replace it.
    std::function<QString(const QString &proposed, const QString &filter)> saveDialog;

    void menu_PrintClick();
    void menu_ExportPdfClick();

private:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    void showBalloon(Box, const QString &) override { }
    void hideBalloon() override { }
    void showReportMenu(const QPoint &pos);
    void updateActions();
    bool printable();

    TFormStormCalc &m_main;
};

} // namespace pluvenor
