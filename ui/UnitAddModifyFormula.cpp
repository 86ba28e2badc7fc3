/*
 * Adds or edits a user rainfall-intensity formula and can share it with a server.
 * TFormAddModifyFormula is a view over a FormulaDialogModel: handlers run collect, call a model
 * step, then render. Guarded by m_rendering, render ignores the change signals it causes itself.
 * layoutFraction sizes the coefficient boxes to their text, grows and centres the fraction panel,
 * then moves the controls below it; CheckBoxShareClick fixes the dialog's height by whether the
 * share group is shown. RunAddModifyFormula reuses one dialog, prepares the model for adding or
 * modifying, stores the accepted formula, uploads it under a progress box when sharing was asked
 * for and is possible, and reselects the stored formula.
 */
#include "UnitAddModifyFormula.h"

#include "BalloonHint.h"
#include "calc/StormCalcModel.h"
#include "calc/UserFormulaActions.h"
#include "common/Error.h"
#include "common/ServerAddress.h"
#include "common/UserInterface.h"
#include "userdata/FormulaShare.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

constexpr int InnerWidth = 294;
constexpr int PanelWidth = 274, PanelHeight = 80; // the fraction's panel at its smallest
constexpr int BalloonMs = 1500;
// Height rule used by CheckBoxShareClick: with the share group hidden, OK spans y 216 to 241, so
// the dialog is 241 + 1 + 8 = 250 high.
constexpr int BottomGap = 8; // the dialog ends this far below its last visible control

QFont songFont(int pixels)
{
    // setFamilies tries the families in order and uses the first one installed, so the same pixel
    // size works on systems with different CJK fonts.
    QFont f;
    f.setFamilies({u"SimSun"_s, u"宋体"_s, u"NSimSun"_s, u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s});
    f.setPixelSize(pixels);
    return f;
}

// The size a coefficient box needs to show all of its text, its placeholder and a
// coefficient of the usual length ("13.4757") in its own font, frame and margins included.
QSize fittingSize(const QLineEdit *e)
{
    const QFontMetrics fm(e->font());
    // The widest of the text, the placeholder and a sample coefficient, so an empty box is never
    // narrower than a typical value.
    const int text = std::max({fm.horizontalAdvance(e->text()), fm.horizontalAdvance(e->placeholderText()),
                               fm.horizontalAdvance(u"00.0000"_s)});
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->rect();
    // The frame width comes from the current style, so the result is correct under any style, not
    // only the one on the developer's machine.
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins tm = e->textMargins();
    const QMargins cm = e->contentsMargins();
    // QLineEdit keeps 2 px beside the text on either side and one for the cursor.
    const QSize inner(text + 2 * 2 + 1 + tm.left() + tm.right() + cm.left() + cm.right(),
                      fm.height() + tm.top() + tm.bottom() + cm.top() + cm.bottom());
    // CT_LineEdit asks the style for the outer size of a line edit whose contents need this inner
    // size.
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, e);
}

