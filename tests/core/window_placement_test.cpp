// Where the windows go: the main window's group boxes at any size, a window fitted to the
// screens of today's laptops and desktops, and a row dialog beside its row.
#include "calc/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace pluvenor;

namespace {

// Free areas of two common screens with a 40-pixel task bar at the bottom.
const QRect Laptop(0, 0, 1366, 728);
const QRect Desktop(0, 0, 1920, 1040);
// A window frame: 4-pixel borders, a 28-pixel title bar.
const QMargins Frame(4, 28, 4, 4);

TEST(MainWindowFrames, DesignedSizeIsTheSmallestAndTheCalcBoxTakesTheRest)
{
    struct Case {
        QSize client;
        QRect placeBox, calcBox;
    };
    const Case cases[] = {
        // The designed window: 地区及公式 at (4, 4) 451 × 141, 计算 under it at y = 4 + 141 + 4
        // = 149, 451 wide and 623 − 149 − 8 = 466 high.
        {{459, 623}, {4, 4, 451, 141}, {4, 149, 451, 466}},
        // Smaller than designed: the designed size.
        {{300, 400}, {4, 4, 451, 141}, {4, 149, 451, 466}},
        // 1000 × 800: both boxes 1000 − 8 = 992 wide, 计算 800 − 149 − 8 = 643 high.
        {{1000, 800}, {4, 4, 992, 141}, {4, 149, 992, 643}},
        // Only taller: the width stays.
        {{459, 900}, {4, 4, 451, 141}, {4, 149, 451, 743}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
        const MainWindowFrames f = MainWindowFramesFor(c.client);
        EXPECT_EQ(f.placeBox, c.placeBox);
        EXPECT_EQ(f.calcBox, c.calcBox);
    }
}

TEST(FitWindowOnScreen, NeverWiderOrHigherThanTheScreenLeaves)
{
    struct Case {
        const char *name;
        QSize wanted;
        QRect available, client;
    };
    const Case cases[] = {
        // The maximised sewer line of 20 columns wants 2290 × 518. Laptop: 1366 − 8 = 1358
        // wide; the frame 1366 × 550 at x 0, y (728 − 550) / 2 = 89; client at (4, 89 + 28).
        {"laptop", {2290, 518}, Laptop, {4, 117, 1358, 518}},
        // Desktop: 1920 − 8 = 1912 wide, y (1040 − 550) / 2 = 245, client y 273.
        {"desktop", {2290, 518}, Desktop, {4, 273, 1912, 518}},
        // A line that fits keeps its width, centred: frame 908 wide at (1920 − 908) / 2 = 506.
        {"narrow line", {900, 518}, Desktop, {510, 273, 900, 518}},
        // A low screen (1024 × 600 less a 40-pixel bar): 560 − 32 = 528 high at most, the frame
        // 908 wide at (1024 − 908) / 2 = 58.
        {"low screen", {900, 700}, {0, 0, 1024, 560}, {62, 28, 900, 528}},
        // The second of two screens, right of the laptop: inside that screen.
        {"second screen", {2290, 518}, {1366, 0, 1920, 1040}, {1370, 273, 1912, 518}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect client = FitWindowOnScreen(c.wanted, Frame, c.available);
        EXPECT_EQ(client, c.client);
        EXPECT_TRUE(c.available.contains(client.marginsAdded(Frame)));
    }
}

TEST(DialogBesideRow, WhollyOnTheScreenAndNotOverTheRow)
{
    // The main window's frame on the laptop: 467 × 680 at (449, 24), its centre x (449 + 915) / 2 = 682.
    const QRect owner(449, 24, 467, 680);
    const QSize dialog(420, 300);
    struct Case {
        const char *name;
        QRect row;
        QSize dialog;
        QRect owner, available;
        QPoint at;
    };
    const Case cases[] = {
        // Room above the row: the dialog's lower edge 2 pixels over it (500 − 2 − 300 = 198),
        // centred on the window (682 − 210 = 472).
        {"above", {457, 500, 451, 22}, dialog, owner, Laptop, {472, 198}},
        // A row near the top: no room above (118 < 300), under it at 120 + 22 + 2 = 144.
        {"below", {457, 120, 451, 22}, dialog, owner, Laptop, {472, 144}},
        // The maximised table on the laptop (centre x (0 + 1365) / 2 = 682), a row at y 400:
        // room above, 400 − 2 − 300 = 98.
        {"maximised", {8, 400, 1350, 22}, dialog, {0, 89, 1366, 550}, Laptop, {472, 98}},
        // A window at the right edge: moved left until the dialog ends at 1366 (1366 − 420).
        {"right edge", {1100, 500, 451, 22}, dialog, {1000, 24, 467, 680}, Laptop, {946, 198}},
        // A dialog taller than the room on both sides (300 − 2 = 298 above, 728 − 324 = 404
        // below): on the larger side, moved up until it ends at the screen's foot (728 − 500).
        {"too tall", {457, 300, 451, 22}, {420, 500}, owner, Laptop, {472, 228}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = DialogBesideRow(c.dialog, c.row, c.owner, c.available);
        EXPECT_EQ(at, c.at);
        const QRect placed(at, c.dialog);
        EXPECT_TRUE(c.available.contains(placed));
        if (std::string(c.name) != "too tall") {
            EXPECT_FALSE(placed.intersects(c.row));
        }
    }
}

} // namespace
