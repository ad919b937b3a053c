// What the editor looked like when it closed, so the next start comes back to
// it: the row, the loop, the selected column, the scroll, folded groups,
// bookmarks and which panels were open. Kept in a small text file in the
// project (data/sync/editor-state), never among the tracks.
#pragma once

#include <set>
#include <string>

struct EditorSession {
    int row = 0;
    int loopFirst = 0;
    int loopLast = 0;
    bool looping = false;
    std::string column;           // the selected track's name; empty: the first
    int firstColumn = 0;          // the leftmost column in view
    std::set<std::string> folded; // group prefixes, like "cam_"
    std::set<int> bookmarks;      // rows
    bool hud = true;
    bool editor = true;
    bool help = false;
    bool docked = true;
};

// Where the session is kept, relative to the working directory.
inline constexpr const char* kEditorSessionPath = "data/sync/editor-state";

// The file's text: one "name value..." line per field, after a comment line.
std::string formatEditorSession(const EditorSession& session);
// Reads what formatEditorSession wrote. Unknown names and malformed lines are
// skipped (the field keeps its default), so an older or newer file still loads.
EditorSession parseEditorSession(const std::string& text);

// The session at `path`, or the defaults when there is none; false with a
// reason in `error` when a file is there but cannot be read.
bool loadEditorSession(const std::string& path, EditorSession& session, std::string& error);
// Replaces the file at `path` whole (never leaving half a file); false with a reason.
bool saveEditorSession(const std::string& path, const EditorSession& session, std::string& error);
