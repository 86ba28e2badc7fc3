#pragma once
#include "calc/KeyList.h"
#include "calc/ModeLayout.h"
#include "calc/SavedSettings.h"
#include "common/ProgramPaths.h"
#include "common/UserInterface.h"
#include "database/FormulaDatabase.h"
#include "engine/StormEngine.h"
#include "engine/TAllData.h"
#include "formula/TFormulaObject.h"
#include "userdata/UserFormulaFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pluvenor {

class PipeCatalogue;

// An editable drop-down box as the window shows it.
struct ComboState {
    QStringList items;
    int currentIndex = -1; // -1: no item selected (the user typed a text)
    QString text;
    bool enabled = true;
    bool listOpen = false; // the list is to be shown open (type-to-search)

    QString selectedText() const
    {
        return currentIndex >= 0 && currentIndex < items.size() ? items[currentIndex] : QString();
    }
    void select(int index);
};

struct FormulaItem {
    QString text;
    TFormulaObject *formula = nullptr; // null for the "临时" item
};

// The formula panel: the fraction, or a plain caption when no formula applies.
struct FormulaPanelState {
    bool visible = false;        // PanelFormula
    bool fractionVisible = true; // LabelFormulaLeft, LabelFormulaRight, PanelMid
    QString caption;             // PanelFormula's own caption
    FormulaPanelTexts texts;
};

// The main window's state and decisions, without a window: the presentation model of
// TFormStormCalc. The window copies widget changes in, calls the handler of the event
// and renders the state back; pluvenor-cli and the tests drive the same object.
class StormCalcModel {
public:
    StormCalcModel(ProgramPaths paths, UserInterface &ui);
    ~StormCalcModel();
    StormCalcModel(const StormCalcModel &) = delete;
    StormCalcModel &operator=(const StormCalcModel &) = delete;

    // --- program-wide state -------------------------------------------------------
    ProgramPaths paths;
    FormulaDatabase db;
    bool SuppressCalc = true;
    KeyList ProvinceKeys, CityKeys;
    std::vector<std::unique_ptr<TFormulaObject>> CityFormulas;
    TFormulaObject WorkFormula;
    TFormulaObject *CurrentFormula = nullptr;
    QStringList UserFormulaLines;
    TAllData AllData;
    QString CalcProcessText;
    QString FormulaCount, DatabaseDate;
    QString SelectedProvince, SelectedCity;
    // Runs at the end of every city change that lists a formula, with SelectedProvince and
    // SelectedCity; the main window shows the area picture there.
    std::function<void(const QString &province, const QString &city)> cityShown;

    // --- what the window shows ------------------------------------------------------
    ComboState provinceBox, cityBox, pipeBox, repeatYearBox;
    QList<FormulaItem> formulaItems;
    int formulaIndex = -1;
    bool formulaListEnabled = true;
    QString formulaListHint;
    bool showMainFormulaOnly = false;   // chk_ShowMainFOnly
    bool repeatYearListVisible = false; // ComboBoxRepeatYear over EditRepeatYear
    bool editingEnabled = true;         // ButtonModify, menu_modify, menu_Del
    QString notice;                     // Label_Notice
    FormulaPanelState panel;
    QString memo; // Memo_Result
    std::array<QString, BoxCount> edits;
    bool calcByInner = true; // chk_CalcByInner
    int mode = ModeRoofSingle;
    std::array<ControlPlace, ControlCount> layout;
    // Options of the window kept with the settings. The one owner of menu_ShowAreaDefine's
    // tick: the menu item shows it, the area picture follows the city while it is set.
    WindowOptions windowOptions;
    bool pipeBoxNarrow = false; // cbb_Pipe as wide as EditRepeatYear (trapezoidal ditch)

    QString &edit(Box b) { return edits[size_t(b)]; }
    const ControlPlace &place(Control c) const { return layout[size_t(c)]; }

    // How the model reaches the user (the sewer line's driver shows its balloons there).
    UserInterface &ui() { return m_ui; }

    // Measures report text in pixels for PadToWidth; by default the main window's font.
    std::function<int(const QString &)> textWidth;

    // --- operations --------------------------------------------------------------
    enum class OpenResult { Ok, DatabaseMissing, ConnectFailed, WrongVersion };
    // Connects the database, checks its version, lists the provinces and selects the first.
    // The failures that end the program are returned (and shown through the interface);
    // later query errors are thrown.
    OpenResult OpenFormulaDatabase();
    // The province list from the open database and the user formula file; selects the first.
    void ListProvinces();
    // After the program rewrote the user formula file: read it again at once, whatever its
    // time stamp says (two writes within the clock's resolution look alike).
    void UserFormulaFileWritten();
    // The lines an edit of the user formula file starts from, with the file's encoding; the
    // caller holds the file's lock. While the file is as it was last read, the lines in
    // memory (UserFormulaLines, which may carry a change whose write failed); when another
    // program changed it since, or its last read failed, the file read again. Throws Error
    // when the file cannot be read completely (ReadUserFormulaFileForEdit).
    QStringList UserFormulaLinesForEdit(TextEncoding &encoding);
    void ListPipeMaterials();
    PipeCatalogue &catalogue();

    void cbb_ProvinceChange();
    void cbb_CityChange();
    void cbb_ProvinceDropDown();
    void cbb_CityDropDown();
    void LoadCitiesOfProvince(const QString &name);
    void ComboBoxFormulaInCityChange();
    void ComboBoxRepeatYearChange();
    void chk_ShowMainFOnlyClick();
    // The user typed into a name box (text changed, no item picked).
    void provinceTextEdited(const QString &text);
    void cityTextEdited(const QString &text);
    // Picks an item of a name box by its text; false when the box has no such item.
    bool selectProvince(const QString &name);
    bool selectCity(const QString &name);
    // Enter in a name box while the user types to search: picks the item highlighted in the
    // list (`highlighted`, its index in the items; −1: none), else the only item the list
    // shows. False when there is none of the two: the typed text stays.
    bool provinceEnter(int highlighted);
    bool cityEnter(int highlighted);

    void RadioButton1Click(int newMode);
    void cbb_PipeChange();
    // The calculation of the window: the boxes read into the engine's inputs, its result
    // shown (record, report, formula list and panel, balloon or message).
    void MyCalcFuncMain();
    // The engine's inputs from the window as it stands, for its mode or another (the sewer
    // line's segments are mode 4 whatever the window shows); the record is not among them.
    StormInputs calculationInputs() const { return calculationInputs(mode); }
    StormInputs calculationInputs(int forMode) const;

    // The label that names a box in its balloon, as the mode captions it.
    QString labelOf(Box box) const;

    // calc_type of the city's automatic choice, 0 without one.
    int calcTypeOf(const QString &province, const QString &city);
    bool isDitch() const;

private:
    void clearCityFormulas();
    void cityChangeFromStep2();
    void applyModeLayout();
    void showFormulaUsed(const std::optional<UsedFormula> &used);
    // The user formula file, re-read only when it changed; its notes go to the status line.
    const UserFormulaData &userFormulas();

    UserInterface &m_ui;
    std::unique_ptr<PipeCatalogue> m_catalogue;
    UserFormulaStore m_userFormulas;
};

} // namespace pluvenor
