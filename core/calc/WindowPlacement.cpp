#include "WindowPlacement.h"

#include <algorithm>

namespace pluvenor {

namespace {
constexpr int Margin = 4;           // around the group boxes
constexpr int PlaceBoxHeight = 141; // 地区及公式
constexpr int RowGap = 2;           // between a row and a dialog beside it

// v moved into [low, high]; low wins when the range is empty (the start of the screen stays
// visible when a window is larger than it).
int clampInto(int v, int low, int high)
{
    return std::max(low, std::min(v, high));
}
} // namespace

MainWindowFrames MainWindowFramesFor(QSize client)
{
    const QSize size = client.expandedTo(MainWindowClientSize);
    MainWindowFrames f;
    f.placeBox = QRect(Margin, Margin, size.width() - 2 * Margin, PlaceBoxHeight);
    const int calcTop = Margin + PlaceBoxHeight + Margin;
    // The designed window leaves 8 pixels under 计算 (623 − 149 − 466).
    f.calcBox = QRect(Margin, calcTop, size.width() - 2 * Margin, size.height() - calcTop - 2 * Margin);
    return f;
}

QRect FitWindowOnScreen(QSize wanted, QMargins frame, QRect available)
{
    const int width = std::max(1, std::min(wanted.width(), available.width() - frame.left() - frame.right()));
    const int height = std::max(1, std::min(wanted.height(), available.height() - frame.top() - frame.bottom()));
    const int frameWidth = width + frame.left() + frame.right();
    const int frameHeight = height + frame.top() + frame.bottom();
    const int x = available.x() + std::max(0, (available.width() - frameWidth) / 2);
    const int y = available.y() + std::max(0, (available.height() - frameHeight) / 2);
    return QRect(x + frame.left(), y + frame.top(), width, height);
}

QPoint DialogBesideRow(QSize dialog, QRect row, QRect owner, QRect available)
{
    const int x = clampInto(owner.center().x() - dialog.width() / 2, available.left(),
                            available.left() + available.width() - dialog.width());
    const int roomAbove = row.top() - RowGap - available.top();
    const int roomBelow = available.top() + available.height() - (row.top() + row.height() + RowGap);
    int y = 0;
    if (dialog.height() <= roomAbove)
        y = row.top() - RowGap - dialog.height();
    else if (dialog.height() <= roomBelow)
        y = row.top() + row.height() + RowGap;
    else
        y = roomAbove >= roomBelow ? row.top() - RowGap - dialog.height() : row.top() + row.height() + RowGap;
    y = clampInto(y, available.top(), available.top() + available.height() - dialog.height());
    return {x, y};
}

} // namespace pluvenor
