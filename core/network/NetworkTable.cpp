/*
 * Holds the network line as rows of text cells, together with the free functions that format,
 * parse and check those cell texts. NetworkTable keeps data rows 1..rowCount(), while row 0 reads
 * as the headings. It also keeps a revision counter that every change bumps, and a basis list that
 * calculation fills in row order through beginCalculation and recordSegment. changedFrom cuts that
 * list back whenever a row changes. Delete, move and insert call changedFrom, then Renumber so
 * that positional ids follow their rows; the shown operations keep at least one row.
 */
#include "network/NetworkTable.h"

#include "common/NumberText.h"
#include "engine/TAllData.h"
#include "network/NetworkTopology.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

const QStringList &NetworkHeadings()
{
    // Built once; cell(0, column) indexes it by column number, so its order must match the column
    // constants.
    static const QStringList headings = {
        u"管段编号"_s,        u"管段长度m"_s,   u"本段面积ha"_s,     u"转输面积ha"_s,    u"重现期Y"_s,
        u"汇流时间min"_s,     u"管内时间min"_s, u"暴雨强度L/s.ha"_s, u"径流系数"_s,      u"平均径流系数"_s,
        u"单位流量L/s.ha"_s,  u"附加流量L/s"_s, u"设计流量L/s"_s,    u"管(沟)材质"_s,    u"管径|沟底宽(m)"_s,
        u"内径mm|沟W×H(m)"_s, u"坡度‰"_s,       u"流速m/s"_s,        u"排水能力L/s"_s,   u"管道坡降m"_s,
        u"起点井号"_s,        u"终点井号"_s,    u"起点地面标高m"_s,  u"终点地面标高m"_s, u"起点管内底标高m"_s,
        u"终点管内底标高m"_s, u"起点埋深m"_s,   u"终点埋深m"_s,      u"跌水m"_s,         u"管段类型"_s,
        u"道路类型"_s,        u"明沟衬砌"_s,    u"明沟总深m"_s,      u"校核"_s,          u"给定起点管内底标高m"_s,
    };
    return headings;
}

QString NoValueText()
{
    return u"—"_s;
}

bool IsStoredExtraColumn(int column)
{
    // Columns past the base ones count as stored extras, except the drop and check columns.
    return column >= NetworkBaseColumnCount && column < NetworkColumnCount && column != ColDrop && column != ColCheck;
}

bool UsesExtraColumns(const NetworkTable &table)
{
    // The first non-empty stored extra cell in any data row answers true, so drop or check values
    // alone leave the result false.
    for (int r = 1; r <= table.rowCount(); ++r)
        for (int c = NetworkBaseColumnCount; c < NetworkColumnCount; ++c)
            if (IsStoredExtraColumn(c) && !table.cell(r, c).isEmpty())
                return true;
    return false;
}

QString FormatElevation(double metres)
{
    // A negative value is formatted by its magnitude, so -0.0004 gives "0.000" rather than
    // "-0.000", while -1.25 gives "-1.250".
    if (metres < 0) {
        const QString mirror = FormatFixed(-metres, 3);
        return mirror == u"0.000"_s ? mirror : u'-' + mirror;
    }
    return FormatFixed(metres, 3);
}

std::optional<double> ElevationOfText(const QString &text)
{
    const auto v = ParseDecimal(text);
    // Rejects unparsable text and any magnitude of 100000 or more.
    return v && std::abs(*v) < 1e5 ? v : std::nullopt;
}

std::optional<double> MinCoverOfText(const QString &text)
{
    const auto v = ParseDecimal(text);
    // A minimum cover may be zero but not negative, checked at two decimals.
    return v && IsNetworkInputValue(*v, 2, true) ? v : std::nullopt;
}

QString MinCoverInvalidText()
{
    return u"[最小覆土]数值有误，请检查！"_s;
}

QString StartInvertInvalidText()
{
    return u"[起点管内底标高]数值有误，请检查！"_s;
}

