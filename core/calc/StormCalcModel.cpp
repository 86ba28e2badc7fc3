/*
 * Holds the main window's state and runs its event handlers without widgets: the database opening,
 * the province, city and formula chain, the mode and pipe choice, and the calculation. Picking a
 * province loads its cities and selects the first one. The city change then builds that city's
 * formula list and ends in MyCalcFuncMain, so one pick cascades down to a calculation, which
 * SuppressCalc stops at its start. CityFormulas owns the records that formulaItems and
 * CurrentFormula point into, so the three are cleared together. The pipe catalogue and the user
 * formula store are checked against the current paths each time they are used.
 */
#include "calc/StormCalcModel.h"

#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "common/Version.h"
#include "engine/PlaceFormulas.h"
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

// An index out of range, -1 included, gives -1 and leaves text as it was, so a typed text
// survives.
void ComboState::select(int index)
{
    currentIndex = index >= 0 && index < items.size() ? index : -1;
    if (currentIndex >= 0)
        text = items[currentIndex];
}

StormCalcModel::StormCalcModel(ProgramPaths p, UserInterface &ui) : paths(std::move(p)), m_ui(ui)
{
    // Held as a function, so the command line and the tests can put another measure in its place.
    textWidth = [](const QString &s) { return MainWindowTextWidth(s); };
    // Both name boxes are disabled until the start-up has filled them.
    provinceBox.enabled = false;
    cityBox.enabled = false;
    for (const auto &[box, text] : InitialBoxTexts())
        edit(box) = text;
    // Laid out for the default mode while the pipe list is still empty.
    applyModeLayout();
}

StormCalcModel::~StormCalcModel() = default;

PipeCatalogue &StormCalcModel::catalogue()
{
    // Built on first use with its status-line sink; later calls only move it to paths.UserPipeFile
    // when that path changed.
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
    // The path is set on every call, so a changed UserFormulaFile path is picked up.
    // UserFormulaLines mirrors the lines last read, which UserFormulaLinesForEdit returns while
    // the file is current.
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
    // Without the temporary database file, nothing is opened.
    if (!QFileInfo::exists(paths.DatabaseTempFile)) {
        m_ui.showMessage(MessageKind::Error, u"信息"_s, u"程序文件损坏，请重新下载新程序文件！"_s);
        return OpenResult::DatabaseMissing;
    }
    try {
        db.open(paths.DatabaseTempFile);
        // An Error from the open or the release is reported as ConnectFailed.
        ReleaseDatabaseTempFile(paths.DatabaseTempFile);
    } catch (const Error &e) {
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return OpenResult::ConnectFailed;
    }
    const QStringList options = db.options();
    // An empty option list also counts as the wrong version; DatabaseDate is the second option, or
    // empty.
    if (options.isEmpty() || options.first() != ProgramVersion)
        return OpenResult::WrongVersion;
    DatabaseDate = options.size() > 1 ? options[1] : QString();
    FormulaCount = db.formulaCount();

    ListProvinces();
    return OpenResult::Ok;
}

void StormCalcModel::ListProvinces()
{
    // Database names are trimmed; the user file's names are added as they stand.
    ProvinceKeys.clear();
    for (const QString &province : db.provinces())
        ProvinceKeys.add(province.trimmed());

    for (const QString &province : userFormulas().provinces)
        ProvinceKeys.add(province);

    provinceBox.items = ProvinceKeys.names();
    provinceBox.currentIndex = -1;
    provinceBox.text.clear();
    // With no province, nothing is selected and the city chain does not run.
    if (!provinceBox.items.isEmpty()) {
        provinceBox.select(0);
        cbb_ProvinceChange();
    }
}

void StormCalcModel::UserFormulaFileWritten()
{
    // invalidate forces the re-read even when the file's time stamp looks unchanged.
    m_userFormulas.invalidate();
    userFormulas();
}

QStringList StormCalcModel::UserFormulaLinesForEdit(TextEncoding &encoding)
{
    // The cached lines are used only for the same path while the store is current; otherwise the
    // file is read again and replaces UserFormulaLines.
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
    // On an empty list, select(0) leaves the index at -1.
    pipeBox.select(0);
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
// The list narrows to the names that match the typed text; the text stays, nothing is selected,
// and the list is flagged open.
void typeToSearch(ComboState &box, const KeyList &keys)
{
    const QString typed = box.text;
    box.items = keys.namesMatchingTyped(typed);
    box.currentIndex = -1;
    box.text = typed;
    box.listOpen = true;
}
} // namespace

