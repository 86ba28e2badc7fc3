#pragma once
#include "network/NetworkTable.h"

#include <QAbstractTableModel>
#include <array>
#include <functional>
#include <vector>

namespace pluvenor {

// The grid's view of a NetworkTable (the table stays the one source of truth): the 20
// headings as the horizontal header, the segments as rows 0…n−1 (data row r+1 of the
// table), texts as they stand, numbers right-aligned. Read-only: rows change through the
// row dialog and the table's operations, after which the model resets itself.
class NetworkTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit NetworkTableModel(NetworkTable &table, QObject *parent = nullptr);
    ~NetworkTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    NetworkTable &table() { return m_table; }
    // Rows from this data row on are drawn grey (they need calculating again); 0: none.
    void setGreyFromRow(int row);
    int greyFromRow() const { return m_greyFrom; }
    // Data row of the table (1-based) for a model row, and back.
    static int tableRow(int modelRow) { return modelRow + 1; }
    static int modelRow(int tableRow) { return tableRow - 1; }

private:
    NetworkTable &m_table;
    int m_greyFrom = 0;
};

// The columns the grid shows, in the order it shows them: 管段编号, the two manhole ids when
// a row names one, columns 1…19, then the elevations (22…28) when a row has one, and each
// of the columns 29…33 when a row has a text there. A line of today shows 0…19 as always.
std::vector<int> NetworkGridColumns(const NetworkTable &table);

// Column widths in pixels: each heading's width in the main window's font plus 10, the
// material column 120.
std::array<int, NetworkColumnCount> NetworkColumnWidths(const std::function<int(const QString &)> &textWidth);
// The maximised table window (最大化计算区, F11): the caption and its height.
QString MaximisedNetworkCaption(); // "室外详算"
constexpr int MaximisedNetworkHeight = 518;

} // namespace pluvenor
