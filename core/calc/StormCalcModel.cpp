#include "calc/StormCalcModel.h"

#include "calc/InputRules.h"
#include "calc/RoofEstimateReport.h"
#include "calc/SavedSettings.h"
#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "common/Version.h"
#include "database/PinyinKeys.h"
#include "formula/FormulaChoice.h"
#include "formula/TFormula.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"
#include "userdata/UserFormulaEditing.h"
#include "userdata/UserFormulaFile.h"

#include <QFileInfo>
#include <climits>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

const QString RectDitch = u"矩形明沟"_s;
const QString TrapezoidDitch = u"梯形明沟"_s;

namespace {
const QString CRLF = u"\r\n"_s;
const QString TempItem = u"临时"_s;
const QString MainFormulaMark = u"总公式"_s;

QString g(double x)
{
    return GeneralNumberText(x);
}

} // namespace

void ComboState::select(int index)
{
    currentIndex = index >= 0 && index < items.size() ? index : -1;
    if (currentIndex >= 0)
        text = items[currentIndex];
}

StormCalcModel::StormCalcModel(ProgramPaths p, UserInterface &ui) : paths(std::move(p)), m_ui(ui)
{
    textWidth = [](const QString &s) { return MainWindowTextWidth(s); };
    // Both name boxes are disabled until the start-up has filled them.
    provinceBox.enabled = false;
    cityBox.enabled = false;
    // F has no mode default; the box starts with this text (the command line's default too).
    edit(Box::FlowArea) = u"100"_s;
    // The trapezoidal ditch's side slope starts as the sewer line's row dialog starts it.
    edit(Box::BianPoXiShu) = u"2.00"_s;
    // Mode 4 fills the ditch width but not the roughness: without a start value the row
    // dialog would copy an empty box and refuse every ditch until one is typed.
    edit(Box::GouCuCaoXiShu) = u"0.013"_s;
    applyModeLayout();
}

StormCalcModel::~StormCalcModel() = default;

PipeCatalogue &StormCalcModel::catalogue()
{
    if (!m_catalogue) {
        m_catalogue = std::make_unique<PipeCatalogue>(db, paths.UserPipeFile);
        m_catalogue->setNoteSink([this](const QString &note) { m_ui.showStatus(note); });
    } else if (m_catalogue->userPipeFile() != paths.UserPipeFile) {
        m_catalogue->setUserPipeFile(paths.UserPipeFile);
    }
    return *m_catalogue;
}

const UserFormulaData &StormCalcModel::userFormulas()
{
    m_userFormulas.setPath(paths.UserFormulaFile);
    QStringList notes;
    m_userFormulas.refresh(notes);
    for (const QString &note : std::as_const(notes))
        m_ui.showStatus(note);
    UserFormulaLines = m_userFormulas.data().lines;
    return m_userFormulas.data();
}

// ---------------------------------------------------------------------------------
// Database and lists

StormCalcModel::OpenResult StormCalcModel::OpenFormulaDatabase()
{
    if (!QFileInfo::exists(paths.DatabaseTempFile)) {
        m_ui.showMessage(MessageKind::Error, u"信息"_s, u"程序文件损坏，请重新下载新程序文件！"_s);
        return OpenResult::DatabaseMissing;
    }
    try {
        db.open(paths.DatabaseTempFile);
        ReleaseDatabaseTempFile(paths.DatabaseTempFile);
    } catch (const Error &e) {
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return OpenResult::ConnectFailed;
    }
    const QStringList options = db.options();
    if (options.isEmpty() || options.first() != ProgramVersion)
        return OpenResult::WrongVersion;
    DatabaseDate = options.size() > 1 ? options[1] : QString();
    FormulaCount = db.formulaCount();

    ListProvinces();
    return OpenResult::Ok;
}

void StormCalcModel::ListProvinces()
{
    ProvinceKeys.clear();
    for (const QString &province : db.provinces())
        ProvinceKeys.add(province.trimmed());

    for (const QString &province : userFormulas().provinces)
        ProvinceKeys.add(province);

    provinceBox.items = ProvinceKeys.names();
    provinceBox.currentIndex = -1;
    provinceBox.text.clear();
    if (!provinceBox.items.isEmpty()) {
        provinceBox.select(0);
        cbb_ProvinceChange();
    }
}

void StormCalcModel::UserFormulaFileWritten()
{
    m_userFormulas.invalidate();
    userFormulas();
}

QStringList StormCalcModel::UserFormulaLinesForEdit(TextEncoding &encoding)
{
    if (m_userFormulas.path() == paths.UserFormulaFile && m_userFormulas.isCurrent()) {
        encoding = m_userFormulas.data().encoding;
        return UserFormulaLines;
    }
    const UserFormulaFileLines file = ReadUserFormulaFileForEdit(paths.UserFormulaFile);
    encoding = file.encoding;
    UserFormulaLines = file.lines;
    return file.lines;
}

void StormCalcModel::ListPipeMaterials()
{
    pipeBox.items = catalogue().ListPipeMaterials();
    pipeBox.currentIndex = -1;
    pipeBox.select(0);
}

