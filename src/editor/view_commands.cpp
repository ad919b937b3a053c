/*
 * Asks the window's overlay to describe the sync editor's view, or sets commandError and answers
 * an empty string.
 */
#include "editor/view_commands.h"

#include "editor/editor_overlay.h"
#include "platform/window.h"
#include "sync/debug_player.h"

std::string syncEditorView(DebugPlayer& player, std::string& commandError)
{
    // The cast gives null for a null overlay as well as for one of another type.
    auto* overlay = dynamic_cast<EditorOverlay*>(player.getWindow().getOverlay());
    if (!overlay) {
        commandError = "the player has no sync editor: call DebugPlayer_connectSyncEditor first";
        return "";
    }
    return overlay->describeView();
}
