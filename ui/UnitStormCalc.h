#pragma once
#include "calc/StormCalcModel.h"

#include <QMainWindow>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace pluvenor {

class BalloonHint;
class TFormMyHint;
class TNetworkPanel;

// The main window. It holds no decision of its own: every event is copied into the
// StormCalcModel, the model's handler runs, and the window renders the model back.
class TFormStormCalc : public QMainWindow, private UserInterface {
    Q_OBJECT

public:
    // paths: the program paths (tests give their own); empty ExeDir: the program's folder.
    explicit TFormStormCalc(ProgramPaths paths = {}, QWidget *parent = nullptr);
    ~TFormStormCalc() override;

    StormCalcModel &model() { return *m_model; }
    // False when the temporary database copy could not be written (the window says so).
    bool created() const { return m_created; }
    // Runs once after the window is shown, before any input is handled.
    void StartupOnIdle();
    // Where message boxes go; tests replace it with a recorder. Default: QMessageBox.
    std::function<void(MessageKind, const QString &caption, const QString &text)> messageSink;
    // Where questions go (OK/Cancel, true for OK); tests answer them. Default: QMessageBox.
    std::function<bool(const QString &caption, const QString &text)> confirmSink;

    // The user formula operations: add (tag 1) or modify (tag 2) through the formula
    // dialog, and delete the selected formula.
    void buttonAddClick(int tag);
    void Menu_DelCurrentFormulaClick();

    // Named controls, as the tests and later windows reach them.
    QComboBox *cbb_Province = nullptr, *cbb_City = nullptr, *ComboBoxFormulaInCity = nullptr;
    QComboBox *ComboBoxRepeatYear = nullptr, *cbb_Pipe = nullptr;
    QCheckBox *chk_ShowMainFOnly = nullptr, *chk_CalcByInner = nullptr;
    QLabel *Label_Notice = nullptr;
    QFrame *PanelFormula = nullptr, *PanelMid = nullptr, *PanelBottom = nullptr, *Bevel1 = nullptr;
    QLabel *LabelFormulaLeft = nullptr, *LabelFormulaTop = nullptr, *LabelFormulaBottom1 = nullptr;
    QLabel *LabelFormulaBottom2 = nullptr, *LabelFormulaRight = nullptr, *PanelCaption = nullptr;
    QPushButton *buttonAdd = nullptr, *ButtonModify = nullptr;
    QLabel *LabelGoShare = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr, *RadioButton4 = nullptr;
    QPlainTextEdit *Memo_Result = nullptr;
    QFrame *Panel_CalcDetail = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QLineEdit *edit(Box box) const { return m_edits[size_t(box)]; }
    QPushButton *labelButton(Control c) const;
    QAction *menu_modify = nullptr, *menu_Del = nullptr;
    BalloonHint *BalloonHint1 = nullptr;
    // The sewer line of mode 4 inside Panel_CalcDetail.
    TNetworkPanel *network = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // UserInterface
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    void showBalloon(Box box, const QString &text) override;
    void hideBalloon() override;
    void showStatus(const QString &text) override;

    void FormCreate();
    void FormDestroy();
    QString m_startupError; // why FormCreate failed
    void buildMenus();
    void SmallToolClick(int tag);
    void menu_PipeInfoClick();
    void buildPlaceAndFormula();
    void buildInputs();
    void render();
    void renderCombo(QComboBox *box, const ComboState &state);
    void renderFormulaPanel();
    void renderLayout();
    void PanelFormulaResize();
    void btn_RepeatYearClick(int tag, const QString &caption);
    bool nameBoxEnter(QComboBox *box);
    // Runs a model handler, shows what escapes it as "出错：" and renders the result.
    void run(const std::function<void()> &handler);

    ProgramPaths m_paths;
    std::unique_ptr<StormCalcModel> m_model;
    bool m_created = false;
    bool m_rendering = false;
    bool m_started = false;
    std::array<QLineEdit *, BoxCount> m_edits{};
    // The number box that saw the last key press, and the keys pressed there and not yet
    // released.
    QObject *m_keyBox = nullptr;
    QSet<int> m_keysDown;
    std::map<Control, QWidget *> m_controls;
    std::vector<QPushButton *> m_toolbar; // btn_XiangSuan1 … btn_XiangSuan6, left to right
    TFormMyHint *m_hint = nullptr;
    class TFormAddModifyFormula *m_formulaDialog = nullptr; // created on first use, kept
};

} // namespace pluvenor
