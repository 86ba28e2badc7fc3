#pragma once
#include "UnitAddModifyData.h"
#include "UnitDetailCalc.h"
#include "UnitProfileView.h"
#include "network/NetworkTable.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace pluvenor {

class BalloonHint;
class NetworkTableModel;
class StormCalcModel;

// Message boxes and file dialogs of the sewer line: QMessageBox with Cancel as the default
// button, QFileDialog. The owner is the window the panel is in at the time.
class NetworkMessageBoxes final : public NetworkUserInterface {
public:
    explicit NetworkMessageBoxes(std::function<QWidget *()> owner) : m_owner(std::move(owner)) { }
    void showMessage(NetworkIcon icon, const QString &caption, const QString &text) override;
    bool askOkCancel(NetworkIcon icon, const QString &caption, const QString &text) override;
    QString askSaveFileName(const QString &proposedName, const QString &filter) override;
    QString askOpenFileName(const QString &filter) override;
    int askChoice(NetworkIcon icon, const QString &caption, const QString &text, const QStringList &buttons,
                  int defaultButton) override;

    // "描述|*.ext|描述|*.*" → "描述 (*.ext);;描述 (*.*)".
    static QString QtFilter(const QString &filter);

private:
    std::function<QWidget *()> m_owner;
};

// The sewer line of mode 4 (Panel_CalcDetail): its toolbar, the grid SG_DetailCalc over the
// network table, the two totals, the grid's pop-up menu, the row dialog and the maximised
// window. The table is the one source of truth; the grid is a view of it.
class TNetworkPanel : public QObject {
    Q_OBJECT
public:
    // panel: the main window's Panel_CalcDetail; toolbar: its buttons left to right;
    // run: the main window's error guard, which renders the main window afterwards.
    TNetworkPanel(QFrame *panel, std::vector<QPushButton *> toolbar, StormCalcModel &model, BalloonHint *balloon,
                  std::function<void(const std::function<void()> &)> run, QObject *parent);
    ~TNetworkPanel() override;

    NetworkTable &table() { return m_table; }
    // Where questions, messages and file dialogs go; tests put their scripted answers here.
    NetworkUserInterface *userInterface;
    // Opens a written calculation book (default: the desktop's spreadsheet program).
    std::function<void(const QString &path)> openBook;

    QFrame *Panel_CalcDetail;
    QTableView *SG_DetailCalc = nullptr;
    QLineEdit *edt_TotalPipeLength = nullptr, *edt_TotalAreaNum = nullptr;
    // The line inputs of the elevations: 最小覆土 (m) and the first source's 起点管内底标高 (m).
    QLineEdit *edt_MinCover = nullptr, *edt_StartInvert = nullptr;
    // 标题栏…: the dialog of the book's title block (工程名称, 设计, 校对, 审核); a tool button
    // beside the boxes, not one of the toolbar's push buttons.
    QToolButton *btn_BookTitle = nullptr;
    // Opens it (window-modal) over the line's fields; 确定 keeps the fields in the line.
    void OpenBookTitleDialog();
    QDialog *bookTitleDialog() const { return m_titleDialog; }
    // Over the grid: why the table needs calculating again; hidden when it does not.
    QLabel *lbl_CalcState = nullptr;
    // Under the grid after a calculation: every finding of the design checks; a click on
    // one selects its segment.
    QTreeWidget *lst_Checks = nullptr;
    QMenu *PopupMenu_StringGrid = nullptr;
    QAction *mni_Add = nullptr, *mni_Modify = nullptr, *mni_InsertRow = nullptr, *mni_DeleteRow = nullptr;
    QAction *mni_moveUp = nullptr, *mni_MoveDown = nullptr, *mni_ClearAllData = nullptr;
    QAction *mni_MaxXiangSuanArea = nullptr;

    TFormAddDetailData *rowDialog() const { return m_dialog; }
    TFormDetailCalc *maximisedWindow() const { return m_host; }

    // The grid's current data row (1-based; 0 when none) and selecting one.
    int currentRow() const;
    void selectRow(int row);

    void btn_XiangSuan1Click(int tag);
    void OpenAddDialog();
    void OpenInsertDialog();
    void OpenModifyDialog();
    void mni_InsertRowClick();
    void mni_DeleteRowClick();
    void mni_moveUpClick();
    void mni_MoveDownClick();
    void mni_ClearAllDataClick();
    void mni_MaxXiangSuanAreaClick();
    // 纵断面图: the profile window of the line as it stands, made once and kept.
    void OpenProfileView();
    TFormProfileView *profileView() const { return m_profileView; }

    // The status line over the grid and the grey rows, from the table's record and the
    // main window's settings of now; the main window calls it after every change.
    void renderCalcState();
    // Closing the program: asks to save a sewer line not saved (保存 / 不保存 / 取消).
    bool mayClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanel();
    void renderTotals();
    void fitMaterialColumn();
    void showGridColumns();
    void prepareDialog(TFormAddDetailData *dialog);
    void placeDialogBesideRow();
    void btn_AddClick();
    void restorePanel();
    void renderChecks();

    NetworkTable m_table;
    StormCalcModel &m_model;
    BalloonHint *m_balloon;
    std::function<void(const std::function<void()> &)> m_run;
    std::vector<QPushButton *> m_toolbar;
    std::unique_ptr<NetworkTableModel> m_gridModel;
    NetworkMessageBoxes m_messageBoxes;
    QLabel *m_lengthLabel = nullptr, *m_lengthUnit = nullptr, *m_areaLabel = nullptr, *m_areaUnit = nullptr;
    QPointer<QDialog> m_titleDialog;
    QLabel *m_coverLabel = nullptr, *m_coverUnit = nullptr, *m_invertLabel = nullptr, *m_invertUnit = nullptr;
    QPointer<TFormAddDetailData> m_dialog;
    QPointer<TFormDetailCalc> m_host;
    QPointer<TFormProfileView> m_profileView;
    // Where the panel lives while it is not maximised.
    QWidget *m_homeParent = nullptr;
    QRect m_homeGeometry;
};

} // namespace pluvenor
