/*
 * Builds the main calculation window in Qt and keeps it as a thin view over StormCalcModel. Every
 * user action goes through run(), which copies the edit texts into the model, calls a model
 * handler, shows any Error in a message box and then calls render(). render() pushes the model's
 * lists, texts, checks and control placements back into the widgets. While it does so, m_rendering
 * and signal blockers stop those changes from re-entering run(). The order of use is: the
 * constructor (FormCreate builds the model and widgets), then StartupOnIdle once, and finally the
 * destructor, which saves settings and removes the database temp file.
 */
#include "UnitStormCalc.h"

#include "AuxiliaryViews.h"
#include "BalloonHint.h"
#include "NetworkPanel.h"
#include "ReportPrinting.h"
#include "ToolWindowParts.h"
#include "UnitAddModifyFormula.h"
#include "UnitMyHint.h"
#include "UnitPipeCalc.h"
#include "UnitPipeInfo.h"
#include "UnitRectDitchCalc.h"
#include "UnitStormDesign.h"
#include "UnitUpdate.h"
#include "calc/Startup.h"
#include "calc/UserFormulaActions.h"
#include "calc/WindowPlacement.h"
#include "common/BuildSettings.h"
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "common/ServerAddress.h"
#include "common/Version.h"
#include "engine/InputRules.h"
#include "engine/RoofEstimateReport.h"
#include "update/PackageSignature.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Geometry of the window at 96 dpi: the client area at least MainWindowClientSize, the
// group boxes where MainWindowFramesFor puts them.
constexpr int ButtonHeight = 24;
// Each grid row is a button height plus a 6-pixel gap, so row r sits at GridTop + 30 * r. For
// example, row 2 has its top at y = 110.
constexpr int RowPitch = ButtonHeight + 6;
constexpr int GridTop = 50;
constexpr int LeftLabelX = 4, LeftLabelWidth = 110;
// Edit boxes are 2 pixels shorter than the caption buttons. renderLayout moves them down by (24 -
// 22) / 2 = 1 pixel, so they sit centred on the same row.
constexpr int LeftEditX = 116, EditWidth = 96, EditHeight = 22;
constexpr int RightLabelX = 220, RightLabelWidth = 124;
constexpr int RightEditX = 346;

// A drop-down name box that asks the model for its full list before it opens.
class NameComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Set by setUpNameBox to have the model fill in its full list and render it. When it is left
    // empty, the popup opens with whatever items the box holds.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        // The hook runs before the base popup, so the list shown is the one the hook has just
        // rendered.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The label is owned by parent through Qt's parent-child ownership. Callers set its geometry
// themselves.
QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    return l;
}

} // namespace

