#pragma once
#include "hydraulics/PipeCatalogue.h"
#include "network/NetworkTable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace pluvenor {

// The input fields of the row dialog (TFormAddDetailData), top to bottom.
enum class RowField {
    PipeLength,    // edt_PipeLength, with the unit box cbb_PipeLengthUnit ("m", "km")
    WaterArea,     // edt_WaterArea, with cbb_WaterAreaUnit ("ha", "m2")
    RepeatYear,    // edt_RepeatYear, "年"
    JingLiuXiShu,  // edt_JingLiuXiShu
    Pipe,          // cbb_Pipe, the material list
    Diameter,      // cbb_Diameter: pipes, modify mode only
    GouShen,       // EditGouShen, effective depth (m): ditches, modify mode only
    GouKuan,       // EditGouKuan, bottom width (m): ditches
    BianPoXiShu,   // EditBianPoXiShu: trapezoidal ditch
    GouCuCaoXiShu, // EditGouCuCaoXiShu: ditches
    HengGuanPoDu,  // edt_HengGuanPoDu, "‰(千分)"
    ZhuanFlow,     // edt_ZhuanFlow, "L/s"
    // The optional group beside them (manholes, elevations, design inputs). An empty field
    // leaves its column empty, so a line entered without them stays a line of today.
    StartManhole,    // edt_StartManhole, 起点井号
    EndManhole,      // edt_EndManhole, 终点井号
    GroundStart,     // edt_GroundStart, 起点地面标高 (m)
    GroundEnd,       // edt_GroundEnd, 终点地面标高 (m)
    InvertStart,     // edt_InvertStart, a source segment's given 起点管内底标高 (m)
    SegmentKind,     // cbb_SegmentKind: 干管 / 雨水口连接管
    RoadKind,        // cbb_RoadKind: 车行道 / 人行道
    DitchLining,     // cbb_DitchLining: the eight linings; ditches
    DitchTotalDepth, // edt_DitchTotalDepth, 明沟总深 (m); ditches
    SegmentId,       // edt_SegmentId, 管段编号: empty for the one NewSegmentId gives
};
constexpr int RowFieldCount = int(RowField::SegmentId) + 1;

// What the row dialog takes from the main window's mode-4 boxes (see
// NetworkRowDefaultsOf in StormCalcModelNetworkDriver.h).
struct NetworkRowDefaults {
    QStringList materials;   // cbb_Pipe: pipe materials, then "矩形明沟", "梯形明沟"
    int materialIndex = 0;   // the default material's index
    QString slope;           // EditHengGuanPoDu
    QString repeatYear;      // EditRepeatYear
    QString ditchWidth;      // EditGouKuan
    QString ditchRoughness;  // EditGouCuCaoXiShu
    bool calcByInner = true; // chk_CalcByInner
};

// Loads a pipe material by name (PipeCatalogue::LoadPipeMaterial); throws pluvenor::Error.
using PipeMaterialLoader = std::function<TPipeMaterial(const QString &)>;

// The row dialog without a window: its field texts, lists, layout and the rules of its
// action button. The window copies widget texts into the fields, calls the operation and
// renders the state back.
class NetworkRowForm {
public:
    enum class Mode { Add, Insert, Modify };

    struct FieldError {
        RowField field;
        QString message; // "出错：[管段长度]数值有误，请检查！": balloon at the field (focus there)
    };
    static constexpr int BalloonMilliseconds = 5000;

    // A dialog in add mode with the defaults of the main window (OpenAddDialog). An
    // insert-mode dialog is prepared the same way (OpenInsertDialog), a modify-mode one
    // by ForModify.
    NetworkRowForm(Mode mode, const NetworkRowDefaults &defaults, PipeMaterialLoader loader);

    // mni_InsertRowClick: insert mode, or add mode when the table is empty or no data
    // row is current.
    static NetworkRowForm ForInsert(const NetworkTable &table, int currentRow, const NetworkRowDefaults &defaults,
                                    PipeMaterialLoader loader);
    // OpenModifyDialog: the fields filled from the current row; nothing when the table is
    // empty or no data row is current.
    static std::optional<NetworkRowForm> ForModify(const NetworkTable &table, int currentRow,
                                                   const NetworkRowDefaults &defaults, PipeMaterialLoader loader);

    Mode mode() const { return m_mode; }
    // Switches an existing dialog to another mode (an insert reusing a closed modify
    // dialog keeps its values); caption, button and layout follow.
    void setMode(Mode mode);
    QString caption() const;    // "添加数据", "插入数据", "修改数据"
    QString actionText() const; // "添加", "插入", "修改"

