// What a window drives each frame: the demo player implements it, so the window
// knows nothing of players, demos or songs.
#pragma once

class FrameClient {
public:
    virtual ~FrameClient() = default;
    // Renders the frame (called after update).
    virtual void draw() = 0;
    // Per-frame bookkeeping before drawing: input, time, when to stop.
    virtual void update() = 0;
};
