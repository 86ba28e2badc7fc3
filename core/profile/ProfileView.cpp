/*
 * Rebuilds the profile window's state from the line's current rows. The two manhole lists are
 * refilled with the automatic item first, and the earlier choices are kept by their text wherever
 * they still appear. The path between the chosen ends is then laid out at the scales typed in the
 * boxes. Any Error leaves no drawing and an error text in its place.
 */
#include "profile/ProfileView.h"

#include "common/Error.h"
#include "profile/ProfileFile.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString ProfileAutomaticItem()
{
    return u"自动"_s;
}

void UpdateProfileView(ProfileViewState &state, const ProfileRowsSource &source)
{
    // Index 0 (the automatic item) and any index out of range both give an empty text; index 2 of
    // {自动, M1, M2} gives M2.
    const auto selected = [](const QStringList &items, int index) {
        return index > 0 && index < items.size() ? items[index] : QString();
    };
    // The choices are captured by text before the lists are rebuilt, so a manhole whose position
    // changes stays selected.
    const QString from = selected(state.fromItems, state.fromIndex);
    const QString to = selected(state.toItems, state.toIndex);
    // Cleared first so that a throw below never leaves the previous drawing beside the new error.
    state.drawing.reset();
    state.error.clear();
    QStringList ids;
    try {
        const std::vector<ProfileRow> rows = source();
        ids = ProfileManholeIds(rows);
        state.fromItems = QStringList{ProfileAutomaticItem()} + ids;
        state.toItems = state.fromItems;
        // indexOf gives -1 for a choice that is gone, or for the empty text, and max turns that
        // into 0, the automatic item.
        state.fromIndex = std::max(0, int(state.fromItems.indexOf(from)));
        state.toIndex = std::max(0, int(state.toItems.indexOf(to)));
        ProfileScale scale;
        scale.horizontal = ProfileScaleOfText(state.scaleH, ProfileScaleCaptionH());
        scale.vertical = ProfileScaleOfText(state.scaleV, ProfileScaleCaptionV());
        state.drawing = LayoutProfile(
            ProfilePathOfRows(rows, selected(state.fromItems, state.fromIndex), selected(state.toItems, state.toIndex)),
            scale);
    } catch (const Error &e) {
        // ids is still empty when reading the rows or listing the ids threw. A later failure in
        // the scales or the layout keeps the lists just filled.
        if (ids.isEmpty()) {
            state.fromItems = QStringList{ProfileAutomaticItem()};
            state.toItems = state.fromItems;
            state.fromIndex = state.toIndex = 0;
        }
        state.error = u"出错："_s + e.message();
    }
}

QString ProfileSaveFileName(const QString &chosenName, int filterIndex)
{
    const QString name = chosenName.trimmed();
    if (name.isEmpty())
        return {};
    // A name whose own extension is recognised is kept; otherwise the suffix of the selected
    // filter is appended after a dot.
    if (ProfileFormatOfFileName(name))
        return name;
    return name + u'.' + ProfileFileSuffix(filterIndex);
}

QString ProposedProfileFileName()
{
    return u"纵断面图.dxf"_s;
}

} // namespace pluvenor
