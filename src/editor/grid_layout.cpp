/*
 * Groups tracks into grid columns by name prefix and works out which columns to show. Layout works
 * on track indices, scrolling on column indices and pixel widths; columnOf leads from the first to
 * the second.
 */
#include "editor/grid_layout.h"

#include <algorithm>
#include <map>

std::string groupPrefix(const std::string& name)
{
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 >= name.size())
        return "";
    return name.substr(0, underscore + 1);
}

int GridLayout::columnOf(int track) const
{
    for (size_t c = 0; c < columns.size(); ++c)
        if (std::find(columns[c].tracks.begin(), columns[c].tracks.end(), track) != columns[c].tracks.end())
            return static_cast<int>(c);
    return -1;
}

GridLayout layoutColumns(const std::vector<std::string>& names, const std::set<std::string>& folded)
{
    std::map<std::string, int> members;
    for (const std::string& name : names)
        ++members[groupPrefix(name)];

    GridLayout layout;
    for (int track = 0; track < static_cast<int>(names.size()); ++track) {
        std::string group = groupPrefix(names[track]);
        // A prefix that one name alone has is no group, and neither is the empty prefix, however
        // many names share it.
        if (group.empty() || members[group] < 2)
            group.clear();
        const bool fold = !group.empty() && folded.count(group);
        // Merges with the column just before, so track order is kept. With "cam_" folded, cam_x,
        // cam_y, fade, cam_z give three columns: tracks 0 and 1, track 2, track 3.
        if (fold && !layout.columns.empty() && layout.columns.back().folded &&
            layout.columns.back().group == group) {
            layout.columns.back().tracks.push_back(track);
            continue;
        }
        layout.columns.push_back({{track}, group, fold});
    }
    return layout;
}

int columnsInView(int first, const std::vector<float>& widths, float available)
{
    const int count = static_cast<int>(widths.size());
    float used = 0.0f;
    int shown = 0;
    for (int c = std::max(first, 0); c < count; ++c) {
        // The first column counts even when wider than the space, so a view is never empty while
        // columns remain.
        if (shown > 0 && used + widths[c] > available)
            break;
        used += widths[c];
        ++shown;
    }
    return std::max(shown, count > 0 ? 1 : 0);
}

int scrollColumns(int first, int selected, const std::vector<float>& widths, float available)
{
    const int count = static_cast<int>(widths.size());
    if (count == 0)
        return 0;
    selected = std::clamp(selected, 0, count - 1);
    first = std::clamp(first, 0, count - 1);
    if (selected < first)
        first = selected;
    // Five columns of 50 in 120 pixels show two at a time: from 0 with column 3 selected, `first`
    // goes to 1, then 2, where 2 + 2 passes 3.
    while (first < selected && first + columnsInView(first, widths, available) <= selected)
        ++first;
    // Columns to the left come back into view while the last ones leave space.
    while (first > 0) {
        float used = 0.0f;
        // Sums through the last column: stepping back is allowed while the whole tail fits, so the
        // selected column cannot be pushed out.
        for (int c = first - 1; c < count; ++c)
            used += widths[c];
        if (used > available)
            break;
        --first;
    }
    return first;
}