QLabel *label(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TFormAddModifyFormula::TFormAddModifyFormula(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFormAddModifyFormula"_s);
    setFont(songFont(12));
    // setWindowFlags is called after the QDialog constructor, so these flags replace the defaults
    // it set.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    label(u"省/直辖市："_s, this, {6, 10, 76, 22});
    EditProvince = new QLineEdit(this);
    EditProvince->setObjectName(u"EditProvince"_s);
    EditProvince->setGeometry(84, 10, 200, 22);
    label(u"市/地："_s, this, {6, 38, 76, 22});
    EditCity = new QLineEdit(this);
    EditCity->setObjectName(u"EditCity"_s);
    EditCity->setGeometry(84, 38, 200, 22);

    label(u"公式类型："_s, this, {6, 66, 76, 22});
    ComboBoxType_DanWei = new QComboBox(this);
    ComboBoxType_DanWei->setObjectName(u"ComboBoxType_DanWei"_s);
    ComboBoxType_DanWei->addItems({u"暴雨强度 q (L/s·ha)"_s, u"暴雨强度 i (mm/min)"_s, u"暴雨强度 i (mm/h)"_s});
    ComboBoxType_DanWei->setGeometry(84, 66, 200, 22);
    label(u"公式样式："_s, this, {6, 94, 76, 22});
    ComboBoxType_YangShi = new QComboBox(this);
    ComboBoxType_YangShi->setObjectName(u"ComboBoxType_YangShi"_s);
    ComboBoxType_YangShi->addItems({u"样式一"_s, u"样式二"_s});
    ComboBoxType_YangShi->setGeometry(84, 94, 80, 22);
    label(u"对数："_s, this, {168, 94, 40, 22});
    ComboBoxType_DuiShu = new QComboBox(this);
    ComboBoxType_DuiShu->setObjectName(u"ComboBoxType_DuiShu"_s);
    ComboBoxType_DuiShu->addItems({u"   lg"_s, u"   ln"_s});
    ComboBoxType_DuiShu->setGeometry(210, 94, 74, 22);
    // All three combo boxes go through the same model step. render sets their indexes and emits
    // currentIndexChanged, so without the guard each render would start another change.
    for (QComboBox *box : {ComboBoxType_DanWei, ComboBoxType_YangShi, ComboBoxType_DuiShu})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            if (!m_rendering)
                ComboBoxType_YangShiChange();
        });

    // The formula as a fraction: coefficient boxes in its numerator and denominator.
    PanelExpression_1 = new QFrame(this);
    PanelExpression_1->setObjectName(u"PanelExpression_1"_s);
    PanelExpression_1->setFrameShape(QFrame::StyledPanel);
    PanelExpression_1->setGeometry(10, 124, PanelWidth, PanelHeight);
    const QFont pieces = songFont(14);
    const auto pieceLabel = [&](const QString &name, const QString &text) {
        auto *l = new QLabel(text, PanelExpression_1);
        l->setObjectName(name);
        l->setFont(pieces);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    const auto pieceEdit = [&](const QString &name, const QString &placeholder) {
        auto *e = new QLineEdit(PanelExpression_1);
        e->setObjectName(name);
        e->setFont(pieces);
        e->setPlaceholderText(placeholder);
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    Label_qi_1 = pieceLabel(u"Label_qi_1"_s, u"q= "_s);
    Edit_a1_1 = pieceEdit(u"Edit_a1_1"_s, u"167A1"_s);
    Label_LeftBracket_1 = pieceLabel(u"Label_LeftBracket_1"_s, u"(1+"_s);
    Edit_c_1 = pieceEdit(u"Edit_c_1"_s, u"C"_s);
    Label_LGLN_1 = pieceLabel(u"Label_LGLN_1"_s, u"lgP"_s);
    Label_RightBracket_1 = pieceLabel(u"Label_RightBracket_1"_s, u")"_s);
    FractionBar = new QFrame(PanelExpression_1);
    FractionBar->setFrameShape(QFrame::HLine);
    FractionBar->setFrameShadow(QFrame::Plain);
    Label_tb = pieceLabel(u"Label_tb"_s, u"(t+"_s);
    Edit_b_1 = pieceEdit(u"Edit_b_1"_s, u"b"_s);
    Label_tbClose = pieceLabel(u"Label_tbClose"_s, u")"_s);
    Edit_n_1 = pieceEdit(u"Edit_n_1"_s, u"n"_s);
    Edit_n_1->setFont(songFont(12));
    // A longer coefficient widens its box as it is typed.
    for (QLineEdit *e : {Edit_a1_1, Edit_c_1, Edit_b_1, Edit_n_1})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_rendering)
                layoutFraction();
        });

    CheckBoxShare = new QCheckBox(u"分享新公式"_s, this);
    CheckBoxShare->setObjectName(u"CheckBoxShare"_s);
    CheckBoxShare->setToolTip(u"分享帮助更多的网友"_s);
    CheckBoxShare->setGeometry(10, 216, 110, 26);
    // clicked fires only on a user click, so the model is updated here, and render's setChecked
    // does not come back through this path.
    connect(CheckBoxShare, &QCheckBox::clicked, this, [this](bool checked) {
        model.share = checked;
        CheckBoxShareClick();
    });
    ButtonOK = new QPushButton(u"确定"_s, this);
    ButtonOK->setObjectName(u"ButtonOK"_s);
    ButtonOK->setGeometry(130, 216, 72, 26);
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormAddModifyFormula::ButtonOKClick);
    ButtonCancle = new QPushButton(u"取消"_s, this);
    ButtonCancle->setObjectName(u"ButtonCancle"_s);
    ButtonCancle->setGeometry(212, 216, 72, 26);
    connect(ButtonCancle, &QPushButton::clicked, this, &QDialog::reject);

    // The share group starts at y 248, 32 below the OK row; placeBelowFraction keeps that gap when
    // the panel grows.
    GroupBox_Share = new QGroupBox(this);
    GroupBox_Share->setObjectName(u"GroupBox_Share"_s);
    GroupBox_Share->setGeometry(10, 248, 274, 135);
    label(u"留言："_s, GroupBox_Share, {4, 12, 44, 22});
    EditMemo = new QLineEdit(GroupBox_Share);
    EditMemo->setObjectName(u"EditMemo"_s);
    EditMemo->setPlaceholderText(u"请留下您的手机号码，方便与您联系"_s);
    EditMemo->setGeometry(50, 12, 216, 22);
    label(u"出处："_s, GroupBox_Share, {4, 40, 44, 22});
    EditFormulaSourth = new QLineEdit(GroupBox_Share);
    EditFormulaSourth->setObjectName(u"EditFormulaSourth"_s);
    EditFormulaSourth->setPlaceholderText(u"请提供公式出自哪里，可以添加附件"_s);
    EditFormulaSourth->setGeometry(50, 40, 216, 22);
    label(u"附件："_s, GroupBox_Share, {4, 68, 44, 22});
    ListBoxAboutFiles = new QListWidget(GroupBox_Share);
    ListBoxAboutFiles->setObjectName(u"ListBoxAboutFiles"_s);
    ListBoxAboutFiles->setToolTip(u"公式有关的图片、文件等"_s);
    ListBoxAboutFiles->setGeometry(50, 68, 186, 60);
    ButtonAdd = new QPushButton(u"+"_s, GroupBox_Share);
    ButtonAdd->setObjectName(u"ButtonAdd"_s);
    ButtonAdd->setToolTip(u"添加公式相关的文件，如图片、WORD、PDF等"_s);
    ButtonAdd->setGeometry(242, 68, 24, 26);
    connect(ButtonAdd, &QPushButton::clicked, this, &TFormAddModifyFormula::ButtonAddClick);
    ButtonDel = new QPushButton(u"-"_s, GroupBox_Share);
    ButtonDel->setObjectName(u"ButtonDel"_s);
    ButtonDel->setToolTip(u"删除列表中选中的文件"_s);
    ButtonDel->setGeometry(242, 102, 24, 26);
    connect(ButtonDel, &QPushButton::clicked, this, &TFormAddModifyFormula::ButtonDelClick);

    Balloon = new BalloonHint(this);

    // The file chooser, the question box and the error box are called through these members, so
    // any of them can be swapped for another function without changing the handlers.
    chooseFiles
        = [this] { return QFileDialog::getOpenFileNames(this, QString(), QString(), u"暴雨强度公式相关文件(*.*)"_s); };
    confirm = [this](const QString &caption, const QString &text) {
        return QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    showError = [this](const QString &caption, const QString &text) { QMessageBox::critical(this, caption, text); };

    // render ends in layoutFraction, which sets m_width before the CheckBoxShareClick that follows
    // uses it.
    render();
    CheckBoxShareClick();
}

