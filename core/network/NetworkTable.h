#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace pluvenor {

// The columns of the sewer-line table, in file and grid order. Units: lengths m, areas ha,
// P years, times min, intensities and unit flows L/s·ha, flows L/s, diameters mm, ditch
// widths and depths m, slopes ‰, velocities m/s, falls m.
enum NetworkColumn : int {
    ColSegment = 0,         // "1-2" by row (see Renumber), or a segment's own id ("Y5-Y2")
    ColLength = 1,          // FormatFixed 2
    ColArea = 2,            // own area, FormatFixed 4
    ColTransferArea = 3,    // area of all rows above, FormatFixed 4
    ColRepeatYear = 4,      // FormatFixed 1
    ColConcTime = 5,        // concentration time, FormatFixed 3
    ColFlowTime = 6,        // time in the segment, FormatFixed 3
    ColIntensity = 7,       // FormatFixed 2
    ColRunoff = 8,          // own runoff coefficient, FormatFixed 3
    ColAvgRunoff = 9,       // area-weighted, FormatFixed 3; NoValueText() below a segment without area
    ColUnitFlow = 10,       // FormatFixed 2; NoValueText() where ColAvgRunoff is
    ColExtraFlow = 11,      // additional flow of this segment only, FormatFixed 2
    ColDesignFlow = 12,     // FormatFixed 2
    ColMaterial = 13,       // pipe material name or ditch descriptor ("梯形明沟 n=0.013 m=2")
    ColDiameter = 14,       // pipe: prefix + nominal ("dn300"); ditch: bottom width
    ColInnerOrSection = 15, // pipe: diameter calculated with; ditch: "width×depth"
    ColSlope = 16,          // FormatSlope: 1 decimal, 2 when the slope has them
    ColVelocity = 17,       // FormatFixed 2
    ColCapacity = 18,       // FormatFixed 3
    ColFall = 19,           // FormatFixed 3
    // Manholes, elevations and design inputs (file version 1.20). All optional: a line whose
    // rows leave them empty is a chain in row order, written as version 1.10.
    ColStartManhole = 20,    // manhole id at the upper end: any text without blank, comma or quote
    ColEndManhole = 21,      // manhole id at the lower end
    ColGroundStart = 22,     // design ground at the start manhole (m), FormatFixed 3
    ColGroundEnd = 23,       // design ground at the end manhole (m), FormatFixed 3
    ColInvertStart = 24,     // pipe invert (ditch bottom) at the start (m), FormatFixed 3; computed
    ColInvertEnd = 25,       // computed, FormatFixed 3
    ColDepthStart = 26,      // ground − invert (m), FormatFixed 3
    ColDepthEnd = 27,        // computed, FormatFixed 3
    ColDrop = 28,            // drop at the start manhole (m), FormatFixed 3, "跌水井" appended above 1 m; not stored
    ColSegmentKind = 29,     // "干管" or "雨水口连接管"; empty: 干管
    ColRoadKind = 30,        // "车行道" or "人行道"; empty: 车行道
    ColDitchLining = 31,     // one of DitchLiningItems(); empty: 混凝土
    ColDitchTotalDepth = 32, // ditch depth with freeboard (m); empty: not given
    ColCheck = 33,           // "通过", "警告" or "错误" after a calculation; not stored
    // A source's start invert as the user gives it (m), FormatFixed 3; empty: by the cover
    // rule. Kept apart from column 24, which the calculation overwrites: a computed invert
    // read back as given would hold the line down when the ground is raised.
    ColGivenInvertStart = 34,
};
constexpr int NetworkColumnCount = 35;
// The columns of data files 1.10 and 1.00, and of a chain as printed and written before
// manholes and elevations existed.
constexpr int NetworkBaseColumnCount = 20;

// A result a segment does not have: "—" (the average runoff coefficient of a segment whose
// own and transferred areas are 0, which carries additional flows only).
QString NoValueText();

// The column headings, the names of the columns in the data file as well.
const QStringList &NetworkHeadings();

