// The sync editor's parts without a window: its key table, the grid's columns
// (groups, folding, the selected column kept in view), the session file, the
// HUD graph's scale and where the docked picture goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "editor/editor_keys.h"
#include "editor/editor_session.h"
#include "editor/frame_stats.h"
#include "editor/grid_layout.h"
#include "editor/picture_view.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes each column as one word for easy comparison: "[cam_]" is a folded group, "cam_in@cam_" an
// open column of a group, and a bare name a track without a group. The tracks are indices into
// names, and an open column must have at least one.
std::vector<std::string> columnTexts(const GridLayout& layout, const std::vector<std::string>& names)
{
    std::vector<std::string> texts;
    for (const GridColumn& column : layout.columns) {
        std::string text = column.folded ? "[" + column.group + "]" : names[column.tracks.front()];
        if (!column.folded && !column.group.empty())
            text += "@" + column.group;
        texts.push_back(text);
    }
    return texts;
}

} // namespace

TEST(EditorKeys, NoKeyDoesTwoThingsInOneContext)
{
    // The map is keyed by context, scancode and modifiers together, so the same key may do
    // different things in different contexts.
    std::map<std::tuple<KeyContext, int, int>, EditorAction> seen;
    for (const KeyBinding& binding : editorKeyTable()) {
        const auto key = std::make_tuple(binding.context, binding.scancode, int(binding.modifiers));
        // When the key is already there, emplace leaves the first action in place and returns its
        // position. A repeated binding therefore passes only if it asks for the same action.
        const auto [at, fresh] = seen.emplace(key, binding.action);
        EXPECT_TRUE(fresh || at->second == binding.action)
            << keyLabel(binding.scancode, binding.modifiers) << " is bound twice: " << binding.help;
    }
}