void TFormAddModifyFormula::render()
{
    m_rendering = true;
    setWindowTitle(model.caption);
    EditProvince->setText(model.province);
    EditCity->setText(model.city);
    // When placeEnabled is false, the province and city boxes still show the model's text but
    // cannot be edited.
    EditProvince->setEnabled(model.placeEnabled);
    EditCity->setEnabled(model.placeEnabled);
    ComboBoxType_DanWei->setCurrentIndex(model.unitIndex);
    ComboBoxType_YangShi->setCurrentIndex(model.styleIndex);
    ComboBoxType_DuiShu->setCurrentIndex(model.logIndex);
    Label_qi_1->setText(model.Label_qi_1);
    Label_LeftBracket_1->setText(model.Label_LeftBracket_1);
    Label_RightBracket_1->setText(model.Label_RightBracket_1);
    Label_LGLN_1->setText(model.Label_LGLN_1);
    Edit_a1_1->setPlaceholderText(model.a1Placeholder);
    Edit_c_1->setPlaceholderText(model.cPlaceholder);
    Edit_a1_1->setToolTip(model.a1ToolTip);
    Edit_c_1->setToolTip(model.cToolTip);
    Edit_a1_1->setText(model.a1);
    Edit_c_1->setText(model.c);
    Edit_b_1->setText(model.b);
    Edit_n_1->setText(model.n);
    CheckBoxShare->setChecked(model.share);
    CheckBoxShare->setEnabled(model.shareAvailable);
    // Without a server address the box is disabled, and its tooltip says why sharing is
    // unavailable.
    if (!model.shareAvailable)
        CheckBoxShare->setToolTip(u"本程序没有设置服务器地址，不能分享"_s);
    EditMemo->setText(model.memo);
    EditFormulaSourth->setText(model.source);
    renderAttachments();
    // Done while m_rendering is still set, so the setText calls above do not each trigger their
    // own relayout.
    layoutFraction();
    m_rendering = false;
}

