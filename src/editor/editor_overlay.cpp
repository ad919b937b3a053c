/*
 * Draws the authoring panels over the running demo with Dear ImGui and turns keys, typed text and
 * clicks into edits of the sync tracks and moves of the song. handleEvent queues events;
 * drawOverlay acts on them, with keys going through the binding table to act(). The cursor's row
 * is the song's own position, read from the player, while the cursor's track, the block and the
 * typed text are kept here. updateLayout must run before input and drawing, since both index the
 * columns it builds. beginFrame comes before drawOverlay in a frame, and its CPU time counts in
 * the same total.
 */
#include "editor/editor_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "audio/song.h"
#include "editor/console.h"
#include "core/log.h"
#include "editor/live_reload.h"
#include "editor/song_envelope.h"
#include "editor/text_cache.h"
#include "platform/imgui_session.h"
#include "platform/window.h"
#include "sync/debug_player.h"
#include "sync/playable_demo.h"

namespace {

// The grid's geometry, in pixels.
constexpr float kRowLabelWidth = 44.0f;
// Together with kRowLabelWidth this makes the left strip of 80 pixels that stays in place when the
// columns scroll sideways; the first column starts after it.
constexpr float kWaveformWidth = 36.0f;
constexpr float kColumnWidth = 92.0f;
// A folded group takes one column of this width, however many tracks it holds.
constexpr float kFoldedColumnWidth = 30.0f;
// Rows of the curve view on either side of the cursor.
constexpr int kCurveRows = 128;
// The most tracks drawn as curves at once, and also the length of kCurveColours: raising it needs
// as many more colours there.
constexpr int kCurveTracks = 6;
// A track other than the cursor's that has more keys than this within the curve view is drawn
// without key markers.
constexpr int kMaxCurveMarkers = 48;
// drawGrid leaves this height free below the grid, and drawCurves fills the space that remains in
// the window.
constexpr float kCurveHeight = 110.0f;
// A bar is fixed at four beats, while the rows per beat come from the player. With 8 rows per beat
// a bar is 32 rows.
constexpr int kBeatsPerBar = 4;
constexpr float kSmallNudge = 0.1f;
constexpr float kLargeNudge = 1.0f;
// The free camera: the parameters it moves, and its speed in units per second (four times with Shift).
const char* const kCameraParameters[4] = {"camx", "camy", "camz", "cam_in"};
constexpr float kFlySpeed = 3.0f;

const ImU32 kCursorColour = IM_COL32(70, 90, 160, 255);
const ImU32 kSelectionColour = IM_COL32(120, 100, 40, 200);
const ImU32 kBeatColour = IM_COL32(255, 255, 255, 14);
const ImU32 kBarLineColour = IM_COL32(150, 170, 220, 110);
const ImU32 kPatternLineColour = IM_COL32(230, 200, 120, 200);
const ImU32 kBookmarkColour = IM_COL32(90, 220, 140, 255);
const ImU32 kBookmarkRowColour = IM_COL32(90, 220, 140, 40);
const ImU32 kLoopColour = IM_COL32(200, 120, 220, 60);
const ImU32 kWaveColour = IM_COL32(110, 170, 230, 200);
const ImU32 kKeyColour = IM_COL32(235, 235, 235, 255);
const ImU32 kEntryColour = IM_COL32(255, 230, 120, 255);
const ImU32 kLabelColour = IM_COL32(150, 150, 150, 255);
// Has to stay opaque: drawGrid paints the header and the left strip in it over rows and cells
// already drawn beneath, which would show through otherwise.
const ImU32 kHeaderColour = IM_COL32(30, 30, 38, 255);
const ImU32 kGroupColour = IM_COL32(44, 52, 70, 255);
const ImU32 kFoldedColour = IM_COL32(60, 60, 72, 255);
const ImU32 kCursorColumnColour = IM_COL32(255, 255, 255, 14);
const ImU32 kDirtyColour = IM_COL32(255, 200, 80, 255);
// Given to the curves by their position in the list of drawn tracks, not by track, so a track's
// colour changes with what is shown beside it.
const ImU32 kCurveColours[kCurveTracks] = {IM_COL32(250, 200, 90, 255),  IM_COL32(110, 190, 250, 255),
                                           IM_COL32(150, 230, 120, 255), IM_COL32(240, 120, 160, 255),
                                           IM_COL32(190, 150, 250, 255), IM_COL32(120, 230, 220, 255)};

// A clock that is not affected by setting the system time, so the difference between two calls is
// never negative. The free camera measures its steps with it.
double wallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Counts only the time this thread spends running on a processor, so the costs measured with it
// leave out time spent asleep, such as waiting for the display.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Types outside the four known ones all read "?", and cellKey gives them one common type number to
// match.
const char* shortTypeName(int type)
{
    switch (type) {
    case SYNC_KEY_STEP:
        return "step";
    case SYNC_KEY_LINEAR:
        return "lin";
    case SYNC_KEY_SMOOTH:
        return "smth";
    case SYNC_KEY_RAMP:
        return "ramp";
    default:
        return "?";
    }
}

// What the text cache knows the grid's lines by: a key's cell by its value and
// interpolation (its text follows from them), a row number by the row.
uint64_t cellKey(const SyncKey& key)
{
    // The key is made from the float's bits, so 0 and -0, which print differently, stay apart. The
    // low byte is the type shifted left by one and therefore even, while rowKey sets the lowest
    // bit: a cell and a row number cannot get the same key.
    uint32_t bits = 0;
    std::memcpy(&bits, &key.value, sizeof bits);
    const uint64_t type = key.type >= SYNC_KEY_STEP && key.type <= SYNC_KEY_RAMP ? uint64_t(key.type) : 7;
    return uint64_t(bits) << 8 | type << 1;
}

uint64_t rowKey(int row)
{
    return uint64_t(uint32_t(row)) << 8 | 1;
}

// The grid line before `row` (the row itself when it is on one) every `step` rows, and the one after it.
int previousLine(int row, int step)
{
    // Subtracting 1 makes the move strict: with a step of 4, row 9 goes to 8 and row 8 goes on to
    // 4, so repeated presses keep moving. Rows at or below 0 give 0. The step must not be 0.
    return row <= 0 ? 0 : ((row - 1) / step) * step;
}

int nextLine(int row, int step)
{
    // Always goes past the row: with a step of 4, rows 4 to 7 give 8. A negative row gives 0,
    // which drawCurves relies on to include row 0.
    return row < 0 ? 0 : (row / step + 1) * step;
}

// Accepts the characters a float can be written with, one at a time; whether together they form a
// number is settled by strtof in commitEntry. The cast is needed because isdigit is undefined for
// negative values, and bytes of UTF-8 text can be negative as char.
bool isNumberCharacter(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
        c == 'E';
}

// A value as typed back: as short as it reads.
std::string valueText(float value)
{
    // %g keeps up to six significant digits and drops trailing zeros: 0.5 gives "0.5" and 1000000
    // gives "1e+06", whose characters isNumberCharacter accepts as well.
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

// Dear ImGui on the demo's window and GL context; writes no settings file.
EditorOverlay::EditorOverlay(DebugPlayer& player, Tcl_Interp* interp)
    : player(player)
    , imgui(std::make_unique<ImGuiSession>(player.getWindow().getSDLWindow(), SDL_GL_GetCurrentContext()))
    , reload(std::make_unique<LiveReload>(player))
    , console(interp ? std::make_unique<EditorConsole>(interp, player) : nullptr)
    , texts(std::make_unique<TextCache>())
{
    // Typed characters come as text events (digits start the entry of a value).
    SDL_StartTextInput();
    // Changes the player as well as the overlay: it sets the loop and may jump to the saved row.
    restoreSession();
    // Unsaved edits an earlier run left: the newest is offered for restore.
    const std::vector<std::string> recoveries = player.pendingRecoveryFiles();
    // A non-empty recoveryOffer is what opens the recovery prompt, and while it is set keyPress
    // looks keys up in that prompt's context alone.
    if (!recoveries.empty())
        recoveryOffer = recoveries.front();
}

// The session is gathered from the player as well as from the overlay, so the player must still be
// usable when the overlay is destroyed. A failure to write it is only logged.
EditorOverlay::~EditorOverlay()
{
    std::string error;
    if (!saveEditorSession(kEditorSessionPath, session(), error))
        globalLog->warning("The editor's session is not kept: %s", error.c_str());
}

// Applies a saved session to the overlay and to the player. If loading fails that is logged, and
// whatever s holds at that point is applied all the same.
void EditorOverlay::restoreSession()
{
    EditorSession s;
    std::string error;
    if (!loadEditorSession(kEditorSessionPath, s, error))
        globalLog->warning("The editor's last session is not restored: %s", error.c_str());
    hudVisible = s.hud;
    editorVisible = s.editor;
    helpVisible = s.help;
    // Both flags are set, so that layoutPanels does not take the restored mode for a switch made
    // in this run.
    docked = wasDocked = s.docked;
    bookmarks = s.bookmarks;
    folded = s.folded;
    firstColumn = s.firstColumn;
    // The column is kept by name, so it is found again even if the track's index has changed. A
    // negative index, for a name that is not there, becomes track 0.
    if (!s.column.empty())
        cursorTrack = std::max(0, player.editorTrackIndex(s.column));
    player.setLoop(s.loopFirst, s.loopLast);
    player.setLooping(s.looping);
    if (s.row > 0)
        player.jumpToRow(s.row);
}

// The counterpart of restoreSession: a field added to EditorSession has to be handled in both, or
// it is lost between runs.
EditorSession EditorOverlay::session() const
{
    EditorSession s;
    s.row = std::max(0, cursorRow());
    s.loopFirst = player.getLoopFirst();
    s.loopLast = player.getLoopLast();
    s.looping = player.isLooping();
    TrackEditor* editor = player.getEditor();
    if (editor && cursorTrack >= 0 && cursorTrack < editor->trackCount())
        s.column = editor->track(cursorTrack).name;
    s.firstColumn = firstColumn;
    s.folded = folded;
    s.bookmarks = bookmarks;
    s.hud = hudVisible;
    s.editor = editorVisible;
    s.help = helpVisible;
    s.docked = docked;
    return s;
}

// Only queues the event. Acting on it needs this frame's layout and ImGui's state, so handleInput
// does that during drawOverlay. Repeats are not filtered out, so holding the down arrow while
// paused queues one press after another and the cursor keeps moving.
void EditorOverlay::handleEvent(const SDL_Event& event)
{
    // ImGui gets the event first and whatever its type, so its own fields and the mouse also work
    // for events that the code below ignores.
    ImGui_ImplSDL2_ProcessEvent(&event);
    InputEvent input{};
    if (event.type == SDL_KEYDOWN) {
        input.kind = InputEvent::Key;
        input.scancode = event.key.keysym.scancode;
        input.modifiers = keyModifiers(event.key.keysym.mod);
    } else if (event.type == SDL_TEXTINPUT) {
        input.kind = InputEvent::Text;
        // Text longer than the buffer is cut, but a terminating zero is always written; typed()
        // reads up to it.
        std::snprintf(input.text, sizeof input.text, "%s", event.text.text);
    } else if (event.type == SDL_QUIT ||
               (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // Closing the window quits like Escape: asking first with unsaved edits.
        input.kind = InputEvent::Close;
    } else {
        return;
    }
    events.push_back(input);
}

bool EditorOverlay::wantsKeyboard() const
{
    return true;
}

// Worked out from the song's position on each call instead of being stored, so the cursor follows
// playback: a sync row of 15.6 gives 16.
int EditorOverlay::cursorRow() const
{
    return static_cast<int>(std::lround(player.getSyncRow()));
}

// The bounds are inclusive and sorted, whichever way the block was dragged. An anchor at track 5,
// row 20 with a corner at track 2, row 8 gives tracks 2 to 5 and rows 8 to 20. Without a block the
// result is the single cell at the cursor.
TrackBlock EditorOverlay::selection() const
{
    if (!blockSelected)
        return {cursorTrack, cursorTrack, cursorRow(), cursorRow()};
    return {std::min(anchorTrack, cornerTrack), std::max(anchorTrack, cornerTrack),
            std::min(anchorRow, cornerRow), std::max(anchorRow, cornerRow)};
}

// fly() changes this frame's parameters, so this belongs after the tracks have been evaluated and
// before the picture is drawn from them.
void EditorOverlay::beginFrame()
{
    const double start = threadCpuSeconds();
    reload->update();
    if (flying)
        fly();
    if (console)
        console->runPending(); // outside the ImGui frame: a command may draw frames
    // Kept for drawOverlay, which counts it as part of the frame's cost.
    reloadCost = threadCpuSeconds() - start;
}

void EditorOverlay::drawOverlay()
{
    // Moves the start back by the time beginFrame used, so the costs below cover both parts but
    // not what the demo did between the two calls.
    const double start = threadCpuSeconds() - reloadCost;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    texts->beginFrame();
    // The keys step through layout.columns and use cursorTrack as an index, so both are matched to
    // the present tracks before any input is handled.
    updateLayout();
    handleInput();
    updateLayout(); // the keys may have folded a group
    // Comes after the input, because a key may just have docked the panels or hidden the editor,
    // which changes the editor's width and the picture's area for this frame.
    layoutPanels();
    if (player.getEditor() && editorVisible)
        drawEditor();
    if (hudVisible)
        drawHud();
    drawErrors();
    if (helpVisible)
        drawHelp();
    if (quitPrompt)
        drawQuitPrompt();
    if (!recoveryOffer.empty())
        drawRecoveryPrompt();
    if (console)
        console->draw();
    ImGui::Render();
    // Up to here ImGui's lists were being built. Uploading texts, showing the picture and the GL
    // drawing come later and count in lastCost only.
    const double laidOut = threadCpuSeconds();
    texts->upload();
    // The picture has to be shown before ImGui's data is rendered, or it would cover the panels.
    // With both panels hidden, docking has no effect on it.
    if (docked && (editorVisible || hudVisible)) {
        const Settings& settings = player.getWindow().getSettings();
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(player.getWindow().getSDLWindow(), &width, &height);
        picture.show(settings.width, settings.height, height, pictureArea);
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    stats.frameEnded();
    const double end = threadCpuSeconds();
    lastCost = (end - start) * 1000.0;
    lastLayoutCost = (laidOut - start) * 1000.0;
}

// --- keys -------------------------------------------------------------------------

void EditorOverlay::handleInput()
{
    // One row for the whole batch of events. goToRow updates it, so a second press in the same
    // frame starts from where the first one went, even while the song is playing.
    keyRow = cursorRow();
    // A text field of ImGui's (a new track's name) has the keys while it is active.
    const bool field = ImGui::GetIO().WantTextInput && entry == Entry::None && !quitPrompt;
    // A close request is tested before the text field, so the window can be closed while a track's
    // name is being typed. While a field is active the other presses and the text are left to
    // ImGui, which already received them in handleEvent.
    for (const InputEvent& input : events) {
        if (input.kind == InputEvent::Close) {
            requestQuit();
        } else if (field) {
            // Escape leaves the field even when ImGui missed the tap.
            if (input.kind == InputEvent::Key && input.scancode == SDL_SCANCODE_ESCAPE)
                ImGui::ClearActiveID();
        } else if (input.kind == InputEvent::Key) {
            keyPress(input.scancode, input.modifiers);
        } else {
            typed(input.text);
        }
    }
    events.clear();
}

void EditorOverlay::keyPress(int scancode, uint8_t modifiers)
{
    // The first state that applies picks the context: a recovery offer hides the quit prompt, that
    // hides an entry in progress, and an entry hides the free camera. In the grid none of them is
    // active.
    const KeyContext context = !recoveryOffer.empty() ? KeyContext::RecoveryPrompt
        : quitPrompt                                  ? KeyContext::QuitPrompt
        : entry != Entry::None                        ? KeyContext::Entry
        : flying                                      ? KeyContext::Fly
                                                      : KeyContext::Grid;
    const EditorAction action = findKeyAction(context, scancode, modifiers);
    // Typing 5 takes two events: the key press opens an empty entry here, and the text event that
    // follows brings "5" to typed(). Return and Enter go on to act() instead, which opens the
    // entry with the key's present value.
    if (action == EditorAction::StartEntry && scancode != SDL_SCANCODE_RETURN &&
        scancode != SDL_SCANCODE_KP_ENTER) {
        // The typed character follows as text.
        startEntry(Entry::Value, "", false);
        return;
    }
    act(action);
}

// Gets the text of presses that were already handled as keys too, so it has to drop what no entry
// asked for: a W held while flying also arrives here as "w".
void EditorOverlay::typed(const char* text)
{
    if (quitPrompt || flying || !recoveryOffer.empty())
        return;
    // A number's character that has no binding of its own, such as + or a keypad digit, opens the
    // entry here. An e can continue a number but not begin one.
    if (entry == Entry::None) {
        TrackEditor* editor = player.getEditor();
        if (!isNumberCharacter(text[0]) || text[0] == 'e' || text[0] == 'E' || !editor || !editorVisible ||
            cursorTrack >= editor->trackCount() || cursorFolded())
            return;
        startEntry(Entry::Value, "", false);
    }
    // The first character typed replaces the value the entry was opened with; those after it are
    // appended.
    if (entryReplace) {
        entryText.clear();
        entryReplace = false;
    }
    // Filtered by the kind of entry, and other characters are dropped without a message. A row
    // takes digits only, so typing 1e3 there leaves 13.
    for (const char* c = text; *c; ++c)
        if (entry == Entry::Value ? isNumberCharacter(*c) : std::isdigit(static_cast<unsigned char>(*c)) != 0)
            entryText += *c;
}

// With replaceOnType the text is a suggestion: the next character or Backspace clears it as a
// whole, while Enter commits it as it stands.
void EditorOverlay::startEntry(Entry kind, const std::string& text, bool replaceOnType)
{
    entry = kind;
    entryText = text;
    entryReplace = replaceOnType;
}

// keyRow takes the row that jumpToRow returns, not the one asked for, so later keys of the same
// frame build on where the song really went.
void EditorOverlay::goToRow(double row)
{
    keyRow = static_cast<int>(std::lround(player.jumpToRow(row)));
}

// True when the cursor's track sits in a folded group, where its cell cannot be seen; nudging,
// typing and pasting at the cursor are refused then. A track without a column counts as not
// folded.
bool EditorOverlay::cursorFolded() const
{
    const int column = layout.columnOf(cursorTrack);
    return column >= 0 && layout.columns[column].folded;
}

// Steps over columns, not tracks. If tracks 1 to 3 are folded into one column, a step right from
// track 0 lands on 1 and the next one on 4. It stops at either end instead of wrapping round.
void EditorOverlay::moveColumn(int step)
{
    if (layout.columns.empty())
        return;
    const int column = std::max(0, layout.columnOf(cursorTrack));
    const int next = std::clamp(column + step, 0, static_cast<int>(layout.columns.size()) - 1);
    cursorTrack = layout.columns[next].tracks.front();
}

// The anchor is set at the cursor before the first move and stays there, while the corner follows
// the cursor. Two steps down from row 10 give an anchor of 10 and a corner of 12, a block of three
// rows.
void EditorOverlay::extendBlock(int rows, int columns)
{
    if (!blockSelected) {
        blockSelected = true;
        anchorTrack = cursorTrack;
        anchorRow = keyRow;
    }
    if (columns)
        moveColumn(columns);
    if (rows)
        goToRow(keyRow + rows);
    cornerTrack = cursorTrack;
    cornerRow = keyRow;
}

void EditorOverlay::nudge(float step)
{
    TrackEditor* editor = player.getEditor();
    if (!editor || cursorTrack >= editor->trackCount() || cursorFolded())
        return;
    const SyncKey* key = editor->keyAt(cursorTrack, keyRow);
    float value = 0.0f;
    if (key) {
        value = key->value;
    } else {
        // sync_track_value reads a SyncTrack, so the editor's keys are copied into a temporary
        // one; this happens only when the row has no key.
        SyncTrack track;
        track.keys = editor->track(cursorTrack).keys;
        track.bad_type_reported = true;
        value = sync_track_value(&track, keyRow);
    }
    editor->setKey(cursorTrack, keyRow, value + step, key ? key->type : newKeyType);
}

// Gathers held keys into flyOffset and adds it to the camera's parameters. It adds the whole
// offset, not just the latest step, so the parameters have to hold the tracks' own values again
// each frame or the offset would pile up.
void EditorOverlay::fly()
{
    using A = EditorAction;
    const double now = wallSeconds();
    // The cap keeps a stalled frame from throwing the camera far: with 0.1 seconds at the most, a
    // step is at most 0.3 units, or 1.2 with Shift.
    const float seconds = static_cast<float>(std::clamp(now - lastFlyTime, 0.0, 0.1));
    lastFlyTime = now;
    Window& window = player.getWindow();
    const bool fast = window.keyDown(SDL_SCANCODE_LSHIFT) || window.keyDown(SDL_SCANCODE_RSHIFT);
    const float step = kFlySpeed * (fast ? 4.0f : 1.0f) * seconds;
    // Held keys of the table's free camera bindings.
    for (const KeyBinding& binding : editorKeyTable()) {
        // Looks at the key alone and not at the binding's modifiers. Asking for an exact match, as
        // findKeyAction does, would stop the flight as soon as Shift is held for speed.
        if (binding.context != KeyContext::Fly || !window.keyDown(binding.scancode))
            continue;
        // The offset's indices follow kCameraParameters: 0 is camx, 1 camy, 2 camz and 3 cam_in.
        // Forward lowers camz. Opposite keys held together cancel out.
        switch (binding.action) {
        case A::FlyLeft:
            flyOffset[0] -= step;
            break;
        case A::FlyRight:
            flyOffset[0] += step;
            break;
        case A::FlyUp:
            flyOffset[1] += step;
            break;
        case A::FlyDown:
            flyOffset[1] -= step;
            break;
        case A::FlyForward:
            flyOffset[2] -= step;
            break;
        case A::FlyBack:
            flyOffset[2] += step;
            break;
        case A::FlyIn:
            flyOffset[3] += step;
            break;
        case A::FlyOut:
            flyOffset[3] -= step;
            break;
        default:
            break;
        }
    }
    // On top of the tracks' values, in this frame's parameters.
    ParameterMap& params = *player.getParameterMap();
    // A name that is not in the map is skipped and not inserted, so a demo without one of the
    // parameters keeps its map unchanged.
    for (int i = 0; i < 4; ++i) {
        const auto found = params.find(kCameraParameters[i]);
        if (found != params.end())
            found->second += flyOffset[i];
    }
}

// Reads the parameters after fly() has added the offset to them earlier in the frame, so the keys
// hold the position that was flown to. Parameters that are missing, or that have no track, are
// left out of the count.
void EditorOverlay::captureCamera()
{
    TrackEditor* editor = player.getEditor();
    if (!editor)
        return;
    ParameterMap& params = *player.getParameterMap();
    int written = 0;
    for (const char* name : kCameraParameters) {
        const auto found = params.find(name);
        const int track = found == params.end() ? -1 : player.editorTrackIndex(name);
        if (track < 0)
            continue;
        // A key already at this row keeps its interpolation; a new one gets the type chosen for
        // new keys.
        const SyncKey* key = editor->keyAt(track, keyRow);
        editor->setKey(track, keyRow, found->second, key ? key->type : newKeyType);
        ++written;
    }
    // The tracks now yield the flown position themselves, so an offset left in place would be
    // added a second time: a track at 2 flown by 1.5 is captured as 3.5 and would then show as 5.
    std::fill(std::begin(flyOffset), std::end(flyOffset), 0.0f);
    status = "camera captured at row " + std::to_string(keyRow) + " (" + std::to_string(written) + " tracks)";
}

// With unsaved edits this opens the prompt and lets the loop run on, and an entry in progress is
// dropped without being committed. With nothing to save, or without an editor, the loop is left at
// once.
void EditorOverlay::requestQuit()
{
    const TrackEditor* editor = player.getEditor();
    if (editor && editor->dirty()) {
        quitPrompt = true;
        entry = Entry::None;
    } else {
        player.getWindow().exitLoop();
    }
}

void EditorOverlay::commitEntry(EditorAction how)
{
    // The entry is closed before its text is looked at, so an empty or refused text ends it as
    // well.
    const Entry kind = entry;
    entry = Entry::None;
    if (entryText.empty())
        return;
    char* end = nullptr;
    if (kind == Entry::Row) {
        const long row = std::strtol(entryText.c_str(), &end, 10);
        if (end && *end == '\0')
            goToRow(static_cast<double>(row));
        return;
    }
    const float value = std::strtof(entryText.c_str(), &end);
    TrackEditor* editor = player.getEditor();
    // The whole text has to be a number: "1e" is refused because parsing stops at the e, and
    // "1e99" because it overflows a float to infinity. Nothing is written to the track then.
    if (!end || *end != '\0' || !std::isfinite(value)) {
        status = "not a number: " + entryText;
        return;
    }
    if (!editor || cursorTrack >= editor->trackCount() || cursorFolded())
        return;
    // Only the value of an existing key is replaced; its interpolation is passed back in.
    const SyncKey* key = editor->keyAt(cursorTrack, keyRow);
    editor->setKey(cursorTrack, keyRow, value, key ? key->type : newKeyType);
    if (how == EditorAction::CommitRight)
        moveColumn(1);
    else
        goToRow(keyRow + 1);
}

// Carries out an action that came from a key or from a prompt's button. The conditions are worked
// out once at the top: haveTrack is enough to move between keys, while editing the cursor's cell
// needs editable, which also asks for a visible editor and a column that is not folded.
void EditorOverlay::act(EditorAction action)
{
    using A = EditorAction;
    TrackEditor* editor = player.getEditor();
    // At least 1, because the beat and bar steps below are divided by.
    const int rowsPerBeat = std::max(1, player.getRowsPerBeat());
    const int row = keyRow;
    const bool haveTrack = editor && cursorTrack >= 0 && cursorTrack < editor->trackCount();
    const bool editable = haveTrack && editorVisible && !cursorFolded();
    // The single cell is made from keyRow and not by selection(), which reads the song's position
    // again and could give another row while the song is playing.
    const TrackBlock block = blockSelected ? selection() : TrackBlock{cursorTrack, cursorTrack, row, row};
    // The bounds are inclusive, so a block of rows 8 to 11 has a height of 4, and inserting or
    // removing rows works on that many.
    const int height = block.lastRow - block.firstRow + 1;
    switch (action) {
    case A::None:
        break;
    case A::ToggleHud:
        hudVisible = !hudVisible;
        break;
    case A::ToggleEditor:
        editorVisible = !editorVisible;
        break;
    case A::ToggleHelp:
        helpVisible = !helpVisible;
        break;
    case A::ToggleDocked:
        docked = !docked;
        break;
    case A::ToggleConsole:
        // There is a console only if the overlay was given an interpreter; without one the key
        // does nothing.
        if (console)
            console->toggle();
        break;
    case A::PlayPause:
        player.togglePlaying();
        break;
    case A::PreviousBeat:
        goToRow(previousLine(row, rowsPerBeat));
        break;
    case A::NextBeat:
        goToRow(nextLine(row, rowsPerBeat));
        break;
    case A::PreviousBar:
        goToRow(previousLine(row, rowsPerBeat * kBeatsPerBar));
        break;
    case A::NextBar:
        goToRow(nextLine(row, rowsPerBeat * kBeatsPerBar));
        break;
    case A::PreviousPattern:
        goToRow(previousLine(row, player.getRowsPerPattern()));
        break;
    case A::NextPattern:
        goToRow(nextLine(row, player.getRowsPerPattern()));
        break;
    case A::RowUp:
        // Single steps are ignored while the song is playing, since playback itself moves the
        // cursor.
        if (!player.isPlaying())
            goToRow(row - 1);
        break;
    case A::RowDown:
        if (!player.isPlaying())
            goToRow(row + 1);
        break;
    case A::Start:
        goToRow(0);
        break;
    case A::End:
        goToRow(player.getSongRows());
        break;
    case A::LoopFirst:
        // The max keeps the loop's end from falling before its start: with a loop of 16 to 32 and
        // the cursor at 40 the loop becomes 40 to 40. LoopLast does the same with min, so at row 8
        // it gives 8 to 8.
        player.setLoop(row, std::max(player.getLoopLast(), row));
        break;
    case A::LoopLast:
        player.setLoop(std::min(player.getLoopFirst(), row), row);
        break;
    case A::LoopToggle:
        player.setLooping(!player.isLooping());
        break;
    case A::GoToRow:
        startEntry(Entry::Row, "", false);
        break;
    case A::ToggleBookmark:
        // erase returns how many elements it removed, so 0 means that the row had no bookmark and
        // gets one now.
        if (!bookmarks.erase(row))
            bookmarks.insert(row);
        break;
    case A::NextBookmark: {
        // upper_bound looks strictly after the row, and PreviousBookmark steps back from
        // lower_bound, strictly before it. With bookmarks at 8, 16 and 24 and the cursor at 16
        // they go to 24 and 8. Beyond the outermost bookmark nothing moves.
        const auto next = bookmarks.upper_bound(row);
        if (next != bookmarks.end())
            goToRow(*next);
        break;
    }
    case A::PreviousBookmark: {
        const auto at = bookmarks.lower_bound(row);
        if (at != bookmarks.begin())
            goToRow(*std::prev(at));
        break;
    }
    case A::NextColumn:
        moveColumn(1);
        break;
    case A::PreviousColumn:
        moveColumn(-1);
        break;
    case A::ExtendUp:
        extendBlock(-1, 0);
        break;
    case A::ExtendDown:
        extendBlock(1, 0);
        break;
    case A::ExtendLeft:
        extendBlock(0, -1);
        break;
    case A::ExtendRight:
        extendBlock(0, 1);
        break;
    case A::FoldGroup: {
        const int column = layout.columnOf(cursorTrack);
        if (column < 0 || layout.columns[column].group.empty()) {
            status = "the column is in no group";
            break;
        }
        // Only the set of folded names changes here. The columns are rebuilt by the second
        // updateLayout in drawOverlay, so this reference into the layout stays valid until the
        // case is done.
        const std::string& group = layout.columns[column].group;
        if (!folded.erase(group))
            folded.insert(group);
        break;
    }
    case A::StartEntry:
        if (editable) {
            const SyncKey* key = editor->keyAt(cursorTrack, row);
            // An existing value is offered as text to confirm or type over; a cell without a key
            // starts empty, and committing that changes nothing.
            startEntry(Entry::Value, key ? valueText(key->value) : "", true);
        }
        break;
    case A::PreviousKey:
    case A::NextKey:
        if (haveTrack) {
            const std::vector<SyncKey>& keys = editor->track(cursorTrack).keys;
            if (action == A::NextKey) {
                // A binary search, so the keys have to be sorted by row. As with the bookmarks, a
                // key on the cursor's own row is passed over in both directions.
                const auto next = std::upper_bound(keys.begin(), keys.end(), row,
                                                   [](int r, const SyncKey& k) { return r < k.row; });
                if (next != keys.end())
                    goToRow(next->row);
            } else {
                const auto at = std::lower_bound(keys.begin(), keys.end(), row,
                                                 [](const SyncKey& k, int r) { return k.row < r; });
                if (at != keys.begin())
                    goToRow(std::prev(at)->row);
            }
        }
        break;
    case A::NudgeUp:
    case A::NudgeDown:
    case A::NudgeUpLarge:
    case A::NudgeDownLarge:
        if (editable) {
            const float step = action == A::NudgeUp || action == A::NudgeDown ? kSmallNudge : kLargeNudge;
            nudge(action == A::NudgeUp || action == A::NudgeUpLarge ? step : -step);
        }
        break;
    case A::CycleInterpolation:
        if (editable)
            editor->cycleInterpolation(cursorTrack, row);
        break;
    case A::DeleteKeys:
        // With a block selected the cursor's own cell need not be editable, so the block can be
        // cleared while the cursor is on a folded column. Without one, block is just the cursor's
        // cell. Inserting and removing rows follow the same condition.
        if (editable || (blockSelected && editor))
            editor->clearBlock(block);
        break;
    case A::InsertRows:
        if (editable || (blockSelected && editor))
            editor->insertRows(block.firstTrack, block.lastTrack, block.firstRow, height);
        break;
    case A::RemoveRows:
        if (editable || (blockSelected && editor))
            editor->removeRows(block.firstTrack, block.lastTrack, block.firstRow, height);
        break;
    case A::Copy:
        if (editor)
            editor->copy(block);
        break;
    case A::Cut:
        if (editor)
            editor->cut(block);
        break;
    case A::Paste:
        if (editable)
            editor->paste(cursorTrack, row);
        break;
    case A::Undo:
        if (editor)
            editor->undo();
        break;
    case A::Redo:
        if (editor)
            editor->redo();
        break;
    case A::Save:
        // save() uses the editor without testing it, so that is done here.
        if (editor)
            save();
        break;
    case A::ToggleFly:
        flying = !flying;
        // Cleared both on entering and on leaving: a flight starts from the tracks' camera, and
        // leaving drops what was not captured. The time is reset as well, so the first step is not
        // measured from an earlier flight.
        std::fill(std::begin(flyOffset), std::end(flyOffset), 0.0f);
        lastFlyTime = wallSeconds();
        status = flying ? "free camera: W/S A/D E/Q R/F move, Enter captures, F5 leaves" : "";
        break;
    case A::FlyForward:
    case A::FlyBack:
    case A::FlyLeft:
    case A::FlyRight:
    case A::FlyUp:
    case A::FlyDown:
    case A::FlyIn:
    case A::FlyOut:
        break; // held keys: see fly()
    case A::CaptureCamera:
        captureCamera();
        break;
    case A::Back:
        // Takes back one thing per press: first the help, then the block, and only then it asks to
        // quit.
        if (helpVisible)
            helpVisible = false;
        else if (blockSelected)
            blockSelected = false;
        else
            requestQuit();
        break;
    case A::Commit:
    case A::CommitRight:
        commitEntry(action);
        break;
    case A::EraseCharacter:
        // A suggested value is cleared as a whole, typed text loses its last character. Either way
        // the text counts as typed from now on, so the next character is appended.
        if (entryReplace)
            entryText.clear();
        else if (!entryText.empty())
            entryText.pop_back();
        entryReplace = false;
        break;
    case A::Cancel:
        entry = Entry::None;
        break;
    case A::QuitSave:
        save();
        // If the editor is still dirty after saving, the prompt stays open and the loop runs on,
        // so edits that could not be written are not lost by quitting.
        if (!editor || !editor->dirty()) {
            quitPrompt = false;
            player.getWindow().exitLoop();
        }
        break;
    case A::QuitDiscard:
        quitPrompt = false;
        player.discardUnsavedEdits();
        player.getWindow().exitLoop();
        break;
    case A::QuitCancel:
        quitPrompt = false;
        break;
    case A::RestoreRecovery:
    case A::DismissRecovery: {
        std::string message;
        const bool done = action == A::RestoreRecovery ? player.restoreRecovery(recoveryOffer, message)
                                                       : player.dismissRecovery(recoveryOffer, message);
        // The message names the file, so it is built before the offer is cleared. The offer goes
        // even if the call failed; the reason then stays in the status text.
        status = done ? (action == A::RestoreRecovery ? "restored " : "dismissed ") + recoveryOffer : message;
        recoveryOffer.clear();
        break;
    }
    case A::LaterRecovery:
        // Just closes the prompt: unlike the two cases above, the player is not called.
        recoveryOffer.clear();
        break;
    }
}

void EditorOverlay::save()
{
    // Relies on there being an editor: the Save key tests for one, the save button is drawn only
    // with one, and the quit prompt opens only when one has unsaved edits.
    std::vector<std::string> errors;
    const int written = player.getEditor()->save(errors);
    char text[64];
    std::snprintf(text, sizeof text, "saved %d track%s", written, written == 1 ? "" : "s");
    status = text;
    // Each error goes on a line of its own. drawQuitPrompt takes a line break in status as the
    // sign that there is a longer message to show.
    for (const std::string& error : errors) {
        status += "\n" + error;
        globalLog->warning("Sync editor: %s", error.c_str());
    }
}

// --- layout -----------------------------------------------------------------------

void EditorOverlay::updateLayout()
{
    TrackEditor* editor = player.getEditor();
    if (!editor)
        return;
    const int tracks = editor->trackCount();
    // The columns are rebuilt only if the number of tracks, a name or the set of folded groups has
    // changed. This runs twice in a frame, so the usual case should stay a plain comparison.
    bool same = static_cast<int>(layoutNames.size()) == tracks && layoutFolded == folded;
    for (int t = 0; same && t < tracks; ++t)
        same = layoutNames[t] == editor->track(t).name;
    if (!same) {
        layoutNames.clear();
        for (int t = 0; t < tracks; ++t)
            layoutNames.push_back(editor->track(t).name);
        layoutFolded = folded;
        layout = layoutColumns(layoutNames, folded);
    }
    // With no tracks this gives 0 and not -1, so a cursor of 0 does not prove that there is a
    // track; users of it compare it with trackCount() first.
    cursorTrack = std::clamp(cursorTrack, 0, std::max(tracks - 1, 0));
    // Made once, as soon as there is a demo with a tempo. The second argument is the length of a
    // row in seconds: 120 bpm with 8 rows per beat gives 60 / 960 = 0.0625.
    if (!envelope && player.getCurrentDemo()) {
        Song& song = player.getCurrentDemo()->getSong();
        if (song.bpm > 0.0 && song.rows_per_beat > 0)
            envelope = std::make_unique<SongEnvelope>(song, 60.0 / (song.bpm * song.rows_per_beat));
    }
}

void EditorOverlay::layoutPanels()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const bool editorShown = editorVisible && player.getEditor();
    // Takes 44 % of the width, but at least 380 pixels, and leaves 240 for the picture where that
    // is possible: 1920 gives 844.8 and 800 gives 380. The inner max keeps the upper bound from
    // dropping below the lower one, which std::clamp does not allow.
    editorWidth =
        editorShown ? std::clamp(display.x * 0.44f, 380.0f, std::max(380.0f, display.x - 240.0f)) : 0.0f;
    const Settings& settings = player.getWindow().getSettings();
    // The picture gets what is left of the editor and the top 62 % of the height. The docked HUD
    // starts where this area ends.
    pictureArea =
        fitPicture(settings.width, settings.height,
                   {0, 0, static_cast<int>(display.x - editorWidth), static_cast<int>(display.y * 0.62f)});
    // Clearing panelsPlaced makes drawEditor set the floating window's position and size outright
    // once, since docking had overridden both.
    if (docked != wasDocked) {
        panelsPlaced = false;
        wasDocked = docked;
    }
}

// --- panels -----------------------------------------------------------------------

void EditorOverlay::drawHud()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoFocusOnAppearing;
    if (docked) {
        const float top = static_cast<float>(pictureArea.y + pictureArea.height);
        ImGui::SetNextWindowPos(ImVec2(0, top), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(display.x - editorWidth, display.y - top), ImGuiCond_Always);
        flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    } else {
        ImGui::SetNextWindowPos(ImVec2(8, 8), panelsPlaced ? ImGuiCond_FirstUseEver : ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(300, display.y * 0.5f),
                                 panelsPlaced ? ImGuiCond_FirstUseEver : ImGuiCond_Always);
        ImGui::SetNextWindowBgAlpha(0.6f);
    }
    // ImGui wants End to be called even if Begin returns false, as it does for a collapsed window.
    if (!ImGui::Begin("HUD (F1)", &hudVisible, flags)) {
        ImGui::End();
        return;
    }
    const double row = player.getAudibleRow();
    const int rowsPerBeat = std::max(1, player.getRowsPerBeat());
    ImGui::Text("time %8.3f s   %s", player.getSongPos(), player.isPlaying() ? "playing" : "paused");
    // At row 70, with 8 rows per beat and 64 per pattern, this reads beat 8.75, bar 2, pattern
    // 1:006. The max keeps the row within the pattern from going negative when the audible row is
    // below 0.
    ImGui::Text("row %7.2f  beat %6.2f  bar %d  pattern %d:%03d", row, row / rowsPerBeat,
                static_cast<int>(std::floor(row / (rowsPerBeat * kBeatsPerBar))),
                static_cast<int>(std::floor(row / player.getRowsPerPattern())),
                static_cast<int>(std::fmod(std::max(row, 0.0), player.getRowsPerPattern())));
    if (player.isLooping() || player.getLoopLast() > player.getLoopFirst())
        ImGui::Text("loop %d..%d %s", player.getLoopFirst(), player.getLoopLast(),
                    player.isLooping() ? "on" : "off");
    ImGui::Text("%.1f fps   engine CPU %.2f ms/frame", stats.framesPerSecond(), stats.cpuMilliseconds());
    // The graph's scale follows the frames it shows.
    const float ceiling = stats.graphCeilingMilliseconds();
    char label[32];
    std::snprintf(label, sizeof label, "0-%g ms", double(ceiling));
    ImGui::PlotLines("##frames", stats.frameMilliseconds(), static_cast<int>(stats.count()), 0, label, 0.0f,
                     ceiling, ImVec2(260, 40));
    // Parameters in name order (the map's own order moves as it grows), as one
    // block of text: one item instead of one per parameter.
    const ParameterMap& params = *player.getParameterMap();
    // The names are sorted again only when their number changes. One name swapped for another
    // leaves the number equal; the failed find below catches that case.
    if (hudNames.size() != params.size()) {
        hudNames.clear();
        for (const auto& entry : params)
            hudNames.push_back(entry.first);
        std::sort(hudNames.begin(), hudNames.end());
    }
    hudText.clear();
    char line[96];
    for (const std::string& name : hudNames) {
        const auto found = params.find(name);
        if (found == params.end()) {
            hudNames.clear(); // a name went: sorted again next frame
            break;
        }
        const int length =
            std::snprintf(line, sizeof line, "%-20.20s %10.4f\n", name.c_str(), double(found->second));
        // The length can be trusted only while the line fits, since snprintf returns the length
        // before cutting. Here 20 bytes of name, a space, at most 45 characters for a float and
        // the line break make 67 of the 96.
        hudText.append(line, static_cast<size_t>(length));
    }
    ImGui::TextUnformatted(hudText.data(), hudText.data() + hudText.size());
    ImGui::End();
}

void EditorOverlay::drawEditor()
{
    TrackEditor& editor = *player.getEditor();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGuiWindowFlags flags = 0;
    if (docked) {
        ImGui::SetNextWindowPos(ImVec2(display.x - editorWidth, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(editorWidth, display.y), ImGuiCond_Always);
        flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    } else {
        // FirstUseEver leaves the window where it was dragged to, while Always overrides that; the
        // latter is used once after a switch of mode.
        const ImGuiCond when = panelsPlaced ? ImGuiCond_FirstUseEver : ImGuiCond_Always;
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.42f, 8), when);
        ImGui::SetNextWindowSize(ImVec2(display.x * 0.58f - 8, display.y - 16), when);
    }
    panelsPlaced = true;
    // ImGui takes what follows ### as the window's identity, so the visible title can change with
    // the unsaved mark while position and focus are kept.
    const std::string title =
        std::string("Sync editor (F2, keys F3)") + (editor.dirty() ? " - unsaved" : "") + "###editor";
    if (!ImGui::Begin(title.c_str(), &editorVisible, flags)) {
        ImGui::End();
        return;
    }
    const int row = cursorRow();
    const bool haveTrack = cursorTrack < editor.trackCount();
    const SyncKey* key = haveTrack ? editor.keyAt(cursorTrack, row) : nullptr;

    ImGui::SetNextItemWidth(90);
    const char* types[] = {"step", "linear", "smooth", "ramp"};
    // The chosen index is used directly as the type of new keys, so these names have to stay in
    // the order of the SYNC_KEY_ values.
    ImGui::Combo("new keys", &newKeyType, types, 4);
    ImGui::SameLine();
    ImGui::Checkbox("follow", &followCursor);
    ImGui::SameLine();
    if (ImGui::Button("save"))
        save();
    // A track of its own for a new parameter; shaders read parameters named p_*.
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110);
    const bool named = ImGui::InputTextWithHint("##new", "new track", newTrackName, sizeof newTrackName,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if ((ImGui::Button("add") || named) && newTrackName[0]) {
        // The name becomes part of two file names: letters, digits and '_' only.
        const std::string name = newTrackName;
        if (std::all_of(name.begin(), name.end(),
                        [](unsigned char c) { return std::isalnum(c) || c == '_'; })) {
            // The track is added first and then looked up by name, which puts the cursor on it
            // wherever it was placed among the others. The field is emptied only on success, so a
            // refused name can be corrected.
            player.addParameter(name);
            cursorTrack = std::max(0, player.editorTrackIndex(name));
            newTrackName[0] = '\0';
        } else {
            status = "a track name takes letters, digits and '_' only";
        }
    }
    // The musical grid: tempo, rows per beat, bar and pattern.
    const Song* song = player.getCurrentDemo() ? &player.getCurrentDemo()->getSong() : nullptr;
    ImGui::TextDisabled("%g bpm  %d rows/beat  bar %d beats  pattern %d rows", song ? song->bpm : 0.0,
                        player.getRowsPerBeat(), kBeatsPerBar, player.getRowsPerPattern());
    // A row being typed is shown here; a value being typed is drawn by drawGrid in the cursor's
    // cell instead.
    if (entry == Entry::Row)
        ImGui::TextColored(ImVec4(1.0f, 0.9f, 0.45f, 1.0f), "go to row: %s_   (Enter goes, Escape leaves)",
                           entryText.c_str());
    else
        ImGui::TextDisabled("row %d  %s  %s", row, haveTrack ? editor.track(cursorTrack).name.c_str() : "-",
                            key ? sync_key_type_name(key->type) : "no key");
    if (!status.empty()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(status.c_str());
    }
    // The grid has to come first: it resets shown, and drawCurves then adds the names of its
    // curves to it.
    drawGrid();
    drawCurves();
    ImGui::End();
}

// Draws from back to front: shades and lines of the rows, shades of the column and the block, the
// keys, then the left strip and last the header, both opaque over what reaches beneath them.
// Clicks are handled at the end, with the positions used for drawing.
void EditorOverlay::drawGrid()
{
    TrackEditor& editor = *player.getEditor();
    const float rowHeight = ImGui::GetTextLineHeight() + 2.0f;
    const float headerHeight = 2.0f * rowHeight;
    const int rows = std::max(1, static_cast<int>(std::ceil(player.getSongRows())));
    const int columns = static_cast<int>(layout.columns.size());
    // Tells ImGui the height of the whole song, so the scrollbar covers all rows although only
    // those in view are drawn.
    ImGui::SetNextWindowContentSize(ImVec2(0.0f, headerHeight + rows * rowHeight));
    if (!ImGui::BeginChild("grid", ImVec2(0, -kCurveHeight), true)) {
        ImGui::EndChild();
        return;
    }
    const int row = cursorRow();
    const ImVec2 size = ImGui::GetWindowSize();
    // Scrolls only when the row has changed since the last frame, so the view can be moved away
    // from the cursor while the song is paused. The cursor's row is brought to the middle of the
    // window.
    if (followCursor && row != lastShownRow)
        ImGui::SetScrollY(std::max(0.0f, headerHeight + row * rowHeight - size.y * 0.5f));
    lastShownRow = row;

    // Columns side by side from firstColumn, the selected one always among them.
    std::vector<float> widths(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        widths[c] = layout.columns[c].folded ? kFoldedColumnWidth : kColumnWidth;
    const float gridLeft = kRowLabelWidth + kWaveformWidth;
    const float available = size.x - gridLeft - ImGui::GetStyle().ScrollbarSize;
    firstColumn = scrollColumns(firstColumn, std::max(0, layout.columnOf(cursorTrack)), widths, available);
    const int inView = columns ? columnsInView(firstColumn, widths, available) : 0;
    // The last column in full view. This one is recorded in shown, while drawing goes one column
    // further.
    const int lastColumn = std::min(columns - 1, firstColumn + inView - 1);
    // Drawn up to the one cut at the right edge.
    const int lastDrawn = std::min(columns - 1, lastColumn + 1);

    const float scrollY = ImGui::GetScrollY();
    const ImVec2 clipMin = ImGui::GetWindowPos();
    const ImVec2 clipMax(clipMin.x + size.x, clipMin.y + size.y);
    const float originY = clipMin.y - scrollY;
    // The 2 stands for the header's height of two rows. With rows of 15 pixels scrolled by 300,
    // row 18 has its top at the window's upper edge; rows 18 and 19 are under the header, so
    // firstUncovered below becomes 20.
    const int firstRow = std::max(0, static_cast<int>((scrollY) / rowHeight) - 2);
    const int lastRow = std::min(rows - 1, static_cast<int>((scrollY + size.y) / rowHeight));
    const int rowsPerBeat = std::max(1, player.getRowsPerBeat());
    const int rowsPerBar = rowsPerBeat * kBeatsPerBar;
    const int rowsPerPattern = std::max(1, player.getRowsPerPattern());
    auto rowTop = [&](int r) { return originY + headerHeight + r * rowHeight; };
    // Rows wholly under the header, which is drawn opaque over them last: their text is not drawn.
    int firstUncovered = firstRow;
    while (firstUncovered <= lastRow && rowTop(firstUncovered) + rowHeight <= clipMin.y + headerHeight)
        ++firstUncovered;
    // Only the entries from firstColumn to just past the last drawn column are set to real
    // positions. The lambda below answers for columns before the first with the grid's left edge.
    std::vector<float> lefts(static_cast<size_t>(columns) + 1, clipMax.x);
    {
        float x = clipMin.x + gridLeft;
        for (int c = firstColumn; c <= lastDrawn; ++c) {
            lefts[c] = x;
            x += widths[c];
        }
        if (lastDrawn + 1 <= columns)
            lefts[lastDrawn + 1] = x;
    }
    auto columnLeft = [&](int c) { return c < firstColumn ? clipMin.x + gridLeft : lefts[c]; };
    auto columnRight = [&](int c) { return columnLeft(c) + widths[c]; };

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // A record of what is drawn in this frame, which describeView reports to scripts. While the
    // editor is hidden it keeps what was drawn last.
    shown = Shown{};
    shown.firstRow = firstRow;
    shown.lastRow = lastRow;
    shown.firstColumn = firstColumn;
    shown.lastColumn = lastColumn;
    // Rows: the loop, the cursor, beats shaded; bar and pattern lines; bookmarks.
    const int loopFirst = player.getLoopFirst();
    const int loopLast = player.getLoopLast();
    if (loopLast > loopFirst && loopLast >= firstRow && loopFirst <= lastRow)
        draw->AddRectFilled(ImVec2(clipMin.x + kRowLabelWidth - 4, rowTop(std::max(loopFirst, firstRow))),
                            ImVec2(clipMin.x + kRowLabelWidth, rowTop(std::min(loopLast, lastRow) + 1)),
                            IM_COL32(200, 120, 220, 220));
    for (int r = firstRow; r <= lastRow; ++r) {
        const float top = rowTop(r);
        // A row gets one shade, the cursor's before the loop's before the beat's; a bookmark's
        // translucent tint is laid over it.
        if (r == row)
            draw->AddRectFilled(ImVec2(clipMin.x, top), ImVec2(clipMax.x, top + rowHeight), kCursorColour);
        else if (player.isLooping() && r >= loopFirst && r <= loopLast)
            draw->AddRectFilled(ImVec2(clipMin.x, top), ImVec2(clipMax.x, top + rowHeight), kLoopColour);
        else if (r % rowsPerBeat == 0)
            draw->AddRectFilled(ImVec2(clipMin.x, top), ImVec2(clipMax.x, top + rowHeight), kBeatColour);
        if (bookmarks.count(r)) {
            draw->AddRectFilled(ImVec2(clipMin.x, top), ImVec2(clipMax.x, top + rowHeight),
                                kBookmarkRowColour);
            shown.bookmarkRows.push_back(r);
        }
        // A row that starts both a pattern and a bar, such as row 0, gets the pattern's line only
        // and is recorded once.
        if (r % rowsPerPattern == 0) {
            draw->AddLine(ImVec2(clipMin.x, top), ImVec2(clipMax.x, top), kPatternLineColour, 2.0f);
            shown.barRows.push_back(r);
        } else if (r % rowsPerBar == 0) {
            draw->AddLine(ImVec2(clipMin.x, top), ImVec2(clipMax.x, top), kBarLineColour, 1.0f);
            shown.barRows.push_back(r);
        }
    }
    const TrackBlock block = selection();
    if (columns > 0) {
        const int cursorColumn = std::max(0, layout.columnOf(cursorTrack));
        if (cursorColumn >= firstColumn && cursorColumn <= lastDrawn)
            draw->AddRectFilled(ImVec2(columnLeft(cursorColumn), clipMin.y),
                                ImVec2(columnRight(cursorColumn), clipMax.y), kCursorColumnColour);
        if (blockSelected) {
            for (int c = firstColumn; c <= lastDrawn; ++c) {
                const GridColumn& column = layout.columns[c];
                // A column that is not folded is taken to hold a single track, its front(). Folded
                // columns are passed over even if their tracks belong to the block.
                if (column.folded || column.tracks.front() < block.firstTrack ||
                    column.tracks.front() > block.lastTrack)
                    continue;
                draw->AddRectFilled(ImVec2(columnLeft(c), rowTop(block.firstRow)),
                                    ImVec2(columnRight(c), rowTop(block.lastRow + 1)), kSelectionColour);
            }
        }
    }
    // Keys of the visible cells; the value being typed in the cursor's cell.
    for (int c = firstColumn; c <= lastDrawn; ++c) {
        const GridColumn& column = layout.columns[c];
        if (column.folded) {
            // The cached texts drawn so far are finished before a shape goes into the same draw
            // list; the same is done after the keys and after the row numbers.
            texts->finish(draw);
            draw->AddRectFilled(ImVec2(columnLeft(c), clipMin.y), ImVec2(columnRight(c) - 2, clipMax.y),
                                kFoldedColour);
            continue;
        }
        const int t = column.tracks.front();
        const std::vector<SyncKey>& keys = editor.track(t).keys;
        // The keys are sorted by row, so the loop can start at the first one in view and stop at
        // the first one below it.
        auto it = std::lower_bound(keys.begin(), keys.end(), firstRow,
                                   [](const SyncKey& k, int r) { return k.row < r; });
        for (; it != keys.end() && it->row <= lastRow; ++it) {
            // The entry box is drawn in this cell after the loop, so the old value is not drawn
            // under it.
            if (entry == Entry::Value && t == cursorTrack && it->row == row)
                continue;
            if (it->row < firstUncovered)
                continue;
            const SyncKey& key = *it;
            texts->draw(draw, ImVec2(columnLeft(c) + 2, rowTop(key.row) + 1), kKeyColour, cellKey(key),
                        [&key](char* line) {
                            return std::snprintf(line, TextCache::kMaxLine, "%8.3f %s", double(key.value),
                                                 shortTypeName(key.type));
                        });
        }
        texts->finish(draw);
        // Drawn whether or not the cell has a key yet. The box sits on the cursor's row, so it
        // moves along if the song is playing.
        if (entry == Entry::Value && t == cursorTrack) {
            const std::string typing = entryText + "_";
            draw->AddRectFilled(ImVec2(columnLeft(c), rowTop(row)), ImVec2(columnRight(c), rowTop(row + 1)),
                                IM_COL32(20, 20, 20, 255));
            draw->AddText(ImVec2(columnLeft(c) + 2, rowTop(row) + 1), kEntryColour, typing.c_str());
        }
    }
    // Row numbers, bookmarks and the waveform stay in view at the left.
    draw->AddRectFilled(ImVec2(clipMin.x, clipMin.y), ImVec2(clipMin.x + gridLeft, clipMax.y), kHeaderColour);
    // Static, so that levels has something to refer to when there is no envelope; the size test
    // further down then draws no waveform.
    static const std::vector<float> noLevels;
    const std::vector<float>& levels = envelope ? envelope->rows() : noLevels;
    const float waveMiddle = clipMin.x + kRowLabelWidth + kWaveformWidth * 0.5f;
    // The numbers first, each row's marks after them: they never overlap another row's numbers.
    for (int r = std::max(firstRow, firstUncovered); r <= lastRow; ++r)
        texts->draw(draw, ImVec2(clipMin.x + 2, rowTop(r) + 1),
                    r == row                ? kKeyColour
                        : bookmarks.count(r) ? kBookmarkColour
                                             : kLabelColour,
                    rowKey(r), [r](char* line) { return std::snprintf(line, TextCache::kMaxLine, "%5d", r); });
    texts->finish(draw);
    for (int r = firstRow; r <= lastRow; ++r) {
        const float top = rowTop(r);
        const bool marked = bookmarks.count(r) != 0;
        if (marked)
            draw->AddTriangleFilled(ImVec2(clipMin.x + kRowLabelWidth - 8, top + 2),
                                    ImVec2(clipMin.x + kRowLabelWidth - 8, top + rowHeight - 2),
                                    ImVec2(clipMin.x + kRowLabelWidth - 2, top + rowHeight * 0.5f),
                                    kBookmarkColour);
        // There may be fewer levels than rows. A level of 0.5 reaches 8 pixels to either side of
        // the strip's middle, and the extra pixel leaves a thin line where the level is 0.
        if (static_cast<size_t>(r) < levels.size()) {
            const float half = 0.5f * (kWaveformWidth - 4.0f) * levels[r];
            draw->AddRectFilled(ImVec2(waveMiddle - half, top + 1),
                                ImVec2(waveMiddle + half + 1.0f, top + rowHeight - 1), kWaveColour);
            ++shown.waveformRows;
        }
        // The strip's background has covered the left end of the bar and pattern lines, so that
        // part is drawn again.
        if (r % rowsPerPattern == 0 || r % rowsPerBar == 0)
            draw->AddLine(ImVec2(clipMin.x, top), ImVec2(clipMin.x + gridLeft, top),
                          r % rowsPerPattern == 0 ? kPatternLineColour : kBarLineColour);
    }
    // The header: groups above, names below (without the group's prefix).
    draw->AddRectFilled(clipMin, ImVec2(clipMax.x, clipMin.y + headerHeight), kHeaderColour);
    draw->AddText(ImVec2(clipMin.x + 2, clipMin.y + 1), kLabelColour, "row");
    draw->AddText(ImVec2(clipMin.x + kRowLabelWidth + 2, clipMin.y + 1), kLabelColour, "wave");
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool hovered = ImGui::IsWindowHovered();
    int hoveredColumn = -1;
    for (int c = firstColumn; c <= lastDrawn; ++c) {
        const GridColumn& column = layout.columns[c];
        const float left = columnLeft(c);
        const float right = columnRight(c);
        if (hovered && mouse.x >= left && mouse.x < right)
            hoveredColumn = c;
        if (!column.group.empty()) {
            // The first column in view counts as the start of a run, so a group's name is still
            // shown when its own first columns are scrolled out.
            const bool startsRun = c == firstColumn || layout.columns[c - 1].group != column.group;
            draw->AddRectFilled(ImVec2(left, clipMin.y), ImVec2(right - 1, clipMin.y + rowHeight),
                                kGroupColour);
            if (startsRun || column.folded) {
                draw->PushClipRect(ImVec2(left, clipMin.y), ImVec2(clipMax.x, clipMin.y + rowHeight), true);
                const std::string label = (column.folded ? "+" : "-") + column.group;
                draw->AddText(ImVec2(left + 2, clipMin.y + 1), kKeyColour, label.c_str());
                draw->PopClipRect();
            }
        }
        // A folded column takes the colour for unsaved edits if at least one of its tracks has
        // some, so hidden edits still show.
        bool dirty = false;
        for (const int t : column.tracks)
            dirty = dirty || editor.track(t).dirty();
        // A folded column shows how many tracks it holds. Otherwise the group's name is cut off
        // the front, so in a group "cam_" the track "cam_in" reads "in". The group has to be a
        // prefix of the name for this to work.
        std::string name = column.folded
            ? std::to_string(column.tracks.size())
            : editor.track(column.tracks.front()).name.substr(column.group.size());
        draw->PushClipRect(ImVec2(left, clipMin.y + rowHeight), ImVec2(right - 4, clipMin.y + headerHeight),
                           true);
        draw->AddText(ImVec2(left + 2, clipMin.y + rowHeight + 1), dirty ? kDirtyColour : kKeyColour,
                      name.c_str());
        draw->PopClipRect();
    }
    // Full names on hover.
    if (hoveredColumn >= 0 && mouse.y < clipMin.y + headerHeight) {
        std::vector<std::string> names;
        for (const int t : layout.columns[hoveredColumn].tracks)
            names.push_back(editor.track(t).name);
        ImGui::SetTooltip("%s%s", joined(names).c_str(),
                          layout.columns[hoveredColumn].group.empty() ? ""
                                                                      : "\nclick the group to fold it (F)");
    }

    // A click picks the cell (and moves the song there), clearing the block;
    // Shift+click spans a block; a click on a group folds or unfolds it.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && mouse.x > clipMin.x + gridLeft) {
        // Reverses rowTop. Above row 0 floor gives a negative number, which the range tests
        // refuse; a plain cast would round it up to 0.
        const int r = static_cast<int>(std::floor((mouse.y - originY - headerHeight) / rowHeight));
        // Only the upper half of the header folds. A click on a name in the lower half picks the
        // track and leaves the song where it is.
        if (hoveredColumn >= 0 && mouse.y < clipMin.y + rowHeight &&
            !layout.columns[hoveredColumn].group.empty()) {
            const std::string& group = layout.columns[hoveredColumn].group;
            if (!folded.erase(group))
                folded.insert(group);
        } else if (hoveredColumn >= 0) {
            const int track = layout.columns[hoveredColumn].tracks.front();
            if (ImGui::GetIO().KeyShift) {
                // The anchor has to be taken before cursorTrack changes below, so that a new block
                // runs from the old cursor to the clicked cell. With a block already there its
                // anchor stays and only the corner moves.
                if (!blockSelected) {
                    anchorTrack = cursorTrack;
                    anchorRow = row;
                }
                blockSelected = true;
                cornerTrack = track;
                cornerRow = mouse.y >= clipMin.y + headerHeight && r >= 0 && r < rows ? r : row;
            } else {
                blockSelected = false;
            }
            cursorTrack = track;
            if (mouse.y >= clipMin.y + headerHeight && r >= 0 && r < rows)
                player.jumpToRow(r);
        }
    }
    ImGui::EndChild();
}

void EditorOverlay::drawCurves()
{
    TrackEditor& editor = *player.getEditor();
    if (cursorTrack >= editor.trackCount())
        return;
    // The block's tracks when it spans several, else the cursor's group, else its track.
    std::vector<int> tracks;
    const TrackBlock block = selection();
    if (blockSelected && block.lastTrack > block.firstTrack) {
        for (int t = block.firstTrack; t <= block.lastTrack && static_cast<int>(tracks.size()) < kCurveTracks;
             ++t)
            tracks.push_back(t);
    } else {
        const int column = layout.columnOf(cursorTrack);
        const std::string group = column >= 0 ? layout.columns[column].group : "";
        // The cursor's track goes in first, so the limit of kCurveTracks cannot push it out of its
        // own group's curves.
        tracks.push_back(cursorTrack);
        if (!group.empty())
            for (const GridColumn& other : layout.columns)
                for (const int t : other.tracks)
                    if (other.group == group && t != cursorTrack &&
                        static_cast<int>(tracks.size()) < kCurveTracks)
                        tracks.push_back(t);
    }
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y);
    if (size.x < 20 || size.y < 20)
        return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(20, 20, 26, 255));
    const int row = cursorRow();
    // The view is always 256 rows long. At row 500 it shows 372 to 628; near the start it stops at
    // 0, so at row 40 it shows 0 to 256 and the cursor is off centre.
    const int first = std::max(0, row - kCurveRows);
    const int last = first + 2 * kCurveRows;
    const float top = origin.y + 16.0f;
    const float height = size.y - 20.0f;
    auto xOf = [&](double r) { return origin.x + float((r - first) / double(last - first)) * size.x; };
    // Beat... bar lines and the cursor.
    const int rowsPerBar = std::max(1, player.getRowsPerBeat()) * kBeatsPerBar;
    // nextLine goes strictly past the row it is given, so it gets first - 1; otherwise a bar line
    // exactly on first would be left out.
    for (int r = nextLine(first - 1, rowsPerBar); r <= last; r += rowsPerBar)
        draw->AddLine(ImVec2(xOf(r), top), ImVec2(xOf(r), top + height), IM_COL32(255, 255, 255, 24));
    draw->AddLine(ImVec2(xOf(row), origin.y), ImVec2(xOf(row), origin.y + size.y),
                  IM_COL32(120, 150, 255, 255), 2.0f);

    curveTracks.resize(tracks.size());
    // A point every 5 pixels, lines without anti-aliasing: a few hundred vertices a track.
    const int samples = std::clamp(static_cast<int>(size.x / 5.0f), 8, 2 * kCurveRows + 1);
    // The draw list belongs to the whole window, so its flags are put back after the curves.
    const ImDrawListFlags flags = draw->Flags;
    draw->Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex |
                     ImDrawListFlags_AntiAliasedFill);
    float legendX = origin.x + 4;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const EditorTrack& track = editor.track(tracks[i]);
        SyncTrack& evaluated = curveTracks[i];
        evaluated.keys = track.keys;        // storage reused frame after frame
        evaluated.bad_type_reported = true; // the editor only makes valid keys
        curveValues.resize(static_cast<size_t>(samples));
        for (int s = 0; s < samples; ++s)
            curveValues[s] = sync_track_value(&evaluated, first + double(s) * (last - first) / (samples - 1));
        // Each track on its own scale, so small and large values both show their shape.
        const auto range = std::minmax_element(curveValues.begin(), curveValues.end());
        const float low = *range.first;
        // The lower limit avoids a division by zero for a track that is constant in view; its
        // curve then runs along the bottom. With values from 2 to 6, a 5 is drawn three quarters
        // of the way up.
        const float span = std::max(*range.second - low, 1e-6f);
        auto yOf = [&](float v) { return top + height - (v - low) / span * height; };
        ImVec2 points[2 * kCurveRows + 1];
        for (int s = 0; s < samples; ++s)
            points[s] = ImVec2(origin.x + float(s) / (samples - 1) * size.x, yOf(curveValues[s]));
        const ImU32 colour = kCurveColours[i % kCurveTracks];
        draw->AddPolyline(points, samples, colour, 0, tracks[i] == cursorTrack ? 2.0f : 1.0f);
        // Key markers: every track's while they stand apart, only the selected
        // track's where keys crowd (a marker every pixel or two shows nothing).
        auto it = std::lower_bound(track.keys.begin(), track.keys.end(), first,
                                   [](const SyncKey& k, int r) { return k.row < r; });
        const auto end =
            std::upper_bound(it, track.keys.end(), last, [](int r, const SyncKey& k) { return r < k.row; });
        if (tracks[i] != cursorTrack && (end - it) > kMaxCurveMarkers)
            it = end;
        for (; it != end; ++it) {
            // A key between two samples can lie outside the range found from the samples, so its
            // marker is held inside the plot.
            const ImVec2 at(xOf(it->row), std::clamp(yOf(it->value), top, top + height));
            draw->AddQuadFilled(ImVec2(at.x, at.y - 3), ImVec2(at.x + 3, at.y), ImVec2(at.x, at.y + 3),
                                ImVec2(at.x - 3, at.y), colour);
        }
        char legend[96];
        std::snprintf(legend, sizeof legend, "%s %.3g..%.3g", track.name.c_str(), double(low),
                      double(*range.second));
        draw->AddText(ImVec2(legendX, origin.y + 1), colour, legend);
        legendX += ImGui::CalcTextSize(legend).x + 12.0f;
        shown.curveNames.push_back(track.name);
    }
    draw->Flags = flags;
    // Adding to the draw list does not advance ImGui's layout, so the area is claimed here.
    ImGui::Dummy(size);
}

