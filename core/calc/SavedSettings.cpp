/*
 * Writes the main window's inputs, choices and area-picture option into an ini file and reads them
 * back into a StormCalcModel. Saving goes through IniFile::edit, which hands writeSettings the
 * parsed file to change. Restoring reads the file once and applies the values in a fixed order. It
 * runs the model's change handlers as it goes, so the dependent lists (cities after the province,
 * formulas after the city) are rebuilt before the next key is applied. Eight text boxes share one
 * table of key names; the mode, pipe, ditch boxes, place and formula have keys of their own.
 */
#include "calc/SavedSettings.h"

#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/IniFile.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Section names; both the read and the edit pass KeyCase::Insensitive, so keys match whatever
// their case in the file.
const QString LastData = u"LASTDATA"_s;
const QString Options = u"OPTIONS"_s;
const QString KeyShowArea = u"显示适用范围图示"_s;
const QString KeyMode = u"计算类型序号"_s;
const QString KeyMainOnly = u"只显示总公式"_s;
const QString KeyByInner = u"按内径计算"_s;
const QString KeyPipe = u"管材序号"_s;
const QString KeyDitchWidth = u"明沟宽"_s;
const QString KeyDitchRoughness = u"明沟粗糙系数"_s;
const QString KeyProvince = u"省"_s;
const QString KeyCity = u"市"_s;
const QString KeyFormula = u"公式编号"_s;

// The eight text boxes restored when their stored text is not blank, in restore order.
struct TextKey {
    const char16_t *key;
    Box box;
};
// The table's order is the restore order; writeSettings names the same boxes itself and puts the
// area option between the fifth and the sixth.
constexpr TextKey TextKeys[] = {
    {u"重现期", Box::RepeatYear},
    {u"降雨历时", Box::StormTime},
    {u"流量校正系数", Box::FlowK},
    {u"汇水面积", Box::FlowArea},
    {u"综合径流系数", Box::RunoffCoefficient},
    {u"横管坡度", Box::HengGuanPoDu},
    {u"悬吊管坡度", Box::XuanDiaoGuanPoDu},
    {u"管道数量", Box::PipeNum},
};

QString keyText(const TextKey &k)
{
    return QString::fromUtf16(k.key);
}

// A linear search over the eight entries; a box that is not in the table gets the first entry.
const TextKey &textKey(Box box)
{
    for (const TextKey &k : TextKeys)
        if (k.box == box)
            return k;
    return TextKeys[0];
}

// Every key into the file as read, in the order of SaveSettings.
void writeSettings(IniFile &ini, const StormCalcModel &m, const WindowOptions &options)
{
    // A blank text is written as it stands; the restore skips blank values, so such a box keeps
    // the text the mode gave it.
    const auto text = [&](Box box) { ini.writeString(LastData, keyText(textKey(box)), m.edits[size_t(box)]); };
    ini.writeBool(LastData, KeyMainOnly, m.showMainFormulaOnly);
    ini.writeBool(LastData, KeyByInner, m.calcByInner);
    ini.writeString(LastData, KeyProvince, m.provinceBox.selectedText());
    ini.writeString(LastData, KeyCity, m.cityBox.selectedText());
    ini.writeInteger(LastData, KeyFormula, m.formulaIndex);
    text(Box::RepeatYear);
    text(Box::StormTime);
    text(Box::FlowK);
    text(Box::FlowArea);
    text(Box::RunoffCoefficient);
    ini.writeBool(Options, KeyShowArea, options.showAreaDefine);
    text(Box::HengGuanPoDu);
    text(Box::XuanDiaoGuanPoDu);
    text(Box::PipeNum);
    ini.writeInteger(LastData, KeyPipe, m.pipeBox.currentIndex);
    ini.writeString(LastData, KeyDitchWidth, m.edits[size_t(Box::GouKuan)]);
    ini.writeString(LastData, KeyDitchRoughness, m.edits[size_t(Box::GouCuCaoXiShu)]);
    // An out-of-range mode is not written, and the key already in the file stays.
    if (m.mode >= ModeRoofSingle && m.mode <= ModeNetwork)
        ini.writeInteger(LastData, KeyMode, m.mode);
    // toData builds the whole file's bytes; an Error there switches the file to UTF-8 with a
    // byte-order mark, in which the edit then writes it.
    if (ini.encoding() == TextEncoding::Gbk) {
        try {
            (void)ini.toData();
        } catch (const Error &) {
            // A name GBK cannot hold: the whole file in UTF-8 rather than a "?".
            ini.setEncoding(TextEncoding::Utf8Bom);
        }
    }
}

} // namespace

