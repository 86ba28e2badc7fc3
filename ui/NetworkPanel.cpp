/*
 * Shows and edits a storm sewer network's segment table in a panel of the main window. The panel
 * holds a toolbar, a grid over NetworkTableModel, a calculation status line, a findings list,
 * totals and line inputs, and a pop-up menu. NetworkMessageBoxes gives the core its message boxes
 * and file dialogs, always parented to the window the panel is in at that moment. Core work on
 * m_table runs inside m_run, and every modelReset of the grid model refreshes the totals, the
 * material column width, the visible columns, the status line and the findings, which may lay the
 * panel out again. A single row dialog in m_dialog serves add, insert and modify, and the maximise
 * item moves the panel into its own modal window until restorePanel returns it to the main window.
 */
#include "NetworkPanel.h"

#include "SwmmExportDialog.h"
#include "UnitAddModifyData.h"
#include "UnitDetailCalc.h"
#include "book/NetworkCalcBook.h"
#include "calc/StormCalcModel.h"
#include "calc/WindowPlacement.h"
#include "common/DialogFilter.h"
#include "common/Error.h"
#include "engine/RoofEstimateReport.h"
#include "import/TableImport.h"
#include "network/NetworkCalc.h"
#include "network/NetworkCalcState.h"
#include "network/NetworkChecks.h"
#include "network/NetworkFile.h"
#include "network/NetworkTableModel.h"
#include "network/NetworkTotals.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "profile/ProfileOfTable.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// Pixel geometry used by layoutPanel: the toolbar row starts 4 pixels down and is 24 high, and
// each bottom row of totals or inputs is 28 high.
constexpr int ToolbarTop = 4, ToolbarHeight = 24;
constexpr int TotalsHeight = 28;
constexpr int ChecksListHeight = 130; // the findings under the grid
// Every grid row has this height, because the vertical header is set to Fixed resizing.
constexpr int RowHeight = 22;