void StormCalcModel::provinceTextEdited(const QString &text)
{
    provinceBox.text = text;
    // Only an exact match gives an index; any other text gives -1, which sends the change handler
    // to type-to-search.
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
    // The full list is restored first, since typing may have narrowed the items.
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

namespace {
// The item Enter takes in a name box: the highlighted one, else the only one listed; −1: none.
int enterChoice(const ComboState &box, int highlighted)
{
    // Example: with nothing highlighted, nothing selected and one name listed, the result is 0;
    // with two names listed, it is -1.
    if (highlighted >= 0 && highlighted < box.items.size())
        return highlighted;
    return box.currentIndex < 0 && box.items.size() == 1 ? 0 : -1;
}
} // namespace

bool StormCalcModel::provinceEnter(int highlighted)
{
    const int i = enterChoice(provinceBox, highlighted);
    if (i < 0)
        return false;
    provinceBox.select(i);
    cbb_ProvinceChange();
    return true;
}

bool StormCalcModel::cityEnter(int highlighted)
{
    const int i = enterChoice(cityBox, highlighted);
    if (i < 0)
        return false;
    cityBox.select(i);
    cbb_CityChange();
    return true;
}

void StormCalcModel::cbb_ProvinceChange()
{
    // Both names are cleared first, so a typed text or a failed load leaves no stale place.
    SelectedProvince.clear();
    SelectedCity.clear();
    provinceBox.listOpen = false;
    if (provinceBox.currentIndex < 0) {
        typeToSearch(provinceBox, ProvinceKeys);
        return;
    }
    const QString name = provinceBox.selectedText().trimmed();
    provinceBox.text = provinceBox.selectedText();
    // SelectedProvince is set only for a known name, but the cities are loaded for the name either
    // way.
    if (ProvinceKeys.containsName(name))
        SelectedProvince = name;
    LoadCitiesOfProvince(name);
}

void StormCalcModel::cbb_ProvinceDropDown()
{
    // Opening the list brings back every name and keeps the current item by its text.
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
    // With no provinces listed, the city list is left as it was.
    if (provinceBox.items.isEmpty())
        return;
    const auto rows = db.citiesOfProvince(name);
    CityKeys.clear();
    const UserFormulaData &user = userFormulas();
    for (const auto &row : rows) {
        // Database cities whose id is in hiddenIds are left out; the user file's cities of the
        // province follow.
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

void StormCalcModel::cityChangeFromStep2()
{
    // The old formula list goes before anything else; without both names the panel hides and
    // nothing is calculated.
    clearCityFormulas();
    if (SelectedCity.isEmpty() || SelectedProvince.isEmpty()) {
        memo.clear();
        notice.clear();
        panel.visible = false;
        return;
    }
    panel.visible = true;
    // Items are numbered from one; each points at a record owned by CityFormulas.
    const auto listFormulas = [this] {
        int pos = 0;
        for (const auto &f : CityFormulas)
            formulaItems.append({u"公式%1 %2"_s.arg(ChineseNumeral(++pos), f->A_title), f.get()});
    };
    try {
        CityFormulas = PlaceFormulas(db, userFormulas(), SelectedProvince, SelectedCity);
    } catch (...) {
        listFormulas(); // the list stays as far as it was built
        throw;
    }
    listFormulas();

    repeatYearListVisible = false;
    formulaListEnabled = true;
    editingEnabled = true;
    notice = u"[%1-%2] 共包括%3个公式"_s.arg(SelectedProvince, SelectedCity, QString::number(CityFormulas.size()));

    // A row for the place adds the "临时" item and locks the formula list; calcType is the row's
    // value, else 0.
    const std::optional<AutoCityRow> autoRow = db.autoCity(SelectedProvince, SelectedCity);
    const int calcType = autoRow ? autoRow->calc_type : 0;
    if (autoRow) {
        notice += u" [按P-t自动选择]"_s;
        formulaItems.append({TempItem, nullptr});
        formulaListEnabled = false;
        // Main-only: the temporary item and every formula whose n contains 'P' are removed. If any
        // item carries the main-formula mark, only those items stay. An empty result shows the
        // notice and returns without a calculation.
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

    // The repeat-year drop-down lists each formula's condition number, and the first one is copied
    // into the box.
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

    // The flag is cleared before the nested city change so it cannot take this branch again; the
    // outer call then selects and calculates on the rebuilt list.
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
    // With nothing listed, no calculation runs.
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
    layout = ModeLayout(mode, pipeBox.selectedText(), pipeBoxNarrow);
}

void StormCalcModel::RadioButton1Click(int newMode)
{
    mode = newMode;
    // Modes ModeRoofSingle and ModeRoofMulti take the roof materials and no ditches.
    const bool roof = mode == ModeRoofSingle || mode == ModeRoofMulti;
    for (const auto &[box, text] : ModeBoxTexts(mode))
        edit(box) = text;
    // The fourth (roof drainage) or eighth (outdoor sewer) material of the catalogue; the
    // index is set before the ditch entries are removed or appended.
    pipeBox.select(roof ? 3 : 7);
    if (roof) {
        // The two ditch entries are removed only when the last item is the trapezoidal ditch; a
        // selection past the new end becomes -1.
        if (!pipeBox.items.isEmpty() && pipeBox.items.last() == TrapezoidDitch) {
            pipeBox.items.removeLast();
            pipeBox.items.removeLast();
            if (pipeBox.currentIndex >= pipeBox.items.size())
                pipeBox.currentIndex = -1;
        }
    } else if (pipeBox.items.isEmpty() || pipeBox.items.last() != TrapezoidDitch) {
        // Other modes append the rectangular and trapezoidal ditches, once.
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

StormInputs StormCalcModel::calculationInputs(int forMode) const
{
    StormInputs in;
    in.mode = forMode;
    // The pass follows the repeat flag of the last record.
    in.pass = AllData.A_是复算 ? CalcPass::Repeat : CalcPass::Initial;
    in.province = SelectedProvince;
    in.city = SelectedCity;
    in.formulas.cityFormulas = &CityFormulas;
    in.formulas.picked
        = formulaIndex >= 0 && formulaIndex < formulaItems.size() ? formulaItems[formulaIndex].formula : nullptr;
    in.formulas.mainFormulaOnly = showMainFormulaOnly;
    // Mode 4 reads t1 and the default slope only; the sewer line asks once per segment.
    for (int b = 0; b < BoxCount; ++b)
        if (forMode != ModeNetwork || Box(b) == Box::StormTime || Box(b) == Box::HengGuanPoDu)
            in.boxes[size_t(b)] = BoxNumber(edits[size_t(b)]);
    in.material = pipeBox.selectedText();
    in.byInner = calcByInner;
    // Mode 4 shows the formula for the values of the last calculation; its boxes hold t1
    // and the default slope only.
    in.segment = {AllData.A_重现期, AllData.A_降雨历时, AllData.A_汇水面积, AllData.A_综合径流系数};
    in.textWidth = textWidth;
    return in;
}

void StormCalcModel::MyCalcFuncMain()
{
    // The balloon, memo and caption are reset even when the calculation is suppressed.
    m_ui.hideBalloon();
    memo.clear();
    panel.fractionVisible = true;
    panel.caption.clear();
    if (SuppressCalc)
        return;
    StormInputs in = calculationInputs();
    // The last record goes in, and the result's record replaces AllData whatever the outcome.
    in.previous = AllData;
    const StormResult r = CalculateStorm(in, db, catalogue());
    AllData = r.record;
    // The report is kept only after valid input with a place selected; otherwise CalcProcessText
    // keeps the one from before.
    if (r.outcome != StormOutcome::InputError && !SelectedProvince.isEmpty() && !SelectedCity.isEmpty())
        CalcProcessText = r.report;

    // The engine may move the selection. lastItemText renames the last item and selects it.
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
        // Mode 4 leaves the memo empty.
        if (mode != ModeNetwork)
            memo = CalcProcessText;
        break;
    case StormOutcome::NotCalculated:
        break;
    }
}

void StormCalcModel::showFormulaUsed(const std::optional<UsedFormula> &used)
{
    // A derived formula is copied into WorkFormula. A listed one gets its display and calculation
    // texts written into the list's record. An index out of range leaves it null.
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