void SaveSettings(const StormCalcModel &m, const WindowOptions &options, const QString &iniPath)
{
    // Under the file's lock: another copy of the program ending at the same time writes its
    // own settings before or after, never into the middle of these.
    IniFile::edit(iniPath, IniFile::KeyCase::Insensitive, [&](IniFile &ini) { writeSettings(ini, m, options); });
}

void RestoreSettings(StormCalcModel &m, WindowOptions &options, const QString &iniPath)
{
    const IniFile ini = IniFile::read(iniPath, IniFile::KeyCase::Insensitive);

    options.showAreaDefine = ini.readBool(Options, KeyShowArea, true);

    // The mode comes first because RadioButton1Click resets the box texts and the pipe choice; the
    // values restored below overwrite them.
    const int mode = ini.readInteger(LastData, KeyMode, ModeRoofSingle);
    if (mode >= ModeRoofSingle && mode <= ModeNetwork)
        m.RadioButton1Click(mode);

    const bool mainOnly = ini.readBool(LastData, KeyMainOnly, false);
    // The handler runs only on a change; it re-runs the city change, which rebuilds the formula
    // list under the new flag.
    if (mainOnly != m.showMainFormulaOnly) {
        m.showMainFormulaOnly = mainOnly;
        m.chk_ShowMainFOnlyClick();
    }
    const bool byInner = ini.readBool(LastData, KeyByInner, true);
    if (byInner != m.calcByInner) {
        m.calcByInner = byInner;
        m.cbb_PipeChange();
    }

    // Blank values keep the text the mode set. For the repeat year, the drop-down's index becomes
    // that of the matching item, or -1 when the text is not listed.
    for (const TextKey &k : TextKeys) {
        const QString value = ini.readString(LastData, keyText(k));
        if (value.trimmed().isEmpty())
            continue;
        m.edit(k.box) = value;
        if (k.box == Box::RepeatYear)
            m.repeatYearBox.currentIndex = int(m.repeatYearBox.items.indexOf(value));
    }
    // The ditch boxes are always overwritten, with 0.40 and 0.013 when their keys are missing.
    m.edit(Box::GouKuan) = ini.readString(LastData, KeyDitchWidth, u"0.40"_s);
    m.edit(Box::GouCuCaoXiShu) = ini.readString(LastData, KeyDitchRoughness, u"0.013"_s);

    const int pipe = ini.readInteger(LastData, KeyPipe, -1);
    // The index is checked against the list as the mode left it; an index out of range keeps the
    // mode's material.
    if (pipe >= 0 && pipe < m.pipeBox.items.size()) {
        m.pipeBox.select(pipe);
        m.cbb_PipeChange();
    }

    // Place: a province or city that is no longer listed gives the first one, and the
    // keys after it are not applied.
    const QString province = ini.readString(LastData, KeyProvince);
    // The full name list replaces any list narrowed by typing; indexOf gives -1 for a name no
    // longer listed. With no stored name, the box's own index decides.
    if (!province.isEmpty()) {
        m.provinceBox.items = m.ProvinceKeys.names();
        m.provinceBox.currentIndex = int(m.provinceBox.items.indexOf(province));
    }
    // The fallback applies the first item and returns, so the stored city and formula are never
    // read.
    if (m.provinceBox.currentIndex < 0) {
        if (m.provinceBox.items.isEmpty())
            return;
        m.provinceBox.select(0);
        m.cbb_ProvinceChange();
        return;
    }
    m.provinceBox.select(m.provinceBox.currentIndex);
    m.cbb_ProvinceChange();

    const QString city = ini.readString(LastData, KeyCity);
    if (!city.isEmpty()) {
        m.cityBox.items = m.CityKeys.names();
        m.cityBox.currentIndex = int(m.cityBox.items.indexOf(city));
    }
    if (m.cityBox.currentIndex < 0) {
        if (m.cityBox.items.isEmpty())
            return;
        m.cityBox.select(0);
        m.cbb_CityChange();
        return;
    }
    m.cityBox.select(m.cityBox.currentIndex);
    m.cbb_CityChange();

    // A stored index outside the list selects its first formula.
    const int formula = ini.readInteger(LastData, KeyFormula, 0);
    // Example: a stored 5 with three formula items gives 0; with no items, -1.
    m.formulaIndex = formula >= 0 && formula < m.formulaItems.size() ? formula : m.formulaItems.isEmpty() ? -1 : 0;
}

} // namespace pluvenor
