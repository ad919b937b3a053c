#include "sync/release_player.h"

#include "audio/song.h"
#include "demo/demo_base.h"
#include "platform/window.h"

ReleasePlayer::ReleasePlayer(Window& win)
    : DemoPlayer(win)
{
}

ReleasePlayer::~ReleasePlayer() = default;

void ReleasePlayer::updateUI()
{
    if (!currentDemo)
        return;
    Song& song = currentDemo->getSong();
    // Audible time against the raw length: the loop ends about one output
    // latency after the last sample was decoded.
    if (song.getTime() >= song.getLength() - 0.01f)
        window.exitLoop();
}

void ReleasePlayer::updateSyncTime(double) {}