// The window flags give the title bar, system menu, minimise, maximise and close buttons. paths is
// moved in, and FormCreate may replace it.
TFormStormCalc::TFormStormCalc(ProgramPaths paths, QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_paths(std::move(paths))
{
    setWindowTitle(BuildSettings::ProductName());
    QFont font = MainWindowFont();
    setFont(font);
    // A Plain message with an empty caption gets the product name as its caption. Every other kind
    // keeps the caption it was given, even an empty one.
    messageSink = [this](MessageKind kind, const QString &caption, const QString &text) {
        ShowMessageBox(this, kind,
                       kind == MessageKind::Plain && caption.isEmpty() ? BuildSettings::ProductName() : caption, text);
    };
    // Returns true only when the user picks Ok. Cancel, or any other way of closing the question,
    // gives false.
    confirmSink = [this](const QString &caption, const QString &text) {
        return QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    FormCreate();
    // Both helpers take the window by reference and are created after FormCreate, so the model and
    // widgets already exist. StartupOnIdle later reaches AuxiliaryViews through findChild.
    new AuxiliaryViews(*this);
    new ReportPrinting(*this);
}

TFormStormCalc::~TFormStormCalc()
{
    // FormDestroy returns at once when there is no model. Calling it a second time after
    // m_model.reset() therefore does nothing.
    FormDestroy();
}

void TFormStormCalc::FormCreate()
{
    // An empty ExeDir means no paths were supplied, so all of them are rebuilt from the
    // application's directory.
    if (m_paths.ExeDir.isEmpty())
        m_paths = MakeProgramPaths(QCoreApplication::applicationDirPath());
    HandOverPictureFolder(m_paths.ExeDir);
    // A failure to write the database temp file does not stop construction. m_created stays false,
    // the message is kept, and the window is still built.
    try {
        if (m_paths.DatabaseTempFile.isEmpty())
            m_paths.DatabaseTempFile = WriteDatabaseTempFile();
        m_created = true;
    } catch (const Error &e) {
        // Shown by StartupOnIdle, before the program ends.
        m_created = false;
        m_startupError = e.message();
    }
    // The model is built even after a startup failure, so m_model is set from here on.
    // StartupOnIdle tests m_created to decide whether to go on.
    m_model = std::make_unique<StormCalcModel>(m_paths, static_cast<UserInterface &>(*this));

    // The designed size is the default and the smallest; a larger window gives the report
    // (or the sewer line) the room.
    auto *central = new QWidget(this);
    central->setMinimumSize(MainWindowClientSize);
    central->resize(MainWindowClientSize);
    // The filter lets eventFilter re-place both group boxes and re-run renderLayout whenever the
    // central widget is resized.
    central->installEventFilter(this);
    setCentralWidget(central);
    const MainWindowFrames frames = MainWindowFramesFor(MainWindowClientSize);
    GroupBox1 = new QGroupBox(u"地区及公式"_s, central);
    GroupBox1->setGeometry(frames.placeBox);
    GroupBox2 = new QGroupBox(u"计算"_s, central);
    GroupBox2->setGeometry(frames.calcBox);
    BalloonHint1 = new BalloonHint(this);
    // Notes that do not stop the work (a user file left out) appear here.
    statusBar()->setSizeGripEnabled(false);
    // This order matters. buildInputs hands m_model and BalloonHint1 to the network panel, so both
    // must already exist. render needs every widget the three builders create.
    buildMenus();
    buildPlaceAndFormula();
    buildInputs();
    render();
    // This shrinks the frame to the smallest size the central widget's minimum allows.
    resize(minimumSizeHint());
}

void TFormStormCalc::FormDestroy()
{
    if (!m_model)
        return;
    // The database is closed first, settings are saved, and only then is the temp file removed.
    // The model is dropped last.
    m_model->db.close();
    try {
        SaveSettings(*m_model, m_model->windowOptions, m_model->paths.OptionsIniPath);
    } catch (const Error &) {
        // Settings that cannot be written are lost; the end of the program goes on.
    }
    RemoveDatabaseTempFile(m_model->paths.DatabaseTempFile);
    m_model.reset();
}

void TFormStormCalc::closeEvent(QCloseEvent *event)
{
    // The sewer-line panel can veto the close, for example while it holds work. Ignoring the event
    // keeps the window open.
    if (network && !network->mayClose()) {
        event->ignore();
        return;
    }
    BalloonHint1->hide();
    QMainWindow::closeEvent(event);
}

void TFormStormCalc::buildMenus()
{
    // Disables an action and gives it a "not yet available" tooltip. Actions that get only this
    // and no connection do nothing. Menu_Update is re-enabled further down.
    auto later = [](QAction *a) {
        a->setEnabled(false);
        a->setToolTip(u"该功能尚未提供"_s);
    };
    QMenu *file = menuBar()->addMenu(u"文件(&F)"_s);
    QAction *area = file->addAction(u"显示适用范围图示"_s);
    area->setObjectName(u"menu_ShowAreaDefine"_s);
    area->setCheckable(true);
    area->setChecked(true);
    later(area);
    file->addSeparator();
    QAction *pipeInfo = file->addAction(u"编辑管道参数"_s);
    pipeInfo->setObjectName(u"menu_PipeInfo"_s);
    connect(pipeInfo, &QAction::triggered, this, &TFormStormCalc::menu_PipeInfoClick);
    file->addSeparator();
    QAction *exit = file->addAction(u"退出"_s);
    exit->setObjectName(u"Menu_Exit"_s);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu *editMenu = menuBar()->addMenu(u"编辑(&E)"_s);
    // Three image-saving actions are created by name and all left disabled through later.
    for (const auto &[name, text] : {std::pair{u"BMP2"_s, u"保存公式图片(BMP格式)"_s},
                                     {u"mniJPG2"_s, u"保存公式图片(JPG格式)"_s},
                                     {u"mniPNG2"_s, u"保存公式图片(PNG格式)"_s}}) {
        QAction *a = editMenu->addAction(text);
        a->setObjectName(name);
        later(a);
    }
    editMenu->addSeparator();
    QAction *addNew = editMenu->addAction(u"添加新公式"_s);
    addNew->setObjectName(u"Menu_AddNew"_s);
    // Tag 1 asks RunAddModifyFormula to add a formula, and tag 2 asks it to modify the current
    // one. The buttons and the share link use the same tags.
    connect(addNew, &QAction::triggered, this, [this] { buttonAddClick(1); });
    menu_modify = editMenu->addAction(u"修改公式"_s);
    menu_modify->setObjectName(u"menu_modify"_s);
    connect(menu_modify, &QAction::triggered, this, [this] { buttonAddClick(2); });
    editMenu->addSeparator();
    menu_Del = editMenu->addAction(u"删除公式"_s);
    menu_Del->setObjectName(u"menu_Del"_s);
    connect(menu_Del, &QAction::triggered, this, &TFormStormCalc::Menu_DelCurrentFormulaClick);

    QMenu *tools = menuBar()->addMenu(u"工具(&T)"_s);
    QAction *n12 = tools->addAction(u"雨水管优化计算"_s);
    n12->setObjectName(u"N12"_s);
    // The Tag property matches the value the lambda passes to SmallToolClick.
    n12->setProperty("Tag", 1);
    connect(n12, &QAction::triggered, this, [this] { SmallToolClick(1); });
    QAction *n13 = tools->addAction(u"矩形(梯形)明沟计算"_s);
    n13->setObjectName(u"N13"_s);
    n13->setProperty("Tag", 2);
    connect(n13, &QAction::triggered, this, [this] { SmallToolClick(2); });
    QAction *stormDesign = tools->addAction(u"设计暴雨"_s);
    stormDesign->setObjectName(u"menu_StormDesign"_s);
    connect(stormDesign, &QAction::triggered, this, [this] {
        if (!m_model)
            return;
        // The dialog lives on the stack and runs modally. It gets the RepeatYear edit's current
        // text straight from the widget, not the model's copy, because this path does not go
        // through run.
        TFormStormDesign tool(*m_model, this);
        tool.messageSink = messageSink;
        tool.refresh(edit(Box::RepeatYear)->text());
        tool.exec();
    });

    QMenu *help = menuBar()->addMenu(u"帮助(&H)"_s);
    for (const auto &[name, text] : {std::pair{u"Menu_help1"_s, u"帮助"_s}, {u"Menu_Update"_s, u"检查更新..."_s}}) {
        QAction *a = help->addAction(text);
        a->setObjectName(name);
        later(a);
    }
    // findChild finds the Menu_Update action that the loop above created and then disabled.
    if (auto *update = help->findChild<QAction *>(u"Menu_Update"_s)) {
        // Without an update server there is nothing to ask: the item is not offered.
        const QString server = MakerServerAddress(m_paths.OptionsIniPath);
        // This undoes later(). The item is hidden instead of disabled when no server address is
        // configured.
        update->setEnabled(true);
        update->setToolTip(QString());
        update->setVisible(!server.isEmpty());
        connect(update, &QAction::triggered, this, [this] {
            // The server address and key are read again at click time, so they follow the options
            // file as it stands when the item is clicked.
            CheckForUpdate(this, MakerServerAddress(m_paths.OptionsIniPath), m_paths.ExeDir,
                           UpdatePublicKey(m_paths.OptionsIniPath));
        });
    }
    help->addSeparator();
    QAction *qq = help->addAction(u"加QQ讨论群"_s);
    qq->setObjectName(u"Menu_AddQQ"_s);
    later(qq);
    help->addSeparator();
    QAction *about = help->addAction(u"关于"_s);
    about->setObjectName(u"Menu_About"_s);
    later(about);
}

// Tag 1 opens the pipe tool, seeded with the pipe box state, the slope edit's text and the model's
// flow value. Any other tag opens the ditch tool.
void TFormStormCalc::SmallToolClick(int tag)
{
    if (!m_model)
        return;
    if (tag == 1) {
        TFormPipeCalc tool(m_model->catalogue(), this);
        tool.messageSink = messageSink;
        tool.open(m_model->pipeBox, edit(Box::HengGuanPoDu)->text(), m_model->AllData.A_雨水流量_ls);
        tool.exec();
    } else {
        TFormRectDitchCalc tool(this);
        tool.messageSink = messageSink;
        tool.exec();
    }
}

void TFormStormCalc::menu_PipeInfoClick()
{
    if (!m_model)
        return;
    // Created on first use and kept: a later opening shows the editor as it was left.
    auto *editor = findChild<TFormPipeInfo *>();
    if (!editor) {
        editor = new TFormPipeInfo(m_model->db, m_model->catalogue(), this);
        // The lambda forwards to the window's messageSink as it is at call time, rather than
        // copying the function once.
        editor->messageSink = [this](MessageKind kind, const QString &caption, const QString &text) {
            messageSink(kind, caption, text);
        };
        // editor is a child of the window, so the raw pointer captured here stays valid as long as
        // the window.
        editor->onSaved = [this, editor](const QString &name) {
            // The saved material is listed at once, the selection kept.
            run([&] { RefreshMaterialsAfterSave(*m_model, name); });
            RefreshEditorMaterials(editor->model(), m_model->pipeBox);
        };
        editor->open(m_model->pipeBox);
    }
    editor->exec();
}

void TFormStormCalc::buildPlaceAndFormula()
{
    QWidget *g = GroupBox1;
    makeLabel(u"省/直辖市"_s, g)->setGeometry(10, 22, 62, ButtonHeight);
    // Configures the province box (province true) or the city box. Each lambda below picks the
    // matching model member and handler by the same flag.
    auto setUpNameBox = [this](NameComboBox *box, bool province) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(20);
        box->lineEdit()->setPlaceholderText(u"输入首字母搜索"_s);
        box->setToolTip(u"输入首字母搜索"_s);
        // Pinyin initials arrive as Latin letters only with the input method off.
        box->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
        // The string-list model is owned by the box. renderCombo replaces its list with the
        // model's items whenever they differ.
        auto *completer = new QCompleter(new QStringListModel(box), box);
        // The completer shows its whole list without filtering. The narrowing comes from the
        // model's text-edited handlers, whose items render copies in.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setMaxVisibleItems(20);
        box->setCompleter(completer);
        // Enter takes the highlighted or the only match (nameBoxEnter).
        box->lineEdit()->installEventFilter(this);
        completer->popup()->installEventFilter(this);
        // textEdited fires only for user typing, not for the setEditText done in render. So
        // rendering never feeds text back into the model.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, province](const QString &text) {
            run([&] { province ? m_model->provinceTextEdited(text) : m_model->cityTextEdited(text); });
        });
        // Looks the activated text up in the model's current items and ignores text that is not
        // listed. Both completer and combo activation end here. Selecting all afterwards lets the
        // next keystroke replace the name.
        auto pick = [this, box, province](const QString &text) {
            const int i = int((province ? m_model->provinceBox : m_model->cityBox).items.indexOf(text));
            if (i < 0)
                return;
            run([&] {
                ComboState &state = province ? m_model->provinceBox : m_model->cityBox;
                state.select(i);
                province ? m_model->cbb_ProvinceChange() : m_model->cbb_CityChange();
            });
            box->lineEdit()->selectAll();
        };
        connect(completer, qOverload<const QString &>(&QCompleter::activated), this, pick);
        connect(box, &QComboBox::textActivated, this, pick);
        // Calls the model's drop-down handler directly rather than through run, then renders. This
        // makes the box hold the model's full list before QComboBox::showPopup opens it.
        box->beforePopup = [this, province] {
            province ? m_model->cbb_ProvinceDropDown() : m_model->cbb_CityDropDown();
            render();
        };
    };
    auto *province = new NameComboBox(g);
    province->setObjectName(u"cbb_Province"_s);
    province->setGeometry(72, 22, 120, ButtonHeight);
    setUpNameBox(province, true);
    cbb_Province = province;
    makeLabel(u"市/地"_s, g)->setGeometry(204, 22, 36, ButtonHeight);
    auto *city = new NameComboBox(g);
    city->setObjectName(u"cbb_City"_s);
    city->setGeometry(240, 22, 203, ButtonHeight);
    setUpNameBox(city, false);
    cbb_City = city;

    makeLabel(u"公式"_s, g)->setGeometry(10, 51, 30, ButtonHeight);
    ComboBoxFormulaInCity = new QComboBox(g);
    ComboBoxFormulaInCity->setObjectName(u"ComboBoxFormulaInCity"_s);
    ComboBoxFormulaInCity->setGeometry(42, 51, 230, ButtonHeight);
    // activated fires only on user choice, so the index set by render does not trigger it. The
    // index is stored in the model before the change handler runs.
    connect(ComboBoxFormulaInCity, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        run([&] {
            m_model->formulaIndex = i;
            m_model->ComboBoxFormulaInCityChange();
        });
    });
    chk_ShowMainFOnly = new QCheckBox(u"总公式优先，取消自动选择"_s, g);
    chk_ShowMainFOnly->setObjectName(u"chk_ShowMainFOnly"_s);
    chk_ShowMainFOnly->setGeometry(280, 51, 165, ButtonHeight);
    // clicked is used instead of toggled, so render's setChecked never re-runs the handler. The
    // new state is stored before the handler reads it.
    connect(chk_ShowMainFOnly, &QCheckBox::clicked, this, [this](bool checked) {
        run([&] {
            m_model->showMainFormulaOnly = checked;
            m_model->chk_ShowMainFOnlyClick();
        });
    });
    // eventFilter re-runs the checkbox handler on key presses other than Space, Tab and Backtab.
    chk_ShowMainFOnly->installEventFilter(this);

    PanelFormula = new QFrame(g);
    PanelFormula->setObjectName(u"PanelFormula"_s);
    PanelFormula->setFrameShape(QFrame::StyledPanel);
    // The panel has a fixed 330 × 40 size. PanelFormulaResize and the caption label lay out within
    // it.
    PanelFormula->setGeometry(10, 80, 330, 40);
    QFont formulaFont = MainWindowFont();
    // The formula text uses 14 pixels, and the exponent is 3 pixels smaller at 11.
    formulaFont.setPixelSize(14);
    QFont exponentFont = formulaFont;
    exponentFont.setPixelSize(11);
    LabelFormulaLeft = new QLabel(PanelFormula);
    LabelFormulaRight = new QLabel(PanelFormula);
    PanelMid = new QFrame(PanelFormula);
    LabelFormulaTop = new QLabel(PanelMid);
    LabelFormulaTop->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // The fraction bar fills its own 1-pixel height: a line drawn on the frame's top edge
    // falls half outside it and vanishes at display scales such as 125 % and 150 %.
    Bevel1 = new QFrame(PanelMid);
    Bevel1->setObjectName(u"Bevel1"_s);
    Bevel1->setFrameShape(QFrame::NoFrame);
    Bevel1->setAutoFillBackground(true);
    {
        // The bar's fill takes the palette's text colour, so it matches the formula text in any
        // colour scheme.
        QPalette bar = Bevel1->palette();
        bar.setColor(QPalette::Window, bar.color(QPalette::WindowText));
        Bevel1->setPalette(bar);
    }
    PanelBottom = new QFrame(PanelMid);
    LabelFormulaBottom1 = new QLabel(PanelBottom);
    // Bottom1 is right-aligned and Bottom2 left-aligned, so the denominator and its exponent meet
    // at the boundary PanelFormulaResize puts between them.
    LabelFormulaBottom1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LabelFormulaBottom2 = new QLabel(PanelBottom);
    LabelFormulaBottom2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PanelCaption = new QLabel(PanelFormula);
    PanelCaption->setAlignment(Qt::AlignCenter);
    for (QLabel *l : {LabelFormulaLeft, LabelFormulaRight, LabelFormulaTop, LabelFormulaBottom1, PanelCaption})
        l->setFont(formulaFont);
    LabelFormulaBottom2->setFont(exponentFont);
    LabelFormulaLeft->setObjectName(u"LabelFormulaLeft"_s);
    LabelFormulaRight->setObjectName(u"LabelFormulaRight"_s);
    LabelFormulaTop->setObjectName(u"LabelFormulaTop"_s);
    LabelFormulaBottom1->setObjectName(u"LabelFormulaBottom1"_s);
    LabelFormulaBottom2->setObjectName(u"LabelFormulaBottom2"_s);
    PanelMid->setObjectName(u"PanelMid"_s);

    buttonAdd = new QPushButton(u"添加"_s, g);
    buttonAdd->setObjectName(u"buttonAdd"_s);
    buttonAdd->setGeometry(348, 80, 46, ButtonHeight);
    connect(buttonAdd, &QPushButton::clicked, this, [this] { buttonAddClick(1); });
    ButtonModify = new QPushButton(u"修改"_s, g);
    ButtonModify->setObjectName(u"ButtonModify"_s);
    ButtonModify->setGeometry(398, 80, 46, ButtonHeight);
    connect(ButtonModify, &QPushButton::clicked, this, [this] { buttonAddClick(2); });
    // The link target is never followed. Any activation of the link opens the add-formula path
    // with tag 1.
    LabelGoShare = new QLabel(u"<a href=\"#\"> 我有新公式 </a>"_s, g);
    LabelGoShare->setObjectName(u"LabelGoShare"_s);
    LabelGoShare->setGeometry(356, 106, 86, 18);
    LabelGoShare->setCursor(Qt::PointingHandCursor);
    connect(LabelGoShare, &QLabel::linkActivated, this, [this] { buttonAddClick(1); });

    Label_Notice = new QLabel(g);
    Label_Notice->setObjectName(u"Label_Notice"_s);
    Label_Notice->setGeometry(10, 121, 430, 17);
    Label_Notice->setStyleSheet(u"color: #1f4e9a;"_s);

    // This combo stays hidden until renderLayout places it over EditRepeatYear and shows it, when
    // the model asks for a list.
    ComboBoxRepeatYear = new QComboBox(GroupBox2);
    ComboBoxRepeatYear->setObjectName(u"ComboBoxRepeatYear"_s);
    ComboBoxRepeatYear->setMaxVisibleItems(10);
    ComboBoxRepeatYear->hide();
    connect(ComboBoxRepeatYear, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        run([&] {
            m_model->repeatYearBox.select(i);
            m_model->ComboBoxRepeatYearChange();
        });
    });
}

