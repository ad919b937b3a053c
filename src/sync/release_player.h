// The player of a shown demo: time on the process clock, and the frame loop
// ends when the song is over.
#pragma once

#include "sync/demo_player.h"

class ReleasePlayer : public DemoPlayer {
public:
    explicit ReleasePlayer(Window& win);
    ~ReleasePlayer() override;

    // Ends the frame loop once the audible time is within 0.01 s of the song's length.
    void updateUI() override;
    // No effect.
    void updateSyncTime(double row) override;
};
