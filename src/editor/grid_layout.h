// The sync editor's columns: tracks in the editor's order (name order, new
// tracks last, so a block of columns is a block of tracks), tracks next to each
// other whose names share a prefix ("cam_", "light_", "p_", ...) grouped, a
// folded group shown as one narrow column; and which columns fit in view with the selected one among them.
#pragma once

#include <set>
#include <string>
#include <vector>

// The group of a track name: up to and including its first '_' ("cam_in" ->
// "cam_"), or empty when there is none or nothing follows it.
std::string groupPrefix(const std::string& name);

struct GridColumn {
    std::vector<int> tracks; // one track, or every track of a folded group
    std::string group;       // the prefix when in a group of two or more, else empty
    bool folded = false;
};

struct GridLayout {
    std::vector<GridColumn> columns;
    // The column showing `track`, or -1.
    int columnOf(int track) const;
};

// Columns for tracks `names` (indices into it), grouping prefixes shared by two
// or more names; groups in `folded` become one column each.
GridLayout layoutColumns(const std::vector<std::string>& names, const std::set<std::string>& folded);

// The first column to show, from `first` now, so that column `selected` is in
// view: columns of `widths` pixels side by side in `available` pixels. Moves
// only as far as needed, and never leaves space to the right unused when
// earlier columns would fill it.
int scrollColumns(int first, int selected, const std::vector<float>& widths, float available);

// How many columns from `first` fit whole in `available` pixels (at least one).
int columnsInView(int first, const std::vector<float>& widths, float available);
