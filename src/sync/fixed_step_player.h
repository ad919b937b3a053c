// The player of an export: time advances by whole frames, never with the wall
// clock. Frame n of its timeline shows song time from + n / fps exactly, with
// every parameter (p_time and p_beat included) taken at that time.
#pragma once

#include "sync/demo_player.h"

class FixedStepPlayer : public DemoPlayer {
public:
    // `to` is where the timeline ends, in song seconds; negative: the song's end.
    FixedStepPlayer(Window& win, int fps, double from, double to);
    ~FixedStepPlayer() override;

    // Shows frame `frame` of the timeline from now on.
    void setFrame(int frame);
    // Shows the moment `fraction` (0 to 1) of the way from frame `frame` to the
    // next: song time from + (frame + fraction) / fps, for the renders of a
    // motion-blurred frame. getFrame() answers `frame`.
    void setSubframe(int frame, double fraction);
    int getFrame() const { return frame; }
    int getFps() const { return fps; }
    double getFrom() const { return from; }
    // Where the timeline ends, in song seconds; negative: the song's end.
    double getTo() const { return to; }
    // Song time of a frame: from + frame / fps.
    double frameTime(int frame) const;
    // Frames whose time lies before the end: ceil((end - from) * fps), at most
    // INT_MAX; 0 without a demo.
    int frameCount();
    // The sync row of the current frame's time; 0 without a demo.
    double getRow();

    // The current frame's song time (its subframe's, after setSubframe).
    float getTime() override;
    // The base evaluation, then p_beat of the frame's time instead of the song's position.
    void updateSyncParams(double row, ParameterMap& parameters) override;
    // Only records the request: the song never plays during an export.
    void play() override;
    // No effect: the exporter decides when the last frame has been drawn.
    void updateUI() override;
    // No effect.
    void updateSyncTime(double row) override;

private:
    int fps;
    double from;
    double to;
    // Song time of what is shown now: the frame's, plus the subframe's part of a frame.
    double currentTime() const;

    int frame = 0;
    double fraction = 0.0;
};