QString DefaultMinCoverText()
{
    return u"0.70"_s;
}

bool IsManholeId(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() <= 32 || c == u',' || c == u'"' || c == u'，' || c.isSpace())
            return false;
    return true;
}

QString UnwritableTextProblem(const QString &text, bool basicPlaneOnly)
{
    // Returns an empty string when the text can be written; otherwise a message naming the first
    // bad code point in upper-case hex padded to four digits, e.g. a tab gives U+0009.
    const auto problem = [](char32_t u) {
        return u"含有不能保存的字符（U+%1）"_s.arg(QString::number(uint(u), 16).toUpper().rightJustified(4, u'0'));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) || QChar::isLowSurrogate(c)) {
            // A pair is a character outside the basic plane; a lone half cannot be written at all.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                const char32_t u = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                // With basicPlaneOnly, any character outside the basic plane is refused; otherwise
                // only a non-character is.
                if (basicPlaneOnly || QChar::isNonCharacter(u))
                    return problem(u);
                ++i;
                continue;
            }
            return problem(c);
        }
        // C0 and C1 control characters and non-characters are refused in either mode.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || QChar::isNonCharacter(c))
            return problem(c);
    }
    return QString();
}

QString FormatSlope(double permille)
{
    const QString two = FormatFixed(permille, 2);
    // Two decimals with one trailing zero dropped: 2.50 → "2.5", 3.00 → "3.0", 1.25 stays "1.25".
    return two.endsWith(u'0') ? two.chopped(1) : two;
}

bool IsSlopeInRange(double permille)
{
    // The check uses the two-decimal value, so 0.004 rounds to 0.00 and fails although it is
    // positive.
    const double held = RoundHalfUp(permille, 2);
    return std::isfinite(held) && held > 0 && held <= MaxSlopePermille;
}

QString SlopeRangeText()
{
    return u"坡度应大于0‰且不大于%1‰"_s.arg(GeneralNumberText(MaxSlopePermille));
}

QString LengthRangeText()
{
    return u"管段长度应大于0"_s;
}

QString TextAfterMarker(const QString &text, const QString &marker)
{
    // Returns the text after the first occurrence of marker, up to the next space or the end;
    // "矩形明沟 n=0.013" with marker "n=" gives "0.013".
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return QString();
    const qsizetype from = at + marker.size();
    qsizetype to = text.indexOf(u' ', from);
    if (to < 0)
        to = text.size();
    return text.mid(from, to - from);
}

bool IsNetworkInputValue(double x, int decimals, bool zeroAllowed)
{
    if (!std::isfinite(x) || x < 0 || (x == 0 && !zeroAllowed))
        return false;
    // The value scaled by 10^decimals must stay below 1e15; with three decimals, 1e12 and above
    // fail.
    return x * std::pow(10.0, decimals) < 1e15;
}

int DitchKindOfCell(const QString &materialCell)
{
    // Trapezoid is tested first, so a cell naming both ditch kinds counts as trapezoidal.
    if (materialCell.contains(TrapezoidDitch))
        return 2;
    if (materialCell.contains(RectDitch))
        return 1;
    return 0;
}

QString SegmentNumber(int row)
{
    // Row 3 gives "3-4".
    return QString::number(row) + u'-' + QString::number(row + 1);
}

QString NewSegmentId(const QString &startManhole, const QString &endManhole, int row)
{
    const QString from = startManhole.trimmed(), to = endManhole.trimmed();
    // Both trimmed manholes are needed: "W1" and "W2" give "W1-W2", while "W1" with an empty end
    // at row 5 gives "5-6".
    return from.isEmpty() || to.isEmpty() ? SegmentNumber(row) : from + u'-' + to;
}

NetworkTable::NetworkTable() : m_rows(1) { }

const QString &NetworkTable::cell(int row, int column) const
{
    static const QString none;
    // Out-of-range reads return a static empty string instead of failing.
    if (column < 0 || column >= NetworkColumnCount)
        return none;
    if (row == 0)
        return NetworkHeadings()[column];
    if (row < 1 || row > rowCount())
        return none;
    return m_rows[size_t(row - 1)][size_t(column)];
}

