#include "editor/editor_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "editor/console.h"
#include "editor/live_reload.h"
#include "core/log.h"
#include "platform/imgui_session.h"
#include "platform/window.h"
#include "sync/debug_player.h"

namespace {

// The grid's geometry, in pixels.
constexpr float kRowLabelWidth = 44.0f;
constexpr float kColumnWidth = 92.0f;
// Rows of the curve view on either side of the cursor.
constexpr int kCurveRows = 128;

const ImU32 kCursorColour = IM_COL32(70, 90, 160, 255);
const ImU32 kSelectionColour = IM_COL32(120, 100, 40, 200);
const ImU32 kBeatColour = IM_COL32(255, 255, 255, 18);
const ImU32 kPatternColour = IM_COL32(255, 255, 255, 45);
const ImU32 kKeyColour = IM_COL32(235, 235, 235, 255);
const ImU32 kLabelColour = IM_COL32(150, 150, 150, 255);
const ImU32 kHeaderColour = IM_COL32(30, 30, 38, 255);
const ImU32 kCursorColumnColour = IM_COL32(255, 255, 255, 14);

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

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

} // namespace

// Dear ImGui on the demo's window and GL context; writes no settings file.
EditorOverlay::EditorOverlay(DebugPlayer& player, Tcl_Interp* interp)
    : player(player)
    , imgui(std::make_unique<ImGuiSession>(player.getWindow().getSDLWindow(), SDL_GL_GetCurrentContext()))
    , reload(std::make_unique<LiveReload>(player))
    , console(interp ? std::make_unique<EditorConsole>(interp, player) : nullptr)
{
}

EditorOverlay::~EditorOverlay() = default;

void EditorOverlay::handleEvent(const SDL_Event& event)
{
    ImGui_ImplSDL2_ProcessEvent(&event);
    // Closing the window ends the frame loop like Escape, so the script shuts down
    // in order and unsaved edits reach the recovery file.
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
        player.getWindow().exitLoop();
}

bool EditorOverlay::wantsKeyboard() const
{
    return ImGui::GetIO().WantTextInput;
}

int EditorOverlay::cursorRow() const
{
    return static_cast<int>(std::lround(player.getSyncRow()));
}

TrackBlock EditorOverlay::selection() const
{
    const int row = cursorRow();
    if (!blockSelected)
        return {cursorTrack, cursorTrack, row, row};
    return {std::min(anchorTrack, cursorTrack), std::max(anchorTrack, cursorTrack), std::min(anchorRow, row),
            std::max(anchorRow, row)};
}

void EditorOverlay::beginFrame()
{
    const double start = threadCpuSeconds();
    reload->update();
    if (console)
        console->runPending(); // outside the ImGui frame: a command may draw frames
    reloadCost = threadCpuSeconds() - start;
}

void EditorOverlay::drawOverlay()
{
    const double start = threadCpuSeconds() - reloadCost;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    handleEditorKeys();
    if (player.getEditor() && editorVisible)
        drawEditor();
    if (hudVisible)
        drawHud();
    drawErrors();
    if (console)
        console->draw();
    ImGui::Render();
    const double laidOut = threadCpuSeconds();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    stats.frameEnded();
    const double end = threadCpuSeconds();
    lastCost = (end - start) * 1000.0;
    lastLayoutCost = (laidOut - start) * 1000.0;
}

void EditorOverlay::handleEditorKeys()
{
    // Key presses as events: a tap within one frame counts, which ImGui's key
    // state (down and up in the same frame) would miss.
    if (ImGui::GetIO().WantTextInput)
        return;
    for (const Window::KeyPress& press : player.getWindow().keyPresses())
        editorKey(press.scancode, (press.modifiers & KMOD_SHIFT) != 0, (press.modifiers & KMOD_CTRL) != 0);
}

