#include "sync/release_player.h"

#include <algorithm>

#include "audio/song.h"
#include "sync/playable_demo.h"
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
    // Audible time against the raw length: the loop ends when the audible time
    // comes within 0.01 s of the end. The decoding position stops at the length,
    // so the audible time never gets closer than one output latency; with an
    // output latency above 0.01 s the end is reached once everything is decoded.
    const double margin = std::max(static_cast<double>(0.01f), song.latency);
    if (song.getTime() >= song.getLength() - margin)
        window.exitLoop();
}

void ReleasePlayer::updateSyncTime(double) { }
