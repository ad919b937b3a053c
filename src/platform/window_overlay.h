// Something drawn over the demo in the demo's own window (the authoring tools):
// it sees every SDL event and draws after the player, before the buffer swap.
// The window only knows this interface, never what implements it.
#pragma once

union SDL_Event;

class WindowOverlay {
public:
    virtual ~WindowOverlay() = default;
    // Every event of the frame's pump, in order, after the input snapshot is taken.
    virtual void handleEvent(const SDL_Event& event) = 0;
    // Draws over the finished frame of the player.
    virtual void drawOverlay() = 0;
    // True while the overlay takes keys for itself (typing into a field), so the
    // frame loop's own key handling stays out of the way.
    virtual bool wantsKeyboard() const = 0;
};
