/*
 * Adapts a NetworkTable to Qt's item views without copying it. Every cell is read from the table
 * on demand, and row r of the model is data row r+1 of the table. When the table reports a change,
 * its listener makes the model reset. Two other cases update in place: greying rows from a given
 * row on, and the 校核 cell's colour and tooltip. Free functions choose the visible columns in their
 * order and size them from the headings.
 */
#include "network/NetworkTableModel.h"

#include "network/NetworkChecks.h"

#include <QColor>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

NetworkTableModel::NetworkTableModel(NetworkTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    // The table holds one listener. Any table operation then resets the whole view, so row
    // inserts, deletes and moves need no separate signals.
    m_table.setChangeListener([this] {
        beginResetModel();
        endResetModel();
    });
}

NetworkTableModel::~NetworkTableModel()
{
    // Cleared here because the listener captures this model; a later table change would otherwise
    // call into a destroyed object.
    m_table.setChangeListener(nullptr);
}

int NetworkTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int NetworkTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NetworkColumnCount;
}

QVariant NetworkTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Model rows are 0-based and the table keeps the headings in row 0, so tableRow adds one
    // before the cell is read.
    if (role == Qt::DisplayRole)
        return m_table.cell(tableRow(index.row()), index.column());
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        if (c == ColMaterial || c == ColSegmentKind || c == ColRoadKind || c == ColDitchLining || c == ColDrop)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (c == ColSegment || c == ColStartManhole || c == ColEndManhole || c == ColCheck)
            return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    // m_greyFrom is a 1-based table row; 0 switches greying off, so the test for a positive value
    // comes first.
    if (role == Qt::ForegroundRole && m_greyFrom > 0 && tableRow(index.row()) >= m_greyFrom)
        return QColor(Qt::gray);
    // The 校核 cell: coloured by its result, its tooltip listing the findings.
    if (index.column() == ColCheck && (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
        const int row = tableRow(index.row());
        const QString result = m_table.cell(row, ColCheck);
        if (role == Qt::BackgroundRole) {
            const QColor colour = CheckResultColour(result);
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        // The findings are recomputed from the row each time the tooltip is asked for, and only
        // when the cell holds a result and a lookup is set.
        if (!result.isEmpty() && m_checkLookup)
            return NetworkCheckToolTip(CheckNetworkRow(m_table, row, m_checkLookup));
    }
    return QVariant();
}

void NetworkTableModel::setGreyFromRow(int row)
{
    // Returning early avoids repainting the whole grid when the boundary has not moved.
    if (row == m_greyFrom)
        return;
    m_greyFrom = row;
    // Only the foreground role changes, so a dataChanged over every cell is enough and the view
    // keeps its selection and scroll position, which a reset would lose.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, NetworkColumnCount - 1), {Qt::ForegroundRole});
}

QVariant NetworkTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < NetworkColumnCount ? QVariant(NetworkHeadings()[section]) : QVariant();
    // Row headers count from 1, matching the table's data rows.
    return section + 1;
}

std::vector<int> NetworkGridColumns(const NetworkTable &table)
{
    // Which columns hold a text in any row: one pass over the table, which the window
    // asks after every change.
    std::array<bool, NetworkColumnCount> filled{};
    for (int r = 1; r <= table.rowCount(); ++r) {
        const NetworkTable::Row &row = table.dataRow(r);
        for (int c = NetworkBaseColumnCount; c < NetworkColumnCount; ++c)
            filled[size_t(c)] = filled[size_t(c)] || !row[size_t(c)].isEmpty();
    }
    const auto used = [&](int from, int to) {
        for (int c = from; c <= to; ++c)
            if (filled[size_t(c)])
                return true;
        return false;
    };
    // The resulting order is 0, 20–21, 1–19, the elevation block, then 29–33. For example, a table
    // with only a given invert yields …19, 22, 23, 34, 24, 25, 26, 27, 28.
    std::vector<int> columns{ColSegment};
    if (used(ColStartManhole, ColEndManhole))
        columns.insert(columns.end(), {ColStartManhole, ColEndManhole});
    for (int c = ColLength; c < NetworkBaseColumnCount; ++c)
        columns.push_back(c);
    if (used(ColGroundStart, ColDrop) || used(ColGivenInvertStart, ColGivenInvertStart))
        for (int c = ColGroundStart; c <= ColDrop; ++c) {
            // A given start invert stands before the computed one.
            if (c == ColInvertStart && used(ColGivenInvertStart, ColGivenInvertStart))
                columns.push_back(ColGivenInvertStart);
            columns.push_back(c);
        }
    for (int c = ColSegmentKind; c <= ColCheck; ++c)
        if (used(c, c))
            columns.push_back(c);
    return columns;
}

std::array<int, NetworkColumnCount> NetworkColumnWidths(const std::function<int(const QString &)> &textWidth)
{
    std::array<int, NetworkColumnCount> widths{};
    for (int c = 0; c < NetworkColumnCount; ++c)
        widths[size_t(c)] = textWidth(NetworkHeadings()[c]) + 10;
    // The fixed material width replaces the heading-based width, because ditch descriptors are
    // longer than the heading.
    widths[ColMaterial] = 120;
    return widths;
}

QString MaximisedNetworkCaption()
{
    return u"室外详算"_s;
}

} // namespace pluvenor