void EditorOverlay::drawErrors()
{
    const auto& errors = reload->errors();
    if (errors.empty())
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot (0, 1) ties the window's lower left corner to this point, so it grows upwards as
    // messages get longer.
    ImGui::SetNextWindowPos(ImVec2(8, display.y - 8), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::SetNextWindowSizeConstraints(ImVec2(display.x * 0.5f, 0),
                                        ImVec2(display.x - 16, display.y * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(90, 10, 10, 235));
    // There is no flag to close this window by hand; it is drawn as long as reload holds errors
    // and goes once there are none.
    ImGui::Begin("Reload errors", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoCollapse);
    for (const auto& [file, message] : errors) {
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "%s", file.c_str());
        ImGui::TextUnformatted(message.c_str());
    }
    ImGui::End();
    ImGui::PopStyleColor();
}

void EditorOverlay::drawHelp()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(200, 100), ImVec2(display.x - 16, display.y - 16));
    ImGui::SetNextWindowBgAlpha(0.92f);
    if (!ImGui::Begin("Keys (F3 or Escape closes)", &helpVisible,
                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    // The help follows the binding table by itself, but a new KeyContext needs a row here to be
    // listed. The titles also serve as the tables' ids, so they have to differ.
    const struct {
        KeyContext context;
        const char* title;
    } sections[] = {{KeyContext::Grid, "Editor and transport"},
                    {KeyContext::Entry, "While typing a value or a row"},
                    {KeyContext::QuitPrompt, "Quitting with unsaved edits"},
                    {KeyContext::Fly, "Free camera (F5)"},
                    {KeyContext::RecoveryPrompt, "At the start, with unsaved edits of an earlier run"}};
    for (const auto& section : sections) {
        ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.4f, 1.0f), "%s", section.title);
        // Unlike End for a window, EndTable may be called only if BeginTable returned true.
        if (ImGui::BeginTable(section.title, 2, ImGuiTableFlags_SizingFixedFit)) {
            for (const KeyHelpLine& line : keyHelp(section.context)) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(line.keys.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(line.help.c_str());
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

void EditorOverlay::drawQuitPrompt()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.4f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Takes the focus in every frame, so clicking another panel does not leave the prompt behind
    // it.
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(40, 36, 20, 250));
    ImGui::Begin("Quit with unsaved edits?", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove);
    TrackEditor* editor = player.getEditor();
    std::vector<std::string> unsaved;
    for (int t = 0; editor && t < editor->trackCount(); ++t)
        if (editor->track(t).dirty())
            unsaved.push_back(editor->track(t).name);
    ImGui::Text("Unsaved edits in: %s", joined(unsaved).c_str());
    ImGui::Spacing();
    EditorAction chosen = EditorAction::None;
    if (ImGui::Button("Save (S)"))
        chosen = EditorAction::QuitSave;
    ImGui::SameLine();
    if (ImGui::Button("Discard (D)"))
        chosen = EditorAction::QuitDiscard;
    ImGui::SameLine();
    if (ImGui::Button("Cancel (Esc)"))
        chosen = EditorAction::QuitCancel;
    // save() puts each error after a line break, so this shows why saving did not finish and
    // leaves out one-line messages.
    if (!status.empty() && status.find('\n') != std::string::npos)
        ImGui::TextUnformatted(status.c_str());
    ImGui::End();
    ImGui::PopStyleColor();
    // Runs after End and PopStyleColor, so ImGui's stacks are balanced before the action starts.
    // The buttons lead to the same actions as the prompt's keys.
    if (chosen != EditorAction::None)
        act(chosen);
}

void EditorOverlay::drawRecoveryPrompt()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.4f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(20, 36, 40, 250));
    ImGui::Begin("Unsaved edits of an earlier run", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove);
    ImGui::Text("%s", recoveryOffer.c_str());
    ImGui::Spacing();
    EditorAction chosen = EditorAction::None;
    if (ImGui::Button("Restore (R)"))
        chosen = EditorAction::RestoreRecovery;
    ImGui::SameLine();
    if (ImGui::Button("Dismiss (D)"))
        chosen = EditorAction::DismissRecovery;
    ImGui::SameLine();
    if (ImGui::Button("Not now (Esc)"))
        chosen = EditorAction::LaterRecovery;
    ImGui::End();
    ImGui::PopStyleColor();
    // Comes last, since each of the three actions empties recoveryOffer, which the prompt's text
    // reads above.
    if (chosen != EditorAction::None)
        act(chosen);
}