// Maps the core's icon kind to a QMessageBox icon. NoIcon is returned only for a value outside the
// four handled enumerators.
QMessageBox::Icon iconOf(NetworkIcon icon)
{
    switch (icon) {
    case NetworkIcon::Error:
        return QMessageBox::Critical;
    case NetworkIcon::Warning:
        return QMessageBox::Warning;
    case NetworkIcon::Information:
        return QMessageBox::Information;
    case NetworkIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// ---------------------------------------------------------------------------------
// Message boxes and file dialogs

void NetworkMessageBoxes::showMessage(NetworkIcon icon, const QString &caption, const QString &text)
{
    // The owner is asked for through m_owner() on every call, so a box opened while the panel sits
    // in the maximised window is parented to that window.
    QMessageBox box(iconOf(icon), caption, text, QMessageBox::Ok, m_owner());
    box.exec();
}

// Only Ok returns true. Escape and the close button count as Cancel and return false.
bool NetworkMessageBoxes::askOkCancel(NetworkIcon icon, const QString &caption, const QString &text)
{
    QMessageBox box(iconOf(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, m_owner());
    box.setDefaultButton(QMessageBox::Cancel); // Enter does not destroy data
    return box.exec() == QMessageBox::Ok;
}

// Returns the index in `buttons` of the button clicked, or -1 when the clicked button is not one
// of them. For example, with {"保存","不保存","取消"} and defaultButton 0, Enter answers 0 and Escape
// answers 2.
int NetworkMessageBoxes::askChoice(NetworkIcon icon, const QString &caption, const QString &text,
                                   const QStringList &buttons, int defaultButton)
{
    QMessageBox box(iconOf(icon), caption, text, QMessageBox::NoButton, m_owner());
    QList<QAbstractButton *> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // The last button answers Escape and the close button, as Cancel does.
        const auto role = i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        added << box.addButton(buttons[i], role);
    }
    // A defaultButton outside the list, such as -1, leaves the default to QMessageBox.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(added[defaultButton]));
    // With no buttons given, no escape button is set.
    if (!added.isEmpty())
        box.setEscapeButton(added.last());
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

// Converts the core's filter text into Qt's name-filter form through DialogNameFilters.
QString NetworkMessageBoxes::QtFilter(const QString &filter)
{
    return DialogNameFilters(filter);
}

// The filter the user picked comes back in `selected` and is passed to NameWithChosenType together
// with the name. A cancelled dialog returns an empty name.
QString NetworkMessageBoxes::askSaveFileName(const QString &proposedName, const QString &filter)
{
    QString selected;
    return NameWithChosenType(
        QFileDialog::getSaveFileName(m_owner(), QString(), proposedName, QtFilter(filter), &selected), selected);
}

// Starts in Qt's default directory with no proposed name. The result is empty when the user
// cancels.
QString NetworkMessageBoxes::askOpenFileName(const QString &filter)
{
    return QFileDialog::getOpenFileName(m_owner(), QString(), QString(), QtFilter(filter));
}

// ---------------------------------------------------------------------------------
// The panel

TNetworkPanel::TNetworkPanel(QFrame *panel, std::vector<QPushButton *> toolbar, StormCalcModel &model,
                             BalloonHint *balloon, std::function<void(const std::function<void()> &)> run,
                             QObject *parent)
    : QObject(parent), userInterface(&m_messageBoxes), openBook([](const QString &path) { OpenCalcBook(path); }),
      Panel_CalcDetail(panel), m_model(model), m_balloon(balloon), m_run(std::move(run)), m_toolbar(std::move(toolbar)),
      m_messageBoxes([this] { return Panel_CalcDetail->window(); })
{
    // Each button's Tag property chooses its action in btn_XiangSuan1Click. A button with no Tag
    // property reads as 0, which falls to the default case and does nothing.
    for (QPushButton *b : m_toolbar) {
        const int tag = b->property("Tag").toInt();
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, [this, tag] { btn_XiangSuan1Click(tag); });
    }

    m_gridModel = std::make_unique<NetworkTableModel>(m_table);
    // The lookup is built from m_model.catalogue() at each call, so the model always checks names
    // against the current catalogue.
    m_gridModel->setCheckLookup([this](const QString &name) { return CatalogueLookup(m_model.catalogue())(name); });
    SG_DetailCalc = new QTableView(panel);
    SG_DetailCalc->setObjectName(u"SG_DetailCalc"_s);
    SG_DetailCalc->setFont(MainWindowFont());
    SG_DetailCalc->setModel(m_gridModel.get());
    SG_DetailCalc->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_DetailCalc->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only. Rows change through the row dialog, which a double click opens in
    // modify mode, and through the pop-up menu.
    SG_DetailCalc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_DetailCalc->verticalHeader()->setDefaultSectionSize(RowHeight);
    SG_DetailCalc->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG_DetailCalc->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SG_DetailCalc->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    SG_DetailCalc->horizontalHeader()->setFont(MainWindowFont());
    const QFontMetrics metrics(MainWindowFont());
    // Column widths come from the caption widths measured in the main window's font. There is one
    // entry per column, NetworkColumnCount in all.
    const auto widths = NetworkColumnWidths([&](const QString &t) { return metrics.horizontalAdvance(t); });
    for (int c = 0; c < NetworkColumnCount; ++c)
        SG_DetailCalc->setColumnWidth(c, widths[size_t(c)]);
    SG_DetailCalc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG_DetailCalc, &QTableView::doubleClicked, this, [this] { OpenModifyDialog(); });
    // The last column takes what the window has to spare, so the grid fills its width.
    SG_DetailCalc->horizontalHeader()->setStretchLastSection(true);
    // Slots connected to one signal run in the order they were connected. On each reset, the
    // totals, the material column, the visible columns, the status line and the findings are
    // refreshed in that order.
    connect(m_gridModel.get(), &QAbstractItemModel::modelReset, this, &TNetworkPanel::renderTotals);
    connect(m_gridModel.get(), &QAbstractItemModel::modelReset, this, &TNetworkPanel::fitMaterialColumn);
    connect(m_gridModel.get(), &QAbstractItemModel::modelReset, this, &TNetworkPanel::showGridColumns);
    // Called once here because no reset has happened yet for the initial table.
    showGridColumns();
    connect(m_gridModel.get(), &QAbstractItemModel::modelReset, this, &TNetworkPanel::renderCalcState);

    // The status line has dark orange-red text and stays hidden until renderCalcState has a
    // non-empty line for it.
    lbl_CalcState = new QLabel(panel);
    lbl_CalcState->setObjectName(u"lbl_CalcState"_s);
    {
        QPalette p = lbl_CalcState->palette();
        p.setColor(QPalette::WindowText, QColor(0xB0, 0x30, 0x00));
        lbl_CalcState->setPalette(p);
    }
    lbl_CalcState->setWordWrap(true); // the main window's panel is narrow
    lbl_CalcState->hide();

    lst_Checks = new QTreeWidget(panel);
    lst_Checks->setObjectName(u"lst_Checks"_s);
    lst_Checks->setFont(MainWindowFont());
    lst_Checks->setRootIsDecorated(false);
    lst_Checks->setUniformRowHeights(true);
    lst_Checks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lst_Checks->setHeaderLabels(NetworkCheckListHeadings());
    // The column widths of the findings list are fixed in pixels, one for each of its six
    // headings.
    for (const auto &[column, width] : {std::pair{0, 64}, {1, 72}, {2, 84}, {3, 120}, {4, 64}, {5, 44}})
        lst_Checks->setColumnWidth(column, width);
    lst_Checks->hide();
    // Each finding carries its segment's table row under Qt::UserRole. A line that matched no
    // segment carries 0, which selectRow ignores.
    connect(lst_Checks, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { selectRow(item->data(0, Qt::UserRole).toInt()); });
    connect(m_gridModel.get(), &QAbstractItemModel::modelReset, this, &TNetworkPanel::renderChecks);

    // Totals: read-only, grey.
    const auto total = [panel](const char *name) {
        auto *e = new QLineEdit(u"0.00"_s, panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette p = e->palette();
        // The base colour is set to the window colour, so the read-only totals look grey rather
        // than editable.
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
        return e;
    };
    m_lengthLabel = new QLabel(u"管(沟)总长度："_s, panel);
    edt_TotalPipeLength = total("edt_TotalPipeLength");
    m_lengthUnit = new QLabel(u"m"_s, panel);
    m_areaLabel = new QLabel(u"区域总面积："_s, panel);
    edt_TotalAreaNum = total("edt_TotalAreaNum");
    m_areaUnit = new QLabel(u"ha"_s, panel);
    m_coverLabel = new QLabel(u"最小覆土："_s, panel);
    edt_MinCover = new QLineEdit(panel);
    edt_MinCover->setObjectName(u"edt_MinCover"_s);
    edt_MinCover->setToolTip(u"管顶最小覆土厚度，用于计算管内底标高（填写地面标高时）"_s);
    m_coverUnit = new QLabel(u"m"_s, panel);
    m_invertLabel = new QLabel(u"起点管内底标高："_s, panel);
    edt_StartInvert = new QLineEdit(panel);
    edt_StartInvert->setObjectName(u"edt_StartInvert"_s);
    edt_StartInvert->setPlaceholderText(u"可不填"_s);
    edt_StartInvert->setToolTip(u"管线第一个起端管段的管内底标高，低于按最小覆土求得的标高时采用"_s);
    m_invertUnit = new QLabel(u"m"_s, panel);
    // textEdited fires only on user typing, not on setText, so renderTotals writing these boxes
    // does not come back here.
    for (QLineEdit *e : {edt_MinCover, edt_StartInvert})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // The default cover text is stored as an empty input rather than as an explicit value.
            // Typing exactly DefaultMinCoverText() therefore leaves the table's cover empty.
            const QString cover = edt_MinCover->text().trimmed();
            m_table.setLineInputs(cover == DefaultMinCoverText() ? QString() : cover,
                                  edt_StartInvert->text().trimmed());
            // The status line is rebuilt from the table after every keystroke in either box.
            renderCalcState();
        });

    btn_BookTitle = new QToolButton(panel);
    btn_BookTitle->setText(u"标题栏…"_s);
    btn_BookTitle->setObjectName(u"btn_BookTitle"_s);
    btn_BookTitle->setToolTip(u"计算书标题栏：工程名称和设计、校对、审核，随数据文件保存"_s);
    connect(btn_BookTitle, &QToolButton::clicked, this, &TNetworkPanel::OpenBookTitleDialog);

    // PopupMenu_StringGrid; the shortcuts work wherever the focus is inside the panel.
    PopupMenu_StringGrid = new QMenu(panel);
    PopupMenu_StringGrid->setObjectName(u"PopupMenu_StringGrid"_s);
    // Each menu action is also added to the panel, and its shortcut context is
    // WidgetWithChildrenShortcut. Together these make Ctrl+Insert, Ctrl+Delete, Ctrl+U, Ctrl+D and
    // F11 work while focus is anywhere in the panel, not only while the menu is open.
    const auto item = [this](const char *name, const QString &caption, const QKeySequence &shortcut,
                             void (TNetworkPanel::*slot)()) {
        QAction *a = PopupMenu_StringGrid->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Panel_CalcDetail->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mni_Add = item("mni_Add", u"添加 ..."_s, {}, &TNetworkPanel::OpenAddDialog);
    mni_Modify = item("mni_Modify", u"修改 ..."_s, {}, &TNetworkPanel::OpenModifyDialog);
    mni_InsertRow = item("mni_InsertRow", u"插入一行"_s, QKeySequence(Qt::CTRL | Qt::Key_Insert),
                         &TNetworkPanel::mni_InsertRowClick);
    mni_DeleteRow = item("mni_DeleteRow", u"删除一行"_s, QKeySequence(Qt::CTRL | Qt::Key_Delete),
                         &TNetworkPanel::mni_DeleteRowClick);
    PopupMenu_StringGrid->addSeparator();
    mni_moveUp = item("mni_moveUp", u"向上移动"_s, QKeySequence(Qt::CTRL | Qt::Key_U), &TNetworkPanel::mni_moveUpClick);
    mni_MoveDown
        = item("mni_MoveDown", u"向下移动"_s, QKeySequence(Qt::CTRL | Qt::Key_D), &TNetworkPanel::mni_MoveDownClick);
    PopupMenu_StringGrid->addSeparator();
    mni_ClearAllData = item("mni_ClearAllData", u"清空所有数据"_s, {}, &TNetworkPanel::mni_ClearAllDataClick);
    PopupMenu_StringGrid->addSeparator();
    mni_MaxXiangSuanArea = item("mni_MaxXiangSuanArea", u"最大化计算区"_s, QKeySequence(Qt::Key_F11),
                                &TNetworkPanel::mni_MaxXiangSuanAreaClick);
    // The checked state tells mni_MaxXiangSuanAreaClick whether the user is opening or closing the
    // maximised window.
    mni_MaxXiangSuanArea->setCheckable(true);
    connect(SG_DetailCalc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu_StringGrid->popup(SG_DetailCalc->viewport()->mapToGlobal(pos)); });

    // Resizes of the panel arrive in eventFilter, which lays the panel out again.
    panel->installEventFilter(this);
    layoutPanel();
    renderTotals();
}

