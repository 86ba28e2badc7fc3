/*
 * Backs the pipe catalogue editor. It loads one material's prefix, roughness, class, metal flag
 * and diameter rows, taking the roughness from the user pipe file's section when one exists and
 * from the formula database row otherwise. Rows are edited in a grid, and the whole form is
 * validated before anything is written. Saving writes the form back as an INI section under a
 * lock. Two free functions then resync the main window's and the editor's material lists after a
 * save.
 */
#include "sizing/PipeInfoEditor.h"

#include "common/Error.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "database/FormulaDatabase.h"
#include "engine/TAllData.h"
#include "hydraulics/PipeCatalogue.h"
#include "sizing/PipeTool.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Keys of a user section, as the Windows program has always written them.
const QString KeyDiameters = u"Diamter"_s;
const QString KeyInnerDiameters = u"InnerDiamter"_s;
const QString KeyPrefix = u"Prefix"_s;
const QString KeyRoughness = u"CrudeRadio"_s;
const QString KeyPipeType = u"PipeType"_s;

const QString SaveCaption = u"注意"_s;

// Empty or unreadable text counts as not positive.
bool isPositiveNumber(const QString &text)
{
    const auto value = ParseDecimal(text);
    return value && *value > 0;
}

} // namespace

const QString PipeInfoModel::RoughnessCaption = u"粗糙系数n："_s;
const QString PipeInfoModel::MetalCaption = u"管材性质："_s;

const QStringList &PipeInfoModel::MetalItems()
{
    static const QStringList items = {u"金属管（最大流速10m/s）"_s, u"非金属管（最大流速5m/s）"_s};
    return items;
}

const QStringList &PipeInfoModel::PipeTypeItems()
{
    static const QStringList items = {u"塑料管"_s, u"铸铁管"_s, u"钢管"_s};
    return items;
}

const QStringList &PipeInfoModel::ColumnHeaders()
{
    static const QStringList headers = {u"管径"_s, u"计算内径(mm)"_s, u"壁厚(mm)"_s};
    return headers;
}

PipeInfoModel::PipeInfoModel(FormulaDatabase &database, PipeCatalogue &catalogue, ToolUserInterface &ui)
    : m_database(database), m_catalogue(catalogue), m_ui(ui)
{
    pipeBox.enabled = true;
    roughness = u"130"_s; // design text, replaced by the first material loaded
}

void PipeInfoModel::open(const ComboState &mainPipeBox)
{
    // MaterialItemsForTool drops the ditch entries and picks the first entry when none is
    // selected.
    pipeBox = MaterialItemsForTool(mainPipeBox);
    cbb_PipeChange();
}

void PipeInfoModel::pipeTextEdited(const QString &text)
{
    // A typed name that matches no entry gives index -1. cbb_PipeChange then keeps the typed text
    // instead of overwriting it.
    pipeBox.currentIndex = int(pipeBox.items.indexOf(text));
    pipeBox.text = text;
    cbb_PipeChange();
}

void PipeInfoModel::pipeTypeChanged()
{
    // value gives an empty text for an index out of range.
    metal = IsMetalClass(PipeTypeItems().value(pipeTypeIndex));
}