void NetworkTable::setCell(int row, int column, const QString &text)
{
    if (row < 1 || row > rowCount() || column < 0 || column >= NetworkColumnCount)
        return;
    QString &cell = m_rows[size_t(row - 1)][size_t(column)];
    // Writing the text a cell holds changes nothing (a modify confirmed unchanged, a
    // calculation that gives the same results).
    if (cell == text)
        return;
    cell = text;
    // The check result is the calculation's verdict on the row, not a change of it: what
    // the calculation recorded stands.
    if (column == ColCheck) {
        ++m_revision;
        return;
    }
    changedFrom(row);
}

void NetworkTable::changedFrom(int row)
{
    ++m_revision;
    // Only rows inside the recorded basis have records to drop; in a chain, changing row 4 with
    // six recorded keeps three.
    if (row >= 1 && size_t(row) <= m_basis.size()) {
        // In a branched line a row may flow into one above it: every row may depend on it.
        m_basis.resize(IsChainTable(*this) ? size_t(row - 1) : 0);
    }
}

void NetworkTable::beginCalculation(const NetworkCalcSettings &settings)
{
    // After this, recordSegment must be called for rows 1, 2, 3 in order.
    m_basis.clear();
    m_settings = settings;
    m_deletedSinceCalc = false;
}

void NetworkTable::recordSegment(int row, const SegmentBasis &basis)
{
    // Only the next unrecorded row is accepted, so skipped or repeated rows are ignored and the
    // basis stays a prefix of the rows.
    if (row == calculatedRows() + 1 && row <= rowCount())
        m_basis.push_back(basis);
}

bool NetworkTable::IsNetworkEmpty() const
{
    // Only the id cell is tested; other cells of the single row may hold text.
    return m_rows.size() == 1 && m_rows[0][ColSegment].trimmed().isEmpty();
}

bool NetworkTable::DeleteSegment(int currentRow, NetworkUserInterface &ui)
{
    // Returns false when there is nothing to delete or the user cancels.
    if (currentRow < 1 || currentRow > rowCount() || IsNetworkEmpty())
        return false;
    const QString question = u"确定要删除管段“%1”吗？"_s.arg(cell(currentRow, ColSegment).trimmed());
    if (!ui.askOkCancel(NetworkIcon::Warning, u"删除"_s, question))
        return false;
    // Runs before the erase, while currentRow still names the deleted row.
    changedFrom(currentRow);
    m_deletedSinceCalc = true;
    if (rowCount() == 1) {
        // The only row is blanked rather than removed, so the table keeps one row.
        m_rows[0] = Row();
    } else {
        // The rows below move up with their ids; the numbers of a chain stay positional.
        m_rows.erase(m_rows.begin() + (currentRow - 1));
        Renumber();
    }
    notifyChanged();
    return true;
}

namespace {
void swapData(NetworkTable::Row &a, NetworkTable::Row &b)
{
    // Whole rows swap, ids included; Renumber afterwards rewrites only positional or empty ids.
    std::swap(a, b);
}
} // namespace

int NetworkTable::MoveSegmentUp(int currentRow)
{
    // Returns the new current row, or the given one when nothing moved; row 1 cannot move up.
    if (currentRow < 2 || currentRow > rowCount() || IsNetworkEmpty())
        return currentRow;
    swapData(m_rows[size_t(currentRow - 1)], m_rows[size_t(currentRow - 2)]);
    // The upper of the two swapped rows is the first one that changed.
    changedFrom(currentRow - 1);
    Renumber();
    notifyChanged();
    return currentRow - 1;
}

int NetworkTable::MoveSegmentDown(int currentRow)
{
    if (currentRow < 1 || currentRow >= rowCount() || IsNetworkEmpty())
        return currentRow;
    swapData(m_rows[size_t(currentRow - 1)], m_rows[size_t(currentRow)]);
    changedFrom(currentRow);
    Renumber();
    notifyChanged();
    return currentRow + 1;
}