// The widgets belong to the main window, which may have freed them already.
TNetworkPanel::~TNetworkPanel() = default;

// Only watches the panel's resizes and never consumes an event.
bool TNetworkPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel_CalcDetail && event->type() == QEvent::Resize)
        layoutPanel();
    return QObject::eventFilter(watched, event);
}

// The toolbar along the top, the totals along the bottom, the grid between them.
void TNetworkPanel::layoutPanel()
{
    const int w = Panel_CalcDetail->width();
    const int h = Panel_CalcDetail->height();
    // Each button its caption's width and an equal share of the rest, so that a longer
    // caption (导出SWMM) is not cut off in a narrow window.
    const int count = std::max(1, int(m_toolbar.size()));
    // The caption widths are summed with 12 pixels of padding each, so the spare room can be
    // shared equally among the buttons.
    int captions = 0;
    for (QPushButton *b : m_toolbar)
        captions += b->fontMetrics().horizontalAdvance(b->text()) + 12;
    // Take w=600 with 8 buttons whose padded captions total 400. Then share is (600-20-14-400)/8 =
    // 20, and each button is its padded caption plus 20. When the captions are too long, share
    // goes negative and each button shrinks, but never below 20 pixels.
    const int share = (w - 20 - 2 * (count - 1) - captions) / count;
    int left = 6;
    for (QPushButton *b : m_toolbar) {
        const int width = std::max(20, b->fontMetrics().horizontalAdvance(b->text()) + 12 + share);
        b->setGeometry(left, ToolbarTop, width, ToolbarHeight);
        left += width + 2;
    }
    // The grid starts 4 pixels under the toolbar, at 32, and moves down when the status line is
    // shown.
    int gridTop = ToolbarTop + ToolbarHeight + 4;
    if (!lbl_CalcState->isHidden()) {
        // heightForWidth gives two lines of height when the wrapped text needs them. The font
        // height keeps the line at least one line high.
        const int lineHeight = std::max(lbl_CalcState->heightForWidth(w - 12), lbl_CalcState->fontMetrics().height());
        lbl_CalcState->setGeometry(6, gridTop, w - 12, lineHeight);
        gridTop += lineHeight + 2;
    }
    const QFontMetrics fm(m_lengthLabel->font());
    // eh is the height of every edit, ew is the width of the two totals boxes, and lineInputWidth
    // is the width of the cover and invert boxes.
    const int eh = 22, ew = 96, lineInputWidth = 64;
    const auto widthOf = [&](QLabel *label, int editWidth, QLabel *unit) {
        return fm.horizontalAdvance(label->text()) + 2 + editWidth + 4 + fm.horizontalAdvance(unit->text()) + 4 + 16;
    };
    const int totalsWidth = 6 + widthOf(m_lengthLabel, ew, m_lengthUnit) + widthOf(m_areaLabel, ew, m_areaUnit);
    const int titleButtonWidth = btn_BookTitle->fontMetrics().horizontalAdvance(btn_BookTitle->text()) + 16;
    const int inputsWidth = widthOf(m_coverLabel, lineInputWidth, m_coverUnit)
        + widthOf(m_invertLabel, lineInputWidth, m_invertUnit) + titleButtonWidth;
    // The line inputs follow the totals where the panel is wide enough, else they take a row
    // of their own above them, and the button of the book's title block one more where even
    // that row is too narrow.
    const bool oneRow = totalsWidth + inputsWidth <= w;
    // The title button gets a third row only when the cover and invert row, with its 6-pixel
    // margin, is itself wider than the panel.
    const bool titleRow = !oneRow && 6 + inputsWidth > w;
    // The totals area is one, two or three rows of 28 pixels. For example, with three rows it
    // starts at h-84.
    const int totalsTop = h - TotalsHeight * (oneRow ? 1 : titleRow ? 3 : 2);
    int gridBottom = totalsTop;
    if (!lst_Checks->isHidden()) {
        // At most a third of the panel, so that the grid keeps the most room.
        const int listHeight = std::min(ChecksListHeight, std::max(0, (totalsTop - gridTop) / 3));
        gridBottom = totalsTop - listHeight - 2;
        lst_Checks->setGeometry(4, gridBottom + 2, w - 8, listHeight);
    }
    // The height is clamped at 0 so that a very short panel never gives the grid a negative
    // height.
    SG_DetailCalc->setGeometry(4, gridTop, w - 8, std::max(0, gridBottom - gridTop));

    // The 22-pixel edits sit 3 pixels into each 28-pixel row.
    int x = 6, y = totalsTop + 3;
    const auto place = [&](QLabel *label, QLineEdit *edit, QLabel *unit, int editWidth) {
        const int lw = fm.horizontalAdvance(label->text()) + 2;
        label->setGeometry(x, y, lw, eh);
        x += lw;
        edit->setGeometry(x, y, editWidth, eh);
        x += editWidth + 4;
        const int uw = fm.horizontalAdvance(unit->text()) + 4;
        unit->setGeometry(x, y, uw, eh);
        x += uw + 16;
    };
    place(m_lengthLabel, edt_TotalPipeLength, m_lengthUnit, ew);
    place(m_areaLabel, edt_TotalAreaNum, m_areaUnit, ew);
    // When the panel is too narrow for one row, the cover and invert inputs start a new row at the
    // left margin.
    if (!oneRow) {
        x = 6;
        y += TotalsHeight;
    }
    place(m_coverLabel, edt_MinCover, m_coverUnit, lineInputWidth);
    place(m_invertLabel, edt_StartInvert, m_invertUnit, lineInputWidth);
    if (titleRow) {
        x = 6;
        y += TotalsHeight;
    }
    // The title button follows the invert unit in the same row, or starts its own row when
    // titleRow is set.
    btn_BookTitle->setGeometry(x, y, titleButtonWidth, eh);
}

