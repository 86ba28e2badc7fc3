/*
 * Builds the open-ditch dialog with fixed geometry and routes each user action through run:
 * readControls copies every control into DitchToolModel, the handler asks the model to act, and
 * render writes the model's texts, visibility and enabled states back. The model reaches the
 * window through the ToolUserInterface overrides: showMessage forwards to messageSink, showBalloon
 * focuses the named edit and shows the balloon there, and hideBalloon removes it. The balloon also
 * closes when the user types in any edit or the dialog hides. m_rendering keeps signals raised by
 * render from re-entering run.
 */
#include "UnitRectDitchCalc.h"

#include "BalloonHint.h"
#include "engine/RoofEstimateReport.h"
#include "sizing/PipeTool.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// The gradient caption names its unit and needs the wider caption column.
constexpr int CaptionX = 8, CaptionWidth = 100, BoxX = 112, BoxWidth = 140, RowHeight = 24;
int rowY(int row)
{
    // Row 0 sits at y=10 and row 12 at 370; the buttons at 370+120 = 490 fit within the 526-pixel
    // height.
    return 10 + row * 30;
}
} // namespace

TFormRectDitchCalc::TFormRectDitchCalc(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_model(*this)
{
    setObjectName(u"FormRectDitchCalc"_s);
    setWindowTitle(u"矩形(梯形)明沟计算"_s);
    setFont(MainWindowFont());
    setFixedSize(352, 526);
    messageSink = DefaultMessageSink(this);
    // One filter is shared by all seven numeric edits and is deleted with the dialog.
    auto *numeric = new NumericKeyFilter(this);

    auto edit = [&](const QString &name, int row) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(BoxX, rowY(row), BoxWidth, RowHeight);
        e->setAlignment(Qt::AlignCenter);
        e->installEventFilter(numeric);
        return e;
    };
    auto caption = [&](const QString &name, const QString &text, int row) {
        QPushButton *b = MakeCaptionButton(name, text, this);
        b->setGeometry(CaptionX, rowY(row), CaptionWidth, RowHeight);
        return b;
    };

    SpeedButton3 = caption(u"SpeedButton3"_s, u"明沟样式："_s, 0);
    cbb_MingGouStyle = new QComboBox(this);
    cbb_MingGouStyle->setObjectName(u"cbb_MingGouStyle"_s);
    cbb_MingGouStyle->setGeometry(BoxX, rowY(0), BoxWidth, RowHeight);
    // The items are filled once from the model; render only sets the index afterwards, so the
    // lists must not change.
    cbb_MingGouStyle->addItems(m_model.shapeBox.items);
    btn_Pipe = caption(u"btn_Pipe"_s, u"沟底宽(m)："_s, 1);
    edt_GouKuan = edit(u"edt_GouKuan"_s, 1);
    SpeedButton1 = caption(u"SpeedButton1"_s, u"粗糙系数："_s, 2);
    edt_CuCaoXiShu = edit(u"edt_CuCaoXiShu"_s, 2);
    btn_Flow = caption(u"btn_Flow"_s, DitchToolModel::GradientCaption, 3);
    btn_Flow->setToolTip(DitchToolModel::GradientHint);
    edt_ShuiLiPoJiang = edit(u"edt_ShuiLiPoJiang"_s, 3);
    edt_ShuiLiPoJiang->setToolTip(DitchToolModel::GradientHint);
    btn_BianPoXiShu = caption(u"btn_BianPoXiShu"_s, u"边坡系数："_s, 4);
    btn_BianPoXiShu->setToolTip(u"边坡系数m=B/H"_s);
    edt_BianPoXiShu = edit(u"edt_BianPoXiShu"_s, 4);
    edt_BianPoXiShu->setToolTip(u"边坡系数m=B/H"_s);

    rb_ByShuiShen = new QRadioButton(u"已知水深"_s, this);
    rb_ByShuiShen->setObjectName(u"rb_ByShuiShen"_s);
    rb_ByShuiShen->setGeometry(CaptionX + 4, rowY(5), 140, RowHeight);
    btn_ShuiShen = caption(u"btn_ShuiShen"_s, u"水深："_s, 6);
    edt_ShuiShen = edit(u"edt_ShuiShen"_s, 6);
    lbl_ShuiShen = new QLabel(u"m"_s, this);
    lbl_ShuiShen->setObjectName(u"lbl_ShuiShen"_s);
    // The unit label sits right of the edit: 112+140+6 = 258.
    lbl_ShuiShen->setGeometry(BoxX + BoxWidth + 6, rowY(6), 30, RowHeight);

    rb_ByLiuLiang = new QRadioButton(u"已知流量"_s, this);
    rb_ByLiuLiang->setObjectName(u"rb_ByLiuLiang"_s);
    rb_ByLiuLiang->setGeometry(CaptionX + 4, rowY(7), 140, RowHeight);
    btn_LiuLiang = caption(u"btn_LiuLiang"_s, u"流量："_s, 8);
    edt_LiuLiang = edit(u"edt_LiuLiang"_s, 8);
    cbb_LiuLiang = new QComboBox(this);
    cbb_LiuLiang->setObjectName(u"cbb_LiuLiang"_s);
    cbb_LiuLiang->setGeometry(BoxX + BoxWidth + 6, rowY(8), 82, RowHeight);
    cbb_LiuLiang->addItems(FlowUnitItems());

    btn_ChenQi = caption(u"btn_ChenQi"_s, u"明沟衬砌："_s, 9);
    cbb_ChenQi = new QComboBox(this);
    cbb_ChenQi->setObjectName(u"cbb_ChenQi"_s);
    cbb_ChenQi->setGeometry(BoxX, rowY(9), BoxWidth + 88, RowHeight);
    cbb_ChenQi->addItems(m_model.liningBox.items);
    btn_ZongShen = caption(u"btn_ZongShen"_s, u"明沟总深(m)："_s, 10);
    edt_ZongShen = edit(u"edt_ZongShen"_s, 10);
    edt_ZongShen->setPlaceholderText(u"不校核超高"_s);

    lbl_Result = new QLabel(this);
    lbl_Result->setObjectName(u"lbl_Result"_s);
    lbl_Result->setGeometry(CaptionX, rowY(11) + 2, 336, RowHeight);
    lbl_Result->setStyleSheet(u"color: #b00000;"_s);
    lbl_Result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The check text box, filled by render from the model's checkText.
    mmo_Checks = MakeCheckBox(this);
    mmo_Checks->setGeometry(CaptionX, rowY(12), 336, 112);

    btn_Calc = new QPushButton(u"计  算"_s, this);
    btn_Calc->setObjectName(u"btn_Calc"_s);
    btn_Calc->setGeometry(84, rowY(12) + 120, 84, 28);
    btn_Calc->setDefault(true);
    Button1 = new QPushButton(u"退  出"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setGeometry(184, rowY(12) + 120, 84, 28);

    BalloonHint1 = new BalloonHint(this);

    connect(cbb_MingGouStyle, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        run([&] {
            m_model.shapeBox.select(i);
            m_model.cbb_MingGouStyleChange();
        });
    });
    // Both radio buttons call the same model handler; readControls has already stored which one is
    // checked in byShuiShen.
    for (QRadioButton *rb : {rb_ByShuiShen, rb_ByLiuLiang})
        connect(rb, &QRadioButton::clicked, this, [this] { run([&] { m_model.rb_ByShuiShenClick(); }); });
    connect(btn_Calc, &QPushButton::clicked, this, [this] { run([&] { m_model.DoCalc(); }); });
    // Closing skips run, so the model is left as it was.
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e :
         {edt_GouKuan, edt_CuCaoXiShu, edt_ShuiLiPoJiang, edt_BianPoXiShu, edt_ShuiShen, edt_LiuLiang, edt_ZongShen})
        connect(e, &QLineEdit::textEdited, BalloonHint1, &QWidget::hide);
    // render must come first: FormCreate's run reads the controls back, and without it the empty
    // controls would overwrite the model's starting values.
    render();
    FormCreate();
}

