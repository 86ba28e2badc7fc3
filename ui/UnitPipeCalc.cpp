/*
 * Builds the pipe optimisation dialog on fixed coordinates and keeps it a thin view of a
 * PipeToolModel. Each user action goes through run, which copies every control into the model,
 * calls one model handler and then redraws every control from the model. The model is given the
 * dialog itself, which offers showMessage, showBalloon and hideBalloon, and it learns whether the
 * window is visible from open, showEvent and hideEvent. m_rendering keeps handlers raised by
 * widget signals from running while render writes the controls.
 */
#include "UnitPipeCalc.h"

#include "BalloonHint.h"
#include "engine/RoofEstimateReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
constexpr int CaptionX = 8, CaptionWidth = 80, BoxX = 92, RowHeight = 24;
// Rows start at y = 10 and lie 30 pixels apart: row 4 at 130, row 8 at 250.
int rowY(int row)
{
    return 10 + row * 30;
}

// The list is rebuilt only when its item texts differ from the model's, so an unchanged list is
// not cleared and refilled; the current index is set either way, and -1 leaves nothing selected.
void setItems(QComboBox *box, const ComboState &state)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    if (items != state.items) {
        box->clear();
        box->addItems(state.items);
    }
    box->setCurrentIndex(state.currentIndex);
}
} // namespace

TFormPipeCalc::TFormPipeCalc(PipeCatalogue &catalogue, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_model(catalogue, *this)
{
    setObjectName(u"FormPipeCalc"_s);
    setWindowTitle(u"雨水管优化计算"_s);
    setFont(MainWindowFont());
    setFixedSize(404, 436);
    messageSink = DefaultMessageSink(this);
    auto *numeric = new NumericKeyFilter(this);

    btn_Pipe = MakeCaptionButton(u"btn_Pipe"_s, u"管道材质："_s, this);
    btn_Pipe->setGeometry(CaptionX, rowY(0), CaptionWidth, RowHeight);
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName(u"cbb_Pipe"_s);
    cbb_Pipe->setGeometry(BoxX, rowY(0), 228, RowHeight);
    cbb_Pipe->setMaxVisibleItems(16);

    btn_Flow = MakeCaptionButton(u"btn_Flow"_s, u"雨水流量："_s, this);
    btn_Flow->setGeometry(CaptionX, rowY(1), CaptionWidth, RowHeight);
    edt_Flow = new QLineEdit(this);
    edt_Flow->setObjectName(u"edt_Flow"_s);
    edt_Flow->setGeometry(BoxX, rowY(1), 140, RowHeight);
    edt_Flow->setAlignment(Qt::AlignCenter);
    edt_Flow->installEventFilter(numeric);
    cbb_Flow = new QComboBox(this);
    cbb_Flow->setObjectName(u"cbb_Flow"_s);
    cbb_Flow->setGeometry(BoxX + 146, rowY(1), 82, RowHeight);
    cbb_Flow->addItems(FlowUnitItems());

    chk_CalcByInner = new QCheckBox(u"按内径计算"_s, this);
    chk_CalcByInner->setObjectName(u"chk_CalcByInner"_s);
    chk_CalcByInner->setGeometry(BoxX, rowY(2), 228, RowHeight);

    rb_ByPoDu = new QRadioButton(u"已知管道坡度"_s, this);
    rb_ByPoDu->setObjectName(u"rb_ByPoDu"_s);
    rb_ByPoDu->setGeometry(CaptionX + 4, rowY(3), 140, RowHeight);
    btn_PoDu = MakeCaptionButton(u"btn_PoDu"_s, u"管道坡度："_s, this);
    btn_PoDu->setGeometry(CaptionX, rowY(4), CaptionWidth, RowHeight);
    edt_PoDu = new QLineEdit(this);
    edt_PoDu->setObjectName(u"edt_PoDu"_s);
    edt_PoDu->setGeometry(BoxX, rowY(4), 140, RowHeight);
    edt_PoDu->setAlignment(Qt::AlignCenter);
    edt_PoDu->installEventFilter(numeric);
    Label2 = new QLabel(u"‰"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Label2->setGeometry(BoxX + 146, rowY(4), 30, RowHeight);

    rb_ByDiameter = new QRadioButton(u"已知雨水管径"_s, this);
    rb_ByDiameter->setObjectName(u"rb_ByDiameter"_s);
    rb_ByDiameter->setGeometry(CaptionX + 4, rowY(5), 140, RowHeight);
    btn_Diameter = MakeCaptionButton(u"btn_Diameter"_s, u"雨水管径："_s, this);
    btn_Diameter->setGeometry(CaptionX, rowY(6), CaptionWidth, RowHeight);
    cbb_Diameter = new QComboBox(this);
    cbb_Diameter->setObjectName(u"cbb_Diameter"_s);
    cbb_Diameter->setGeometry(BoxX, rowY(6), 140, RowHeight);
    cbb_Diameter->setMaxVisibleItems(16);

    lbl_RealFlow = new QLabel(this);
    lbl_RealFlow->setObjectName(u"lbl_RealFlow"_s);
    // With the velocity the result line is long: the window is wider, and a line that still
    // does not fit (large numbers) wraps onto a second one.
    lbl_RealFlow->setGeometry(CaptionX, rowY(7) + 4, 388, 2 * RowHeight);
    lbl_RealFlow->setWordWrap(true);
    lbl_RealFlow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_RealFlow->setStyleSheet(u"color: #b00000;"_s);
    lbl_RealFlow->setTextInteractionFlags(Qt::TextSelectableByMouse);

    mmo_Checks = MakeCheckBox(this);
    mmo_Checks->setGeometry(CaptionX, rowY(8) + 28, 388, 96);

    btn_Calc = new QPushButton(u"计  算"_s, this);
    btn_Calc->setObjectName(u"btn_Calc"_s);
    btn_Calc->setGeometry(110, rowY(8) + 132, 84, 28);
    btn_Calc->setDefault(true);
    Button1 = new QPushButton(u"退  出"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setGeometry(210, rowY(8) + 132, 84, 28);

    BalloonHint1 = new BalloonHint(this);

    // activated comes only from the user, not from setCurrentIndex in render, so redrawing the
    // list does not call the model.
    connect(cbb_Pipe, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        run([&] {
            m_model.pipeBox.select(i);
            m_model.cbb_PipeChange();
        });
    });
    // Both radio buttons share one handler; by the time it runs readControls has copied which one
    // is checked into byPoDu.
    for (QRadioButton *rb : {rb_ByPoDu, rb_ByDiameter})
        connect(rb, &QRadioButton::clicked, this, [this] { run([&] { m_model.rb_ByPoDuClick(); }); });
    connect(btn_Calc, &QPushButton::clicked, this, [this] { run([&] { m_model.DoCalc(); }); });
    // Exit bypasses the model; hideEvent then clears windowVisible and the balloon.
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {edt_Flow, edt_PoDu})
        connect(e, &QLineEdit::textEdited, BalloonHint1, &QWidget::hide);
    // Fills the controls from the model's initial state before the dialog is first shown.
    render();
}

void TFormPipeCalc::open(const ComboState &mainPipeBox, const QString &mainSlopeText, double lastFlowLps)
{
    // Set before the model's open runs, so it sees whether the dialog is already on screen.
    m_model.windowVisible = isVisible();
    run([&] { m_model.open(mainPipeBox, mainSlopeText, lastFlowLps); });
}

void TFormPipeCalc::showEvent(QShowEvent *event)
{
    m_model.windowVisible = true;
    QDialog::showEvent(event);
}

void TFormPipeCalc::hideEvent(QHideEvent *event)
{
    m_model.windowVisible = false;
    BalloonHint1->hide();
    QDialog::hideEvent(event);
}

void TFormPipeCalc::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    messageSink(kind, caption, text);
}