// Returns nullptr when c was never registered or its widget is not a QPushButton, for example an
// edit box.
QPushButton *TFormStormCalc::labelButton(Control c) const
{
    const auto it = m_controls.find(c);
    return it == m_controls.end() ? nullptr : qobject_cast<QPushButton *>(it->second);
}

void TFormStormCalc::buildInputs()
{
    QWidget *g = GroupBox2;
    // Each radio button stores its mode in Tag and in its object name. render checks the button
    // whose Tag equals the model's mode.
    const struct {
        QRadioButton **button;
        QString text;
        int mode;
    } radios[] = {{&RadioButton1, u"屋面单斗重力流"_s, ModeRoofSingle},
                  {&RadioButton2, u"屋面多斗重力流"_s, ModeRoofMulti},
                  {&RadioButton3, u"室外估算"_s, ModeEstimate},
                  {&RadioButton4, u"室外详算"_s, ModeNetwork}};
    // Modes of 2 or less get 118-pixel buttons stepped 122 apart, and higher modes get 90-pixel
    // buttons stepped 96 apart. For example, two wide buttons followed by two narrow ones start at
    // x = 10, 132, 254 and 350.
    int x = 10;
    for (const auto &r : radios) {
        *r.button = new QRadioButton(r.text, g);
        (*r.button)->setObjectName(u"RadioButton%1"_s.arg(r.mode));
        (*r.button)->setProperty("Tag", r.mode);
        (*r.button)->setGeometry(x, 22, r.mode <= 2 ? 118 : 90, ButtonHeight);
        x += r.mode <= 2 ? 122 : 96;
        const int mode = r.mode;
        connect(*r.button, &QRadioButton::clicked, this,
                [this, mode] { run([&] { m_model->RadioButton1Click(mode); }); });
    }

    // The tag chooses the picture that btn_RepeatYearClick shows. Several captions share a tag:
    // tag 7 is used twice and tag 9 three times.
    const struct {
        Control control;
        const char *name;
        int tag;
    } buttons[] = {
        {Control::btn_RepeatYear, "btn_RepeatYear", 1},
        {Control::btn_StormTime, "btn_StormTime", 2},
        {Control::btn_FlowK, "btn_FlowK", 3},
        {Control::btn_FlowArea, "btn_FlowArea", 4},
        {Control::btn_RunoffCoefficient, "btn_RunoffCoefficient", 5},
        {Control::btn_CalcAreaNum, "btn_CalcAreaNum", 6},
        {Control::btn_HengGuanPoDu, "btn_HengGuanPoDu", 7},
        {Control::btn_XuanDiaoGuanPoDu, "btn_XuanDiaoGuanPoDu", 7},
        {Control::btn_Pipe, "btn_Pipe", 8},
        {Control::btn_BianPoXiShu, "btn_BianPoXiShu", 9},
        {Control::btn_GouKuan, "btn_GouKuan", 9},
        {Control::btn_GouCuCaoXiShu, "btn_GouCuCaoXiShu", 9},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(g);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setProperty("Tag", b.tag);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The flat, borderless style makes the caption look like text. Only hovering underlines it
        // and changes its colour.
        button->setStyleSheet(u"QPushButton { text-align: right; padding: 0 2px; border: none; color: #1a1a1a; }"
                              "QPushButton:hover { color: #1f4e9a; text-decoration: underline; }"_s);
        button->setToolTip(u"点击查看说明"_s);
        // A caption, not a stop of the Tab key between a box and the next.
        button->setFocusPolicy(Qt::NoFocus);
        const Control c = b.control;
        const int tag = b.tag;
        // 明沟底宽 and 明沟粗糙系数 share Tag 9 but open no picture.
        if (c != Control::btn_GouKuan && c != Control::btn_GouCuCaoXiShu)
            connect(button, &QPushButton::clicked, this,
                    [this, c, tag] { btn_RepeatYearClick(tag, m_model->place(c).caption); });
        // m_controls holds every laid-out widget under its Control. renderLayout places and shows
        // them from the model's place() for that key.
        m_controls[c] = button;
    }

    const struct {
        Box box;
        Control control;
        const char *name;
    } edits[] = {
        {Box::RepeatYear, Control::EditRepeatYear, "EditRepeatYear"},
        {Box::StormTime, Control::EditStormTime, "EditStormTime"},
        {Box::FlowK, Control::EditFlowK, "EditFlowK"},
        {Box::FlowArea, Control::EditFlowArea, "EditFlowArea"},
        {Box::RunoffCoefficient, Control::EditRunoffCoefficient, "EditRunoffCoefficient"},
        {Box::PipeNum, Control::EditPipeNum, "EditPipeNum"},
        {Box::HengGuanPoDu, Control::EditHengGuanPoDu, "EditHengGuanPoDu"},
        {Box::XuanDiaoGuanPoDu, Control::EditXuanDiaoGuanPoDu, "EditXuanDiaoGuanPoDu"},
        {Box::GouKuan, Control::EditGouKuan, "EditGouKuan"},
        {Box::GouCuCaoXiShu, Control::EditGouCuCaoXiShu, "EditGouCuCaoXiShu"},
        {Box::BianPoXiShu, Control::EditBianPoXiShu, "EditBianPoXiShu"},
    };
    for (const auto &e : edits) {
        auto *edit = new QLineEdit(g);
        edit->setObjectName(QString::fromLatin1(e.name));
        edit->installEventFilter(this);
        // The edit is stored at its Box index, so m_edits[i] pairs with m_model->edits[i] in run
        // and render. It is also registered in m_controls for the layout.
        m_edits[size_t(e.box)] = edit;
        m_controls[e.control] = edit;
    }

    cbb_Pipe = new QComboBox(g);
    cbb_Pipe->setObjectName(u"cbb_Pipe"_s);
    cbb_Pipe->setMaxVisibleItems(16);
    m_controls[Control::cbb_Pipe] = cbb_Pipe;
    connect(cbb_Pipe, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        run([&] {
            m_model->pipeBox.select(i);
            m_model->cbb_PipeChange();
        });
    });
    chk_CalcByInner = new QCheckBox(g);
    chk_CalcByInner->setObjectName(u"chk_CalcByInner"_s);
    m_controls[Control::chk_CalcByInner] = chk_CalcByInner;
    // The inner-diameter flag is stored before cbb_PipeChange runs, so the pipe handler sees the
    // new setting.
    connect(chk_CalcByInner, &QCheckBox::clicked, this, [this](bool checked) {
        run([&] {
            m_model->calcByInner = checked;
            m_model->cbb_PipeChange();
        });
    });

    Memo_Result = new QPlainTextEdit(g);
    Memo_Result->setObjectName(u"Memo_Result"_s);
    Memo_Result->setReadOnly(true);
    Memo_Result->setFont(MainWindowFont());
    // With wrapping off, each report line stays on one line.
    Memo_Result->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_controls[Control::Memo_Result] = Memo_Result;

    Panel_CalcDetail = new QFrame(g);
    Panel_CalcDetail->setObjectName(u"Panel_CalcDetail"_s);
    Panel_CalcDetail->setFrameShape(QFrame::StyledPanel);
    m_controls[Control::Panel_CalcDetail] = Panel_CalcDetail;
    // The sewer line's toolbar, left to right; the buttons are wired with the network table.
    const struct {
        int tag;
        QString caption, hint;
    } toolbar[] = {
        {1, u"输入数据"_s, u"输入原始数据"_s},         {2, u"保存数据"_s, u"保存数据"_s},
        {3, u"载入数据"_s, u"载入保存的数据"_s},       {4, u"初  算"_s, u"锁定坡度自动计算"_s},
        {6, u"复  算"_s, u"锁定管径、坡度自动计算"_s}, {5, u"输出结果"_s, u"输入计算书到excel表格"_s},
        {7, u"纵断面图"_s, u"管线纵断面图"_s},
    };
    for (const auto &t : toolbar) {
        auto *b = new QPushButton(t.caption, Panel_CalcDetail);
        b->setObjectName(u"btn_XiangSuan%1"_s.arg(t.tag));
        b->setProperty("Tag", t.tag);
        b->setToolTip(t.hint);
        b->setEnabled(false);
        // m_toolbar keeps the same order as the buttons appear. The panel receives the list and
        // wires the buttons itself.
        m_toolbar.push_back(b);
    }
    // Last on the toolbar: the calculated line as an EPA SWMM 5 input file.
    auto *swmmButton = new QPushButton(u"导出SWMM"_s, Panel_CalcDetail);
    swmmButton->setObjectName(u"btn_XiangSuan8"_s);
    swmmButton->setProperty("Tag", 8);
    swmmButton->setToolTip(u"按芝加哥雨型导出EPA SWMM 5输入文件"_s);
    swmmButton->setEnabled(false);
    m_toolbar.push_back(swmmButton);
    // The panel gets the toolbar, the model, the balloon and a wrapper around run. Its handlers
    // therefore use the same copy-edits, catch-Error and render cycle. m_model must already exist,
    // which FormCreate ensures.
    network = new TNetworkPanel(
        Panel_CalcDetail, m_toolbar, *m_model, BalloonHint1,
        [this](const std::function<void()> &handler) { run(handler); }, this);
    // F11 maximises the sewer line wherever the focus is in the window, while the line is
    // shown (a hidden panel's shortcut does not fire).
    network->mni_MaxXiangSuanArea->setShortcutContext(Qt::WindowShortcut);
}