void TNetworkPanel::OpenBookTitleDialog()
{
    // The dialog is built on first use and kept in m_titleDialog. Later calls only refill its
    // fields and open it again.
    if (!m_titleDialog) {
        auto *dialog = new QDialog(Panel_CalcDetail->window());
        dialog->setObjectName(u"FormBookTitle"_s);
        dialog->setWindowTitle(u"计算书标题"_s);
        auto *form = new QFormLayout(dialog);
        const auto edit = [dialog, form](const char *name, const QString &caption) {
            auto *e = new QLineEdit(dialog);
            e->setObjectName(QString::fromLatin1(name));
            e->setMaxLength(BookTitleFieldLimit);
            // string_view compares the text of the name, not the pointer. The project name box
            // gets 320 pixels and the others 160.
            e->setMinimumWidth(name == std::string_view("edt_Project") ? 320 : 160);
            form->addRow(caption, e);
            return e;
        };
        edit("edt_Project", u"工程名称："_s);
        edit("edt_Designer", u"设计："_s);
        edit("edt_Checker", u"校对："_s);
        edit("edt_Reviewer", u"审核："_s);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
        buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // The table is changed only on OK. The fields are found again by object name, so the order
        // of the edits does not matter here.
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            const auto text = [dialog](const char *name) {
                return dialog->findChild<QLineEdit *>(QString::fromLatin1(name))->text().trimmed();
            };
            NetworkTable::BookTitle title{text("edt_Project"), text("edt_Designer"), text("edt_Checker"),
                                          text("edt_Reviewer")};
            // A pasted line break or tab would break the data file's title line.
            for (QString *field : {&title.project, &title.designer, &title.checker, &title.reviewer})
                for (QChar &c : *field)
                    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                        c = u' ';
            m_table.setBookTitle(title);
        });
        m_titleDialog = dialog;
    }
    // The fields are refilled from the table on every opening, so edits made before a Cancel are
    // discarded.
    const NetworkTable::BookTitle &title = m_table.bookTitle;
    const std::pair<const char *, const QString &> fields[] = {{"edt_Project", title.project},
                                                               {"edt_Designer", title.designer},
                                                               {"edt_Checker", title.checker},
                                                               {"edt_Reviewer", title.reviewer}};
    for (const auto &[name, value] : fields)
        m_titleDialog->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(value);
    // open() shows the dialog window-modally and returns at once. The title is saved later, by the
    // accepted handler.
    m_titleDialog->open();
}