    // --- fields ---------------------------------------------------------------------
    QString &text(RowField f) { return m_texts[size_t(f)]; }
    const QString &text(RowField f) const { return m_texts[size_t(f)]; }
    QString lengthUnit = QStringLiteral("m"); // "m" or "km"
    QString areaUnit = QStringLiteral("m2");  // "ha" or "m2"
    QStringList materials;
    int materialIndex = -1;
    QStringList diameters;      // prefix + nominal diameter, catalogue order
    QStringList innerDiameters; // beside them
    int diameterIndex = -1;
    bool calcByInner = true;

    static const QStringList &LengthUnits(); // "m", "km"
    static const QStringList &AreaUnits();   // "ha", "m2"

    QString selectedMaterial() const;
    QString materialHint() const { return selectedMaterial(); }
    // 0 pipe, 1 "矩形明沟", 2 "梯形明沟" (the list entry compared exactly).
    int kind() const;

    // Picks a material (cbb_PipeChange): the layout follows; for a pipe the diameter list
    // is loaded and its first entry selected; a ditch leaves it alone. Throws
    // pluvenor::Error when the material cannot be read.
    void selectMaterial(int index);
    void cbb_PipeChange();

    // --- layout -----------------------------------------------------------------------
    // The rows shown below the material row, top to bottom (LayoutRowDialog); the fields
    // above it (length, area, return period, runoff coefficient) always show. Diameter and
    // effective depth show in modify mode only: add and insert store neither, so an insert
    // is laid out like an add.
    std::vector<RowField> rowsBelowMaterial() const;
    bool isShown(RowField f) const;
    QString slopeLabel() const;               // "管道坡度:" or "明沟坡度"
    static QString labelOf(RowField f);       // "管段长度：", …
    static QString unitOf(RowField f);        // "年", "m", "‰(千分)", "L/s"; empty if none
    static QString placeholderOf(RowField f); // text hint shown when the box is empty
    static QString hintOf(RowField f);        // tool tip, empty if none
    // The optional fields of the group beside the others, top to bottom, and which of them
    // show (the lining and the total depth for ditches only).
    static const std::vector<RowField> &OptionalFields();
    // A drop-down field's entries (the first the one an empty cell means, the linings'
    // 混凝土 last); empty for an edit field. The field's text is its cell: empty for the
    // entry an empty cell means.
    static const QStringList &ChoicesOf(RowField f);
    static int DefaultChoiceOf(RowField f);

    // The key filter of length, area, runoff coefficient and return period: digits, "."
    // and backspace only. Other fields take any key.
    static bool KeyAccepted(RowField f, QChar key);

    // --- the action button ---------------------------------------------------------
    // Checks every field the action reads (the return period and, in modify mode for a
    // ditch, the effective depth too), stopping at the first that is no valid input of the
    // line (a number that IsNetworkInputValue accepts as its column will hold it: no
    // negative value, a positive slope, return period, roughness and depth), and rewrites
    // the checked texts in general form ("30." → "30", "0.650" → "0.65"; the depth to the
    // millimetre).
    std::optional<FieldError> Validate();

    // btn_AddClick: validates, then (only when every field is valid) chooses the target
    // row (add: the blank row of an empty table or a new last row; insert: a new row
    // before currentRow; modify: currentRow), empties it, renumbers column 0 and writes
    // the input columns. The table is not touched when a field is invalid. Returns the
    // row written.
    struct ActionResult {
        std::optional<FieldError> error;
        int targetRow = 0;
    };
    ActionResult btn_AddClick(NetworkTable &table, int currentRow);

    // Fills the fields from a data row as OpenModifyDialog does.
    void FillFromRow(const NetworkTable &table, int row);

private:
    // The action's writing, after the checks: the target row chosen, emptied and written
    // (0 when modify has no row); no listener call.
    int writeRow(NetworkTable &table, int currentRow);

    Mode m_mode;
    std::array<QString, RowFieldCount> m_texts;
    NetworkRowDefaults m_defaults;
    PipeMaterialLoader m_loader;
};

// Column 13 of a ditch row: "矩形明沟 n=0.013" or "梯形明沟 n=0.013 m=2".
QString DitchDescriptor(const QString &ditchName, const QString &roughness, const QString &sideSlope);

} // namespace pluvenor