bool NetworkTable::ClearAllData(NetworkUserInterface &ui)
{
    if (!ui.askOkCancel(NetworkIcon::Warning, u"确认"_s, u"确定要清空所有的数据吗？"_s))
        return false;
    // Resets to one blank row and also clears the line inputs, file name and title, and zeroes the
    // totals' texts.
    m_rows.assign(1, Row());
    changedFrom(1);
    minCover.clear();
    startInvert.clear();
    fileName.clear();
    bookTitle = {};
    totalArea = u"0.0000"_s;
    totalLength = u"0.00"_s;
    notifyChanged();
    return true;
}

void NetworkTable::setLineInputs(const QString &cover, const QString &invert)
{
    // An unchanged pair does nothing; otherwise the revision is bumped, and the basis is dropped
    // only when some row holds a start ground elevation.
    if (cover == minCover && invert == startInvert)
        return;
    minCover = cover;
    startInvert = invert;
    ++m_revision;
    for (const Row &r : m_rows)
        if (!r[ColGroundStart].isEmpty()) {
            m_basis.clear();
            break;
        }
}

void NetworkTable::setBookTitle(const BookTitle &title)
{
    if (title == bookTitle)
        return;
    bookTitle = title;
    ++m_revision;
}

int NetworkTable::appendRow()
{
    m_rows.emplace_back();
    // The new last row lies beyond any recorded basis, so only the revision moves.
    changedFrom(rowCount());
    return rowCount();
}

void NetworkTable::insertBlankRowBefore(int row)
{
    // An out-of-range row appends instead; unlike the delete and move operations, no listener is
    // notified here.
    if (row < 1 || row > rowCount()) {
        appendRow();
        return;
    }
    changedFrom(row);
    // The rows move down with their ids; the numbers of a chain stay positional.
    m_rows.insert(m_rows.begin() + (row - 1), Row());
    Renumber();
}

void NetworkTable::clearRow(int row)
{
    // Clearing an already blank row leaves the revision and the basis untouched.
    if (row >= 1 && row <= rowCount() && m_rows[size_t(row - 1)] != Row()) {
        m_rows[size_t(row - 1)] = Row();
        changedFrom(row);
    }
}

namespace {
// "3-4": an id of the positional form, which a row without manholes is renumbered by.
bool isRowNumberId(const QString &id)
{
    const qsizetype dash = id.indexOf(u'-');
    bool fromOk = false, toOk = false;
    const qlonglong from = id.left(dash).toLongLong(&fromOk), to = id.mid(dash + 1).toLongLong(&toOk);
    // Accepts only the canonical form n-(n+1): "3-4" passes, but "03-4" and "3-5" do not.
    return dash > 0 && fromOk && toOk && to == from + 1 && id == QString::number(from) + u'-' + QString::number(to);
}
} // namespace

void NetworkTable::Renumber()
{
    for (int r = 1; r <= rowCount(); ++r) {
        const Row &row = m_rows[size_t(r - 1)];
        const QString id = row[ColSegment].trimmed();
        const bool named = !row[ColStartManhole].trimmed().isEmpty() && !row[ColEndManhole].trimmed().isEmpty();
        // Empty ids, and positional ids of rows lacking either manhole, take the current position;
        // other ids stay. The writes go through setCell, so each rewritten id bumps the revision.
        if (id.isEmpty() || (!named && isRowNumberId(id)))
            setCell(r, ColSegment, SegmentNumber(r));
    }
}

void NetworkTable::setRows(std::vector<Row> rows)
{
    // An empty vector becomes a single blank row.
    if (rows.empty())
        rows.emplace_back();
    m_rows = std::move(rows);
    changedFrom(1);
    // Another table altogether (a file loaded): it was not calculated here.
    m_settings.reset();
    notifyChanged();
}

} // namespace pluvenor
