/*
 * Asks for resolution, fullscreen and vertical sync in a small SDL and Dear ImGui window and turns
 * the answer into LaunchSettings. installLaunchProvider registers showLaunchDialog, which lets
 * runDialog loop over events and frames until a click or a key yields a button. The widgets edit a
 * local set of controls; only the final press carries them into the shared state, from which the
 * settings are copied. If the window or its context cannot be made, the default settings are
 * returned instead.
 */
#include "host/launch_dialog.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "host/app.h"
#include "core/log.h"
#include "platform/imgui_session.h"
#include "platform/sdl_handles.h"

// Built on the first call and shared by reference, so what a button press writes is still there
// for later callers.
LaunchDialogState& launchDialogState()
{
    static LaunchDialogState state;
    return state;
}

LaunchDialogControls initialLaunchDialogControls()
{
    LaunchDialogControls controls;
    controls.resolution = kResolutionEntries[kInitialResolutionEntry];
    controls.fullscreen = true;
    controls.vsync = false;
    return controls;
}

// Closing the window or quitting counts as Lame, and an event that does not end the dialog gives
// no value.
std::optional<LaunchDialogButton> launchDialogButtonFor(const SDL_Event& event, bool listOpen)
{
    if (event.type == SDL_QUIT)
        return LaunchDialogButton::Lame;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        return LaunchDialogButton::Lame;
    if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return LaunchDialogButton::Elite;
        case SDLK_ESCAPE:
            // While the list is open, Escape belongs to the list: runDialog then closes that
            // instead of the dialog.
            if (!listOpen)
                return LaunchDialogButton::Lame;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

namespace {

// One "%d": answers whether a number was read whole and fits an int.
bool readNumber(const char*& text, int& value)
{
    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an old ERANGE
    // would spoil a good number.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    // Value and position change only on success, so a failed read leaves the caller's number as it
    // was.
    value = static_cast<int>(number);
    text = end;
    return true;
}

} // namespace

// Reads as far as the text makes sense and keeps the old value for the rest. "1280x720" sets both;
// "1280 x 720" sets only the width, since a space and not an x follows the number; "abc" changes
// neither.
void parseResolution(const std::string& text, int& width, int& height)
{
    const char* at = text.c_str();
    if (!readNumber(at, width) || *at != 'x')
        return;
    ++at;
    readNumber(at, height);
}

void pressLaunchDialogButton(LaunchDialogState& state, LaunchDialogButton button,
                             const LaunchDialogControls& controls)
{
    // Lame leaves size and flags in the state untouched, whatever the controls show.
    if (button == LaunchDialogButton::Lame) {
        state.accepted = false;
        return;
    }
    parseResolution(controls.resolution, state.width, state.height);
    // A ticked box turns the flag on; an unticked one leaves the state's value as it stands.
    if (controls.fullscreen)
        state.fullscreen = true;
    if (controls.vsync)
        state.vsync = true;
}

LaunchSettings launchSettingsFrom(const LaunchDialogState& state)
{
    LaunchSettings answer;
    answer.width = state.width;
    answer.height = state.height;
    answer.fullscreen = state.fullscreen;
    answer.vsync = state.vsync;
    answer.accepted = state.accepted;
    return answer;
}

namespace {

// The dialog's client area, in pixels.
constexpr int kDialogWidth = 360;
constexpr int kDialogHeight = 144;

// Gives back the one SDL_InitSubSystem of runDialog. SDL counts these, so video stays up if
// another part still holds it.
struct VideoSubsystem {
    ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// Dear ImGui on the dialog's window; writes no settings file.
// Lays out one frame of the dialog; answers the button clicked, if any.
std::optional<LaunchDialogButton> layOutDialog(LaunchDialogControls& controls, bool& listOpen, bool closeList)
{
    // The whole dialog is described anew each frame. Widgets write straight into the controls, and
    // listOpen goes back to the caller for reading the next events.
    std::optional<LaunchDialogButton> clicked;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##launch", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);

    ImGui::SetCursorPos(ImVec2(11, 10));
    ImGui::SetWindowFontScale(1.4f);
    ImGui::TextUnformatted("READY TO DEMO?");
    ImGui::SetWindowFontScale(1.0f);

    ImGui::SetCursorPos(ImVec2(11, 40));
    ImGui::TextUnformatted("Resolution");

    // An editable field with a drop-down list of suggestions beside it.
    const float fieldWidth = 214.0f;
    ImGui::SetCursorPos(ImVec2(11, 58));
    const ImVec2 fieldCorner = ImGui::GetCursorScreenPos();
    // The arrow button is a square as wide as a frame is high; leaving that much room makes field
    // and button fieldWidth wide together.
    ImGui::SetNextItemWidth(fieldWidth - ImGui::GetFrameHeight());
    ImGui::InputText("##resolution", &controls.resolution);
    ImGui::SameLine(0, 0);
    if (ImGui::ArrowButton("##drop", ImGuiDir_Down))
        ImGui::OpenPopup("##resolutions");
    // The list drops down below the field, as wide as the dialog allows, and moves
    // up as far as needed to stay inside the small window.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The popup's height is needed before it is laid out, so it is worked out from the number of
    // rows plus the padding above and below.
    const float listHeight =
        std::size(kResolutionEntries) * ImGui::GetTextLineHeightWithSpacing() + 2 * style.WindowPadding.y;
    // In a display 144 high, a list of 100 starts no lower than 44, even if the field ends at 77.
    const float listTop = std::min(fieldCorner.y + ImGui::GetFrameHeight(), display.y - listHeight);
    // A list taller than the window starts at its top edge, so that the first entries stay
    // visible.
    ImGui::SetNextWindowPos(ImVec2(fieldCorner.x, std::max(0.0f, listTop)));
    // Equal margins left and right: 360 - 2 * 11 = 338 wide. A height of 0 lets ImGui fit the
    // content.
    ImGui::SetNextWindowSize(ImVec2(display.x - 2 * fieldCorner.x, 0));
    listOpen = ImGui::BeginPopup("##resolutions");
    if (listOpen) {
        for (const char* entry : kResolutionEntries) {
            if (ImGui::Selectable(entry, controls.resolution == entry))
                controls.resolution = entry;
        }
        // ImGui closes a popup only from inside its own begin and end, so the Escape seen by the
        // event loop is passed in and carried out here.
        if (closeList)
            ImGui::CloseCurrentPopup();
        // Belongs inside the if: EndPopup may be called only when BeginPopup answered true, unlike
        // End, which must always follow Begin.
        ImGui::EndPopup();
    }

    ImGui::SetCursorPos(ImVec2(236, 38));
    ImGui::Checkbox("Fullscreen", &controls.fullscreen);
    ImGui::SetCursorPos(ImVec2(236, 62));
    ImGui::Checkbox("Vertical sync", &controls.vsync);

    ImGui::SetCursorPos(ImVec2(11, 94));
    if (ImGui::Button("LAME", ImVec2(141, 36)))
        clicked = LaunchDialogButton::Lame;
    // ELITE is the default button: framed, so Enter's target is plain to see.
    ImGui::SetCursorPos(ImVec2(178, 94));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::GetStyleColorVec4(ImGuiCol_CheckMark));
    if (ImGui::Button("ELITE", ImVec2(171, 36)))
        clicked = LaunchDialogButton::Elite;
    // Each push needs its pop before the frame ends, or the style would leak into whatever is
    // drawn next.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    ImGui::End();
    return clicked;
}

// Runs the dialog until a button is pressed and applies it to `state`.
// Answers false (with the reason) when the dialog cannot be shown at all.
bool runDialog(LaunchDialogState& state, std::string& reason)
{
    // On failure nothing was started, so this returns before the guard that would shut video down
    // exists.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        reason = SDL_GetError();
        return false;
    }
    // Declared first, so the video subsystem ends after everything shown with it.
    VideoSubsystem video;
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SdlWindowPtr window(SDL_CreateWindow("Kalvor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         kDialogWidth, kDialogHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN));
    if (!window) {
        reason = SDL_GetError();
        return false;
    }
    SdlGLContextPtr context(SDL_GL_CreateContext(window.get()));
    if (!context) {
        reason = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window.get(), context.get());
    // Paces the dialog's own window only; the user's vertical sync choice plays no part here.
    SDL_GL_SetSwapInterval(1);
    // Declared last and so destroyed first, while the window and context it was given still exist.
    ImGuiSession imgui(window.get(), context.get());

    LaunchDialogControls controls = initialLaunchDialogControls();
    std::optional<LaunchDialogButton> pressed;
    bool listOpen = false;
    while (!pressed) {
        // Sleep until something happens (or redraw now and then), then take every event.
        std::optional<LaunchDialogButton> fromKeys;
        bool closeList = false;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100)) {
            // The wait has already taken one event from the queue, so that one is handled before
            // polling for more.
            do {
                ImGui_ImplSDL2_ProcessEvent(&event);
                // The first deciding key or close event of a batch wins; the later ones still
                // reach ImGui.
                if (!fromKeys)
                    fromKeys = launchDialogButtonFor(event, listOpen);
                // Tests listOpen as the previous frame left it, the same value
                // launchDialogButtonFor just saw, so one Escape never closes both list and dialog.
                if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE && listOpen)
                    closeList = true;
            } while (SDL_PollEvent(&event));
        }
        // The frame runs before a key's button counts, so text typed just before Enter is in the field.
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        pressed = layOutDialog(controls, listOpen, closeList);
        // A click in this frame takes precedence over a key.
        if (!pressed)
            pressed = fromKeys;
        ImGui::Render();
        int width = 0, height = 0;
        // The viewport is in pixels, which can differ from the window size on a high-density
        // display.
        SDL_GL_GetDrawableSize(window.get(), &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window.get());
    }
    // The loop ends only with a button set, so the dereference is valid.
    pressLaunchDialogButton(state, *pressed, controls);
    return true;
}

} // namespace

LaunchSettings showLaunchDialog()
{
    LaunchDialogState& state = launchDialogState();
    std::string reason;
    // runDialog writes to the state only after a button press, so a failure here leaves it
    // unchanged.
    if (!runDialog(state, reason)) {
        globalLog->warning("The launch dialog cannot be shown (%s); using the defaults", reason.c_str());
        return defaultLaunchSettings("");
    }
    return launchSettingsFrom(state);
}

void installLaunchProvider()
{
    // Replaces the provider set before, with null where dialogs are not allowed.
    launchSettingsProvider = dialogsAllowed() ? showLaunchDialog : nullptr;
}