TEST(EditorKeys, LookupTakesTheExactModifiersAndTheContext)
{
    struct Case {
        KeyContext context;
        int scancode;
        uint8_t modifiers;
        EditorAction action;
    };
    // Nothing falls back to a looser match: Right is bound with Ctrl and with Shift, yet with both
    // held it gives None. The context decides as well, so Escape is Back in the grid but Cancel
    // during entry.
    const Case cases[] = {
        {KeyContext::Grid, SDL_SCANCODE_RIGHT, 0, EditorAction::NextBeat},
        {KeyContext::Grid, SDL_SCANCODE_RIGHT, kShift, EditorAction::ExtendRight},
        {KeyContext::Grid, SDL_SCANCODE_RIGHT, kCtrl, EditorAction::NextColumn},
        {KeyContext::Grid, SDL_SCANCODE_RIGHT, kCtrl | kShift, EditorAction::None},
        {KeyContext::Grid, SDL_SCANCODE_Z, kCtrl | kShift, EditorAction::Redo},
        {KeyContext::Grid, SDL_SCANCODE_5, 0, EditorAction::StartEntry},
        {KeyContext::Grid, SDL_SCANCODE_ESCAPE, 0, EditorAction::Back},
        {KeyContext::Entry, SDL_SCANCODE_ESCAPE, 0, EditorAction::Cancel},
        {KeyContext::Entry, SDL_SCANCODE_RETURN, 0, EditorAction::Commit},
        {KeyContext::Entry, SDL_SCANCODE_I, 0, EditorAction::None},
        {KeyContext::QuitPrompt, SDL_SCANCODE_D, 0, EditorAction::QuitDiscard},
        {KeyContext::QuitPrompt, SDL_SCANCODE_SPACE, 0, EditorAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findKeyAction(c.context, c.scancode, c.modifiers), c.action)
            << keyLabel(c.scancode, c.modifiers);
}

TEST(EditorKeys, TheHelpListsEveryBindingOnce)
{
    for (const KeyContext context : {KeyContext::Grid, KeyContext::Entry, KeyContext::QuitPrompt,
                                     KeyContext::Fly, KeyContext::RecoveryPrompt}) {
        size_t bindings = 0;
        std::set<std::string> helps;
        for (const KeyBinding& binding : editorKeyTable())
            if (binding.context == context) {
                ++bindings;
                // Bindings with the same help text fall together in the set, as two keys for one
                // action share a single help line.
                helps.insert(binding.help);
            }
        const std::vector<KeyHelpLine> lines = keyHelp(context);
        EXPECT_EQ(lines.size(), helps.size()) << "one line per thing a key does";
        size_t labels = 0;
        // Keys on a line are separated by commas, so one comma means two keys. The count holds
        // only as long as no key label contains a comma itself.
        for (const KeyHelpLine& line : lines)
            labels += 1 + std::count(line.keys.begin(), line.keys.end(), ',');
        EXPECT_EQ(labels, bindings) << "every key of the table on its line";
    }
    // The line breaks keep the labels of neighbouring lines from joining into a match that neither
    // line has.
    std::string all;
    for (const KeyHelpLine& line : keyHelp(KeyContext::Grid))
        all += line.keys + "\n";
    EXPECT_THAT(all, HasSubstr("Ctrl+Shift+B"));
    EXPECT_THAT(all, HasSubstr("Alt+Shift+Up"));
}

TEST(GridLayout, TracksSharingAPrefixGroupAndFold)
{
    // The order matters, since the column numbers below follow from it. "camx" starts like the
    // cam_ tracks but has no underscore, so it stays on its own.
    const std::vector<std::string> names = {"cam_in",  "cam_num",    "camx",   "effect",    "light_x",
                                            "light_y", "overlay_id", "p_fade", "p_exposure"};
    EXPECT_THAT(columnTexts(layoutColumns(names, {}), names),
                ElementsAre("cam_in@cam_", "cam_num@cam_", "camx", "effect", "light_x@light_",
                            "light_y@light_", "overlay_id", "p_fade@p_", "p_exposure@p_"))
        << "a prefix of one track (overlay_) is no group";
    // Groups are folded by their prefix, underscore included. Two groups of two tracks each shrink
    // to one column, which turns nine tracks into seven columns.
    const GridLayout folded = layoutColumns(names, {"light_", "p_"});
    EXPECT_THAT(
        columnTexts(folded, names),
        ElementsAre("cam_in@cam_", "cam_num@cam_", "camx", "effect", "[light_]", "overlay_id", "[p_]"));
    EXPECT_EQ(folded.columnOf(5), 4) << "light_y is in the folded light_ column";
    EXPECT_EQ(folded.columnOf(8), 6);
    // A track index beyond the list has no column and gives -1.
    EXPECT_EQ(folded.columnOf(42), -1);
    EXPECT_EQ(groupPrefix("p_"), "") << "nothing after the underscore";
    EXPECT_EQ(groupPrefix("_x"), "");
}

TEST(GridLayout, TheSelectedColumnIsAlwaysInView)
{
    // Ten columns of 100 pixels, 350 pixels of room: three fit whole.
    const std::vector<float> widths(10, 100.0f);
    // First is the column at the left edge before the selection moves, and expected is the one
    // there afterwards.
    struct Case {
        int first;
        int selected;
        int expected;
    };
    // The view moves no further than it must: from 0, selecting 3 shows 1 to 3. A column left of
    // the view becomes the first. Starting at 9 goes back to 7, so that no room is wasted at the
    // right, and a selection of 42 counts as the last column.
    const Case cases[] = {
        {0, 0, 0}, {0, 2, 0}, {0, 3, 1}, {0, 9, 7}, {5, 4, 4}, {5, 6, 5}, {7, 0, 0}, {9, 9, 7}, {0, 42, 7},
    };
    for (const Case& c : cases) {
        const int first = scrollColumns(c.first, c.selected, widths, 350.0f);
        EXPECT_EQ(first, c.expected) << "from " << c.first << " selecting " << c.selected;
        // Clamped like the selection itself, so that the case of 42 is checked against column 9.
        const int selected = std::min(c.selected, 9);
        EXPECT_GE(selected, first);
        EXPECT_LT(selected, first + columnsInView(first, widths, 350.0f));
    }
    // Narrow folded columns: more fit.
    const std::vector<float> mixed = {100, 30, 30, 100, 100, 100};
    // 100 + 30 + 30 + 100 = 260 fits, while a fifth column would make 360.
    EXPECT_EQ(columnsInView(0, mixed, 350.0f), 4);
    // Columns 2 to 5 take 330 pixels. Starting at 1 would need 360, so 2 is the earliest start
    // that shows column 5 whole.
    EXPECT_EQ(scrollColumns(0, 5, mixed, 350.0f), 2);
    EXPECT_EQ(columnsInView(0, widths, 50.0f), 1) << "a column wider than the room still shows";
}

TEST(EditorSession, ComesBackAsItWasWritten)
{
    // The editor flag is the one panel setting left alone here, and it has to come back as true.
    EditorSession s;
    s.row = 300;
    s.loopFirst = 256;
    s.loopLast = 383;
    s.looping = true;
    s.column = "p_fade";
    s.firstColumn = 4;
    s.folded = {"cam_", "light_"};
    s.bookmarks = {0, 300, 1536};
    s.hud = false;
    s.help = true;
    s.docked = false;
    // The round trip goes through text only, so no file is involved.
    const EditorSession back = parseEditorSession(formatEditorSession(s));
    EXPECT_EQ(back.row, 300);
    EXPECT_EQ(back.loopFirst, 256);
    EXPECT_EQ(back.loopLast, 383);
    EXPECT_TRUE(back.looping);
    EXPECT_EQ(back.column, "p_fade");
    EXPECT_EQ(back.firstColumn, 4);
    EXPECT_EQ(back.folded, s.folded);
    EXPECT_EQ(back.bookmarks, s.bookmarks);
    EXPECT_FALSE(back.hud);
    EXPECT_TRUE(back.editor);
    EXPECT_TRUE(back.help);
    EXPECT_FALSE(back.docked);
}

TEST(EditorSession, DamagedLinesKeepTheirDefaults)
{
    // Each line is judged alone, so a bad one does not stop those after it. An unknown word, a
    // commented row and a row without a number change nothing.
    const EditorSession s = parseEditorSession("row -4\nloop 9 3 1\nfrobnicate 12\nbookmarks 8 x 16\n"
                                               "panels hud 0 docked\n# row 77\nrow\n");
    EXPECT_EQ(s.row, 0) << "a negative row";
    EXPECT_EQ(s.loopFirst, 0) << "a loop ending before it starts";
    EXPECT_EQ(s.loopLast, 0);
    EXPECT_FALSE(s.looping);
    EXPECT_EQ(s.bookmarks, (std::set<int>{8})) << "reading stops at the first word that is no row";
    // The hud value stands before the incomplete docked entry on the same line and still takes
    // effect.
    EXPECT_FALSE(s.hud);
    EXPECT_TRUE(s.docked) << "a panel without its value";
}

TEST(FrameStats, TheGraphScalesToTheSlowestFrame)
{
    // The ceilings go up in steps of 5, 10, 20, 50 and so on. A frame exactly on a step keeps it,
    // as with 50, and no frame time at all still gives the smallest ceiling of 5.
    const std::pair<float, float> cases[] = {{0.0f, 5.0f},    {4.9f, 5.0f},     {5.1f, 10.0f},
                                             {16.7f, 20.0f},  {33.0f, 50.0f},   {50.0f, 50.0f},
                                             {51.0f, 100.0f}, {180.0f, 200.0f}, {2100.0f, 5000.0f}};
    for (const auto& [slowest, ceiling] : cases)
        EXPECT_FLOAT_EQ(roundedGraphCeiling(slowest), ceiling) << slowest;
    FrameStats stats;
    // Four ends make frames of 16, 75 and 9 ms. The slowest is in the middle, so taking just the
    // newest frame would give 10 instead of 100.
    stats.frameEnded(0.0, 0.0);
    stats.frameEnded(0.016, 0.001);
    stats.frameEnded(0.091, 0.002);
    stats.frameEnded(0.100, 0.003);
    EXPECT_FLOAT_EQ(stats.graphCeilingMilliseconds(), 100.0f) << "75 ms at most";
}

TEST(PictureView, ThePictureFitsBesideThePanels)
{
    // 1280x720 with a 560-pixel panel at the right: 720 wide keeps 16:9.
    const PictureArea a = fitPicture(1280, 720, {0, 0, 720, 446});
    // The width is the limit here: 720 * 720 / 1280 = 405, which fits into the 446 available.
    EXPECT_EQ(a.width, 720);
    EXPECT_EQ(a.height, 405);
    EXPECT_EQ(a.x, 0);
    // Limited by height: centred across.
    const PictureArea b = fitPicture(1280, 720, {10, 0, 1000, 360});
    // The full width of 1000 would need a height of 562.5, so the height decides: 360 * 1280 / 720
    // = 640. Of the 360 pixels left over, half go to the left of the picture, added to the area's
    // own offset of 10.
    EXPECT_EQ(b.height, 360);
    EXPECT_EQ(b.width, 640);
    EXPECT_EQ(b.x, 10 + 180);
    EXPECT_EQ(fitPicture(1280, 720, {0, 0, -5, 100}).width, 0) << "no room: nothing";
}