void TFormAddModifyFormula::renderAttachments()
{
    ListBoxAboutFiles->clear();
    for (const QString &path : std::as_const(model.attachments)) {
        // The list rows are built in the order of model.attachments, which lets ButtonDelClick use
        // a row number as an index into that list.
        auto *item = new QListWidgetItem(FormulaDialogModel::attachmentText(path), ListBoxAboutFiles);
        item->setToolTip(path);
    }
}

void TFormAddModifyFormula::layoutFraction()
{
    // Numerator: a1 (1+ c lgP ); denominator: (t+ b ) with the exponent n at its upper right.
    // Every box as wide and high as its font needs; panel and dialog grow to hold them.
    const auto textWidth
        = [](QLabel *l) { return l->text().isEmpty() ? 0 : l->fontMetrics().horizontalAdvance(l->text()) + 2; };
    const auto textHeight = [](QLabel *l) { return l->fontMetrics().height() + 2; };
    // fittingSize is read after the texts are set, so a box widens for a long coefficient and
    // shrinks back when the coefficient gets shorter.
    const int a1Width = fittingSize(Edit_a1_1).width(), cWidth = fittingSize(Edit_c_1).width();
    const int bWidth = fittingSize(Edit_b_1).width(), nWidth = fittingSize(Edit_n_1).width();
    // The top row and the b box share one height: at least 22 px and at least the tallest fitted
    // box or bracket text.
    const int boxHeight = std::max({22, fittingSize(Edit_a1_1).height(), fittingSize(Edit_c_1).height(),
                                    fittingSize(Edit_b_1).height(), textHeight(Label_LeftBracket_1)});
    const int nHeight = std::max(18, fittingSize(Edit_n_1).height());
    const int qiHeight = textHeight(Label_qi_1);
    // The bar sits 3 px below the top row, with 3 px more margin above the row. Boxes of 24 px
    // give max(38, 30) = 38, so the top row starts at y 11 and the denominator at 44.
    const int barY = std::max(38, boxHeight + 3 + 3);
    const int qiWidth = textWidth(Label_qi_1);
    const int topWidth
        = a1Width + textWidth(Label_LeftBracket_1) + cWidth + textWidth(Label_LGLN_1) + textWidth(Label_RightBracket_1);
    const int bottomWidth = textWidth(Label_tb) + bWidth + textWidth(Label_tbClose);
    const int barWidth = std::max(topWidth, bottomWidth + nWidth);
    const QRect panel = PanelExpression_1->geometry();
    // The panel only grows, never below 274 × 80. With 24 px boxes the height is max(80, 38 + 6 +
    // 24 + 4 = 72) = 80.
    PanelExpression_1->setGeometry(panel.x(), panel.y(), std::max(PanelWidth, qiWidth + 2 + barWidth + 2 * 4),
                                   std::max(PanelHeight, barY + 6 + boxHeight + 4));
    // The whole formula centred in its panel.
    const int start = std::max(4, (PanelExpression_1->width() - qiWidth - 2 - barWidth) / 2);
    Label_qi_1->setGeometry(start, barY - qiHeight / 2, qiWidth, qiHeight);
    const int left = start + qiWidth + 2;

    // Both rows are centred under the bar, and barWidth is the wider of the two rows. The narrower
    // row therefore gets half the difference as indent, and neither row overhangs the bar.
    int x = left + (barWidth - topWidth) / 2;
    const int topY = barY - 3 - boxHeight;
    const auto place = [&](QWidget *w, int width, int y, int height) {
        w->setGeometry(x, y, width, height);
        x += width;
    };
    place(Edit_a1_1, a1Width, topY, boxHeight);
    place(Label_LeftBracket_1, textWidth(Label_LeftBracket_1), topY, boxHeight);
    place(Edit_c_1, cWidth, topY, boxHeight);
    place(Label_LGLN_1, textWidth(Label_LGLN_1), topY, boxHeight);
    place(Label_RightBracket_1, textWidth(Label_RightBracket_1), topY, boxHeight);
    // An empty closing bracket has zero width and is hidden, so the style without it leaves no
    // gap.
    Label_RightBracket_1->setVisible(!Label_RightBracket_1->text().isEmpty());

    FractionBar->setGeometry(left, barY, barWidth, 1);

    x = left + (barWidth - bottomWidth - nWidth) / 2;
    const int bottomY = barY + 6;
    place(Label_tb, textWidth(Label_tb), bottomY, boxHeight);
    place(Edit_b_1, bWidth, bottomY, boxHeight);
    place(Label_tbClose, textWidth(Label_tbClose), bottomY, boxHeight);
    // The exponent box sits right after the closing parenthesis, raised 6 px to bottomY − 6 =
    // barY, so it reads as a superscript. barWidth already includes nWidth, so it stays under the
    // bar.
    place(Edit_n_1, nWidth, bottomY - 6, nHeight);
    placeBelowFraction();
}