void TFormRectDitchCalc::FormCreate()
{
    run([&] {
        // The mode handler runs before the model's FormCreate, with byShuiShen already read from
        // the radio buttons.
        m_model.rb_ByShuiShenClick();
        m_model.FormCreate();
    });
}

void TFormRectDitchCalc::hideEvent(QHideEvent *event)
{
    // A balloon still open is removed when the dialog hides.
    BalloonHint1->hide();
    QDialog::hideEvent(event);
}

void TFormRectDitchCalc::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    messageSink(kind, caption, text);
}

void TFormRectDitchCalc::showBalloon(ToolBox box, const QString &text)
{
    // edt_GouKuan is the fallback for every ToolBox value not listed below.
    QLineEdit *edit = edt_GouKuan;
    switch (box) {
    case ToolBox::edt_CuCaoXiShu:
        edit = edt_CuCaoXiShu;
        break;
    case ToolBox::edt_ShuiLiPoJiang:
        edit = edt_ShuiLiPoJiang;
        break;
    case ToolBox::edt_BianPoXiShu:
        edit = edt_BianPoXiShu;
        break;
    case ToolBox::edt_ShuiShen:
        edit = edt_ShuiShen;
        break;
    case ToolBox::edt_LiuLiang:
        edit = edt_LiuLiang;
        break;
    case ToolBox::edt_ZongShen:
        edit = edt_ZongShen;
        break;
    default:
        break;
    }
    // Focus moves to the edit in question before the balloon appears beside it.
    edit->setFocus();
    BalloonHint1->showAt(edit, text, 5000);
}

