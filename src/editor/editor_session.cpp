/*
 * Turns the editor's session into lines of text and back, and moves that text to and from a file.
 * Each line begins with a name that the parser uses to pick its field, so the writer and the
 * parser must agree on names and on the order of values. Both start from the same struct, whose
 * defaults stand for whatever a file leaves out.
 */
#include "editor/editor_session.h"

#include <sstream>

#include "fsys/read_file.h"
#include "fsys/replace_file.h"

namespace {

// Digits, because the parser reads these switches as integers and takes nonzero as on.
const char* flag(bool on)
{
    return on ? "1" : "0";
}

} // namespace

std::string formatEditorSession(const EditorSession& s)
{
    std::ostringstream out;
    out << "# The sync editor's session: brask --edit comes back to it on the next start.\n";
    out << "row " << s.row << "\n";
    out << "loop " << s.loopFirst << " " << s.loopLast << " " << flag(s.looping) << "\n";
    // Left out when empty: the parser's default is the empty name, so the round trip gives the
    // same.
    if (!s.column.empty())
        out << "column " << s.column << "\n";
    out << "first-column " << s.firstColumn << "\n";
    out << "folded";
    for (const std::string& group : s.folded)
        out << " " << group;
    out << "\nbookmarks";
    for (const int row : s.bookmarks)
        out << " " << row;
    out << "\npanels hud " << flag(s.hud) << " editor " << flag(s.editor) << " help " << flag(s.help)
        << " docked " << flag(s.docked) << "\n";
    return out.str();
}

EditorSession parseEditorSession(const std::string& text)
{
    EditorSession s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name[0] == '#')
            continue;
        if (name == "row") {
            int row = 0;
            if (words >> row && row >= 0)
                s.row = row;
        } else if (name == "loop") {
            int first = 0, last = 0, on = 0;
            // All three numbers must be read and in order before one is stored: "loop 8 4 1"
            // changes nothing, so no half-read loop results.
            if (words >> first >> last >> on && first >= 0 && last >= first) {
                s.loopFirst = first;
                s.loopLast = last;
                s.looping = on != 0;
            }
        } else if (name == "column") {
            words >> s.column;
        } else if (name == "first-column") {
            int first = 0;
            if (words >> first && first >= 0)
                s.firstColumn = first;
        } else if (name == "folded") {
            std::string group;
            while (words >> group)
                s.folded.insert(group);
        } else if (name == "bookmarks") {
            int row = 0;
            // Stops at the first word that is not a number; a negative row is passed over and
            // reading goes on.
            while (words >> row)
                if (row >= 0)
                    s.bookmarks.insert(row);
        } else if (name == "panels") {
            std::string panel;
            int on = 0;
            // Name and switch are read in pairs, so an unknown panel uses up its own number and
            // the pairs after it still match.
            while (words >> panel >> on) {
                if (panel == "hud")
                    s.hud = on != 0;
                else if (panel == "editor")
                    s.editor = on != 0;
                else if (panel == "help")
                    s.help = on != 0;
                else if (panel == "docked")
                    s.docked = on != 0;
            }
        }
    }
    return s;
}

bool loadEditorSession(const std::string& path, EditorSession& session, std::string& error)
{
    const fsys::FileRead file = fsys::readFile(path, fsys::FileKind::Data);
    // Tested ahead of the general failure, so a first start without a file succeeds and overwrites
    // `session` with defaults. On a real read error `session` is left untouched.
    if (file.missing) {
        session = EditorSession{};
        return true;
    }
    if (!file) {
        error = file.error;
        return false;
    }
    session = parseEditorSession(file.bytes);
    return true;
}

bool saveEditorSession(const std::string& path, const EditorSession& session, std::string& error)
{
    return fsys::replaceFile(path, formatEditorSession(session), error);
}