void TFormAddModifyFormula::placeBelowFraction()
{
    // A panel at y 124, 80 high, has bottom() 203, so the row lands at 203 + 1 + 12 = 216, the
    // same place the constructor used; a taller panel pushes the row and the share group down.
    const int y = PanelExpression_1->geometry().bottom() + 1 + 12;
    // The dialog is at least 294 wide; a panel widened past x 283 adds 10 px of margin to its
    // right edge.
    const int width = std::max(InnerWidth, PanelExpression_1->geometry().right() + 1 + 10);
    CheckBoxShare->move(CheckBoxShare->x(), y);
    ButtonOK->move(ButtonOK->x(), y);
    ButtonCancle->move(ButtonCancle->x(), y);
    GroupBox_Share->move(GroupBox_Share->x(), y + 32);
    m_width = width;
    CheckBoxShareClick();
}

void TFormAddModifyFormula::collect()
{
    model.province = EditProvince->text();
    model.city = EditCity->text();
    model.unitIndex = ComboBoxType_DanWei->currentIndex();
    model.styleIndex = ComboBoxType_YangShi->currentIndex();
    model.logIndex = ComboBoxType_DuiShu->currentIndex();
    model.a1 = Edit_a1_1->text();
    model.c = Edit_c_1->text();
    model.b = Edit_b_1->text();
    model.n = Edit_n_1->text();
    model.share = CheckBoxShare->isChecked();
    model.memo = EditMemo->text();
    model.source = EditFormulaSourth->text();
}

void TFormAddModifyFormula::ComboBoxType_YangShiChange()
{
    collect();
    model.ComboBoxType_YangShiChange();
    render();
}

void TFormAddModifyFormula::CheckBoxShareClick()
{
    const bool shown = CheckBoxShare->isChecked();
    GroupBox_Share->setVisible(shown);
    const QWidget *last = shown ? static_cast<QWidget *>(GroupBox_Share) : ButtonOK;
    // With the group shown (y 248, 135 high), the height is 248 + 135 − 1 + 1 + 8 = 391.
    setFixedSize(m_width, last->geometry().bottom() + 1 + BottomGap);
}

