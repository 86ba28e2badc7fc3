#pragma once
#include "calc/StormCalcModel.h"
#include "sizing/ToolInterface.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pluvenor {

class FormulaDatabase;
class PipeCatalogue;

// One data row of the editor's grid: nominal diameter, calculation inner diameter and wall
// thickness (mm), as typed; the wall may stay empty.
struct PipeInfoRow {
    QString diameter, innerDiameter, wall;
    bool operator==(const PipeInfoRow &) const = default;
};

// The pipe catalogue editor 编辑管道参数 (window TFormPipeInfo) without its window: shows one
// material of the catalogue and saves the shown values as a section of the user pipe file.
// Nothing is saved unless every value can be used by the calculations.
class PipeInfoModel {
public:
    PipeInfoModel(FormulaDatabase &database, PipeCatalogue &catalogue, ToolUserInterface &ui);

    static const QStringList &PipeTypeItems(); // 塑料管, 铸铁管, 钢管
    // Items of cbb_Metal: index 0 a metal pipe, 1 a non-metal one.
    static const QStringList &MetalItems();
    static const QString MetalCaption;         // "管材性质：", the caption of cbb_Metal
    static const QString RoughnessCaption;     // "粗糙系数n：", the caption of edt_HW
    static const QStringList &ColumnHeaders(); // 管径, 计算内径(mm), 壁厚(mm)

    ComboState pipeBox;                    // cbb_Pipe, editable: an entry or a typed name
    QString prefix = QStringLiteral("dn"); // edt_Pre
    int pipeTypeIndex = 0;                 // cbb_PipeType
    bool metal = false;                    // cbb_Metal: the velocity limit, 10 or 5 m/s
    QString roughness;                     // edt_HW: CrudeRadio, the Manning n
    QList<PipeInfoRow> rows;               // StringGrid1 below its header row
    int currentRow = -1;                   // -1: no data row
    int currentColumn = 0;

    // The first opening: the main window's material list without the ditches, the same
    // entry selected (the first when none), loaded.
    void open(const ComboState &mainPipeBox);
    // Loads the entry selected in pipeBox; a name that is neither a user section nor a
    // table row (a typed new name) clears the form.
    void cbb_PipeChange();
    // The user typed into the material box: an exact entry selects it, any other text
    // deselects; then cbb_PipeChange.
    void pipeTextEdited(const QString &text);
    // The user chose another class: the metal flag takes that class's default (a pipe
    // such as concrete in the class 铸铁管 is then set back to non-metal by hand).
    void pipeTypeChanged();

    void addRow();    // 增加
    void deleteRow(); // 删除, after the user confirms
    void moveUp();    // 上移
    void moveDown();  // 下移

    // 保存: checks the form and writes the section named like the material box's text into
    // the user pipe file. A form that fails a check is reported (the current cell moves
    // to the wrong one) and nothing is written. True when the file was written.
    bool save();
    // The name the last successful save wrote.
    QString savedName;

    // The message of the first thing that keeps the form from being saved, with the cell
    // it concerns (row -1 when it is no cell); empty when the form can be saved.
    struct Fault {
        QString message;
        int row = -1, column = 0;
    };
    Fault check() const;

private:
    FormulaDatabase &m_database;
    PipeCatalogue &m_catalogue;
    ToolUserInterface &m_ui;
};

// The main window's material list anew after the editor saved `savedName`: the catalogue's
// list, the ditch entries of the outdoor modes appended again, the entry that was selected
// still selected; the main window recalculates when that entry is the saved material.
void RefreshMaterialsAfterSave(StormCalcModel &main, const QString &savedName);

// The editor's own list after a save: the main window's list without the ditches; the
// typed or chosen text stays.
void RefreshEditorMaterials(PipeInfoModel &editor, const ComboState &mainPipeBox);

} // namespace pluvenor
