#pragma once
#include "ToolWindowParts.h"
#include "sizing/DitchTool.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace pluvenor {

class BalloonHint;

// 矩形(梯形)明沟计算: the flow of an open ditch at a depth, or the depth for a flow.
// Every decision is DitchToolModel's; the window copies values to and from its controls.
class TFormRectDitchCalc : public QDialog, private ToolUserInterface {
    Q_OBJECT

public:
    explicit TFormRectDitchCalc(QWidget *parent = nullptr);

    DitchToolModel &model() { return m_model; }
    MessageSink messageSink;

    QPushButton *SpeedButton3, *btn_Pipe, *SpeedButton1, *btn_Flow, *btn_BianPoXiShu;
    QPushButton *btn_ShuiShen, *btn_LiuLiang, *btn_Calc, *Button1;
    QComboBox *cbb_MingGouStyle, *cbb_LiuLiang;
    QLineEdit *edt_GouKuan, *edt_CuCaoXiShu, *edt_ShuiLiPoJiang, *edt_BianPoXiShu;
    QLineEdit *edt_ShuiShen, *edt_LiuLiang;
    // The design checks: lining and total depth of the ditch, and the findings.
    QPushButton *btn_ChenQi, *btn_ZongShen;
    QComboBox *cbb_ChenQi;
    QLineEdit *edt_ZongShen;
    QPlainTextEdit *mmo_Checks;
    QRadioButton *rb_ByShuiShen, *rb_ByLiuLiang;
    QLabel *lbl_ShuiShen, *lbl_Result;
    BalloonHint *BalloonHint1;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    void showBalloon(ToolBox box, const QString &text) override;
    void hideBalloon() override;

    void FormCreate();
    void readControls();
    void render();
    void run(const std::function<void()> &handler);

    DitchToolModel m_model;
    bool m_rendering = false;
};

} // namespace pluvenor