void TFormAddModifyFormula::showEvent(QShowEvent *event)
{
    // Widget values are saved before FormShow so that the model's step starts from what the dialog
    // shows.
    collect();
    model.FormShow();
    render();
    CheckBoxShareClick();
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

QLineEdit *TFormAddModifyFormula::boxOf(FormulaDialogBox box) const
{
    switch (box) {
    case FormulaDialogBox::Province:
        return EditProvince;
    case FormulaDialogBox::City:
        return EditCity;
    case FormulaDialogBox::A1:
        return Edit_a1_1;
    case FormulaDialogBox::C:
        return Edit_c_1;
    case FormulaDialogBox::B:
        return Edit_b_1;
    case FormulaDialogBox::N:
        return Edit_n_1;
    }
    // A value outside the listed cases gives nullptr.
    return nullptr;
}

void TFormAddModifyFormula::ButtonOKClick()
{
    collect();
    const auto refusal = model.ButtonOKClick();
    if (!refusal) {
        Balloon->hide();
        accept();
        return;
    }
    // A refusal tied to a box puts focus there and shows a 1.5 s balloon; any other refusal gets
    // an error box with the "出错：" prefix, and the dialog stays open.
    if (refusal->box) {
        QLineEdit *box = boxOf(*refusal->box);
        box->setFocus();
        Balloon->showAt(box, refusal->message, BalloonMs);
        return;
    }
    showError(u"错误"_s, u"出错："_s + refusal->message);
}

void TFormAddModifyFormula::ButtonAddClick()
{
    collect();
    // The default chooser returns an empty list when the file dialog is cancelled.
    model.addAttachments(chooseFiles());
    renderAttachments();
}

void TFormAddModifyFormula::ButtonDelClick()
{
    const int row = ListBoxAboutFiles->currentRow();
    // currentRow is −1 with nothing selected. The bound check also covers a list that is out of
    // step with model.attachments.
    if (row < 0 || row >= model.attachments.size())
        return;
    if (!confirm(u"确认"_s, FormulaDialogModel::deleteAttachmentQuestion(model.attachments[row])))
        return;
    model.attachments.removeAt(row);
    renderAttachments();
}

// Returns true only when a formula was stored. Cancelling, a Modify with no selected formula, or a
// failed store gives false. The dialog is made on the first call, with owner as its parent, and
// handed back through the pointer reference so later calls reuse it.
bool RunAddModifyFormula(QWidget *owner, TFormAddModifyFormula *&dialog, StormCalcModel &model, int tag,
                         UserInterface &ui)
{
    const QUrl uploadUrl = ShareUploadUrl(MakerServerAddress(model.paths.OptionsIniPath));
    if (!dialog)
        dialog = new TFormAddModifyFormula(owner);
    FormulaDialogModel &m = dialog->model;
    // Sharing is offered only when the server address forms a valid upload URL; the same URL
    // decides later whether an upload happens.
    m.shareAvailable = uploadUrl.isValid();
    dialog->CheckBoxShareClick();
    if (tag == int(FormulaDialogModel::Purpose::Modify)) {
        const TFormulaObject *selected = SelectedFormula(model);
        if (!selected)
            return false;
        m.prepareModify(*selected, model.AllData.Province, model.AllData.City);
    } else {
        m.prepareAdd();
    }
    dialog->render();
    if (dialog->exec() != QDialog::Accepted)
        return false;

    // The id of the stored formula is kept as text for the reselect step at the end.
    const UserFormulaInput input = m.input();
    QString id;
    try {
        id = QString::number(StoreUserFormula(model, input, m.modifiedId));
    } catch (const Error &e) {
        ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return false;
    }
    if (m.share && uploadUrl.isValid()) {
        ShareContent content;
        content.memo = m.memo;
        content.source = m.source;
        content.attachments = m.attachments;
        content.userFormulaLines = model.UserFormulaLines;
        FormulaUpload upload;
        // A 0..0 range shows a busy indicator until the first progress report gives a total.
        QProgressDialog progress(u"正在上传公式……"_s, u"取消"_s, 0, 0, owner);
        progress.setWindowTitle(u"分享新公式"_s);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        QObject::connect(&progress, &QProgressDialog::canceled, &upload, &FormulaUpload::cancel);
        QObject::connect(&upload, &FormulaUpload::progress, &progress, [&progress](qint64 sent, qint64 total) {
            if (total > 0) {
                // Counts are in KiB, and the maximum is one more than the total so the value never
                // reaches it. For 5000 bytes the maximum is 5 and a full send shows 4.
                progress.setMaximum(int(total / 1024) + 1);
                progress.setValue(int(sent / 1024));
            }
        });
        progress.show();
        ShareFormulaPackage(content, uploadUrl, ui, upload);
        // reset hides the progress box once ShareFormulaPackage returns.
        progress.reset();
    }
    try {
        // The formula is already stored at this point, so a failed reselect is reported but the
        // function still returns true.
        ReselectUserFormula(model, input.province, input.city, id);
    } catch (const Error &e) {
        ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
    return true;
}

} // namespace pluvenor