// Columns 20…34 that the data file stores (all but the drop and the check, which a
// calculation writes).
bool IsStoredExtraColumn(int column);
// Any row holds a text in one of the stored columns 20…34: the line needs file version 1.20.
class NetworkTable;
bool UsesExtraColumns(const NetworkTable &table);

// The fixed choices of the optional input columns are the design checks' own:
// SegmentKindItems(), RoadKindItems() and DitchLiningItems() (checks/DesignChecks.h).
// An elevation or a depth in metres with 3 decimals, rounded half away from zero (an
// elevation below the datum rounds as its mirror above it).
QString FormatElevation(double metres);
// An elevation typed or read (m): a number that may lie below the datum but not 100 km off
// it; none otherwise.
std::optional<double> ElevationOfText(const QString &text);
// The line's 最小覆土 box (m): a number the row inputs allow with 2 decimals, 0 allowed.
std::optional<double> MinCoverOfText(const QString &text);
// What the two line-input boxes say of a value they refuse (without "出错：").
QString MinCoverInvalidText();    // "[最小覆土]数值有误，请检查！"
QString StartInvertInvalidText(); // "[起点管内底标高]数值有误，请检查！"

// The smallest cover over a pipe crown when the line gives none (m), and its box text.
constexpr double DefaultMinCover = 0.70;
QString DefaultMinCoverText(); // "0.70"

// A manhole id: not empty, and without a blank, a control character, a comma or a double
// quote (the separators of the data file and of the printed table).
bool IsManholeId(const QString &text);

// What a text cell of the line (a manhole id, a segment id, a material name) may not hold,
// because a writer of the line could not carry it: an SVG or an XML book refuses control
// characters and noncharacters such as U+FFFE/U+FFFF, and a lone surrogate changes on the
// next save. The ids are drawn into the profile, whose DXF of R12 cannot carry a character
// outside the basic plane either (basicPlaneOnly); a material name is not, and the data
// file keeps such a character in UTF-8. Empty when the text is fine; else the reason, e.g.
// "含有不能保存的字符（U+FFFF）".
QString UnwritableTextProblem(const QString &text, bool basicPlaneOnly = true);

// Slopes are kept to 0.01‰ as typed; the steepest slope the line takes (‰). Steeper than
// 1 : 3.3 is no sewer but a key held down (3333‰ gave 25 m/s and inverts of −140 m).
constexpr double MaxSlopePermille = 300;
// A slope as its column holds it (‰): rounded half up to 0.01‰, written with one decimal
// when that holds it exactly (3.0, 2.5: the form of every line saved before) and with two
// otherwise (0.75).
QString FormatSlope(double permille);
// A slope the line takes, as its column would hold it: above 0 and at most the bound.
bool IsSlopeInRange(double permille);
// What the messages say of a slope or a length out of range (no "出错：", no full stop).
QString SlopeRangeText();  // "坡度应大于0‰且不大于300‰"
QString LengthRangeText(); // "管段长度应大于0"

// The text after the first occurrence of marker up to the next blank or the end
// ("n=", "m=", "×"); empty when the marker is absent.
QString TextAfterMarker(const QString &text, const QString &marker);

// 0 pipe, 1 rectangular ditch, 2 trapezoidal ditch, by whether the material cell contains a
// ditch name (a text holding both counts as trapezoidal).
int DitchKindOfCell(const QString &materialCell);

// Segment number of data row i: "i-(i+1)".
QString SegmentNumber(int row);
// The id of a new segment at data row `row` whose id is not given: its manholes joined by
// "-" ("Y5-Y2") when both are named, else the row's number.
QString NewSegmentId(const QString &startManhole, const QString &endManhole, int row);