void TNetworkPanel::renderCalcState()
{
    NetworkCalcState state;
    try {
        state = NetworkCalcStateOf(m_table, m_model);
    } catch (const Error &) {
        return; // the database could not be read: the next change shows it
    }
    const QString line = NetworkCalcStatusLine(state);
    // The grid model receives greyFromRow from the computed state for its drawing of the rows.
    m_gridModel->setGreyFromRow(state.greyFromRow);
    lbl_CalcState->setText(line);
    lbl_CalcState->setToolTip(line);
    // The label is hidden whenever the status line is empty.
    lbl_CalcState->setHidden(line.isEmpty());
    layoutPanel(); // the line may take one line of text or two
}

bool TNetworkPanel::mayClose()
{
    // The answer stays true only if m_run returns without calling the lambda.
    bool may = true;
    m_run([&] {
        may = false; // kept open when the save breaks off with an error
        may = NetworkTableMayClose(m_table, *userInterface);
    });
    return may;
}

// The findings of the rows a calculation checked; hidden while no row has a result.
void TNetworkPanel::renderChecks()
{
    bool checked = false;
    // Table rows are 1-based. The scan stops at the first row whose check cell is non-empty.
    for (int r = 1; r <= m_table.rowCount() && !checked; ++r)
        checked = !m_table.cell(r, ColCheck).isEmpty();
    lst_Checks->clear();
    if (checked) {
        const CheckFindings findings = NetworkFindings(m_table, CatalogueLookup(m_model.catalogue()));
        QHash<QString, int> rowOf;
        // The rows are walked from last to first, so when two rows share a segment name, the lower
        // row number is the one kept.
        for (int r = m_table.rowCount(); r >= 1; --r)
            rowOf[m_table.cell(r, ColSegment).trimmed()] = r;
        for (const QStringList &line : NetworkCheckListLines(findings)) {
            auto *item = new QTreeWidgetItem(lst_Checks, line);
            if (line.value(0).isEmpty()) {
                // The one line saying that every segment passes, across the whole list.
                item->setText(0, line.value(1));
                item->setText(1, QString());
                item->setFirstColumnSpanned(true);
            }
            // A line with no matching segment, including the all-pass line, stores 0.
            item->setData(0, Qt::UserRole, rowOf.value(line.value(0)));
            // The colour comes from the result in column 5. An invalid colour leaves the cell's
            // background alone.
            const QColor colour = CheckResultColour(line.value(5));
            if (colour.isValid())
                item->setBackground(5, colour);
        }
    }
    // The visibility changes, and the panel is laid out again, only when the current state differs
    // from the findings' state. For example, a hidden list with findings present is shown.
    if (lst_Checks->isHidden() == checked) {
        lst_Checks->setHidden(!checked);
        layoutPanel();
    }
}

void TNetworkPanel::renderTotals()
{
    // The totals are shown as the table's strings, unformatted.
    edt_TotalPipeLength->setText(m_table.totalLength);
    edt_TotalAreaNum->setText(m_table.totalArea);
    // A line loaded or cleared brings its own line inputs.
    const QString cover = m_table.minCover.isEmpty() ? DefaultMinCoverText() : m_table.minCover;
    // The box is rewritten only when its trimmed text differs from the value to show. An empty
    // table cover is shown as DefaultMinCoverText().
    if (edt_MinCover->text().trimmed() != cover
        && !(m_table.minCover.isEmpty() && edt_MinCover->text().trimmed() == DefaultMinCoverText()))
        edt_MinCover->setText(cover);
    // As with the cover box, the invert box is rewritten only when its text differs from the
    // table's value.
    if (edt_StartInvert->text().trimmed() != m_table.startInvert)
        edt_StartInvert->setText(m_table.startInvert);
}

