/*
 * Plays a demo with transport keys, live track editing and recovery of unsaved edits. Each frame
 * updateUI closes the scripts' undo step, gives new parameters their editor tracks, handles the
 * keys and repeats the loop. The editor holds its own keys and passes edits to the evaluated
 * tracks of syncSource through onKeysChanged; the reload methods bring in files changed on disk
 * unless the track has unsaved edits. connectSyncEditor has to run before anything can be edited
 * or restored. At exit, unsaved edits go to a recovery file that restoreRecovery can read back.
 */
#include "sync/debug_player.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "audio/song.h"
#include "core/clock.h"
#include "core/exit_hooks.h"
#include "core/log.h"
#include "core/run_mode.h"
#include "fsys/replace_file.h"
#include "fsys/user_dirs.h"
#include "platform/window.h"
#include "platform/window_overlay.h"
#include "sync/data.h"
#include "sync/playable_demo.h"
#include "sync/recovery.h"
#include "sync/track_editor.h"
#include "sync/track_text.h"

namespace {

// Gives the evaluated track the editor's keys.
void setTrackKeys(SyncTrack& track, const std::vector<SyncKey>& keys)
{
    track.keys = keys;
    track.bad_type_reported = false;
}

// The keys polled while the window has no overlay. A key handled in transportKey but absent here
// would work only with an overlay attached.
constexpr SDL_Scancode kTransportKeys[] = {
    SDL_SCANCODE_SPACE,        SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN,
    SDL_SCANCODE_UP,           SDL_SCANCODE_HOME,  SDL_SCANCODE_END,  SDL_SCANCODE_LEFTBRACKET,
    SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_L,
};

// These two parameters get no editor column and no track file path.
bool isBuiltInParameter(const std::string& name)
{
    return name == "p_time" || name == "p_beat";
}

// The whole of a regular file; false with the reason otherwise.
bool readTextFile(const std::string& path, std::string& text, std::string& error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        // The second query only picks the wording: a directory exists but is not a regular file.
        error = path + (std::filesystem::exists(path, code) ? " is not a regular file" : " does not exist");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without end-of-file, which is the
    // case reported here.
    if (!in && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// The error_code overload gives an empty path instead of throwing, which matters because
// writeRecovery calls this from the destructor.
std::string currentDirectory()
{
    std::error_code ignored;
    return std::filesystem::current_path(ignored).string();
}

} // namespace

DebugPlayer::DebugPlayer(Window& win)
    : DemoPlayer(win)
{
    if (!debugModeEnabled())
        globalLog->error("Do NOT use DebugPlayer in Release mode!");
}

DebugPlayer::DebugPlayer(Window& win, SkipReleaseCheck)
    : DemoPlayer(win)
{
}

DebugPlayer::~DebugPlayer()
{
    // The overlay draws this player's state: it goes first.
    if (overlay && window.getOverlay() == overlay.get())
        window.setOverlay(nullptr);
    // Destroyed here by hand, because member destruction would come only after the rest of this
    // body.
    overlay.reset();
    // The hook captures this player, so it must not outlive it. The destructor then does the
    // hook's work itself, once.
    if (exitHook)
        exit_hooks::remove(exitHook);
    if (!writeRecovery())
        exit_hooks::noteFailure();
}

void DebugPlayer::connectSyncEditor()
{
    // A second call must not replace the editor, which would drop its unsaved edits and register
    // another exit hook.
    if (editor)
        return;
    editor = std::make_unique<TrackEditor>(kSyncBase, kTrackTextDirectory);
    // Carries each reported edit to the track the demo evaluates. The lookup goes by name, since
    // the editor's index is its column and not the position in the source's list.
    editor->onKeysChanged = [this](int index) {
        const EditorTrack& edited = editor->track(index);
        if (SyncTrack* track = syncSource ? sync_track_for_name(syncSource.get(), edited.name) : nullptr)
            setTrackKeys(*track, edited.keys);
    };
    addParameterTracks();
    // However the run ends (exit in a script, a script error, a fatal error, a
    // signal), unsaved edits reach a recovery file.
    exitHook = exit_hooks::add([this] { return writeRecovery(); });
}

void DebugPlayer::togglePlaying()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::togglePlaying");
        return;
    }
    if (playing) {
        playing = false;
        currentDemo->getSong().pause();
    } else {
        play();
    }
}