// A number of an input column (length, areas, P, runoff coefficient, additional flow,
// slope, ditch width, roughness, side slope, depth), written with `decimals` decimals
// (0 for the general form): finite, not negative, not 0 unless zeroAllowed, and with at
// most 15 significant digits before its decimals end (|x|·10^decimals < 10^15), so that
// its text reads back exactly and nothing computed from it overflows into "inf". Nothing
// that large is a drainage design.
bool IsNetworkInputValue(double x, int decimals, bool zeroAllowed);

// What one segment's intensity was calculated with: kept beside the table (not in the data
// file), so that the calculation book states what was used rather than what is selected now.
struct SegmentBasis {
    QString formulaText;     // display text of the formula (A_显示公式), or the lookup-table note
    double returnPeriod = 0; // P (years)
    QString province, city;
    bool operator==(const SegmentBasis &) const = default;
};

// The main window's settings a calculation of the table depends on besides the cells: when
// one of them changes, every segment needs calculating again.
struct NetworkCalcSettings {
    QString province, city;
    QString formula; // the formula the list selects (its display text), or the automatic choice
    QString t1;      // 地面集水t1 as a number text
    bool byInner = true;
    bool operator==(const NetworkCalcSettings &) const = default;
};

// OK/Cancel questions and message boxes of the network operations. The window implements
// them with message boxes (Cancel the default button), tests with scripted answers.
enum class NetworkIcon { Error, Warning, Information, Question };
class NetworkUserInterface {
public:
    virtual ~NetworkUserInterface() = default;
    virtual void showMessage(NetworkIcon icon, const QString &caption, const QString &text) = 0;
    // True when the user chose OK.
    virtual bool askOkCancel(NetworkIcon icon, const QString &caption, const QString &text) = 0;
    // File dialogs; an empty text when the user cancelled. filter is in the
    // "描述|*.ext|描述|*.*" form of the program's dialogs.
    virtual QString askSaveFileName(const QString &proposedName, const QString &filter) = 0;
    virtual QString askOpenFileName(const QString &filter) = 0;
    // A question with buttons of its own: the index of the button chosen, -1 when the box
    // was closed without one. Where nobody can answer, nothing is chosen.
    virtual int askChoice(NetworkIcon icon, const QString &caption, const QString &text, const QStringList &buttons,
                          int defaultButton)
    {
        (void)icon, (void)caption, (void)text, (void)buttons, (void)defaultButton;
        return -1;
    }
};

// The network table: row 0 the headings, rows 1…n the segments in chain order, every value
// a cell text. A new table has one blank data row; it never has fewer. The window's grid
// is a view of this object; every operation (row operations, the row dialog's action, the
// calculation, a load) calls the change listener once when done.
class NetworkTable {
public:
    using Row = std::array<QString, NetworkColumnCount>;

    NetworkTable();

    // Data rows n (at least 1); the grid has n + 1 rows with the headings.
    int rowCount() const { return int(m_rows.size()); }
    // Row 0 gives the headings; rows outside 0…n an empty text. The reference stands until
    // the next change of the table's rows (a text set in the cell, a row added or removed):
    // a calculation reads hundreds of thousands of cells, and a copy costs two atomic counts.
    const QString &cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    const Row &dataRow(int row) const { return m_rows[size_t(row - 1)]; }

    // One data row whose trimmed column 0 is empty.
    bool IsNetworkEmpty() const;

    // The totals below the grid: 管(沟)总长度 (m) and 区域总面积 (ha).
    QString totalLength = QStringLiteral("0.00");
    QString totalArea = QStringLiteral("0.00");

    // The file the line was loaded from or last saved as (the save dialog proposes it);
    // empty for a new or cleared line.
    QString fileName;

    // The line inputs of the elevations, the boxes 最小覆土 and 起点管内底标高 over the grid,
    // kept in the data file's title line: the smallest cover over a pipe crown (m; empty:
    // DefaultMinCover) and the invert given for the first source segment of the line (m;
    // empty: none, the cover rule sets it).
    QString minCover;
    QString startInvert;
    // The boxes changed: a change of the line like a change of its cells (the elevations of a
    // calculated line need calculating again).
    void setLineInputs(const QString &cover, const QString &invert);