// ---------------------------------------------------------------------------------
// Events

bool TFormStormCalc::eventFilter(QObject *watched, QEvent *event)
{
    // An Enter in a name box's line edit or its completer list is consumed only when nameBoxEnter
    // takes an item. Otherwise the key goes on as usual.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        for (QComboBox *box : {cbb_Province, cbb_City})
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && box
                && (watched == box->lineEdit() || watched == box->completer()->popup()) && nameBoxEnter(box))
                return true;
    }
    // Skipped before the model exists and during render, so render's own geometry changes do not
    // start a nested layout.
    if (watched == centralWidget() && event->type() == QEvent::Resize && m_model && !m_rendering) {
        const MainWindowFrames frames = MainWindowFramesFor(centralWidget()->size());
        GroupBox1->setGeometry(frames.placeBox);
        GroupBox2->setGeometry(frames.calcBox);
        renderLayout();
    }
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Only the registered numeric edits get key filtering. The name boxes' line edits are
    // QLineEdits too, but they are not in m_edits.
    const bool numericBox = edit && std::find(m_edits.begin(), m_edits.end(), edit) != m_edits.end();
    if (numericBox) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Pressed keys are tracked per box. Moving to another box forgets keys pressed
            // elsewhere, so their releases here do not count.
            if (m_keyBox != edit) {
                m_keyBox = edit;
                m_keysDown.clear();
            }
            m_keysDown.insert(key->key());
            // Control, Alt or Meta marks a command key. NumberBoxDropsKey decides from the key's
            // text and that flag whether the keystroke is swallowed.
            const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (NumberBoxDropsKey(key->text(), command))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            // Only the release of a key pressed in this box that changed its text since the
            // last calculation recalculates: the Enter or Esc that closed an error box, the
            // Tab that came from another box, a cursor key, Shift or a second Esc would open
            // the same box again.
            auto *key = static_cast<QKeyEvent *>(event);
            // The index is the edit's position in m_edits. That equals its Box value, because
            // buildInputs stored each edit at size_t(e.box).
            const size_t box = size_t(std::find(m_edits.begin(), m_edits.end(), edit) - m_edits.begin());
            // remove returns true only for a key whose press was recorded in this box. The text is
            // compared with the model's copy from the last run.
            if (m_keyBox == edit && m_keysDown.remove(key->key()) && edit->text() != m_model->edits[box])
                run([&] { m_model->MyCalcFuncMain(); });
        } else if (event->type() == QEvent::MouseButtonPress) {
            // Clicking into a numeric box hides any balloon still showing.
            hideBalloon();
        }
    } else if (watched == chk_ShowMainFOnly && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            run([&] { m_model->chk_ShowMainFOnlyClick(); });
    }
    // Events that were not consumed above always continue to the base filter.
    return QMainWindow::eventFilter(watched, event);
}