void DebugPlayer::pause()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::pause");
        return;
    }
    playing = false;
    currentDemo->getSong().pause();
}

double DebugPlayer::getSongPos()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::getSongPos");
        return 0.0;
    }
    return currentDemo->getSong().getTime();
}

float DebugPlayer::getTime()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::getTime");
        return 0.0f;
    }
    return static_cast<float>(currentDemo->getSong().getTime());
}

double DebugPlayer::seekTo(double secs)
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::seekTo");
        return 0.0;
    }
    currentDemo->getSong().seek(secs);
    // Returns where the song really is after the seek, which may differ from the time asked for.
    return getSongPos();
}

// Hands the row to the song as it is, with no clamping and no allowance for latency; jumpToRow is
// the one that adds both.
double DebugPlayer::seekToRow(double row)
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::seekToRow");
        return 0.0;
    }
    Song& song = currentDemo->getSong();
    song.setRow(row);
    return song.getRow();
}

void DebugPlayer::updateUI()
{
    // What scripts edited since the last frame was one undo step.
    if (editor)
        editor->endGroup();
    // Scripts may add parameters while running. Comparing the counts finds that without searching
    // the editor for each name every frame.
    if (params.size() != knownParameterCount)
        addParameterTracks();
    if (!currentDemo)
        return;
    // Keys typed into the tools over the window are theirs.
    const WindowOverlay* tools = window.getOverlay();
    if (!tools || !tools->wantsKeyboard())
        handleTransportKeys();
    // Both ends of the loop are played: with rows 16 to 31 the jump back to 16 comes when row 32
    // is reached. A loop of a single row, first equal to last, does not repeat.
    if (playing && looping && loopLast > loopFirst && getAudibleRow() >= loopLast + 1)
        jumpToRow(loopFirst);
}

void DebugPlayer::updateSyncTime(double row)
{
    syncRow = row;
}

double DebugPlayer::getAudibleRow()
{
    return currentDemo ? currentDemo->getSong().getRow() : 0.0;
}

double DebugPlayer::getSongRows()
{
    if (!currentDemo)
        return 0.0;
    Song& song = currentDemo->getSong();
    // Seconds times beats per second times rows per beat: 120 seconds at 120 bpm with 8 rows per
    // beat give 120 * 2 * 8 = 1920 rows. Dividing by 60.0 keeps the fraction of the tempo.
    return song.getLength() * (song.bpm / 60.0) * song.rows_per_beat;
}

int DebugPlayer::getRowsPerBeat()
{
    return currentDemo ? currentDemo->getSong().rows_per_beat : 8;
}

double DebugPlayer::jumpToRow(double row)
{
    if (!currentDemo)
        return 0.0;
    Song& song = currentDemo->getSong();
    // The position is what gets decoded next; the picture shows it one latency later.
    // The last row is the last one whose position is still inside the song.
    const double latencyRows = song.latency * (song.bpm / 60.0) * song.rows_per_beat;
    // With 1920 rows and a latency of 0.05 s at 120 bpm and 8 rows per beat, latencyRows is 0.8,
    // the highest target is floor(1919.2) = 1919 and the position set is 1919.8. The inner max
    // keeps the upper bound from going below zero when the song is shorter than the latency, since
    // std::clamp needs ordered bounds.
    const double target = std::clamp(row, 0.0, std::max(0.0, std::floor(getSongRows() - latencyRows)));
    song.setRow(target + latencyRows);
    return song.getRow();
}

// Zero and negative values are ignored and the former length stays, so the shifted jump keeps a
// positive stride.
void DebugPlayer::setRowsPerPattern(int rows)
{
    if (rows > 0)
        rowsPerPattern = rows;
}

// Accepts the ends in either order and keeps loopFirst <= loopLast, which the test in updateUI
// relies on.
void DebugPlayer::setLoop(int first, int last)
{
    loopFirst = std::min(first, last);
    loopLast = std::max(first, last);
}