    // The calculation book's title block, kept in the data file's title line (version 1.20):
    // 工程名称 and the names of 设计, 校对 and 审核; an empty one is a blank the book leaves to
    // be filled in by hand.
    struct BookTitle {
        QString project, designer, checker, reviewer;
        bool operator==(const BookTitle &) const = default;
        bool isEmpty() const { return *this == BookTitle(); }
    };
    BookTitle bookTitle;
    // The fields changed: the line is to be saved again; its calculation stands.
    void setBookTitle(const BookTitle &title);

    // --- row operations (current row 1-based, as the grid's selected row) ------------
    // Asks "确定要删除管段“%s”吗？"; on OK moves the rows below up (column 0 stays positional).
    // Nothing on an empty table or a row outside 1…n. True when a row was deleted.
    bool DeleteSegment(int currentRow, NetworkUserInterface &ui);
    // Swap columns 1…19 with the row above / below; return the row to select (the same
    // row when nothing moved).
    int MoveSegmentUp(int currentRow);
    int MoveSegmentDown(int currentRow);
    // Asks "确定要清空所有的数据吗？"; on OK one blank data row and the totals "0.00" (length)
    // and "0.0000" (area). True when cleared.
    bool ClearAllData(NetworkUserInterface &ui);

    // --- building blocks of the row dialog and the file reader (no listener call; the
    // operation that uses them calls notifyChanged when it is done) ------------------
    int appendRow();                    // a blank row at the end; its index
    void insertBlankRowBefore(int row); // rows row…n move down with their cells and ids
    void clearRow(int row);
    // Column 0: an empty id, and the row number ("3-4") of a row that names no manholes, is
    // the row's number; any other id (a segment named by its manholes or as typed, an id
    // imported) stays with its segment. Delete, move and insert renumber so.
    void Renumber();
    // Replaces all data rows (at least one); column texts as given. The table counts as
    // never calculated.
    void setRows(std::vector<Row> rows);

    // --- what the last 初算/复算 used ------------------------------------------------
    // Rows 1…calculatedRows() stand as the last calculation left them, each with what its
    // intensity was calculated with. A change of a row's cells, or a row inserted, deleted
    // or moved, ends that run at the row above it (the rows below depend on the rows above).
    int calculatedRows() const { return int(m_basis.size()); }
    const std::vector<SegmentBasis> &segmentBasis() const { return m_basis; }
    // The settings of the last calculation; none before the first.
    const std::optional<NetworkCalcSettings> &calcSettings() const { return m_settings; }
    // A segment was deleted since: the totals still count it, also when every row left
    // stands as calculated (the last one deleted).
    bool segmentDeletedSinceCalculation() const { return m_deletedSinceCalc; }
    // A calculation starts: the record is forgotten, the settings kept for the comparison.
    void beginCalculation(const NetworkCalcSettings &settings);
    // Row `row` is calculated with `basis`; rows are recorded in order from row 1.
    void recordSegment(int row, const SegmentBasis &basis);

    // --- saved state -----------------------------------------------------------------
    // The table holds data that differ from the file last saved or loaded (or that were
    // never saved). An empty table has nothing to save.
    bool changedSinceSaved() const { return m_revision != m_savedRevision && !IsNetworkEmpty(); }
    void markSaved() { m_savedRevision = m_revision; }

    // Called after every operation that changed cells, rows or totals (a view resets
    // itself); one listener, NetworkTableModel installs itself.
    void setChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }
    void notifyChanged() const
    {
        if (m_changed)
            m_changed();
    }

private:
    // Cells of `row` and below changed: the calculated run ends above it.
    void changedFrom(int row);

    std::vector<Row> m_rows;
    std::function<void()> m_changed;
    std::vector<SegmentBasis> m_basis;
    std::optional<NetworkCalcSettings> m_settings;
    bool m_deletedSinceCalc = false;
    quint64 m_revision = 0, m_savedRevision = 0;
};

} // namespace pluvenor
