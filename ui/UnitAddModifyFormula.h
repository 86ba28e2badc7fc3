#pragma once
#include "userdata/FormulaDialogModel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pluvenor {

class BalloonHint;
class StormCalcModel;
class UserInterface;

// The add/modify formula dialog: place, type and coefficients of a user formula, the
// formula drawn as a fraction with a box for each coefficient, and the share group. It
// only moves values between its widgets and its FormulaDialogModel.
class TFormAddModifyFormula : public QDialog {
    Q_OBJECT

public:
    explicit TFormAddModifyFormula(QWidget *parent = nullptr);

    FormulaDialogModel model;

    // Renders the model (after prepareAdd / prepareModify) into the widgets.
    void render();
    // CheckBoxShareClick: the share group shown or hidden, the dialog's height following.
    void CheckBoxShareClick();

    // Hooks the tests replace. Default: the file dialog OpenDialog1 and a question box.
    std::function<QStringList()> chooseFiles;
    std::function<bool(const QString &caption, const QString &text)> confirm;
    std::function<void(const QString &caption, const QString &text)> showError;

    QLineEdit *EditProvince = nullptr, *EditCity = nullptr;
    QComboBox *ComboBoxType_DanWei = nullptr, *ComboBoxType_YangShi = nullptr, *ComboBoxType_DuiShu = nullptr;
    QFrame *PanelExpression_1 = nullptr, *FractionBar = nullptr;
    QLabel *Label_qi_1 = nullptr, *Label_LeftBracket_1 = nullptr, *Label_LGLN_1 = nullptr;
    QLabel *Label_RightBracket_1 = nullptr, *Label_tb = nullptr, *Label_tbClose = nullptr;
    QLineEdit *Edit_a1_1 = nullptr, *Edit_c_1 = nullptr, *Edit_b_1 = nullptr, *Edit_n_1 = nullptr;
    QCheckBox *CheckBoxShare = nullptr;
    QPushButton *ButtonOK = nullptr, *ButtonCancle = nullptr;
    QGroupBox *GroupBox_Share = nullptr;
    QLineEdit *EditMemo = nullptr, *EditFormulaSourth = nullptr;
    QListWidget *ListBoxAboutFiles = nullptr;
    QPushButton *ButtonAdd = nullptr, *ButtonDel = nullptr;
    BalloonHint *Balloon = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void collect();
    void ComboBoxType_YangShiChange();
    void ButtonOKClick();
    void ButtonAddClick();
    void ButtonDelClick();
    void renderAttachments();
    void layoutFraction();
    void placeBelowFraction();
    QLineEdit *boxOf(FormulaDialogBox box) const;
    bool m_rendering = false;
    int m_width = 294; // the dialog's width: wider when the fraction needs it
};

// buttonAddClick of the main window: opens the dialog (created on first use, owned by
// `owner`) to add (tag 1) or modify (tag 2) the selected formula; after OK the formula is
// stored, shared when ticked (a progress dialog with cancel while it uploads) and
// selected. Messages go through `ui`. Returns true when a formula was stored.
bool RunAddModifyFormula(QWidget *owner, TFormAddModifyFormula *&dialog, StormCalcModel &model, int tag,
                         UserInterface &ui);

} // namespace pluvenor
