#include "sync/fixed_step_player.h"

#include <climits>
#include <cmath>

#include "audio/song.h"
#include "sync/playable_demo.h"

FixedStepPlayer::FixedStepPlayer(Window& win, int fps, double from, double to)
    : DemoPlayer(win)
    , fps(fps > 0 ? fps : 1)
    , from(from)
    , to(to)
{
}

FixedStepPlayer::~FixedStepPlayer() = default;

void FixedStepPlayer::setFrame(int newFrame)
{
    frame = newFrame;
    fraction = 0.0;
}

void FixedStepPlayer::setSubframe(int newFrame, double newFraction)
{
    frame = newFrame;
    fraction = newFraction;
}

double FixedStepPlayer::currentTime() const
{
    // Frame and fraction added before the division: a render at fraction 0 has
    // exactly its frame's time, and the same render has the same time in every run.
    return from + (static_cast<double>(frame) + fraction) / fps;
}

double FixedStepPlayer::frameTime(int n) const
{
    // The cast keeps the division fractional; in whole numbers, frame 1 at 60 fps would still be
    // at `from`.
    return from + static_cast<double>(n) / fps;
}

int FixedStepPlayer::frameCount()
{
    if (!currentDemo)
        return 0;
    const double end = to >= 0.0 ? to : currentDemo->getSong().getLength();
    // A frame that starts a hair before the end because of rounding is no frame.
    const double frames = std::ceil((end - from) * fps - 1e-6);
    if (!(frames > 0.0))
        return 0;
    return frames < static_cast<double>(INT_MAX) ? static_cast<int>(frames) : INT_MAX;
}

double FixedStepPlayer::getRow()
{
    if (!currentDemo)
        return 0.0;
    const Song& song = currentDemo->getSong();
    return currentTime() * (song.bpm / 60.0) * song.rows_per_beat;
}

float FixedStepPlayer::getTime()
{
    return static_cast<float>(currentTime());
}

void FixedStepPlayer::updateSyncParams(double row, ParameterMap& parameters)
{
    DemoPlayer::updateSyncParams(row, parameters);
    if (currentDemo)
        parameters["p_beat"] = static_cast<float>(currentTime() * (currentDemo->getSong().bpm / 60.0));
}

void FixedStepPlayer::play()
{
    playing = true;
}

void FixedStepPlayer::updateUI() { }

void FixedStepPlayer::updateSyncTime(double) { }
