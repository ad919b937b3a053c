#include "sync/debug_player.h"

#include "core/clock.h"
#include "core/run_mode.h"
#include "audio/song.h"
#include "sync/playable_demo.h"
#include "core/log.h"

DebugPlayer::DebugPlayer(Window& win)
    : DemoPlayer(win)
{
    if (!debugModeEnabled())
        globalLog->error("Do NOT use DebugPlayer in Release mode!");
}

DebugPlayer::DebugPlayer(Window& win, SkipReleaseCheck)
    : DemoPlayer(win)
{
}

DebugPlayer::~DebugPlayer() = default;

void DebugPlayer::connectSyncEditor() {}

void DebugPlayer::togglePlaying()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::togglePlaying");
        return;
    }
    if (playing) {
        playing = false;
        currentDemo->getSong().pause();
    } else {
        play();
    }
}

void DebugPlayer::pause()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::pause");
        return;
    }
    playing = false;
    currentDemo->getSong().pause();
}

double DebugPlayer::getSongPos()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::getSongPos");
        return 0.0;
    }
    return currentDemo->getSong().getTime();
}

float DebugPlayer::getTime()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::getTime");
        return 0.0f;
    }
    return static_cast<float>(currentDemo->getSong().getTime());
}

double DebugPlayer::seekTo(double secs)
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::seekTo");
        return 0.0;
    }
    currentDemo->getSong().seek(secs);
    return getSongPos();
}

double DebugPlayer::seekToRow(double row)
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DebugPlayer::seekToRow");
        return 0.0;
    }
    Song& song = currentDemo->getSong();
    song.setRow(row);
    return song.getRow();
}

void DebugPlayer::updateUI() {}

void DebugPlayer::updateSyncTime(double) {}