// Enter in a name box: the model takes the item highlighted in the open list, or the only
// one listed. True when it took one (the key is used up).
bool TFormStormCalc::nameBoxEnter(QComboBox *box)
{
    QAbstractItemView *popup = box->completer()->popup();
    const QModelIndex current = popup->currentIndex();
    // The row counts only when the list is open and has a current row. Otherwise -1 leaves the
    // choice to the model.
    const int highlighted = popup->isVisible() && current.isValid() ? current.row() : -1;
    bool taken = false;
    // Goes through run, so the edits are copied in, an Error is shown, and render follows whether
    // or not an item was taken.
    run([&] { taken = box == cbb_Province ? m_model->provinceEnter(highlighted) : m_model->cityEnter(highlighted); });
    if (taken) {
        popup->hide();
        box->lineEdit()->selectAll();
    }
    return taken;
}

void TFormStormCalc::run(const std::function<void()> &handler)
{
    // Handlers fired while render is changing widgets are dropped. So are handlers fired before
    // the model exists.
    if (m_rendering || !m_model)
        return;
    // The boxes' texts are the inputs of every handler.
    for (int i = 0; i < BoxCount; ++i)
        m_model->edits[size_t(i)] = m_edits[size_t(i)]->text();
    try {
        handler();
    } catch (const Error &e) {
        messageSink(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
    // Render runs after a caught error too, so the widgets show whatever the model reached before
    // failing.
    render();
}

void TFormStormCalc::StartupOnIdle()
{
    // Guarded by m_started, so repeated idle calls do the startup once.
    if (m_started)
        return;
    m_started = true;
    if (!m_created) {
        // The box is closed by the user before the program ends: an exit posted earlier
        // would end the box's own loop at once.
        messageSink(MessageKind::Error, u"错误"_s, u"出错："_s + m_startupError);
        QCoreApplication::exit(1);
        return;
    }
    // A false result ends the program. The close is posted through a zero-delay timer, so it runs
    // after this method returns.
    const bool keepRunning = pluvenor::StartupOnIdle(*m_model);
    if (auto *views = findChild<AuxiliaryViews *>())
        views->settingsRestored();
    // The version appears in the title only after startup succeeded.
    setWindowTitle(BuildSettings::ProductName() + u" v"_s + ProgramVersion);
    render();
    if (!keepRunning)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TFormStormCalc::buttonAddClick(int tag)
{
    BalloonHint1->hide();
    // The shared m_formulaDialog is passed in, so RunAddModifyFormula can reuse it across calls.
    run([&] { RunAddModifyFormula(this, m_formulaDialog, *m_model, tag, static_cast<UserInterface &>(*this)); });
}

void TFormStormCalc::Menu_DelCurrentFormulaClick()
{
    // confirmSink lets DeleteCurrentFormula ask the user with Ok or Cancel before deleting.
    run([this] { DeleteCurrentFormula(*m_model, confirmSink); });
}

// UserInterface

void TFormStormCalc::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    render(); // the memo keeps the report as far as it was built
    messageSink(kind, caption, text);
}

void TFormStormCalc::showBalloon(Box box, const QString &text)
{
    // When the box is hidden, for example when EditRepeatYear lies under its drop-down, focus is
    // not moved and the balloon points at cbb_Pipe instead.
    QLineEdit *e = edit(box);
    if (e->isVisible())
        e->setFocus();
    BalloonHint1->showAt(e->isVisible() ? static_cast<QWidget *>(e) : cbb_Pipe, text);
}

void TFormStormCalc::hideBalloon()
{
    BalloonHint1->hide();
}

void TFormStormCalc::showStatus(const QString &text)
{
    statusBar()->showMessage(text);
}

void TFormStormCalc::btn_RepeatYearClick(int tag, const QString &caption)
{
    // The hint window is created on first use and kept as a child for later clicks.
    if (!m_hint)
        m_hint = new TFormMyHint(this);
    // The caption's last character is dropped. A caption of n characters passes its first n - 1.
    m_hint->ShowPicture(tag, caption.left(caption.size() - 1), this);
}

// ---------------------------------------------------------------------------------
// Rendering the model

void TFormStormCalc::renderCombo(QComboBox *box, const ComboState &state)
{
    // The item lists are compared first, so clear() runs only when they differ. Clearing would
    // reset the box's selection and edit text.
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    const bool editable = box->isEditable();
    // The cursor is saved before items or text change. For free text (currentIndex < 0) it is
    // restored, clamped to the new length: a cursor at 5 in a 3-character text lands at 3.
    const int cursor = editable ? box->lineEdit()->cursorPosition() : 0;
    if (current != state.items) {
        box->clear();
        box->addItems(state.items);
    }
    if (box->currentIndex() != state.currentIndex)
        box->setCurrentIndex(state.currentIndex);
    if (editable) {
        if (box->currentText() != state.text)
            box->setEditText(state.text);
        if (state.currentIndex < 0)
            box->lineEdit()->setCursorPosition(std::min(cursor, int(state.text.size())));
        // The completer's list is kept equal to the model's items, so the popup offers the same
        // names as the box.
        if (auto *model = qobject_cast<QStringListModel *>(box->completer()->model()))
            if (model->stringList() != state.items)
                model->setStringList(state.items);
    }
    box->setEnabled(state.enabled);
}

void TFormStormCalc::render()
{
    if (!m_model)
        return;
    // m_rendering covers the whole body, while the signal blockers cover only the seven widgets in
    // the inner block and release when it ends.
    m_rendering = true;
    const StormCalcModel &m = *m_model;
    {
        const QSignalBlocker b1(cbb_Province), b2(cbb_City), b3(ComboBoxFormulaInCity), b4(cbb_Pipe),
            b5(ComboBoxRepeatYear), b6(chk_ShowMainFOnly), b7(chk_CalcByInner);
        renderCombo(cbb_Province, m.provinceBox);
        renderCombo(cbb_City, m.cityBox);
        renderCombo(cbb_Pipe, m.pipeBox);
        renderCombo(ComboBoxRepeatYear, m.repeatYearBox);
        for (int i = 0; i < ComboBoxRepeatYear->count(); ++i)
            ComboBoxRepeatYear->setItemData(i, int(Qt::AlignCenter), Qt::TextAlignmentRole);

        QStringList items;
        for (const FormulaItem &item : m.formulaItems)
            items << item.text;
        QStringList current;
        for (int i = 0; i < ComboBoxFormulaInCity->count(); ++i)
            current << ComboBoxFormulaInCity->itemText(i);
        if (items != current) {
            ComboBoxFormulaInCity->clear();
            ComboBoxFormulaInCity->addItems(items);
        }
        // The formula list's index is set on every render, even when the list did not change.
        ComboBoxFormulaInCity->setCurrentIndex(m.formulaIndex);
        ComboBoxFormulaInCity->setEnabled(m.formulaListEnabled);
        ComboBoxFormulaInCity->setToolTip(m.formulaListHint);
        chk_ShowMainFOnly->setChecked(m.showMainFormulaOnly);
        chk_CalcByInner->setChecked(m.calcByInner);
    }
    // Modify and delete need a selected formula of a city without automatic choice.
    const bool editable = m.editingEnabled && SelectedFormula(m) != nullptr;
    ButtonModify->setEnabled(editable);
    menu_modify->setEnabled(editable);
    menu_Del->setEnabled(editable);
    // This updates an action of that name only if some child holds one.
    if (auto *popupDelete = findChild<QAction *>(u"Menu_DelCurrentFormula"_s))
        popupDelete->setEnabled(editable);
    Label_Notice->setText(m.notice);
    renderFormulaPanel();
    if (network)
        network->renderCalcState(); // a new city, formula, t1 or 按内径计算 outdates the table
    // The comparison is made after turning CRLF into LF. An unchanged report is therefore not set
    // again, which would reset its scroll position.
    if (Memo_Result->toPlainText() != QString(m.memo).replace(u"\r\n"_s, u"\n"_s))
        Memo_Result->setPlainText(QString(m.memo).replace(u"\r\n"_s, u"\n"_s));
    // The report stands selected after a calculation: Ctrl+C in it copies all of it.
    if (!m.memo.isEmpty())
        Memo_Result->selectAll();
    // Only edits whose text differs are set, so a box being typed in keeps its cursor when the
    // model left its text alone.
    for (int i = 0; i < BoxCount; ++i)
        if (m_edits[size_t(i)]->text() != m.edits[size_t(i)])
            m_edits[size_t(i)]->setText(m.edits[size_t(i)]);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        r->setChecked(r->property("Tag").toInt() == m.mode);
    renderLayout();
    m_rendering = false;

    // Runs after m_rendering is cleared. When the model marks a list open and the box has focus,
    // the completer popup is opened.
    if (m.provinceBox.listOpen && cbb_Province->hasFocus())
        cbb_Province->completer()->complete();
    if (m.cityBox.listOpen && cbb_City->hasFocus())
        cbb_City->completer()->complete();
}

// Places every registered control from the model's place(): column 0 goes to the left columns, any
// other column to the right, and the row gives y.
void TFormStormCalc::renderLayout()
{
    const StormCalcModel &m = *m_model;
    int lastRow = 0;
    for (const auto &[control, widget] : m_controls) {
        const ControlPlace &p = m.place(control);
        // The report and the sewer-line panel fill the space below the grid and are placed after
        // the loop.
        if (control == Control::Memo_Result || control == Control::Panel_CalcDetail)
            continue;
        const bool left = p.column == 0;
        const int y = GridTop + p.row * RowPitch;
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            button->setText(p.caption);
            button->setGeometry(left ? LeftLabelX : RightLabelX, y, left ? LeftLabelWidth : RightLabelWidth,
                                ButtonHeight);
        } else if (widget == cbb_Pipe) {
            // As wide as the edit column plus the right label column, or as an edit box.
            const int width = m.pipeBoxNarrow ? EditWidth : RightLabelX + RightLabelWidth - LeftEditX;
            widget->setGeometry(LeftEditX, y, width, ButtonHeight);
        } else if (widget == chk_CalcByInner) {
            chk_CalcByInner->setText(p.caption);
            widget->setGeometry(left ? LeftEditX : RightEditX, y, 100, ButtonHeight);
        } else {
            widget->setGeometry(left ? LeftEditX : RightEditX, y + (ButtonHeight - EditHeight) / 2, EditWidth,
                                EditHeight);
        }
        widget->setVisible(p.visible);
        if (p.visible)
            lastRow = std::max(lastRow, p.row);
    }
    // The return-period drop-down lies exactly over EditRepeatYear.
    QLineEdit *p = edit(Box::RepeatYear);
    // The drop-down copies the edit's geometry just set, and exactly one of the two is shown.
    ComboBoxRepeatYear->setGeometry(p->geometry());
    ComboBoxRepeatYear->setVisible(m.repeatYearListVisible);
    p->setVisible(!m.repeatYearListVisible);

    // Tab goes through the inputs as they now stand: row by row, left to right.
    std::vector<QWidget *> inputs{ComboBoxRepeatYear};
    for (const auto &[control, widget] : m_controls)
        if (!qobject_cast<QPushButton *>(widget) && control != Control::Memo_Result
            && control != Control::Panel_CalcDetail)
            inputs.push_back(widget);
    std::stable_sort(inputs.begin(), inputs.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->geometry().center().y(), a->x()) < std::pair(b->geometry().center().y(), b->x());
    });
    // The chain starts after the last radio button and ends at the report.
    QWidget *previous = RadioButton4;
    for (QWidget *input : inputs) {
        setTabOrder(previous, input);
        previous = input;
    }
    setTabOrder(previous, Memo_Result);

    // For example, lastRow 3 gives 50 + 90 + 24 = 164, so the report starts at y = 174 and runs to
    // 8 pixels above the group box's bottom.
    const int below = GridTop + lastRow * RowPitch + ButtonHeight;
    const int bottom = GroupBox2->height() - 8;
    Memo_Result->setGeometry(6, below + 10, GroupBox2->width() - 12, bottom - below - 10);
    Memo_Result->setVisible(m.place(Control::Memo_Result).visible);
    // The panel lays out its own toolbar and grid; while maximised it lives elsewhere.
    if (Panel_CalcDetail->parentWidget() == GroupBox2) {
        Panel_CalcDetail->setGeometry(6, below + 8, GroupBox2->width() - 12, bottom - below - 8);
        Panel_CalcDetail->setVisible(m.place(Control::Panel_CalcDetail).visible);
    }
}