void EditorOverlay::editorKey(int key, bool shift, bool control)
{
    if (key == SDL_SCANCODE_F1)
        hudVisible = !hudVisible;
    if (key == SDL_SCANCODE_F2)
        editorVisible = !editorVisible;
    if (key == EditorConsole::kToggleKey && console)
        console->toggle();
    TrackEditor* editor = player.getEditor();
    if (!editor)
        return;
    const int row = cursorRow();
    const int tracks = editor->trackCount();
    const int lastTrack = std::max(tracks - 1, 0);
    cursorTrack = std::clamp(cursorTrack, 0, lastTrack);
    const TrackBlock block = selection();
    const int height = block.lastRow - block.firstRow + 1;

    if (control) {
        switch (key) {
        case SDL_SCANCODE_S:
            save();
            break;
        case SDL_SCANCODE_Z:
            shift ? editor->redo() : editor->undo();
            break;
        case SDL_SCANCODE_Y:
            editor->redo();
            break;
        case SDL_SCANCODE_C:
            editor->copy(block);
            break;
        case SDL_SCANCODE_X:
            editor->cut(block);
            break;
        case SDL_SCANCODE_V:
            editor->paste(block.firstTrack, block.firstRow);
            break;
        case SDL_SCANCODE_RIGHT:
            cursorTrack = std::min(cursorTrack + 1, lastTrack);
            break;
        case SDL_SCANCODE_LEFT:
            cursorTrack = std::max(cursorTrack - 1, 0);
            break;
        default:
            break;
        }
        return;
    }
    if (key == SDL_SCANCODE_TAB)
        cursorTrack = shift ? std::max(cursorTrack - 1, 0) : std::min(cursorTrack + 1, lastTrack);
    if (tracks == 0 || !editorVisible)
        return;
    switch (key) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        if (const SyncKey* existing = editor->keyAt(cursorTrack, row))
            valueField = existing->value;
        focusValueField = true;
        break;
    case SDL_SCANCODE_I:
        editor->cycleInterpolation(cursorTrack, row);
        break;
    case SDL_SCANCODE_DELETE:
        editor->clearBlock(block);
        break;
    case SDL_SCANCODE_INSERT:
        editor->insertRows(block.firstTrack, block.lastTrack, block.firstRow, height);
        break;
    case SDL_SCANCODE_BACKSPACE:
        editor->removeRows(block.firstTrack, block.lastTrack, block.firstRow, height);
        break;
    default:
        break;
    }
}

void EditorOverlay::save()
{
    std::vector<std::string> errors;
    const int written = player.getEditor()->save(errors);
    char text[64];
    std::snprintf(text, sizeof text, "saved %d track%s", written, written == 1 ? "" : "s");
    status = text;
    for (const std::string& error : errors) {
        status += "\n" + error;
        globalLog->warning("Sync editor: %s", error.c_str());
    }
}

void EditorOverlay::drawHud()
{
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.6f);
    if (!ImGui::Begin("HUD (F1)", &hudVisible,
                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::End();
        return;
    }
    const double row = player.getAudibleRow();
    const int rowsPerBeat = player.getRowsPerBeat();
    ImGui::Text("time %8.3f s   %s", player.getSongPos(), player.isPlaying() ? "playing" : "paused");
    ImGui::Text("row %7.2f  beat %6.2f  pattern %d:%03d", row, row / rowsPerBeat,
                static_cast<int>(std::floor(row / player.getRowsPerPattern())),
                static_cast<int>(std::fmod(std::max(row, 0.0), player.getRowsPerPattern())));
    if (player.isLooping() || player.getLoopLast() > player.getLoopFirst())
        ImGui::Text("loop %d..%d %s", player.getLoopFirst(), player.getLoopLast(),
                    player.isLooping() ? "on" : "off");
    ImGui::Text("%.1f fps   engine CPU %.2f ms/frame", stats.framesPerSecond(), stats.cpuMilliseconds());
    ImGui::PlotLines("##frames", stats.frameMilliseconds(), static_cast<int>(stats.count()), 0, "frame ms",
                     0.0f, 50.0f, ImVec2(260, 40));
    // Parameters in name order (the map's own order moves as it grows), as one
    // block of text: one item instead of one per parameter.
    const ParameterMap& params = *player.getParameterMap();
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
        hudText.append(line, static_cast<size_t>(length));
    }
    ImGui::TextUnformatted(hudText.data(), hudText.data() + hudText.size());
    ImGui::End();
}