// --- for scripts ------------------------------------------------------------------

std::string EditorOverlay::describeView() const
{
    // Builds a flat list of names and values with inner lists in braces, which Tcl can read as a
    // dictionary: "row 12 column camx columns {camx camy} ...". What was on screen comes from
    // shown, as of the last drawing; the cursor, the block and the modes are read now.
    TrackEditor* editor = player.getEditor();
    auto nameOf = [&](int column) -> std::string {
        // The braces stand for Tcl's empty value, so a name without a column still has something
        // after it and the pairs stay in step.
        if (!editor || column < 0 || column >= static_cast<int>(layout.columns.size()))
            return "{}";
        const GridColumn& c = layout.columns[column];
        return c.folded ? c.group : editor->track(c.tracks.front()).name;
    };
    auto list = [](const auto& values) {
        std::string text = "{";
        for (const auto& value : values) {
            // A length of 1 is just the opening brace, so the first value gets no space in front
            // of it.
            if (text.size() > 1)
                text += " ";
            // Has to be decided at compile time: std::to_string takes no string, so an ordinary if
            // would not compile for the lists of names.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                text += value;
            else
                text += std::to_string(value);
        }
        return text + "}";
    };
    std::vector<std::string> columnNames;
    for (int c = shown.firstColumn; c <= shown.lastColumn; ++c)
        columnNames.push_back(nameOf(c));
    const TrackBlock block = selection();
    const Song* song = player.getCurrentDemo() ? &player.getCurrentDemo()->getSong() : nullptr;
    char tempo[64];
    std::snprintf(tempo, sizeof tempo, "{%g %d %d %d}", song ? song->bpm : 0.0, player.getRowsPerBeat(),
                  kBeatsPerBar, player.getRowsPerPattern());
    std::string text;
    text += "row " + std::to_string(cursorRow());
    text +=
        " column " + (editor && cursorTrack < editor->trackCount() ? editor->track(cursorTrack).name : "{}");
    text += " columns " + list(columnNames);
    text += " rows {" + std::to_string(shown.firstRow) + " " + std::to_string(shown.lastRow) + "}";
    text += " block " +
        (blockSelected ? "{" + std::to_string(block.firstTrack) + " " + std::to_string(block.lastTrack) +
                 " " + std::to_string(block.firstRow) + " " + std::to_string(block.lastRow) + "}"
                       : std::string("{}"));
    text += " bookmarks " + list(bookmarks);
    text += " folded " + list(folded);
    text += " lines " + list(shown.barRows);
    text += " markedRows " + list(shown.bookmarkRows);
    text += " tempo " + std::string(tempo);
    text += " waveformRows " + std::to_string(shown.waveformRows);
    text += " curves " + list(shown.curveNames);
    text += " entry " + std::string(entry == Entry::Value ? "value" : entry == Entry::Row ? "row" : "none");
    text += " typed {" + entryText + "}";
    // Uses the same precedence as keyPress: a recovery offer comes before the quit prompt.
    text += " prompt " + std::string(!recoveryOffer.empty() ? "restore" : quitPrompt ? "quit" : "none");
    text += " help " + std::to_string(helpVisible ? 1 : 0);
    text += " docked " + std::to_string(docked ? 1 : 0);
    text += " flying " + std::to_string(flying ? 1 : 0);
    text += " picture {" + std::to_string(pictureArea.x) + " " + std::to_string(pictureArea.y) + " " +
        std::to_string(pictureArea.width) + " " + std::to_string(pictureArea.height) + "}";
    return text;
}

// The sync editor is connected before the overlay is made, because the overlay's constructor
// already looks up the saved column's track and asks for recovery files. It also needs the SDL
// window and a current GL context. A null interp leaves the overlay without a console.
void openSyncEditor(DebugPlayer& player, Tcl_Interp* interp)
{
    player.connectSyncEditor();
    player.attachOverlay(std::make_unique<EditorOverlay>(player, interp));
}
