// Something drawn over the demo in the demo's own window (the authoring tools):
// it sees every SDL event, gets a word before the player's frame and draws after
// it, before the buffer swap. Each hook does nothing unless overridden.
// The window only knows this interface, never what implements it.
#pragma once

union SDL_Event;

class WindowOverlay {
public:
    virtual ~WindowOverlay();
    // Every event of the frame's pump, in order, after the input snapshot is taken.
    virtual void handleEvent(const SDL_Event& event);
    // At the start of the window's draw, before the player's update and draw:
    // whatever changes what this frame shows (reloaded assets) happens here.
    virtual void beginFrame();
    // Draws over the finished frame of the player.
    virtual void drawOverlay();
    // True while the overlay takes keys for itself (typing into a field, or all
    // of them as events), so the frame loop's own key handling, Escape's quit
    // included, stays out of the way.
    virtual bool wantsKeyboard() const;
};