// A ditch descriptor ("梯形明沟 n=0.013 m=2") is wider than the material column's 120
// pixels: the column grows to show the longest text whole, and never shrinks below 120.
void TNetworkPanel::fitMaterialColumn()
{
    // Widths are measured in the grid's own font, starting from the column's current width.
    const QFontMetrics fm(SG_DetailCalc->font());
    int width = SG_DetailCalc->columnWidth(ColMaterial);
    for (int r = 1; r <= m_table.rowCount(); ++r)
        width = std::max(width, fm.horizontalAdvance(m_table.cell(r, ColMaterial)) + 12);
    SG_DetailCalc->setColumnWidth(ColMaterial, width);
}

// The columns the line uses, in the core's order (a line of today shows its 20).
void TNetworkPanel::showGridColumns()
{
    // Every column not in the list NetworkGridColumns returns for the table is hidden.
    QHeaderView *header = SG_DetailCalc->horizontalHeader();
    const std::vector<int> shown = NetworkGridColumns(m_table);
    for (int c = 0; c < NetworkColumnCount; ++c)
        header->setSectionHidden(c, std::find(shown.begin(), shown.end(), c) == shown.end());
    // Each shown column is moved into visual slot i, from left to right, so columns already placed
    // stay put. For example, with shown {0,3,1}, column 3 moves to slot 1, which pushes 1 to slot
    // 2, where it already belongs.
    for (size_t i = 0; i < shown.size(); ++i)
        if (header->visualIndex(shown[i]) != int(i))
            header->moveSection(header->visualIndex(shown[i]), int(i));
}

int TNetworkPanel::currentRow() const
{
    // The result is a 1-based table row through NetworkTableModel::tableRow, or 0 when the grid
    // has no current cell.
    const QModelIndex i = SG_DetailCalc->currentIndex();
    return i.isValid() ? NetworkTableModel::tableRow(i.row()) : 0;
}

void TNetworkPanel::selectRow(int row)
{
    // Row 0 and rows past the end are ignored, which lets callers pass a clamped or unknown row.
    if (row < 1 || row > m_table.rowCount())
        return;
    // The current column is kept, so that selecting a row does not scroll sideways. The -1 column
    // of an invalid index becomes 0.
    const int column = std::max(0, SG_DetailCalc->currentIndex().column());
    SG_DetailCalc->setCurrentIndex(m_gridModel->index(NetworkTableModel::modelRow(row), column));
    SG_DetailCalc->selectRow(NetworkTableModel::modelRow(row));
}

// ---------------------------------------------------------------------------------
// Toolbar

