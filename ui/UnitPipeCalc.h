#pragma once
#include "ToolWindowParts.h"
#include "sizing/PipeTool.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pluvenor {

class BalloonHint;

// 雨水管优化计算: the smallest diameter for a slope or the smallest slope for a diameter.
// Every decision is PipeToolModel's; the window copies values to and from its controls.
class TFormPipeCalc : public QDialog, private ToolUserInterface {
    Q_OBJECT

public:
    TFormPipeCalc(PipeCatalogue &catalogue, QWidget *parent = nullptr);

    PipeToolModel &model() { return m_model; }
    // SmallToolClick, tag 1: starts from the main window's material, slope and last flow
    // and calculates once (no hint: the window is not shown yet).
    void open(const ComboState &mainPipeBox, const QString &mainSlopeText, double lastFlowLps);
    using QDialog::open; // not hidden by the one above (clang warns of that)

    MessageSink messageSink;

    QPushButton *btn_Pipe, *btn_Flow, *btn_PoDu, *btn_Diameter, *btn_Calc, *Button1;
    QComboBox *cbb_Pipe, *cbb_Flow, *cbb_Diameter;
    QLineEdit *edt_Flow, *edt_PoDu;
    QCheckBox *chk_CalcByInner;
    QRadioButton *rb_ByPoDu, *rb_ByDiameter;
    QLabel *Label2, *lbl_RealFlow;
    QPlainTextEdit *mmo_Checks; // the design checks of the result
    BalloonHint *BalloonHint1;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    void showBalloon(ToolBox box, const QString &text) override;
    void hideBalloon() override;

    void readControls();
    void render();
    void run(const std::function<void()> &handler);

    PipeToolModel m_model;
    bool m_rendering = false;
};

} // namespace pluvenor