void DebugPlayer::handleTransportKeys()
{
    // Presses as events where the window takes them (a tap within one frame counts),
    // otherwise from the key state.
    std::vector<Window::KeyPress> presses = window.keyPresses();
    if (!window.getOverlay()) {
        const bool shift = window.keyDown(SDL_SCANCODE_LSHIFT) || window.keyDown(SDL_SCANCODE_RSHIFT);
        const bool control = window.keyDown(SDL_SCANCODE_LCTRL) || window.keyDown(SDL_SCANCODE_RCTRL);
        // KMOD_SHIFT and KMOD_CTRL each combine the left and right bits, so the != 0 tests below
        // serve these polled presses and real events that carry only one side.
        const Uint16 modifiers = (shift ? KMOD_SHIFT : 0) | (control ? KMOD_CTRL : 0);
        for (const SDL_Scancode key : kTransportKeys)
            if (window.keyHit(key))
                presses.push_back({key, modifiers});
    }
    for (const Window::KeyPress& press : presses)
        transportKey(press.scancode, (press.modifiers & KMOD_SHIFT) != 0, (press.modifiers & KMOD_CTRL) != 0);
}

void DebugPlayer::transportKey(int key, bool shift, bool control)
{
    if (control)
        return; // the editor's shortcuts
    // Jumps start from the row on screen, so a jump always lands on the grid.
    const double row = std::round(getAudibleRow());
    // With 8 rows per beat and 64 per pattern, Right at row 17 goes to 25, and with shift to 81.
    const int stride = shift ? rowsPerPattern : getRowsPerBeat();
    switch (key) {
    case SDL_SCANCODE_SPACE:
        togglePlaying();
        break;
    case SDL_SCANCODE_RIGHT:
        jumpToRow(row + stride);
        break;
    case SDL_SCANCODE_LEFT:
        jumpToRow(row - stride);
        break;
    // Single-row steps work only while paused; the beat and pattern jumps work during playback
    // too.
    case SDL_SCANCODE_DOWN:
        if (!playing)
            jumpToRow(row + 1);
        break;
    case SDL_SCANCODE_UP:
        if (!playing)
            jumpToRow(row - 1);
        break;
    case SDL_SCANCODE_HOME:
        jumpToRow(0);
        break;
    // The row count is one past the end; jumpToRow brings it back to the last reachable row.
    case SDL_SCANCODE_END:
        jumpToRow(getSongRows());
        break;
    // Moving the start past the end drags the end along: a loop of 0 to 15 marked at row 20
    // becomes 20 to 20, which does not repeat until the end is moved on.
    case SDL_SCANCODE_LEFTBRACKET:
        setLoop(static_cast<int>(row), std::max(loopLast, static_cast<int>(row)));
        break;
    // The mirror case: a loop of 16 to 31 with its end marked at row 8 becomes 8 to 8.
    case SDL_SCANCODE_RIGHTBRACKET:
        setLoop(std::min(loopFirst, static_cast<int>(row)), static_cast<int>(row));
        break;
    case SDL_SCANCODE_L:
        looping = !looping;
        break;
    default:
        break;
    }
}

void DebugPlayer::addParameterTracks()
{
    // Recorded before the early return, so that updateUI does not come back here each frame when
    // there is no editor or source.
    knownParameterCount = params.size();
    if (!editor || !syncSource)
        return;
    std::vector<std::string> names;
    for (const auto& entry : params)
        if (!isBuiltInParameter(entry.first) && editor->findTrack(entry.first) < 0)
            names.push_back(entry.first);
    // Columns in name order; the map's own order changes as it grows.
    std::sort(names.begin(), names.end());
    // The lookup may read the track's file, so the editor starts from the same keys that the demo
    // evaluates.
    for (const std::string& name : names)
        if (SyncTrack* track = sync_track_for_name(syncSource.get(), name))
            editor->addTrack(name, track->keys);
}

// A parameter added during this frame has no editor track until the next updateUI, so it gets one
// now. The result is -1 without an editor or when no track of that name could be added.
int DebugPlayer::editorTrackIndex(const std::string& name)
{
    if (!editor)
        return -1;
    if (editor->findTrack(name) < 0 && params.count(name))
        addParameterTracks();
    return editor->findTrack(name);
}

