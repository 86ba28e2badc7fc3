#pragma once
#include "profile/ProfileDrawing.h"
#include "profile/ProfileRoute.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pluvenor {

// What the window 纵断面图 shows: the two manhole lists (the first item of each is the
// default path's end), the scale boxes, and the drawing or why there is none.
struct ProfileViewState {
    QStringList fromItems, toItems;
    int fromIndex = 0, toIndex = 0;
    QString scaleH = QStringLiteral("1000"), scaleV = QStringLiteral("100");
    std::optional<ProfileDrawing> drawing;
    QString error; // "出错：…" when there is no drawing
};

// The first item of both lists.
QString ProfileAutomaticItem(); // "自动"

// The segments of the line as it stands; throws Error when they cannot be drawn.
using ProfileRowsSource = std::function<std::vector<ProfileRow>()>;

// Lists the line's manholes (keeping the selected ids where they remain) and draws the path
// the lists and boxes choose.
void UpdateProfileView(ProfileViewState &state, const ProfileRowsSource &rows);

// The file a save writes: the chosen name with the extension of the filter left selected
// (index in ProfileFileFilters()) when its own extension is none of the four; empty for an
// empty name.
QString ProfileSaveFileName(const QString &chosenName, int filterIndex);
// The name proposed in the save dialog.
QString ProposedProfileFileName();

} // namespace pluvenor