void TFormPipeCalc::showBalloon(ToolBox box, const QString &text)
{
    // Any box other than edt_PoDu points the balloon at the flow edit.
    QLineEdit *edit = box == ToolBox::edt_PoDu ? edt_PoDu : edt_Flow;
    // Focus goes to the edit the balloon points at, so the user can correct the value there.
    edit->setFocus();
    BalloonHint1->showAt(edit, text, 5000);
}

void TFormPipeCalc::hideBalloon()
{
    BalloonHint1->hide();
}

void TFormPipeCalc::readControls()
{
    // Every control is copied, not only the one that changed, so each model handler sees the whole
    // current form.
    m_model.pipeBox.select(cbb_Pipe->currentIndex());
    m_model.flow = edt_Flow->text();
    m_model.flowUnit = cbb_Flow->currentIndex();
    m_model.calcByInner = chk_CalcByInner->isChecked();
    m_model.byPoDu = rb_ByPoDu->isChecked();
    m_model.poDu = edt_PoDu->text();
    m_model.diameterBox.select(cbb_Diameter->currentIndex());
}

void TFormPipeCalc::render()
{
    // Held for the whole render so signals raised by the writes below return early from run
    // instead of re-entering the model.
    m_rendering = true;
    const PipeToolModel &m = m_model;
    setItems(cbb_Pipe, m.pipeBox);
    // Written only when the text differs, since setText would move the cursor of an edit the user
    // is typing in.
    if (edt_Flow->text() != m.flow)
        edt_Flow->setText(m.flow);
    cbb_Flow->setCurrentIndex(m.flowUnit);
    chk_CalcByInner->setChecked(m.calcByInner);
    rb_ByPoDu->setChecked(m.byPoDu);
    // Both buttons are set so the pair always matches byPoDu, whichever was checked before.
    rb_ByDiameter->setChecked(!m.byPoDu);
    if (edt_PoDu->text() != m.poDu)
        edt_PoDu->setText(m.poDu);
    btn_PoDu->setEnabled(m.poDuEnabled);
    edt_PoDu->setEnabled(m.poDuEnabled);
    setItems(cbb_Diameter, m.diameterBox);
    btn_Diameter->setEnabled(m.diameterEnabled);
    cbb_Diameter->setEnabled(m.diameterEnabled);
    lbl_RealFlow->setText(m.realFlow);
    // Compared first so an unchanged text keeps its scroll position.
    if (mmo_Checks->toPlainText() != m.checkText)
        mmo_Checks->setPlainText(m.checkText);
    m_rendering = false;
}

// The order matters: controls are read before the handler so the model sees the latest input, and
// rendered after it so the handler's changes reach the widgets. A call during render returns at
// once without touching the model.
void TFormPipeCalc::run(const std::function<void()> &handler)
{
    if (m_rendering)
        return;
    readControls();
    handler();
    render();
}

} // namespace pluvenor