void EditorOverlay::drawEditor()
{
    TrackEditor& editor = *player.getEditor();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.42f, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.58f - 8, display.y - 16), ImGuiCond_FirstUseEver);
    const std::string title =
        std::string("Sync editor (F2)") + (editor.dirty() ? " - unsaved" : "") + "###editor";
    if (!ImGui::Begin(title.c_str(), &editorVisible)) {
        ImGui::End();
        return;
    }
    const int row = cursorRow();
    const bool haveTrack = cursorTrack < editor.trackCount();
    const SyncKey* key = haveTrack ? editor.keyAt(cursorTrack, row) : nullptr;

    ImGui::SetNextItemWidth(110);
    if (focusValueField) {
        ImGui::SetKeyboardFocusHere();
        focusValueField = false;
    }
    if (ImGui::InputFloat("value", &valueField, 0.0f, 0.0f, "%.4f", ImGuiInputTextFlags_EnterReturnsTrue) &&
        haveTrack)
        editor.setKey(cursorTrack, row, valueField, key ? key->type : newKeyType);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90);
    const char* types[] = {"step", "linear", "smooth", "ramp"};
    ImGui::Combo("new keys", &newKeyType, types, 4);
    ImGui::SameLine();
    ImGui::Checkbox("follow", &followCursor);
    ImGui::SameLine();
    if (ImGui::Button("save"))
        save();
    // A track of its own for a new parameter; shaders read parameters named p_*.
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    const bool named = ImGui::InputTextWithHint("##new", "new track", newTrackName, sizeof newTrackName,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if ((ImGui::Button("add") || named) && newTrackName[0]) {
        // The name becomes part of two file names: letters, digits and '_' only.
        const std::string name = newTrackName;
        if (std::all_of(name.begin(), name.end(),
                        [](unsigned char c) { return std::isalnum(c) || c == '_'; })) {
            player.addParameter(name);
            cursorTrack = std::max(0, player.editorTrackIndex(name));
            newTrackName[0] = '\0';
        } else {
            status = "a track name takes letters, digits and '_' only";
        }
    }
    ImGui::TextDisabled("row %d  %s  %s", row, haveTrack ? editor.track(cursorTrack).name.c_str() : "-",
                        key ? sync_key_type_name(key->type) : "no key");
    if (!status.empty()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(status.c_str());
    }
    drawGrid();
    drawCurve();
    ImGui::End();
}

void EditorOverlay::drawGrid()
{
    TrackEditor& editor = *player.getEditor();
    const float rowHeight = ImGui::GetTextLineHeight() + 2.0f;
    const int rows = std::max(1, static_cast<int>(std::ceil(player.getSongRows())));
    const int tracks = editor.trackCount();
    const float curveHeight = 90.0f;
    ImGui::SetNextWindowContentSize(ImVec2(kRowLabelWidth + tracks * kColumnWidth, (rows + 1) * rowHeight));
    if (!ImGui::BeginChild("grid", ImVec2(0, -curveHeight), true, ImGuiWindowFlags_HorizontalScrollbar)) {
        ImGui::EndChild();
        return;
    }
    const int row = cursorRow();
    const ImVec2 size = ImGui::GetWindowSize();
    if (followCursor && row != lastShownRow)
        ImGui::SetScrollY(std::max(0.0f, (row + 1) * rowHeight - size.y * 0.5f));
    lastShownRow = row;

    const float scrollX = ImGui::GetScrollX();
    const float scrollY = ImGui::GetScrollY();
    // Top left of the content, in screen coordinates.
    const ImVec2 origin(ImGui::GetWindowPos().x - scrollX, ImGui::GetWindowPos().y - scrollY);
    const ImVec2 clipMin = ImGui::GetWindowPos();
    const ImVec2 clipMax(clipMin.x + size.x, clipMin.y + size.y);
    const int firstRow = std::max(0, static_cast<int>(scrollY / rowHeight) - 1);
    const int lastRow = std::min(rows - 1, static_cast<int>((scrollY + size.y) / rowHeight));
    const int firstTrack = std::max(0, static_cast<int>((scrollX) / kColumnWidth) - 1);
    const int lastTrack = std::min(tracks - 1, static_cast<int>((scrollX + size.x) / kColumnWidth));
    const int rowsPerBeat = std::max(1, player.getRowsPerBeat());
    const int rowsPerPattern = player.getRowsPerPattern();
    auto rowTop = [&](int r) { return origin.y + (r + 1) * rowHeight; }; // row 0 under the header
    auto columnLeft = [&](int t) { return origin.x + kRowLabelWidth + t * kColumnWidth; };

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Row shading: beats, patterns, the cursor, the selection.
    for (int r = firstRow; r <= lastRow; ++r) {
        const ImU32 colour = r == row ? kCursorColour
            : r % rowsPerPattern == 0 ? kPatternColour
            : r % rowsPerBeat == 0    ? kBeatColour
                                      : 0;
        if (colour)
            draw->AddRectFilled(ImVec2(clipMin.x, rowTop(r)), ImVec2(clipMax.x, rowTop(r) + rowHeight),
                                colour);
    }
    if (tracks > 0) {
        draw->AddRectFilled(ImVec2(columnLeft(cursorTrack), clipMin.y),
                            ImVec2(columnLeft(cursorTrack + 1), clipMax.y), kCursorColumnColour);
        const TrackBlock block = selection();
        draw->AddRectFilled(ImVec2(columnLeft(block.firstTrack), rowTop(block.firstRow)),
                            ImVec2(columnLeft(block.lastTrack + 1), rowTop(block.lastRow + 1)),
                            kSelectionColour);
    }
    // Keys of the visible cells.
    char text[48];
    for (int t = firstTrack; t <= lastTrack; ++t) {
        const std::vector<SyncKey>& keys = editor.track(t).keys;
        auto it = std::lower_bound(keys.begin(), keys.end(), firstRow,
                                   [](const SyncKey& k, int r) { return k.row < r; });
        for (; it != keys.end() && it->row <= lastRow; ++it) {
            const int length =
                std::snprintf(text, sizeof text, "%8.3f %s", double(it->value), shortTypeName(it->type));
            draw->AddText(ImVec2(columnLeft(t) + 2, rowTop(it->row) + 1), kKeyColour, text, text + length);
        }
    }
    // Row numbers and the header stay in view.
    draw->AddRectFilled(ImVec2(clipMin.x, clipMin.y), ImVec2(clipMin.x + kRowLabelWidth, clipMax.y),
                        kHeaderColour);
    for (int r = firstRow; r <= lastRow; ++r) {
        const int length = std::snprintf(text, sizeof text, "%5d", r);
        draw->AddText(ImVec2(clipMin.x + 2, rowTop(r) + 1), r == row ? kKeyColour : kLabelColour, text,
                      text + length);
    }
    draw->AddRectFilled(clipMin, ImVec2(clipMax.x, clipMin.y + rowHeight), kHeaderColour);
    for (int t = firstTrack; t <= lastTrack; ++t) {
        const std::string& name = editor.track(t).name;
        const ImU32 colour = editor.track(t).dirty() ? IM_COL32(255, 200, 80, 255) : kKeyColour;
        draw->PushClipRect(ImVec2(columnLeft(t), clipMin.y),
                           ImVec2(columnLeft(t + 1) - 4, clipMin.y + rowHeight), true);
        draw->AddText(ImVec2(columnLeft(t) + 2, clipMin.y + 1), colour, name.c_str());
        draw->PopClipRect();
    }

    // A click picks the cell (and moves the song there); Shift+click spans a block.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const int t = static_cast<int>(std::floor((mouse.x - origin.x - kRowLabelWidth) / kColumnWidth));
        const int r = static_cast<int>(std::floor((mouse.y - origin.y) / rowHeight)) - 1;
        const bool inHeader = mouse.y < clipMin.y + rowHeight;
        if (t >= 0 && t < tracks && mouse.x > clipMin.x + kRowLabelWidth) {
            if (ImGui::GetIO().KeyShift) {
                if (!blockSelected) {
                    anchorTrack = cursorTrack;
                    anchorRow = row;
                }
                blockSelected = true;
            } else {
                blockSelected = false;
            }
            cursorTrack = t;
        }
        if (!inHeader && r >= 0 && r < rows)
            player.jumpToRow(r);
    }
    ImGui::EndChild();
}

