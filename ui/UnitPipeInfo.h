#pragma once
#include "ToolWindowParts.h"
#include "sizing/PipeInfoEditor.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pluvenor {

// 编辑管道参数: one material of the catalogue, saved as a section of the user pipe file.
// Every decision is PipeInfoModel's; the window copies values to and from its controls.
class TFormPipeInfo : public QDialog, private ToolUserInterface {
    Q_OBJECT

public:
    TFormPipeInfo(FormulaDatabase &database, PipeCatalogue &catalogue, QWidget *parent = nullptr);

    PipeInfoModel &model() { return m_model; }
    // menu_PipeInfoClick on first use: the main window's materials, the same one loaded.
    void open(const ComboState &mainPipeBox);
    using QDialog::open; // not hidden by the one above (clang warns of that)
    // Shows the model again (after the main window changed its list).
    void refresh() { render(); }

    MessageSink messageSink;
    ConfirmSink confirmSink;
    // Called after a successful save with the material's name.
    std::function<void(const QString &)> onSaved;

    QPushButton *btn_Pipe, *btn_Pre, *btn_PipeType, *btn_Metal, *SpeedButton1;
    QComboBox *cbb_Pipe, *cbb_PipeType, *cbb_Metal;
    QLineEdit *edt_Pre, *edt_HW;
    QTableWidget *StringGrid1;
    QPushButton *Button2, *Button3, *Button5, *Button4, *Button6, *Button1;

private:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;

    void Button1Click(int tag);
    void readControls();
    void render();
    void run(const std::function<void()> &handler);

    PipeInfoModel m_model;
    bool m_rendering = false;
};

} // namespace pluvenor