void TFormRectDitchCalc::hideBalloon()
{
    BalloonHint1->hide();
}

void TFormRectDitchCalc::readControls()
{
    DitchToolModel &m = m_model;
    // The combo indices are stored through select, the same way the activated handler does.
    m.shapeBox.select(cbb_MingGouStyle->currentIndex());
    m.gouKuan = edt_GouKuan->text();
    m.cuCaoXiShu = edt_CuCaoXiShu->text();
    m.shuiLiPoJiang = edt_ShuiLiPoJiang->text();
    m.bianPoXiShu = edt_BianPoXiShu->text();
    m.byShuiShen = rb_ByShuiShen->isChecked();
    m.shuiShen = edt_ShuiShen->text();
    m.liuLiang = edt_LiuLiang->text();
    m.liuLiangUnit = cbb_LiuLiang->currentIndex();
    m.liningBox.select(cbb_ChenQi->currentIndex());
    m.zongShen = edt_ZongShen->text();
}

void TFormRectDitchCalc::render()
{
    m_rendering = true;
    const DitchToolModel &m = m_model;
    // Indices and check states are set directly: activated and clicked fire only on user action,
    // so setting them cannot call run.
    cbb_MingGouStyle->setCurrentIndex(m.shapeBox.currentIndex);
    const std::pair<QLineEdit *, QString> texts[]
        = {{edt_GouKuan, m.gouKuan},         {edt_CuCaoXiShu, m.cuCaoXiShu}, {edt_ShuiLiPoJiang, m.shuiLiPoJiang},
           {edt_BianPoXiShu, m.bianPoXiShu}, {edt_ShuiShen, m.shuiShen},     {edt_LiuLiang, m.liuLiang}};
    // Texts are set only when they differ, leaving an edit the user is in untouched when it
    // already shows the model's value.
    for (const auto &[e, text] : texts)
        if (e->text() != text)
            e->setText(text);
    btn_BianPoXiShu->setVisible(m.sideSlopeVisible);
    edt_BianPoXiShu->setVisible(m.sideSlopeVisible);
    rb_ByShuiShen->setChecked(m.byShuiShen);
    rb_ByLiuLiang->setChecked(!m.byShuiShen);
    // The element type is spelled out because the braced list mixes widget types and cannot be
    // deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{btn_ShuiShen, edt_ShuiShen, lbl_ShuiShen})
        w->setEnabled(m.depthEnabled);
    for (QWidget *w : std::initializer_list<QWidget *>{btn_LiuLiang, edt_LiuLiang, cbb_LiuLiang})
        w->setEnabled(m.flowEnabled);
    cbb_LiuLiang->setCurrentIndex(m.liuLiangUnit);
    lbl_Result->setText(m.result);
    cbb_ChenQi->setCurrentIndex(m.liningBox.currentIndex);
    if (edt_ZongShen->text() != m.zongShen)
        edt_ZongShen->setText(m.zongShen);
    if (mmo_Checks->toPlainText() != m.checkText)
        mmo_Checks->setPlainText(m.checkText);
    m_rendering = false;
}

void TFormRectDitchCalc::run(const std::function<void()> &handler)
{
    // A call raised while render is writing controls is ignored, so render never reads its own
    // half-written state.
    if (m_rendering)
        return;
    readControls();
    handler();
    render();
}

} // namespace pluvenor
