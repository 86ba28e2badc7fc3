#pragma once
#include "profile/ProfilePath.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

namespace pluvenor {

// The layers of the drawing, each with its name in CAD and its colour (AutoCAD colour index).
enum class ProfileLayer { Ground, Pipe, Manhole, Annotation, Table };
constexpr int ProfileLayerCount = 5;
QString ProfileLayerName(ProfileLayer layer);
int ProfileLayerColour(ProfileLayer layer);

struct ProfilePolyline {
    ProfileLayer layer = ProfileLayer::Table;
    std::vector<QPointF> points;
    bool closed = false;
};

// Text placed by the middle of its height; hAlign says which point of its width `at` is.
enum class ProfileTextAlign { Left, Center, Right };
struct ProfileText {
    ProfileLayer layer = ProfileLayer::Annotation;
    QPointF at;
    double height = 2.5; // mm on paper
    double angle = 0;    // degrees counter-clockwise; 90 reads upwards
    ProfileTextAlign align = ProfileTextAlign::Center;
    QString text;
};

// The profile in paper millimetres at the plot scale, y upwards: the table's bottom edge is
// y = 0 and the path's first manhole stands at x = 0. Every output format draws this.
struct ProfileDrawing {
    std::vector<ProfilePolyline> lines;
    std::vector<ProfileText> texts;
    QRectF bounds; // everything drawn; top() is the smallest y
};

// Where the parts of the drawing go, paper millimetres. Tests compute coordinates from these.
struct ProfileGeometry {
    static constexpr double titleLeft = -45;       // the table's row titles between titleLeft and dataLeft
    static constexpr double dataLeft = -15;        // the ruler stands on this line
    static constexpr double rightMargin = 10;      // table beyond the last manhole
    static constexpr double graphGap = 10;         // between the table's top and the datum line
    static constexpr double manholeWidth = 2;      // a manhole's rectangle, whatever the scale
    static constexpr double textHeight = 2.5;      // values and ruler labels
    static constexpr double titleTextHeight = 3.0; // row titles and manhole ids
    // The table's rows, top to bottom, and their heights.
    static constexpr int rowCount = 8;
    static const char16_t *const rowTitles[rowCount];
    static const double rowHeights[rowCount];
    static double tableHeight();
};

// The elevation of the datum line (the ruler's foot), its top and the ruler's step, m.
struct ProfileRuler {
    double datum = 0;
    double top = 0;
    double step = 1;
};
ProfileRuler ChooseProfileRuler(const ProfilePath &path, const ProfileScale &scale);

// The longest paper a drawing may take, either way (mm).
constexpr double MaxProfilePaperMm = 100000;

// The whole drawing of a path. Throws Error when the path cannot be drawn (CheckProfilePath)
// or its paper would be longer than MaxProfilePaperMm.
ProfileDrawing LayoutProfile(const ProfilePath &path, const ProfileScale &scale = {});

} // namespace pluvenor