void EditorOverlay::drawCurve()
{
    TrackEditor& editor = *player.getEditor();
    if (cursorTrack >= editor.trackCount())
        return;
    const EditorTrack& track = editor.track(cursorTrack);
    // Copied into a track of our own, whose storage is reused frame after frame.
    curveTrack.keys = track.keys;
    curveTrack.bad_type_reported = true; // the editor only makes valid keys
    const int first = std::max(0, cursorRow() - kCurveRows);
    float values[2 * kCurveRows + 1];
    int count = 0;
    for (int r = first; r <= first + 2 * kCurveRows; ++r)
        values[count++] = sync_track_value(&curveTrack, r);
    const auto [low, high] = std::minmax_element(values, values + count);
    char label[96];
    std::snprintf(label, sizeof label, "%s, rows %d..%d", track.name.c_str(), first, first + 2 * kCurveRows);
    ImGui::PlotLines("##curve", values, count, 0, label, *low - 0.05f, *high + 0.05f,
                     ImVec2(ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y));
}

void EditorOverlay::drawErrors()
{
    const auto& errors = reload->errors();
    if (errors.empty())
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8, display.y - 8), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::SetNextWindowSizeConstraints(ImVec2(display.x * 0.5f, 0),
                                        ImVec2(display.x - 16, display.y * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(90, 10, 10, 235));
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

void openSyncEditor(DebugPlayer& player, Tcl_Interp* interp)
{
    player.connectSyncEditor();
    player.attachOverlay(std::make_unique<EditorOverlay>(player, interp));
}