void TFormStormCalc::renderFormulaPanel()
{
    const FormulaPanelState &p = m_model->panel;
    // In fraction form the left, middle and right parts show and the caption is hidden. Otherwise
    // the caption alone fills the whole panel.
    PanelFormula->setVisible(p.visible);
    LabelFormulaLeft->setVisible(p.fractionVisible);
    LabelFormulaRight->setVisible(p.fractionVisible);
    PanelMid->setVisible(p.fractionVisible);
    PanelCaption->setVisible(!p.fractionVisible);
    PanelCaption->setText(p.caption);
    PanelCaption->setGeometry(0, 0, PanelFormula->width(), PanelFormula->height());
    LabelFormulaLeft->setText(p.texts.left);
    LabelFormulaTop->setText(p.texts.top);
    LabelFormulaBottom1->setText(p.texts.bottom);
    LabelFormulaBottom2->setText(p.texts.exponent);
    LabelFormulaRight->setText(p.texts.right);
    PanelFormulaResize();
}

void TFormStormCalc::PanelFormulaResize()
{
    // All widths except the exponent's are measured with the formula font. Example: texts 20, 60,
    // 40 and 10 pixels wide give left 22, top 66, mid max(66, 56) = 66; with right 22, total 118
    // and x = (330 - 118) / 2 = 106.
    const int h = PanelFormula->height();
    const QFontMetrics fm(LabelFormulaTop->font());
    const QFontMetrics fe(LabelFormulaBottom2->font());
    const int leftWidth = fm.horizontalAdvance(LabelFormulaLeft->text()) + 2;
    const int rightWidth = fm.horizontalAdvance(LabelFormulaRight->text()) + 2;
    const int topWidth = fm.horizontalAdvance(LabelFormulaTop->text()) + 6;
    const int bottomWidth = fm.horizontalAdvance(LabelFormulaBottom1->text());
    const int exponentWidth = fe.horizontalAdvance(LabelFormulaBottom2->text());
    const int midWidth = std::max(topWidth, bottomWidth + exponentWidth + 6);
    const int total = leftWidth + midWidth + rightWidth + 8;
    // The pieces are centred but start no closer than 4 pixels to the left edge when they are
    // wider than the panel.
    int x = std::max(4, (PanelFormula->width() - total) / 2);
    LabelFormulaLeft->setGeometry(x, 0, leftWidth, h);
    x += leftWidth + 2;
    PanelMid->setGeometry(x, 0, midWidth, h);
    x += midWidth + 2;
    LabelFormulaRight->setGeometry(x, 0, rightWidth, h);
    // Numerator over the bar; denominator and exponent together centred under it.
    LabelFormulaTop->setGeometry(0, 0, midWidth, h / 2 - 1);
    Bevel1->setGeometry(2, h / 2 - 1, midWidth - 4, 1);
    PanelBottom->setGeometry(0, h / 2, midWidth, h - h / 2);
    // This centres the denominator and exponent as a pair. With mid 66, denominator 40 and
    // exponent 10: (66 - 40 - 10) / 2 + 40 = 48, so the denominator ends at 48 and the exponent
    // starts there.
    const int bottom1Width = (midWidth - bottomWidth - exponentWidth) / 2 + bottomWidth;
    LabelFormulaBottom1->setGeometry(0, 0, bottom1Width, PanelBottom->height());
    // The exponent is lifted 2 pixels above the row and is only as tall as its smaller font.
    LabelFormulaBottom2->setGeometry(bottom1Width, -2, exponentWidth + 2, fe.height());
    // Alignment is set on every resize, so the side texts sit vertically centred against the
    // fraction.
    for (QLabel *l : {LabelFormulaLeft, LabelFormulaRight})
        l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

} // namespace pluvenor