bool DebugPlayer::reloadTrackFile(const std::string& name, std::string& message)
{
    if (!syncSource)
        return false;
    const std::optional<std::string> path = sync_track_path(syncSource.get(), name);
    if (!path)
        return false;
    // Loaded into a separate track, so an invalid file leaves the keys in use untouched.
    SyncTrack fresh;
    if (sync_load_track_file(&fresh, path->c_str()) == SYNC_LOAD_INVALID) {
        message = *path + ": not a valid track file; the track keeps its keys";
        return false;
    }
    // When the editor has this track, the reload goes through it, because it may refuse in favour
    // of unsaved edits. Otherwise the evaluated track is set directly.
    const int index = editor ? editor->findTrack(name) : -1;
    if (index >= 0) {
        if (!editor->reloadTrack(index, fresh.keys)) {
            message = *path + " changed on disk; the track has unsaved edits, which stay";
            return false;
        }
        return true;
    }
    if (SyncTrack* track = sync_track_for_name(syncSource.get(), name))
        setTrackKeys(*track, fresh.keys);
    return true;
}

std::vector<std::string> DebugPlayer::trackFilePaths()
{
    std::vector<std::string> paths;
    if (!syncSource)
        return paths;
    for (const auto& entry : params) {
        if (isBuiltInParameter(entry.first))
            continue;
        // A name without a usable path is left out of the result.
        if (std::optional<std::string> path = sync_track_path(syncSource.get(), entry.first))
            paths.push_back(std::move(*path));
    }
    return paths;
}

void DebugPlayer::attachOverlay(std::unique_ptr<WindowOverlay> newOverlay)
{
    if (overlay && window.getOverlay() == overlay.get())
        window.setOverlay(nullptr);
    // The assignment destroys the former overlay, so the window has to let go of it first. An
    // overlay that someone else has set on the window since is not cleared by the check above.
    overlay = std::move(newOverlay);
    window.setOverlay(overlay.get());
}

std::string DebugPlayer::keyListPath(const std::string& name) const
{
    return std::string(kTrackTextDirectory) + "/" + name + ".txt";
}

// Turns a changed key list into the track's binary file and its live keys. Each check that can
// refuse comes before the first write, so a bad list or unsaved edits leave both file and keys as
// they were.
bool DebugPlayer::reloadKeyList(const std::string& name, std::string& message)
{
    if (!syncSource)
        return false;
    const std::string path = keyListPath(name);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return true; // deleted: the track keeps its keys, nothing to report
    std::string text;
    if (!readTextFile(path, text, message))
        return false;
    TrackText parsed = parseTrackText(text, path);
    if (!parsed.errors.empty()) {
        message.clear();
        for (const std::string& error : parsed.errors)
            message += error + "\n";
        message += "the track keeps its last good keys";
        return false;
    }
    const int index = editor ? editor->findTrack(name) : -1;
    // Tested before the track file is written; otherwise the file would change on disk while the
    // editor kept different, unsaved keys.
    if (index >= 0 && editor->track(index).dirty()) {
        message = path + " changed on disk, but the track has unsaved edits in the editor, which stay; "
                         "save or undo them, then save the key list again";
        return false;
    }
    SyncTrack* track = sync_track_for_name(syncSource.get(), name);
    const std::optional<std::string> trackPath = sync_track_path(syncSource.get(), name);
    if (!track || !trackPath)
        return false;
    // Our own save coming back, or a change that leaves the keys as they are.
    SyncTrack onDisk;
    // The file is rewritten only if it fails to load or its keys differ from the parsed ones.
    const bool compiled = sync_load_track_file(&onDisk, trackPath->c_str()) == SYNC_LOAD_OK &&
        sameKeys(onDisk.keys, parsed.keys);
    if (!compiled) {
        const std::vector<unsigned char> bytes = sync_encode_track(parsed.keys);
        // A failed write returns before the live keys change, so what is heard and seen still
        // matches the file.
        if (!fsys::replaceFile(*trackPath, std::string(bytes.begin(), bytes.end()), message))
            return false;
    }
    if (index >= 0)
        editor->reloadTrack(index, parsed.keys);
    else
        setTrackKeys(*track, parsed.keys);
    return true;
}

int DebugPlayer::lastSongRow()
{
    if (!currentDemo)
        return -1;
    // Rows count from 0: a length of exactly 1920 rows gives 1919, while 1920.5 gives 1920 because
    // the started row counts. An empty song gives 0, and -1 is kept for no demo.
    return std::max(0, static_cast<int>(std::ceil(getSongRows())) - 1);
}