bool StormCalcModel::StartupOnIdle()
{
    try {
        if (OpenFormulaDatabase() != OpenResult::Ok)
            return false; // the program ends, no later step runs
        ListPipeMaterials();
        RadioButton1Click(ModeRoofSingle);
        SuppressCalc = false;
        MyCalcFuncMain();
    } catch (const Error &e) {
        // The start-up goes on without the lists.
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
    SuppressCalc = true;
    provinceBox.enabled = true;
    cityBox.enabled = true;
    // The saved settings: restored without a calculation, then exactly one runs with them.
    try {
        RestoreSettings(*this, windowOptions, paths.OptionsIniPath);
    } catch (const Error &e) {
        SuppressCalc = false;
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return true;
    }
    SuppressCalc = false;
    try {
        MyCalcFuncMain();
    } catch (...) {
        // Nothing that escapes the second calculation is reported.
    }
    return true;
}

void StormCalcModel::clearCityFormulas()
{
    // The formula list items refer to the records: they go with them.
    formulaItems.clear();
    formulaIndex = -1;
    CurrentFormula = nullptr;
    CityFormulas.clear();
}

namespace {
QString typedKey(const QString &text)
{
    QString upper = text.trimmed();
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return FirstLetterKey(upper);
}

void typeToSearch(ComboState &box, const KeyList &keys)
{
    const QString typed = box.text;
    box.items = typed.trimmed().isEmpty() ? keys.names() : keys.namesWithKeyPrefix(typedKey(typed));
    box.currentIndex = -1;
    box.text = typed;
    box.listOpen = true;
}
} // namespace

void StormCalcModel::provinceTextEdited(const QString &text)
{
    provinceBox.text = text;
    provinceBox.currentIndex = int(provinceBox.items.indexOf(text));
    cbb_ProvinceChange();
}

void StormCalcModel::cityTextEdited(const QString &text)
{
    cityBox.text = text;
    cityBox.currentIndex = int(cityBox.items.indexOf(text));
    cbb_CityChange();
}

bool StormCalcModel::selectProvince(const QString &name)
{
    provinceBox.items = ProvinceKeys.names();
    const int i = int(provinceBox.items.indexOf(name));
    if (i < 0)
        return false;
    provinceBox.select(i);
    cbb_ProvinceChange();
    return true;
}

bool StormCalcModel::selectCity(const QString &name)
{
    cityBox.items = CityKeys.names();
    const int i = int(cityBox.items.indexOf(name));
    if (i < 0)
        return false;
    cityBox.select(i);
    cbb_CityChange();
    return true;
}

void StormCalcModel::cbb_ProvinceChange()
{
    SelectedProvince.clear();
    SelectedCity.clear();
    provinceBox.listOpen = false;
    if (provinceBox.currentIndex < 0) {
        typeToSearch(provinceBox, ProvinceKeys);
        return;
    }
    const QString name = provinceBox.selectedText().trimmed();
    provinceBox.text = provinceBox.selectedText();
    if (ProvinceKeys.containsName(name))
        SelectedProvince = name;
    LoadCitiesOfProvince(name);
}

void StormCalcModel::cbb_ProvinceDropDown()
{
    if (provinceBox.currentIndex >= 0) {
        const QString current = provinceBox.selectedText();
        provinceBox.items = ProvinceKeys.names();
        provinceBox.currentIndex = int(provinceBox.items.indexOf(current));
    }
}

void StormCalcModel::cbb_CityDropDown()
{
    if (cityBox.currentIndex >= 0) {
        const QString current = cityBox.selectedText();
        cityBox.items = CityKeys.names();
        cityBox.currentIndex = int(cityBox.items.indexOf(current));
    }
}

void StormCalcModel::LoadCitiesOfProvince(const QString &name)
{
    if (provinceBox.items.isEmpty())
        return;
    const auto rows = db.citiesOfProvince(name);
    CityKeys.clear();
    const UserFormulaData &user = userFormulas();
    for (const auto &row : rows) {
        if (!user.hiddenIds.contains(row.second))
            CityKeys.add(row.first.trimmed());
    }
    for (const QString &city : user.citiesOf.value(name))
        CityKeys.add(city);
    cityBox.items = CityKeys.names();
    cityBox.currentIndex = -1;
    cityBox.text.clear();
    cityBox.listOpen = false;
    if (!cityBox.items.isEmpty()) {
        cityBox.select(0);
        cbb_CityChange();
    } else {
        // No city: nothing of the previous city may stay on screen.
        clearCityFormulas();
        memo.clear();
        notice.clear();
        panel.visible = false;
    }
}

void StormCalcModel::cbb_CityChange()
{
    cityBox.listOpen = false;
    if (cityBox.currentIndex < 0) {
        typeToSearch(cityBox, CityKeys);
        // A text that is exactly a city's name stands for that city; any other text for none.
        SelectedCity = CityKeys.containsName(cityBox.text) ? cityBox.text : QString();
        SelectedProvince = provinceBox.selectedText().trimmed();
        cityChangeFromStep2();
        return;
    }
    SelectedCity = cityBox.selectedText().trimmed();
    cityBox.text = cityBox.selectedText();
    SelectedProvince = provinceBox.selectedText().trimmed();
    if (!CityKeys.containsName(SelectedCity))
        SelectedCity.clear();
    cityChangeFromStep2();
}

void StormCalcModel::refillCityFormulas()
{
    for (const StormRow &row : db.formulasOfCity(SelectedProvince, SelectedCity)) {
        auto f = std::make_unique<TFormulaObject>();
        f->id = row.id;
        f->Formula_Type = row.type;
        f->a1 = row.a1;
        f->c = row.c;
        f->a1c = row.a1c;
        f->b = row.b;
        f->n = row.n;
        f->A_Area = row.area;
        f->A_source = row.source;
        f->A_title = row.title;
        f->A_condition = row.condition;
        CityFormulas.push_back(std::move(f));
    }
    // User formulas: a correction replaces the database formula of the same id and
    // stands last.
    const UserFormulaData &user = userFormulas();
    for (const UserFormulaRecord *r : user.recordsOfCity(SelectedProvince, SelectedCity)) {
        std::erase_if(CityFormulas, [&](const auto &f) { return f->id == r->id; });
        auto f = std::make_unique<TFormulaObject>();
        f->id = r->id;
        f->Formula_Type = r->type;
        f->a1 = r->a1;
        f->c = r->c;
        f->a1c = r->a1c;
        f->b = r->b;
        f->n = r->n;
        f->A_title = u"自定义"_s;
        CityFormulas.push_back(std::move(f));
    }
    std::erase_if(CityFormulas, [&](const auto &f) { return user.hiddenIds.contains(f->id); });
}

void StormCalcModel::cityChangeFromStep2()
{
    clearCityFormulas();
    if (SelectedCity.isEmpty() || SelectedProvince.isEmpty()) {
        memo.clear();
        notice.clear();
        panel.visible = false;
        return;
    }
    panel.visible = true;
    const auto listFormulas = [this] {
        int pos = 0;
        for (const auto &f : CityFormulas)
            formulaItems.append({u"公式%1 %2"_s.arg(ChineseNumeral(++pos), f->A_title), f.get()});
    };
    try {
        refillCityFormulas();
    } catch (...) {
        listFormulas(); // the list stays as far as it was built
        throw;
    }
    listFormulas();

    repeatYearListVisible = false;
    formulaListEnabled = true;
    editingEnabled = true;
    notice = u"[%1-%2] 共包括%3个公式"_s.arg(SelectedProvince, SelectedCity, QString::number(CityFormulas.size()));

    const std::optional<AutoCityRow> autoRow = db.autoCity(SelectedProvince, SelectedCity);
    const int calcType = autoRow ? autoRow->calc_type : 0;
    if (autoRow) {
        notice += u" [按P-t自动选择]"_s;
        formulaItems.append({TempItem, nullptr});
        formulaListEnabled = false;
        if (showMainFormulaOnly) {
            for (int i = int(formulaItems.size()) - 1; i >= 0; --i) {
                const FormulaItem &item = formulaItems[i];
                if (item.text.trimmed().contains(TempItem)
                    || (item.formula && item.formula->n.trimmed().contains(u'P')))
                    formulaItems.removeAt(i);
            }
            const bool anyMain = std::any_of(formulaItems.begin(), formulaItems.end(),
                                             [](const FormulaItem &i) { return i.text.contains(MainFormulaMark); });
            if (anyMain)
                formulaItems.removeIf([](const FormulaItem &i) { return !i.text.contains(MainFormulaMark); });
            formulaListEnabled = true;
            if (formulaItems.isEmpty()) {
                m_ui.showMessage(MessageKind::Plain, QString(), notice);
                return;
            }
        }
        editingEnabled = false;
    }

    if (calcType == 4) {
        repeatYearBox.items.clear();
        for (const auto &f : CityFormulas)
            repeatYearBox.items << GeneralNumberText(ConditionNumber(f->A_condition));
        repeatYearBox.currentIndex = -1;
        if (!repeatYearBox.items.isEmpty()) {
            repeatYearBox.select(0);
            edit(Box::RepeatYear) = repeatYearBox.selectedText();
        }
        repeatYearListVisible = true;
    }

    if (showMainFormulaOnly && (calcType == 1 || calcType == 4)) {
        const QString place = provinceBox.selectedText() + u"-"_s + cityBox.selectedText();
        showMainFormulaOnly = false;
        cbb_CityChange();
        m_ui.showMessage(MessageKind::Warning, u"注意"_s,
                         place + u" 不包含总公式!"_s + CRLF + u"总公式优先选项已取消！"_s);
    }

    if (!formulaItems.isEmpty())
        formulaIndex = 0;
    ComboBoxFormulaInCityChange();
    if (cityShown)
        cityShown(SelectedProvince, SelectedCity);
}

void StormCalcModel::ComboBoxFormulaInCityChange()
{
    if (formulaItems.isEmpty())
        return;
    if (formulaIndex >= 0 && formulaIndex < formulaItems.size())
        formulaListHint = formulaItems[formulaIndex].text;
    MyCalcFuncMain();
}

void StormCalcModel::ComboBoxRepeatYearChange()
{
    edit(Box::RepeatYear) = repeatYearBox.selectedText();
    MyCalcFuncMain();
}

void StormCalcModel::chk_ShowMainFOnlyClick()
{
    cbb_CityChange();
}

int StormCalcModel::calcTypeOf(const QString &province, const QString &city)
{
    const auto row = db.autoCity(province, city);
    return row ? row->calc_type : 0;
}

// ---------------------------------------------------------------------------------
// Modes and layout

bool StormCalcModel::isDitch() const
{
    return IsDitch(pipeBox.selectedText());
}

void StormCalcModel::applyModeLayout()
{
    auto set = [this](Control c, bool visible, int row, int column, const QString &caption = QString()) {
        ControlPlace &p = layout[size_t(c)];
        p.visible = visible;
        p.row = row;
        p.column = column;
        if (!caption.isNull())
            p.caption = caption;
    };
    // Common layout of all modes.
    set(Control::btn_RepeatYear, true, 0, 0, u"重现期P(年)："_s);
    set(Control::EditRepeatYear, true, 0, 0); // covered by the P list where repeatYearListVisible
    set(Control::btn_FlowArea, true, 1, 0, u"汇水面积F(m²)："_s);
    set(Control::EditFlowArea, true, 1, 0);
    set(Control::btn_HengGuanPoDu, true, 2, 0, u"排出管坡度(‰)："_s);
    set(Control::EditHengGuanPoDu, true, 2, 0);
    set(Control::btn_Pipe, true, 3, 0, u"管道材质："_s);
    set(Control::cbb_Pipe, true, 3, 0);
    set(Control::btn_FlowK, true, 4, 0, u"流量校正系数k："_s);
    set(Control::EditFlowK, true, 4, 0);
    set(Control::btn_GouKuan, false, 4, 0, u"明沟底宽(m)："_s);
    set(Control::EditGouKuan, false, 4, 0);
    set(Control::btn_StormTime, true, 0, 1, u"降雨历时t(分钟)："_s);
    set(Control::EditStormTime, true, 0, 1);
    set(Control::btn_RunoffCoefficient, true, 1, 1, u"综合径流系数ψ："_s);
    set(Control::EditRunoffCoefficient, true, 1, 1);
    set(Control::btn_CalcAreaNum, true, 2, 1, u"管道数量n："_s);
    set(Control::EditPipeNum, true, 2, 1);
    set(Control::btn_BianPoXiShu, false, 3, 1, u"边坡系数："_s);
    set(Control::EditBianPoXiShu, false, 3, 1);
    set(Control::chk_CalcByInner, true, 3, 1, u"按内径计算"_s);
    set(Control::btn_XuanDiaoGuanPoDu, true, 4, 1, u"悬吊管坡度(‰)："_s);
    set(Control::EditXuanDiaoGuanPoDu, true, 4, 1);
    set(Control::btn_GouCuCaoXiShu, false, 4, 1, u"明沟粗糙系数："_s);
    set(Control::EditGouCuCaoXiShu, false, 4, 1);
    set(Control::Memo_Result, true, 5, 0);
    set(Control::Panel_CalcDetail, false, 5, 0);
    pipeBoxNarrow = false;

    const bool ditch = isDitch();
    switch (mode) {
    case ModeRoofSingle:
        set(Control::btn_XuanDiaoGuanPoDu, false, 4, 1);
        set(Control::EditXuanDiaoGuanPoDu, false, 4, 1);
        break;
    case ModeRoofMulti:
        break;
    case ModeEstimate:
        set(Control::btn_HengGuanPoDu, true, 2, 0, u"坡度(‰)："_s);
        for (Control c :
             {Control::btn_XuanDiaoGuanPoDu, Control::EditXuanDiaoGuanPoDu, Control::btn_FlowK, Control::EditFlowK})
            layout[size_t(c)].visible = false;
        if (ditch) {
            for (Control c :
                 {Control::btn_GouKuan, Control::EditGouKuan, Control::btn_GouCuCaoXiShu, Control::EditGouCuCaoXiShu})
                layout[size_t(c)].visible = true;
            layout[size_t(Control::chk_CalcByInner)].visible = false;
            set(Control::btn_HengGuanPoDu, true, 2, 0, u"明沟坡度(‰)："_s);
            set(Control::btn_CalcAreaNum, true, 2, 1, u"明沟数量n："_s);
            if (pipeBox.selectedText() == TrapezoidDitch) {
                pipeBoxNarrow = true;
                layout[size_t(Control::btn_BianPoXiShu)].visible = true;
                layout[size_t(Control::EditBianPoXiShu)].visible = true;
            }
        }
        break;
    case ModeNetwork:
        set(Control::btn_StormTime, true, 0, 1, u"地面集水t1(分钟)："_s);
        for (Control c : {Control::btn_FlowArea, Control::EditFlowArea, Control::btn_RunoffCoefficient,
                          Control::EditRunoffCoefficient, Control::btn_CalcAreaNum, Control::EditPipeNum,
                          Control::btn_XuanDiaoGuanPoDu, Control::EditXuanDiaoGuanPoDu, Control::btn_FlowK,
                          Control::EditFlowK, Control::Memo_Result})
            layout[size_t(c)].visible = false;
        set(Control::btn_Pipe, true, 1, 0, u"默认管道材质："_s);
        set(Control::cbb_Pipe, true, 1, 0);
        set(Control::Panel_CalcDetail, true, 5, 0);
        if (!ditch) {
            set(Control::chk_CalcByInner, true, 1, 1);
            set(Control::btn_HengGuanPoDu, true, 2, 0, u"默认坡度(‰)："_s);
            set(Control::EditHengGuanPoDu, true, 2, 0);
        } else {
            layout[size_t(Control::chk_CalcByInner)].visible = false;
            set(Control::btn_GouKuan, true, 2, 0);
            set(Control::EditGouKuan, true, 2, 0);
            set(Control::btn_HengGuanPoDu, true, 3, 0, u"明沟坡度(‰)："_s);
            set(Control::EditHengGuanPoDu, true, 3, 0);
            set(Control::btn_GouCuCaoXiShu, true, 2, 1);
            set(Control::EditGouCuCaoXiShu, true, 2, 1);
            const bool trapezoid = pipeBox.selectedText() == TrapezoidDitch;
            set(Control::btn_BianPoXiShu, trapezoid, 3, 1);
            set(Control::EditBianPoXiShu, trapezoid, 3, 1);
        }
        break;
    default:
        break;
    }
}

void StormCalcModel::RadioButton1Click(int newMode)
{
    mode = newMode;
    const bool roof = mode == ModeRoofSingle || mode == ModeRoofMulti;
    switch (mode) {
    case ModeRoofSingle:
    case ModeRoofMulti:
        edit(Box::RepeatYear) = u"5"_s;
        edit(Box::StormTime) = u"5"_s;
        edit(Box::RunoffCoefficient) = u"1.00"_s;
        edit(Box::HengGuanPoDu) = u"10.0"_s;
        if (mode == ModeRoofMulti)
            edit(Box::XuanDiaoGuanPoDu) = u"10.0"_s;
        edit(Box::PipeNum) = u"1"_s;
        edit(Box::FlowK) = u"1.0"_s;
        break;
    case ModeEstimate:
        edit(Box::RepeatYear) = u"3"_s;
        edit(Box::StormTime) = u"20"_s;
        edit(Box::RunoffCoefficient) = u"0.65"_s;
        edit(Box::HengGuanPoDu) = u"5.0"_s;
        edit(Box::PipeNum) = u"1"_s;
        edit(Box::GouKuan) = u"0.40"_s;
        edit(Box::GouCuCaoXiShu) = u"0.013"_s;
        break;
    case ModeNetwork:
        edit(Box::RepeatYear) = u"3"_s;
        edit(Box::StormTime) = u"10"_s;
        edit(Box::RunoffCoefficient) = u"0.65"_s;
        edit(Box::HengGuanPoDu) = u"3.0"_s;
        edit(Box::GouKuan) = u"0.40"_s;
        break;
    default:
        break;
    }
    // The fourth (roof drainage) or eighth (outdoor sewer) material of the catalogue; the
    // index is set before the ditch entries are removed or appended.
    pipeBox.select(roof ? 3 : 7);
    if (roof) {
        if (!pipeBox.items.isEmpty() && pipeBox.items.last() == TrapezoidDitch) {
            pipeBox.items.removeLast();
            pipeBox.items.removeLast();
            if (pipeBox.currentIndex >= pipeBox.items.size())
                pipeBox.currentIndex = -1;
        }
    } else if (pipeBox.items.isEmpty() || pipeBox.items.last() != TrapezoidDitch) {
        pipeBox.items << RectDitch << TrapezoidDitch;
    }
    cbb_PipeChange();
}

void StormCalcModel::cbb_PipeChange()
{
    pipeBox.text = pipeBox.selectedText();
    applyModeLayout();
    MyCalcFuncMain();
}

// ---------------------------------------------------------------------------------
// Inputs

QString StormCalcModel::labelOf(Box box) const
{
    auto fromCaption = [this](Control c) -> QString {
        const QString caption = place(c).caption;
        return u"["_s + caption.left(caption.size() - 1) + u"]"_s;
    };
    switch (box) {
    case Box::StormTime:
        return fromCaption(Control::btn_StormTime);
    case Box::HengGuanPoDu:
        return fromCaption(Control::btn_HengGuanPoDu);
    case Box::RepeatYear:
        return u"[重现期P]"_s;
    case Box::FlowArea:
        return u"[汇水面积F]"_s;
    case Box::RunoffCoefficient:
        return u"[综合径流系数ψ]"_s;
    case Box::PipeNum:
        return u"[管道数量]"_s;
    case Box::XuanDiaoGuanPoDu:
        return u"[悬吊管坡度]"_s;
    case Box::FlowK:
        return u"[流量校正系数k]"_s;
    case Box::GouKuan:
        return u"[明沟宽度]"_s;
    case Box::GouCuCaoXiShu:
        return u"[明沟粗糙系数]"_s;
    case Box::BianPoXiShu:
        return u"[边坡系数]"_s;
    }
    return QString();
}

bool StormCalcModel::ReadInputValue(Box box, double &field, const QString &label)
{
    bool ok = false;
    // A text the key filter would not have let through (pasted, or given on the command
    // line) is refused like an unreadable one: "-100" must not become a negative area.
    const auto value = IsNumberBoxText(edit(box)) ? ParseDecimal(edit(box)) : std::nullopt;
    if (value) {
        field = *value;
        ok = *value != 0;
        if (ok && label == u"[重现期P]"_s) {
            ok = *value > 0;
            const QString city = SelectedCity;
            // Chengdu's and Guanghan's formulas raise lg P to a negative fractional power,
            // which has no value below P = 1.
            if (ok && (city == u"成都"_s || city == u"广汉"_s))
                ok = std::log10(*value) >= 0;
        }
    }
    if (!ok)
        m_ui.showBalloon(box, InvalidInputText(label));
    return ok;
}

// ---------------------------------------------------------------------------------
// The driver

void StormCalcModel::MyCalcFuncMain()
{
    m_ui.hideBalloon();
    memo.clear();
    panel.fractionVisible = true;
    panel.caption.clear();
    if (SuppressCalc)
        return;
    try {
        TAllData &d = AllData;
        d.A_管道数量 = 1;
        d.A_流量校正系数 = 1;
        if (!ReadInputValue(Box::StormTime, d.A_地面集水时间t1, labelOf(Box::StormTime)))
            return;
        if (!ReadInputValue(Box::HengGuanPoDu, d.A_横管坡度, labelOf(Box::HengGuanPoDu)))
            return;
        if (mode != ModeNetwork) {
            if (!ReadInputValue(Box::RepeatYear, d.A_重现期, labelOf(Box::RepeatYear))
                || !ReadInputValue(Box::FlowArea, d.A_汇水面积, labelOf(Box::FlowArea))
                || !ReadInputValue(Box::StormTime, d.A_降雨历时, labelOf(Box::StormTime))
                || !ReadInputValue(Box::RunoffCoefficient, d.A_综合径流系数, labelOf(Box::RunoffCoefficient))
                || !ReadInputValue(Box::PipeNum, d.A_管道数量, labelOf(Box::PipeNum)))
                return;
            if (mode == ModeRoofMulti
                && !ReadInputValue(Box::XuanDiaoGuanPoDu, d.A_悬吊管坡度, labelOf(Box::XuanDiaoGuanPoDu)))
                return;
            if ((mode == ModeRoofSingle || mode == ModeRoofMulti)
                && !ReadInputValue(Box::FlowK, d.A_流量校正系数, labelOf(Box::FlowK)))
                return;
            d.A_管道材质 = pipeBox.selectedText();
            if (IsDitch(d.A_管道材质)) {
                if (!ReadInputValue(Box::GouKuan, d.A_明沟宽_m, labelOf(Box::GouKuan))
                    || !ReadInputValue(Box::GouCuCaoXiShu, d.A_明沟粗糙系数, labelOf(Box::GouCuCaoXiShu)))
                    return;
                // The side-slope box is shown for the trapezoidal ditch only: a rectangular
                // ditch never fails on a box the user cannot see.
                if (d.A_管道材质 == RectDitch)
                    d.A_明沟边坡系数 = 0;
                else if (!ReadInputValue(Box::BianPoXiShu, d.A_明沟边坡系数, labelOf(Box::BianPoXiShu)))
                    return;
                d.A_明沟水深_m = 0;
            }
        }
        d.A_按内径计算 = calcByInner;
        // The place whose names the boxes hold exactly; while a box holds a text that names
        // no place (the user is typing), nothing is calculated: the formula list may still
        // be the previous city's, and its automatic choice would be skipped.
        if (SelectedProvince.isEmpty() || SelectedCity.isEmpty())
            return;
        d.Province = SelectedProvince;
        d.City = SelectedCity;
        CalcProcessText = u"计算过程："_s + CRLF;

        const std::optional<AutoCityRow> autoRow = db.autoCity(d.Province, d.City);
        if (autoRow && !showMainFormulaOnly) {
            switch (autoRow->calc_type) {
            case 1:
                ChooseOrInterpolateFormula();
                break;
            case 2:
            case 4:
                ChooseFormulaOrReportNone();
                break;
            case 3:
                LookupTabulatedIntensity();
                break;
            default:
                break;
            }
        } else {
            CurrentFormula = formulaIndex >= 0 && formulaIndex < formulaItems.size()
                ? formulaItems[formulaIndex].formula
                : nullptr;
            if (!CurrentFormula)
                return;
            BuildCurrentFormulaTexts();
            ComputeIntensity();
        }
        if (mode != ModeNetwork)
            memo = CalcProcessText;
    } catch (const Error &e) {
        memo = CalcProcessText;
        if (driverErrorSink)
            *driverErrorSink = e.message();
        else
            m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
}

// ---------------------------------------------------------------------------------
// Formula choice

void StormCalcModel::BuildCurrentFormulaTexts()
{
    if (!CurrentFormula)
        throw Error(u"没有可用的公式：请检查该城市各公式的重现期是否按从小到大排列"_s);
    panel.texts = BuildFormulaTexts(*CurrentFormula);
}

void StormCalcModel::renameLastFormulaItem(const QString &text)
{
    if (formulaItems.isEmpty())
        return;
    formulaItems.last().text = text;
    formulaIndex = int(formulaItems.size()) - 1;
}

void StormCalcModel::showPlainPanelCaption(const QString &caption)
{
    panel.fractionVisible = false;
    panel.caption = caption;
}

void StormCalcModel::ChooseFormulaByCondition()
{
    CurrentFormula = nullptr;
    const double P = AllData.A_重现期;
    const double t = AllData.A_降雨历时;
    for (size_t i = 0; i < CityFormulas.size(); ++i) {
        if (ConditionHolds(CityFormulas[i]->A_condition, P, t)) {
            if (int(i) < formulaItems.size())
                formulaIndex = int(i);
            CurrentFormula = CityFormulas[i].get();
            ComputeIntervalVariables();
            return;
        }
    }
}

void StormCalcModel::ComputeIntervalVariables()
{
    TFormulaObject *f = CurrentFormula;
    const auto hasVariable = [](const QString &s) {
        return s.contains(u'P', Qt::CaseInsensitive) || s.contains(u'T', Qt::CaseInsensitive);
    };
    if (!hasVariable(f->a1) && !hasVariable(f->c) && !hasVariable(f->a1c) && !hasVariable(f->b) && !hasVariable(f->n))
        return;
    if (f != &WorkFormula) {
        WorkFormula.Formula_Type = f->Formula_Type;
        WorkFormula.a1 = f->a1;
        WorkFormula.c = f->c;
        WorkFormula.a1c = f->a1c;
        WorkFormula.b = f->b;
        WorkFormula.n = f->n;
        WorkFormula.A_title = f->A_title;
        WorkFormula.A_source = f->A_source;
        WorkFormula.A_Area = f->A_Area;
        WorkFormula.A_condition = f->A_condition;
        CurrentFormula = &WorkFormula;
    }
    CalcProcessText += u"区间变量计算："_s + CRLF;
    const double P = AllData.A_重现期;
    const double t = AllData.A_降雨历时;
    struct Coefficient {
        QString label;
        QString *text;
    };
    const Coefficient coefficients[] = {
        {u"      167A = "_s, &WorkFormula.a1}, {u"      c = "_s, &WorkFormula.c}, {u"      Ac = "_s, &WorkFormula.a1c},
        {u"      b = "_s, &WorkFormula.b},     {u"      n = "_s, &WorkFormula.n},
    };
    for (const Coefficient &co : coefficients) {
        const QString trimmed = co.text->trimmed();
        if (trimmed.isEmpty() || (co.text == &WorkFormula.c && trimmed == u"0"_s))
            continue;
        CalcProcessText += co.label + *co.text + u" = "_s;
        *co.text = EvaluateCoefficient(*co.text, P, t);
        CalcProcessText += *co.text + CRLF;
    }
}

void StormCalcModel::LookupTabulatedIntensity()
{
    TAllData &d = AllData;
    const double P = d.A_重现期;
    const double t = d.A_降雨历时;
    const QString queryLine = u"依据重现期P=%1年，降雨历时t=%2分钟进行数据库查询……"_s.arg(g(P), g(t)) + CRLF;
    // The table is keyed by whole years and minutes; a P or t beyond the range of the key
    // finds no row (and is not converted: that would be undefined).
    const auto tableKey = [](double x) -> std::optional<int> {
        const double whole = std::trunc(x);
        if (!(whole >= double(INT_MIN) && whole <= double(INT_MAX)))
            return std::nullopt;
        return int(whole);
    };
    std::optional<SubstormRow> row;
    const std::optional<int> yearKey = tableKey(P), timeKey = tableKey(t);
    if (const auto autoRow = db.autoCity(d.Province, d.City); autoRow && yearKey && timeKey)
        row = db.tabulatedIntensity(autoRow->autocityid, *yearKey, *timeKey);
    if (row) {
        double q = row->storm;
        switch (row->type & 0x30) {
        case 0x20:
            q = q / 0.006;
            break;
        case 0x30:
            q = q / 0.006 / 60;
            break;
        default:
            break;
        }
        RequirePositiveIntensity(q);
        CalcProcessText += queryLine;
        CalcProcessText += u"在数据库中查询到%1-%2暴雨强度：%3 (L/s.ha)"_s.arg(d.Province, d.City, g(q)) + CRLF;
        if (formulaItems.isEmpty() || !formulaItems.first().formula)
            throw Error(u"%1-%2没有公式：查表城市至少要有一个公式"_s.arg(d.Province, d.City));
        CurrentFormula = formulaItems.first().formula;
        if (!CurrentFormula->A_source.isEmpty())
            CalcProcessText += u"数据出处："_s + CurrentFormula->A_source + CRLF;
        if (!CurrentFormula->A_Area.isEmpty())
            CalcProcessText += u"适用地区："_s + CurrentFormula->A_Area + CRLF;
        WriteLookupFlowReport(d, CalcProcessText, q, textWidth);
        renameLastFormulaItem(u"直接查表"_s);
        showPlainPanelCaption(u"q = %1 (L/s.ha)"_s.arg(g(q)));
        return;
    }
    CalcProcessText += queryLine;
    CalcProcessText += u"没有在数据库中查询到%1-%2对应暴雨强度,按公式计算"_s.arg(d.Province, d.City) + CRLF;
    ChooseFormulaOrReportNone();
}

void StormCalcModel::ChooseFormulaOrReportNone()
{
    ChooseFormulaByCondition();
    if (CurrentFormula) {
        BuildCurrentFormulaTexts();
        ComputeIntensity();
        return;
    }
    renameLastFormulaItem(u"没有对应的公式"_s);
    showPlainPanelCaption(u"没有对应的公式"_s);
    CalcProcessText.clear();
}

void StormCalcModel::ChooseOrInterpolateFormula()
{
    ChooseFormulaByCondition();
    if (CurrentFormula) {
        BuildCurrentFormulaTexts();
        ComputeIntensity();
        return;
    }
    const double P = AllData.A_重现期;
    CalcProcessText += u"公式重现期没有符合要求的，用插值法确定公式"_s + CRLF;
    renameLastFormulaItem(u"插值法公式 P=%1"_s.arg(g(P)));
    const int count = int(CityFormulas.size());
    if (count < 2)
        throw Error(u"%1-%2的公式少于两个，无法按重现期插值"_s.arg(AllData.Province, AllData.City));
    std::vector<double> Ps;
    for (const auto &f : CityFormulas)
        Ps.push_back(ConditionNumber(f->A_condition));
    bool done = false;
    for (int k = 0; k <= count - 2; ++k) {
        if (Ps[size_t(k)] < P && P < Ps[size_t(k) + 1]) {
            InterpolateFormula(*CityFormulas[size_t(k)], *CityFormulas[size_t(k) + 1]);
            done = true;
            break;
        }
    }
    if (!done) {
        if (P < Ps[0])
            InterpolateFormula(*CityFormulas[0], *CityFormulas[1]);
        else if (P > Ps[size_t(count) - 1])
            InterpolateFormula(*CityFormulas[size_t(count) - 2], *CityFormulas[size_t(count) - 1]);
    }
    BuildCurrentFormulaTexts();
    ComputeIntensity();
}

void StormCalcModel::InterpolateFormula(const TFormulaObject &lower, const TFormulaObject &upper)
{
    const double P = AllData.A_重现期;
    WorkFormula.Formula_Type = lower.Formula_Type;
    WorkFormula.a1 = lower.a1;
    WorkFormula.c = lower.c;
    WorkFormula.b = lower.b;
    WorkFormula.n = lower.n;
    WorkFormula.A_title = u"P=%1"_s.arg(g(P));
    WorkFormula.A_condition = WorkFormula.A_title;
    WorkFormula.A_source = lower.A_source;
    WorkFormula.A_Area = lower.A_Area;
    CurrentFormula = &WorkFormula;
    const double P1 = ConditionNumber(lower.A_condition);
    const double P2 = ConditionNumber(upper.A_condition);
    WorkFormula.a1 = LinearInterpolate(P1, P2, P, RequireDecimal(lower.a1), RequireDecimal(upper.a1));
    WorkFormula.b = LinearInterpolate(P1, P2, P, RequireDecimal(lower.b), RequireDecimal(upper.b));
    WorkFormula.n = LinearInterpolate(P1, P2, P, RequireDecimal(lower.n), RequireDecimal(upper.n));
}

void StormCalcModel::ComputeIntensity()
{
    TAllData &d = AllData;
    TFormulaObject &f = *CurrentFormula;
    f.A_计算公式 = SubstitutePT(f.A_计算公式, d.A_重现期, d.A_降雨历时);
    const double value = TFormula().Calc(f.A_计算公式);
    switch (f.Formula_Type & 0x30) {
    case 0x10:
        d.A_暴雨强度_LSha = value;
        d.A_暴雨强度_MmMin = 0;
        d.A_暴雨强度_MmH = 0;
        break;
    case 0x20:
        d.A_暴雨强度_MmMin = value;
        d.A_暴雨强度_LSha = 0;
        d.A_暴雨强度_MmH = 0;
        break;
    case 0x30:
        d.A_暴雨强度_MmH = value;
        d.A_暴雨强度_LSha = 0;
        d.A_暴雨强度_MmMin = 0;
        break;
    default:
        break;
    }
    ConvertIntensityUnits(d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH);
    d.A_单位雨水流量_ls = d.A_流量校正系数 * d.A_综合径流系数 * d.A_暴雨强度_LSha;
    d.A_总雨水流量_ls = d.A_单位雨水流量_ls * d.A_汇水面积 / 10000;
    d.A_总雨水流量_m3s = 0;
    d.A_总雨水流量_m3h = 0;
    ConvertFlowUnits(d.A_总雨水流量_ls, d.A_总雨水流量_m3s, d.A_总雨水流量_m3h);
    // Inputs far outside any design range can overflow a double: no "inf" in a report.
    RequireReportable({d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH, d.A_单位雨水流量_ls, d.A_总雨水流量_ls,
                       d.A_总雨水流量_m3s, d.A_总雨水流量_m3h});
    // A formula used outside its range (1 + C·lg P turns negative below P ≈ 0.05) gives a
    // negative intensity: nothing is sized for it.
    RequirePositiveIntensity(d.A_暴雨强度_LSha);
    // A segment of the sewer line may carry an additional flow alone (own area 0): the
    // line checks its design flow, rain and additional flow together.
    if (mode == ModeNetwork)
        return;
    if (!(d.A_总雨水流量_ls > 0))
        throw Error(u"雨水流量Q = %1(L/s)不大于0，请检查输入的数值"_s.arg(g(d.A_总雨水流量_ls)));
    d.A_雨水流量_ls = d.A_总雨水流量_ls / d.A_管道数量;
    d.A_雨水流量_m3s = 0;
    d.A_雨水流量_m3h = 0;
    ConvertFlowUnits(d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h);
    RequireReportable({d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h});

    CalcProcessText += u"暴雨强度公式："_s + CRLF;
    CalcProcessText += u"      "_s + f.A_显示公式 + CRLF;
    if (!f.A_source.trimmed().isEmpty())
        CalcProcessText += u"      公式出处："_s + f.A_source + CRLF;
    if (!f.A_Area.trimmed().isEmpty())
        CalcProcessText += u"      适用地区："_s + f.A_Area + CRLF;
    if (!f.A_condition.trimmed().isEmpty())
        CalcProcessText += u"      适用条件："_s + f.A_title + CRLF;
    WriteRoofEstimateReport(d, CalcProcessText, mode, db, catalogue(), textWidth);
}

} // namespace pluvenor