void TNetworkPanel::OpenProfileView()
{
    // The view is created once and kept after closing, because WA_DeleteOnClose is off. Its lambda
    // computes the profile rows from the current table and catalogue at each refresh.
    if (!m_profileView) {
        m_profileView
            = new TFormProfileView([this] { return ProfileRowsOfTable(m_table, CatalogueLookup(m_model.catalogue())); },
                                   Panel_CalcDetail->window());
        m_profileView->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // The view is refreshed before it is shown, so that it shows the table as it is now.
    m_profileView->refresh();
    m_profileView->show();
    m_profileView->raise();
    m_profileView->activateWindow();
}

void TNetworkPanel::btn_XiangSuan1Click(int tag)
{
    // The row is read before the action, because loading or calculating may reset the grid and
    // lose the current index.
    const int row = currentRow();
    switch (tag) {
    case 1:
        OpenAddDialog();
        return;
    case 2:
        m_run([&] { SaveNetworkFile(m_table, *userInterface); });
        return;
    case 3:
        m_run([&] {
            if (LoadNetworkFileOrTable(m_table, *userInterface)) {
                // The loaded line's totals at once, not the line's before until 初算.
                SetNetworkTotals(m_table);
                renderTotals();
                selectRow(1);
            }
        });
        return;
    case 4:
    case 6:
        m_run([&] {
            StormCalcModelNetworkDriver driver(m_model);
            // Tag 6 runs a repeat pass and tag 4 an initial pass, with the same driver over the
            // storm model.
            CalcDetailNetwork(m_table, driver, *userInterface, tag == 6 ? CalcPass::Repeat : CalcPass::Initial);
        });
        // After the pass, the row that was current is selected again, or row 1 when none was.
        selectRow(std::max(row, 1));
        return;
    case 5:
        m_run([&] {
            const QString book = ExportNetworkCalcBook(m_table, m_model, *userInterface);
            // The book is opened only when the export returned a path. An empty path means no book
            // was written.
            if (!book.isEmpty())
                openBook(book);
        });
        selectRow(std::max(row, 1));
        return;
    case 7:
        OpenProfileView();
        return;
    case 8:
        m_run([&] {
            swmm::ExportSettings settings;
            // The export runs only when the settings dialog was accepted, with the settings it
            // filled in.
            if (TFormSwmmExport::ask(Panel_CalcDetail, settings))
                swmm::ExportNetworkInWindow(m_table, m_model, settings, *userInterface);
        });
        selectRow(std::max(row, 1));
        return;
    // Tags other than 1 to 8, including the 0 of a button without a Tag, do nothing.
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------
// The row dialog

void TNetworkPanel::prepareDialog(TFormAddDetailData *dialog)
{
    // The dialog's action button calls back into btn_AddClick, so every row dialog edits the table
    // through the panel.
    dialog->onAction = [this] { btn_AddClick(); };
    // Closing the dialog does not free it. OpenInsertDialog depends on this when it reuses a
    // closed dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
}

void TNetworkPanel::btn_AddClick()
{
    if (!m_dialog)
        return;
    NetworkRowForm::ActionResult result;
    // The form applies its values to the table at the current row, inside m_run.
    m_run([&] { result = m_dialog->form().btn_AddClick(m_table, currentRow()); });
    // m_dialog is tested again after the run, before it is used.
    if (!m_dialog)
        return;
    // On a field error, the dialog stays open with the error shown on that field, and the
    // selection is not moved.
    if (result.error) {
        m_dialog->showFieldError(*result.error);
        return;
    }
    selectRow(result.targetRow);
    // The dialog stays open with its values, the length selected for the next segment.
    m_dialog->readyForNext();
}

void TNetworkPanel::OpenAddDialog()
{
    // Any earlier row dialog is freed first, so at most one exists.
    delete m_dialog;
    QWidget *owner = Panel_CalcDetail->window();
    // Building the form reads defaults and materials from the model, so it runs inside m_run.
    m_run([&] {
        m_dialog = new TFormAddDetailData(
            NetworkRowForm(NetworkRowForm::Mode::Add, NetworkRowDefaultsOf(m_model), NetworkMaterialLoaderOf(m_model)),
            m_balloon, m_run, owner);
    });
    if (!m_dialog)
        return;
    prepareDialog(m_dialog);
    // Modal, freed when it closes.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    connect(m_dialog, &QDialog::finished, m_dialog, &QObject::deleteLater);
    m_dialog->show();
    // The dialog is placed after show(), once its frame geometry includes the window frame.
    placeDialogBesideRow();
    m_dialog->activateWindow();
    m_dialog->readyForNext();
}

void TNetworkPanel::mni_InsertRowClick()
{
    // With no current row or an empty network there is nothing to insert before, so the add dialog
    // opens instead.
    if (currentRow() < 1 || m_table.IsNetworkEmpty()) {
        OpenAddDialog();
        return;
    }
    OpenInsertDialog();
}

void TNetworkPanel::OpenInsertDialog()
{
    QWidget *owner = Panel_CalcDetail->window();
    // An add dialog is the only application-modal row dialog. If one is hidden here, it is freed
    // rather than reused.
    if (m_dialog && !m_dialog->isVisible() && m_dialog->windowModality() == Qt::ApplicationModal) {
        delete m_dialog; // a closed add dialog waiting to be freed
    }
    if (m_dialog) {
        // A closed modify dialog is reused with its values.
        m_dialog->collect();
        m_dialog->form().setMode(NetworkRowForm::Mode::Insert);
        m_dialog->render();
    } else {
        m_run([&] {
            // A new insert form is built for the current row, with the model's defaults and
            // material loader.
            m_dialog
                = new TFormAddDetailData(NetworkRowForm::ForInsert(m_table, currentRow(), NetworkRowDefaultsOf(m_model),
                                                                   NetworkMaterialLoaderOf(m_model)),
                                         m_balloon, m_run, owner);
        });
        if (!m_dialog)
            return;
        prepareDialog(m_dialog);
    }
    m_dialog->show();
    placeDialogBesideRow();
    m_dialog->activateWindow();
    m_dialog->readyForNext();
}

void TNetworkPanel::OpenModifyDialog()
{
    // The form is built before anything is freed. If building fails, or leaves no form, the
    // existing dialog stays as it is.
    const int row = currentRow();
    std::optional<NetworkRowForm> form;
    m_run([&] {
        form = NetworkRowForm::ForModify(m_table, row, NetworkRowDefaultsOf(m_model), NetworkMaterialLoaderOf(m_model));
    });
    if (!form)
        return;
    // Only now is the old dialog replaced. A modify dialog is not made modal.
    delete m_dialog;
    QWidget *owner = Panel_CalcDetail->window();
    m_dialog = new TFormAddDetailData(std::move(*form), m_balloon, m_run, owner);
    prepareDialog(m_dialog);
    m_dialog->show();
    placeDialogBesideRow();
    m_dialog->activateWindow();
    m_dialog->readyForNext();
}

// The row dialog wholly on the screen, centred on its window, above or below the selected
// row (the first when none is) so that the row stays in view.
void TNetworkPanel::placeDialogBesideRow()
{
    if (!m_dialog)
        return;
    // The target row is the selected row, or row 1 when none is.
    const QModelIndex index = m_gridModel->index(NetworkTableModel::modelRow(std::max(1, currentRow())), 0);
    // The row is scrolled into view first, so that visualRect gives the row's place on screen.
    SG_DetailCalc->scrollTo(index);
    const QRect cell = SG_DetailCalc->visualRect(index);
    QWidget *viewport = SG_DetailCalc->viewport();
    // The row's band in global coordinates spans the whole viewport width, for DialogBesideRow to
    // keep clear.
    const QRect row(viewport->mapToGlobal(QPoint(0, cell.top())), QSize(viewport->width(), cell.height()));
    QWidget *owner = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : Panel_CalcDetail->window();
    const QScreen *screen = owner->screen();
    // Without a screen, the dialog is left where it is.
    if (!screen)
        return;
    m_dialog->move(
        DialogBesideRow(m_dialog->frameGeometry().size(), row, owner->frameGeometry(), screen->availableGeometry()));
}

// ---------------------------------------------------------------------------------
// Row operations of the pop-up menu

void TNetworkPanel::mni_DeleteRowClick()
{
    const int row = currentRow();
    m_run([&] { m_table.DeleteSegment(row, *userInterface); });
    // The selection stays on the same row number, clamped to the last row. For example, deleting
    // row 5 of 5 selects row 4. An emptied table gives 0, which selectRow ignores.
    selectRow(std::min(row, m_table.rowCount()));
}

void TNetworkPanel::mni_moveUpClick()
{
    // The table returns the segment's new row, so the selection follows the moved segment.
    const int row = m_table.MoveSegmentUp(currentRow());
    selectRow(row);
}

void TNetworkPanel::mni_MoveDownClick()
{
    const int row = m_table.MoveSegmentDown(currentRow());
    selectRow(row);
}

void TNetworkPanel::mni_ClearAllDataClick()
{
    const int row = currentRow();
    m_run([&] { m_table.ClearAllData(*userInterface); });
    // The row is clamped as after a delete. A cleared table gives 0, so nothing is selected.
    selectRow(std::min(row, m_table.rowCount()));
}

// ---------------------------------------------------------------------------------
// The maximised window

void TNetworkPanel::mni_MaxXiangSuanAreaClick()
{
    // Unchecking closes the host window. Its finished signal then runs restorePanel.
    if (!mni_MaxXiangSuanArea->isChecked()) {
        if (m_host)
            m_host->close();
        return;
    }
    // A second check while the panel is already hosted does nothing.
    if (m_host)
        return;
    // The panel's parent and geometry in the main window are kept for restorePanel.
    m_homeParent = Panel_CalcDetail->parentWidget();
    m_homeGeometry = Panel_CalcDetail->geometry();
    delete m_dialog; // a row dialog belongs to the window it was opened over
    const QFontMetrics metrics(MainWindowFont());
    auto widths = NetworkColumnWidths([&](const QString &t) { return metrics.horizontalAdvance(t); });
    widths[ColMaterial] = SG_DetailCalc->columnWidth(ColMaterial); // grown for a ditch descriptor
    // Every column without scrolling: the columns, the row numbers, the frames of grid and
    // panel, the grid's margins and room for the vertical scroll bar of a long line.
    int width = 0;
    // Only the shown columns count toward the width. Each uses the widths measured at
    // construction, apart from the material column.
    for (int c : NetworkGridColumns(m_table))
        width += widths[size_t(c)];
    // Added to the columns are the row-number header, the grid's two frames, 8 pixels of margin,
    // the panel's two frames and one vertical scroll bar width.
    width += SG_DetailCalc->verticalHeader()->width() + 2 * SG_DetailCalc->frameWidth() + 8
        + 2 * Panel_CalcDetail->frameWidth() + SG_DetailCalc->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QWidget *owner = Panel_CalcDetail->window();
    m_host = new TFormDetailCalc(owner);
    // After this, the panel's parent is m_host. restorePanel checks this before moving the panel
    // back.
    m_host->hostPanel(Panel_CalcDetail);
    SG_DetailCalc->setFont(MainWindowFont());
    // No wider and higher than the screen: the grid scrolls sideways, the boxes under it stay
    // in the window. The main window's frame stands for the frame the new window will get.
    const QRect frame = owner->frameGeometry(), client = owner->geometry();
    // Each margin is the gap between the owner's frame and its client area on that side.
    const QMargins frameMargins(client.left() - frame.left(), client.top() - frame.top(),
                                frame.right() - client.right(), frame.bottom() - client.bottom());
    const QScreen *screen = owner->screen();
    // The client size is fitted onto the available screen area, with the frame margins taken into
    // account. Without a screen, it is placed at the origin unfitted.
    const QRect placed = screen
        ? FitWindowOnScreen({width, MaximisedNetworkHeight}, frameMargins, screen->availableGeometry())
        : QRect(0, 0, width, MaximisedNetworkHeight);
    m_host->resize(placed.size());
    // move() positions the window frame, so the frame margins are subtracted from the fitted
    // client's top-left.
    m_host->move(placed.topLeft() - QPoint(frameMargins.left(), frameMargins.top()));
    m_host->setWindowModality(Qt::ApplicationModal);
    // However the host window closes, its finished signal brings the panel back.
    connect(m_host, &QDialog::finished, this, &TNetworkPanel::restorePanel);
    m_host->show();
    SG_DetailCalc->setFocus();
}

void TNetworkPanel::restorePanel()
{
    // Runs only while the panel is hosted, so a second finished signal, or a call after restoring,
    // does nothing.
    if (!m_host || Panel_CalcDetail->parentWidget() != m_host)
        return;
    delete m_dialog;
    // The current row is read before reparenting, so it can be selected again afterwards.
    const int row = currentRow();
    // setParent hides the widget, which is why the panel is shown again after its geometry is
    // restored.
    Panel_CalcDetail->setParent(m_homeParent);
    Panel_CalcDetail->setGeometry(m_homeGeometry);
    Panel_CalcDetail->show();
    // setChecked does not emit triggered, so unchecking here does not run
    // mni_MaxXiangSuanAreaClick again.
    mni_MaxXiangSuanArea->setChecked(false);
    // The host is freed with deleteLater, because this slot may be running inside the host's own
    // finished signal.
    m_host->deleteLater();
    m_host = nullptr;
    selectRow(row);
}

} // namespace pluvenor
