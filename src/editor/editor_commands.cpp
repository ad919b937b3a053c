/*
 * Turns script calls into operations on the player's sync editor and on the live reload of its
 * overlay. Small helpers look up the editor, track or reload object; when one is absent they write
 * the reason to commandError and the command returns an empty, zero or false value without acting.
 * Nothing is stored here: the state belongs to the player, its editor and its overlay. Editing
 * commands open an undo group and leave it open, so that later edits can join it.
 */
#include "editor/editor_commands.h"

#include <tcl.h>

#include <vector>

#include "editor/editor_overlay.h"
#include "editor/live_reload.h"
#include "platform/window.h"
#include "sync/debug_player.h"
#include "sync/track.h"
#include "sync/track_editor.h"
#include "sync/track_text.h"

namespace {

TrackEditor* editorOf(DebugPlayer& player, std::string& commandError)
{
    if (!player.getEditor())
        commandError = "the player has no sync editor: call DebugPlayer_connectSyncEditor first";
    return player.getEditor();
}

// The track's index, or -1 with the reason.
int trackOf(DebugPlayer& player, const std::string& name, std::string& commandError)
{
    // Checked before the name, so a player without an editor is reported as that and not as an
    // unknown track.
    if (!editorOf(player, commandError))
        return -1;
    const int index = player.editorTrackIndex(name);
    if (index < 0)
        commandError = "no track named \"" + name + "\": the player has no such parameter";
    return index;
}

} // namespace

void syncEditorSetKey(DebugPlayer& player, const std::string& track, int row, float value,
                      const std::string& interpolation, std::string& commandError)
{
    // The interpolation, the track and the row are all checked before the group is opened, so a
    // refused key changes nothing.
    const int type = sync_key_type_from_name(interpolation.c_str());
    if (type < 0) {
        commandError = "unknown interpolation \"" + interpolation + "\" (use step, linear, smooth or ramp)";
        return;
    }
    const int index = trackOf(player, track, commandError);
    if (index < 0)
        return;
    // A negative last row means there is no upper limit to check. With a last row of 255, row 255
    // is accepted and 256 refused; with -1, row 256 passes and only negative rows are refused.
    const int lastRow = player.lastSongRow();
    if (row < 0 || (lastRow >= 0 && row > lastRow)) {
        commandError = "row " + std::to_string(row) + " is outside the song: " +
            (lastRow >= 0 ? "rows 0 to " + std::to_string(lastRow) : std::string("rows start at 0"));
        return;
    }
    TrackEditor& editor = *player.getEditor();
    // No endGroup follows: two keys set by one console command share the group, which
    // EditorConsole::run closes. beginGroup is therefore also called while a group is already
    // open.
    editor.beginGroup();
    editor.setKey(index, row, value, type);
}

bool syncEditorDeleteKey(DebugPlayer& player, const std::string& track, int row, std::string& commandError)
{
    // False is returned both for an unknown track and for a row without a key; only the first sets
    // commandError.
    const int index = trackOf(player, track, commandError);
    if (index < 0)
        return false;
    player.getEditor()->beginGroup();
    return player.getEditor()->deleteKey(index, row);
}

std::string syncEditorListKeys(DebugPlayer& player, const std::string& track, std::string& commandError)
{
    const int index = trackOf(player, track, commandError);
    if (index < 0)
        return "";
    std::string list;
    // Builds text such as "{0 1 linear} {16 0.5 step}", with a space before each item but the
    // first. A track without keys gives an empty string, which is also an empty Tcl list.
    for (const SyncKey& key : player.getEditor()->track(index).keys) {
        // The name can be null for a type it does not know; the type's number is then written
        // instead.
        const char* type = sync_key_type_name(key.type);
        list += (list.empty() ? "{" : " {") + std::to_string(key.row) + " " + formatKeyValue(key.value) + " " +
            (type ? type : std::to_string(key.type)) + "}";
    }
    return list;
}

int syncEditorClearTrack(DebugPlayer& player, const std::string& track, std::string& commandError)
{
    const int index = trackOf(player, track, commandError);
    if (index < 0)
        return 0;
    TrackEditor& editor = *player.getEditor();
    // Counted before the keys are replaced by an empty list, as the count cannot be had
    // afterwards.
    const int count = static_cast<int>(editor.track(index).keys.size());
    editor.beginGroup();
    editor.setTrackKeys(index, {});
    return count;
}

