#include "calc/StormCalcModel.h"

#include "calc/SavedSettings.h"
#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "common/Version.h"
#include "database/PinyinKeys.h"
#include "engine/StormEngine.h"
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

namespace {
const QString CRLF = u"\r\n"_s;
const QString TempItem = u"临时"_s;
const QString MainFormulaMark = u"总公式"_s;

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
    for (const auto &[box, text] : InitialBoxTexts())
        edit(box) = text;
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
    for (const auto &[box, text] : ModeBoxTexts(mode))
        edit(box) = text;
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
// The calculation

QString StormCalcModel::labelOf(Box box) const
{
    return BoxLabel(box, mode, pipeBox.selectedText());
}

StormInputs StormCalcModel::calculationInputs() const
{
    StormInputs in;
    in.mode = mode;
    in.pass = AllData.A_是复算 ? CalcPass::Repeat : CalcPass::Initial;
    in.province = SelectedProvince;
    in.city = SelectedCity;
    in.formulas.cityFormulas = &CityFormulas;
    in.formulas.picked
        = formulaIndex >= 0 && formulaIndex < formulaItems.size() ? formulaItems[formulaIndex].formula : nullptr;
    in.formulas.mainFormulaOnly = showMainFormulaOnly;
    for (int b = 0; b < BoxCount; ++b)
        in.boxes[size_t(b)] = BoxNumber(edits[size_t(b)]);
    in.material = pipeBox.selectedText();
    in.byInner = calcByInner;
    // Mode 4 shows the formula for the values of the last calculation; its boxes hold t1
    // and the default slope only.
    in.segment = {AllData.A_重现期, AllData.A_降雨历时, AllData.A_汇水面积, AllData.A_综合径流系数};
    in.previous = AllData;
    in.textWidth = textWidth;
    return in;
}

void StormCalcModel::MyCalcFuncMain()
{
    m_ui.hideBalloon();
    memo.clear();
    panel.fractionVisible = true;
    panel.caption.clear();
    if (SuppressCalc)
        return;
    const StormResult r = CalculateStorm(calculationInputs(), db, catalogue());
    AllData = r.record;
    if (r.outcome != StormOutcome::InputError && !SelectedProvince.isEmpty() && !SelectedCity.isEmpty())
        CalcProcessText = r.report;

    if (r.chosenIndex >= 0 && r.chosenIndex < formulaItems.size())
        formulaIndex = r.chosenIndex;
    if (!r.lastItemText.isNull() && !formulaItems.isEmpty()) {
        formulaItems.last().text = r.lastItemText;
        formulaIndex = int(formulaItems.size()) - 1;
    }
    if (!r.plainCaption.isNull()) {
        panel.fractionVisible = false;
        panel.caption = r.plainCaption;
    }
    if (r.panelTexts)
        panel.texts = *r.panelTexts;
    if (r.outcome != StormOutcome::InputError)
        showFormulaUsed(r.formula);

    switch (r.outcome) {
    case StormOutcome::InputError:
        m_ui.showBalloon(r.box, r.message);
        break;
    case StormOutcome::CalcError:
        memo = CalcProcessText;
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + r.message);
        break;
    case StormOutcome::Ok:
    case StormOutcome::NoFormula:
        if (mode != ModeNetwork)
            memo = CalcProcessText;
        break;
    case StormOutcome::NotCalculated:
        break;
    }
}

void StormCalcModel::showFormulaUsed(const std::optional<UsedFormula> &used)
{
    CurrentFormula = nullptr;
    if (!used)
        return;
    if (used->kind == FormulaKind::Derived) {
        WorkFormula = used->formula;
        CurrentFormula = &WorkFormula;
        return;
    }
    if (used->listIndex < 0 || used->listIndex >= int(CityFormulas.size()))
        return;
    CurrentFormula = CityFormulas[size_t(used->listIndex)].get();
    if (used->kind == FormulaKind::Listed) {
        // The list's record shows the texts it was last computed with.
        CurrentFormula->A_显示公式 = used->formula.A_显示公式;
        CurrentFormula->A_计算公式 = used->formula.A_计算公式;
    }
}

} // namespace pluvenor
