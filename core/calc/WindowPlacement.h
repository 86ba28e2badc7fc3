#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace pluvenor {

// Where the program's windows go on the screen, in pixels of the desktop (device-independent).
// The windows only measure themselves and the screen; the rules are here.

// The main window's client area at its designed size: its default and its smallest size.
constexpr QSize MainWindowClientSize{459, 623};

// The two group boxes of the main window in a client area of the given size (at least the
// designed size): 地区及公式 keeps its height, 计算 takes all the rest, both the whole width
// less the margins. What is inside 计算 (the report, the sewer line) fills it.
struct MainWindowFrames {
    QRect placeBox; // GroupBox1
    QRect calcBox;  // GroupBox2
};
MainWindowFrames MainWindowFramesFor(QSize client);

// A window that wants `wanted` (its client area) on a screen whose free area is `available`:
// the client area as large as wanted but no larger than the screen leaves once the window
// frame (`frame`, title bar and borders) is added, the frame centred on the free area.
// Returns the client geometry.
QRect FitWindowOnScreen(QSize wanted, QMargins frame, QRect available);

// A dialog (its frame size) opened for a row of a grid (`row`, the row's rectangle on the
// screen) from a window (`owner`, its frame on the screen): wholly inside `available` and not
// over the row: above the row where the dialog fits there, else below it, else on the side
// with more room (a dialog taller than both has to cover the row); horizontally centred on
// the owner, moved inside the screen. Returns the frame's top-left corner.
QPoint DialogBesideRow(QSize dialog, QRect row, QRect owner, QRect available);

} // namespace pluvenor