namespace {

// A Tcl list of `items`, each quoted as Tcl needs.
std::string tclList(const std::vector<std::string>& items)
{
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    // A new Tcl object starts with a reference count of zero. Taking one reference here lets the
    // matching decrement below free the list.
    Tcl_IncrRefCount(list);
    for (const std::string& item : items)
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(item.data(), static_cast<int>(item.size())));
    // Tcl does the quoting: the items "a b" and "c" become "{a b} c". The text belongs to the list
    // object, so it is copied before the list is released.
    std::string text = Tcl_GetString(list);
    Tcl_DecrRefCount(list);
    return text;
}

} // namespace

std::string syncEditorTracks(DebugPlayer& player, std::string& commandError)
{
    TrackEditor* editor = editorOf(player, commandError);
    std::vector<std::string> names;
    // Without an editor the loop does not run, and the result is an empty list beside the error.
    for (int i = 0; editor && i < editor->trackCount(); ++i)
        names.push_back(editor->track(i).name);
    return tclList(names);
}

std::string syncEditorRecoveryFiles(DebugPlayer& player, std::string& commandError)
{
    if (!editorOf(player, commandError))
        return "";
    return tclList(player.pendingRecoveryFiles());
}

void syncEditorRestoreRecovery(DebugPlayer& player, const std::string& path, std::string& commandError)
{
    if (editorOf(player, commandError))
        player.restoreRecovery(path, commandError);
}

void syncEditorDismissRecovery(DebugPlayer& player, const std::string& path, std::string& commandError)
{
    if (editorOf(player, commandError))
        player.dismissRecovery(path, commandError);
}

int syncEditorSave(DebugPlayer& player, std::string& commandError)
{
    TrackEditor* editor = editorOf(player, commandError);
    if (!editor)
        return 0;
    std::vector<std::string> errors;
    const int written = editor->save(errors);
    // The messages are joined by line breaks into one text, and the count is still returned, so a
    // caller has to look at commandError as well as the number.
    for (const std::string& error : errors)
        commandError += (commandError.empty() ? "" : "\n") + error;
    return written;
}

bool syncEditorUndo(DebugPlayer& player, std::string& commandError)
{
    TrackEditor* editor = editorOf(player, commandError);
    // False can mean nothing to undo or no editor; commandError is set only for the latter.
    return editor && editor->undo();
}

bool syncEditorRedo(DebugPlayer& player, std::string& commandError)
{
    TrackEditor* editor = editorOf(player, commandError);
    return editor && editor->redo();
}

bool syncEditorIsDirty(DebugPlayer& player, std::string& commandError)
{
    TrackEditor* editor = editorOf(player, commandError);
    return editor && editor->dirty();
}

namespace {

LiveReload* liveReloadOf(DebugPlayer& player, std::string& commandError)
{
    // The cast gives null both when the window has no overlay and when its overlay is of another
    // type, so one check covers both. The callers use the returned pointer at once and do not keep
    // it.
    auto* overlay = dynamic_cast<EditorOverlay*>(player.getWindow().getOverlay());
    if (!overlay) {
        commandError = "the player has no sync editor: call DebugPlayer_connectSyncEditor first";
        return nullptr;
    }
    return &overlay->liveReload();
}

} // namespace

void scriptReloadWatch(DebugPlayer& player, const std::string& path, std::string& commandError)
{
    if (LiveReload* reload = liveReloadOf(player, commandError))
        reload->watchScript(path);
}

bool scriptReloadPending(DebugPlayer& player, std::string& commandError)
{
    LiveReload* reload = liveReloadOf(player, commandError);
    // False also when there is no overlay, so a script has to tell that case from an unchanged
    // file by commandError.
    return reload && reload->takeScriptChange();
}

void scriptReloadReport(DebugPlayer& player, const std::string& path, const std::string& message,
                        std::string& commandError)
{
    if (LiveReload* reload = liveReloadOf(player, commandError))
        reload->reportScriptError(path, message);
}

std::string syncEditorReloadErrors(DebugPlayer& player, std::string& commandError)
{
    LiveReload* reload = liveReloadOf(player, commandError);
    if (!reload)
        return "";
    std::string text;
    // A line break is added only where the message lacks one: "bad" and "bad\n" both end in
    // exactly one, so the blocks neither run together nor leave a blank line.
    for (const auto& [file, message] : reload->errors())
        text += file + ": " + message + (message.ends_with("\n") ? "" : "\n");
    return text;
}
