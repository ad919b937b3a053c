// The authoring player: time is the song's audible position, and it can pause,
// resume and jump by seconds or rows. The engine runs in release mode, where
// creating one is a fatal error.
#pragma once

#include "sync/demo_player.h"

class DebugPlayer : public DemoPlayer {
public:
    explicit DebugPlayer(Window& win);
    ~DebugPlayer() override;

    // No effect.
    void connectSyncEditor();
    void togglePlaying();
    void pause();
    // The song's audible time in seconds.
    double getSongPos();
    float getTime() override;
    // Jumps to `secs`; the audible time afterwards.
    double seekTo(double secs);
    // Jumps to `row`; the audible row afterwards.
    double seekToRow(double row);
    // No effect.
    void updateUI() override;
    // No effect.
    void updateSyncTime(double row) override;

protected:
    // Builds the player without the release-mode check, for the engine's own tests.
    struct SkipReleaseCheck {};
    DebugPlayer(Window& win, SkipReleaseCheck);
};