void PipeInfoModel::cbb_PipeChange()
{
    const QString name = pipeBox.selectedText();
    // Only a real selection overwrites the box text, so a new name being typed survives the
    // reload.
    if (pipeBox.currentIndex >= 0)
        pipeBox.text = name;
    // Everything is cleared before loading, so any return or throw below leaves an empty form
    // rather than the previous material's values.
    prefix.clear();
    roughness.clear();
    pipeTypeIndex = 0;
    pipeTypeChanged();
    rows.clear();
    currentRow = -1;
    currentColumn = 0;
    if (name.isEmpty())
        return;
    try {
        QString roughnessText;
        bool known = false;
        const QString userFile = m_catalogue.userPipeFile();
        // A user section takes precedence over the database row for the roughness shown.
        if (QFileInfo::exists(userFile)) {
            const IniFile ini = IniFile::read(userFile, IniFile::KeyCase::Insensitive);
            if (ini.hasSection(name)) {
                known = true;
                // Shown exactly as stored, so that a value the calculations cannot read is
                // seen and can be mended.
                roughnessText = ini.readString(name, KeyRoughness);
            }
        }
        if (!known) {
            const std::optional<PipeRow> row = m_database.pipeRow(name);
            // A name found in neither place is a new material; the form stays cleared.
            if (!row)
                return;
            roughnessText = GeneralNumberText(row->CrudeRadio);
        }
        const TPipeMaterial material = m_catalogue.LoadPipeMaterial(name);
        prefix = material.prefix;
        roughness = roughnessText;
        // A class text that is not one of the three items falls back to index 0.
        pipeTypeIndex = std::max(0, int(PipeTypeItems().indexOf(material.pipeType)));
        metal = material.metal;
        // The row count is that of the longer list, and value pads missing cells with empty text.
        // For example, 3 diameters and 2 inner diameters leave the third row's inner diameter
        // empty.
        const qsizetype count = std::max(material.diameters.size(), material.innerDiameters.size());
        for (qsizetype i = 0; i < count; ++i)
            rows.append(
                PipeInfoRow{material.diameters.value(i), material.innerDiameters.value(i), material.walls.value(i)});
        // The first row becomes current so the grid has a cell to edit; an empty list leaves -1.
        currentRow = rows.isEmpty() ? -1 : 0;
    } catch (const Error &e) {
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
}

void PipeInfoModel::addRow()
{
    rows.append(PipeInfoRow{});
    // The new last row becomes current at column 0, ready for typing.
    currentRow = int(rows.size() - 1);
    currentColumn = 0;
}

void PipeInfoModel::deleteRow()
{
    // Does nothing while there is no current row.
    if (currentRow < 0 || currentRow >= rows.size())
        return;
    const PipeInfoRow &row = rows[currentRow];
    if (!m_ui.confirm(u"确认"_s, u"确定删除[直径-%1 计算内径-%2]吗？"_s.arg(row.diameter, row.innerDiameter)))
        return;
    rows.removeAt(currentRow);
    // Deleting the last row moves the selection to the new last one; deleting the only row leaves
    // -1.
    if (currentRow >= rows.size())
        currentRow = int(rows.size() - 1);
}

void PipeInfoModel::moveUp()
{
    // Row 0 cannot move up; the current row follows the moved row.
    if (currentRow < 1 || currentRow >= rows.size())
        return;
    rows.swapItemsAt(currentRow, currentRow - 1);
    --currentRow;
}

void PipeInfoModel::moveDown()
{
    // The last row cannot move down.
    if (currentRow < 0 || currentRow + 1 >= rows.size())
        return;
    rows.swapItemsAt(currentRow, currentRow + 1);
    ++currentRow;
}

PipeInfoModel::Fault PipeInfoModel::check() const
{
    // The trimmed text is what save writes, so every check judges that same name.
    const QString name = pipeBox.text.trimmed();
    if (name.isEmpty())
        return {u"请输入管道材质的名称"_s};
    if (IsDitch(name))
        return {u"“%1”是明沟，不能作为管道材质的名称"_s.arg(name)};
    // The name becomes an INI section header, which is enclosed in square brackets.
    if (name.contains(u'[') || name.contains(u']'))
        return {u"管道材质的名称不能含有方括号"_s};
    // A name that differs from a listed material only in letter case would be saved but
    // never listed, nor used for the listed one.
    for (const QString &listed : m_catalogue.ListPipeMaterials())
        if (listed != name && listed.compare(name, Qt::CaseInsensitive) == 0)
            return {u"已有管道材质“%1”，名称只差字母大小写：请使用该名称或另取名称"_s.arg(listed)};
    if (rows.isEmpty())
        return {u"请至少输入一行管径和计算内径"_s};
    for (int r = 0; r < rows.size(); ++r) {
        // Cell index c matches ColumnHeaders, so the fault's column points at the grid column
        // named in the message. A bad inner diameter in row index 2 reports row 3 and column 1.
        const QString cells[2] = {rows[r].diameter, rows[r].innerDiameter};
        for (int c = 0; c < 2; ++c)
            if (!isPositiveNumber(cells[c]))
                return {u"第%1行的“%2”应为大于0的数值，请检查！"_s.arg(r + 1).arg(ColumnHeaders()[c]), r, c};
        // The wall is optional: empty, the cover is measured as if the pipe had none.
        if (!rows[r].wall.trimmed().isEmpty() && !isPositiveNumber(rows[r].wall))
            return {u"第%1行的“%2”应为大于0的数值或不填，请检查！"_s.arg(r + 1).arg(ColumnHeaders()[2]), r, 2};
    }
    const auto n = ParseDecimal(roughness);
    // Written negated so that any value failing the comparison, NaN included, is refused.
    if (!n || !(*n > 0 && *n < 1))
        return {u"粗糙系数n应为大于0且小于1的数值（曼宁公式的粗糙系数，如塑料管0.009，铸铁管0.013），请检查！"_s};
    if (prefix.contains(u'|'))
        return {u"管径符号不能含有“|”"_s};
    return {};
}

bool PipeInfoModel::save()
{
    // check can throw, since it reads the catalogue's material list.
    Fault fault;
    try {
        fault = check();
    } catch (const Error &e) {
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return false;
    }
    if (!fault.message.isEmpty()) {
        // Row -1 marks a fault tied to no cell, so the current cell stays.
        if (fault.row >= 0) {
            currentRow = fault.row;
            currentColumn = fault.column;
        }
        m_ui.showMessage(MessageKind::Warning, SaveCaption, fault.message);
        return false;
    }
    const QString name = pipeBox.text.trimmed();
    QStringList diameters, inner, walls;
    // std::as_const keeps the range-for from detaching the implicitly shared list.
    for (const PipeInfoRow &row : std::as_const(rows)) {
        diameters << row.diameter.trimmed();
        inner << row.innerDiameter.trimmed();
        walls << row.wall.trimmed();
    }
    // Decides whether the wall key is written at all.
    const bool anyWall = std::any_of(walls.begin(), walls.end(), [](const QString &w) { return !w.isEmpty(); });
    try {
        // Read as Windows would (keys without regard to case), so that a key spelt
        // differently is overwritten rather than repeated; every other line stays.
        // Locked from the read to the save, so that another program saving a material at
        // the same time keeps its section too.
        IniFile::edit(m_catalogue.userPipeFile(), IniFile::KeyCase::Insensitive, [&](IniFile &ini) {
            // Each list is joined with '|'; rows 300/290 and 400/385 give "300|400" and "290|385".
            ini.writeString(name, KeyDiameters, diameters.join(u'|'));
            ini.writeString(name, KeyInnerDiameters, inner.join(u'|'));
            ini.writeString(name, KeyPrefix, prefix.trimmed());
            ini.writeString(name, KeyRoughness, roughness.trimmed());
            // An out-of-range class index writes the first class.
            ini.writeString(name, KeyPipeType, PipeTypeItems().value(pipeTypeIndex, PipeTypeItems().first()));
            ini.writeString(name, MetalKey(), MetalFlagText(metal));
            // Written only where there are walls (or were: then emptied), so that a section
            // without them stays as older versions wrote it.
            if (anyWall || ini.hasKey(name, WallKey()))
                ini.writeString(name, WallKey(), anyWall ? walls.join(u'|') : QString());
        });
    } catch (const Error &e) {
        m_ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return false;
    }
    // RefreshMaterialsAfterSave compares this name with the main window's selection to decide on
    // recalculating.
    savedName = name;
    // The box shows the trimmed name exactly as written.
    pipeBox.text = name;
    m_ui.showMessage(MessageKind::Information, u"确认"_s, u"保存成功"_s);
    return true;
}

void RefreshMaterialsAfterSave(StormCalcModel &main, const QString &savedName)
{
    // The selection is kept by text, because ListPipeMaterials rebuilds the items.
    const QString selected = main.pipeBox.selectedText();
    // The ditch entries are present when the list ends with TrapezoidDitch; they are re-appended
    // after the rebuild in the same order.
    const bool ditches = !main.pipeBox.items.isEmpty() && main.pipeBox.items.last() == TrapezoidDitch;
    main.ListPipeMaterials();
    if (ditches)
        main.pipeBox.items << RectDitch << TrapezoidDitch;
    // A selection that no longer exists gives -1, and the first entry is taken instead.
    main.pipeBox.select(int(main.pipeBox.items.indexOf(selected)));
    if (main.pipeBox.currentIndex < 0)
        main.pipeBox.select(0);
    // Only the selected material's parameters changed, so only then is the main window
    // recalculated.
    if (!savedName.isEmpty() && main.pipeBox.selectedText() == savedName)
        main.cbb_PipeChange();
}

void RefreshEditorMaterials(PipeInfoModel &editor, const ComboState &mainPipeBox)
{
    // The typed text is kept, and its index is looked up again in the new list; a name just saved
    // is now listed and becomes selected.
    const QString text = editor.pipeBox.text;
    ComboState box = MaterialItemsForTool(mainPipeBox);
    box.currentIndex = int(box.items.indexOf(text));
    box.text = text;
    editor.pipeBox = box;
}

} // namespace pluvenor