// True means nothing was lost, which includes having nothing to write; false means that neither
// directory took the edits.
bool DebugPlayer::writeRecovery()
{
    if (!editor || !editor->dirty() || discarded)
        return true;
    // The working directory goes into the text because the fallback directory is shared between
    // projects; pendingRecoveryFiles passes it when searching there.
    const std::string text = editor->recoveryText(currentDirectory());
    // Chosen once, so a later write in the same run replaces the same file instead of leaving a
    // second one.
    if (recoveryPath.empty())
        recoveryPath = newRecoveryPath(kRecoveryDirectory);
    std::string error;
    if (fsys::replaceFile(recoveryPath, text, error)) {
        globalLog->warning("Unsaved sync track edits written to %s; the next brask --edit offers to restore them",
                           recoveryPath.c_str());
        return true;
    }
    // The project cannot take it (read-only, full): the user's own state directory.
    const std::string state = fsys::userStateDirectory();
    // This reason stands when there is no directory to try; a failed write to the fallback puts
    // its own reason here.
    std::string stateError = "no state directory (neither XDG_STATE_HOME nor HOME is set)";
    if (!state.empty()) {
        const std::string fallback = newRecoveryPath(state + "/recovery");
        if (fsys::replaceFile(fallback, text, stateError)) {
            globalLog->warning("Unsaved sync track edits written to %s, because %s could not take them (%s); "
                               "the next brask --edit here offers to restore them",
                               fallback.c_str(), kRecoveryDirectory, error.c_str());
            // Remembered so that later writes go straight to the place that worked and
            // pendingRecoveryFiles can leave this file out.
            recoveryPath = fallback;
            return true;
        }
    }
    globalLog->warning("Unsaved sync track edits are LOST: %s; %s", error.c_str(), stateError.c_str());
    return false;
}

std::vector<std::string> DebugPlayer::pendingRecoveryFiles()
{
    // The leading :: is needed: inside this method the plain name finds the member, not the free
    // function.
    std::vector<std::string> files = ::pendingRecoveryFiles(kRecoveryDirectory);
    const std::string state = fsys::userStateDirectory();
    if (!state.empty()) {
        std::vector<std::string> more = ::pendingRecoveryFiles(state + "/recovery", currentDirectory());
        files.insert(files.end(), more.begin(), more.end());
    }
    // Not this run's own file.
    std::erase(files, recoveryPath);
    return files;
}

bool DebugPlayer::restoreRecovery(const std::string& path, std::string& message)
{
    if (!editor) {
        message = "the player has no sync editor: call DebugPlayer_connectSyncEditor first";
        return false;
    }
    std::string text;
    if (!readTextFile(path, text, message))
        return false;
    const RecoveryText recovered = parseRecovery(text, path);
    if (!recovered.errors.empty()) {
        message.clear();
        for (const std::string& error : recovered.errors)
            message += (message.empty() ? "" : "\n") + error;
        return false;
    }
    // The names are checked in a pass of their own, so one bad name rejects the file before any
    // parameter or key has changed. They also become parts of file paths, and the allowed
    // characters leave no room for separators or dots.
    for (const RecoveredTrack& track : recovered.tracks) {
        const bool nameOk = !track.name.empty() && std::all_of(track.name.begin(), track.name.end(), [](char c) {
            // The cast matters because std::isalnum is undefined for negative values, which a
            // plain char may hold.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        if (!nameOk) {
            message = path + ": \"" + track.name + "\" is not a track name (letters, digits and '_')";
            return false;
        }
    }
    // Closes whatever step scripts left open, so that the restore becomes one undo step of its
    // own.
    editor->endGroup();
    editor->beginGroup();
    for (const RecoveredTrack& track : recovered.tracks) {
        // The parameter has to exist first, because editorTrackIndex adds a missing track only for
        // a known parameter.
        if (!params.count(track.name))
            addParameter(track.name);
        const int index = editorTrackIndex(track.name);
        if (index >= 0)
            editor->setTrackKeys(index, track.keys);
    }
    editor->endGroup();
    globalLog->info("Restored %zu track(s) from %s; they are unsaved until saved", recovered.tracks.size(),
                    path.c_str());
    // Retired only after the keys are in the editor. When this fails the result is false although
    // the tracks are restored, and the message says so.
    if (!retireRecoveryFile(path, ".restored", message)) {
        message = "restored, but " + message + "; it will be offered again";
        return false;
    }
    return true;
}

// Retires the file without reading it or touching the editor's tracks; its suffix sets it apart
// from a restored one.
bool DebugPlayer::dismissRecovery(const std::string& path, std::string& message)
{
    return retireRecoveryFile(path, ".dismissed", message);
}
