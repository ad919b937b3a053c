// The player as the window and the scripts see it: turns the song row into
// parameters each frame and drives the demo it was given.
#pragma once

#include <memory>
#include <string>

#include "core/parameter_map.h"
#include "platform/frame_client.h"
#include "track/parameter_tracks.h"

class Window;
class PlayableDemo;
struct SyncSource;

class DemoPlayer : public FrameClient {
public:
    // Registers itself as the window's player.
    explicit DemoPlayer(Window& win);
    // Unregisters from the window and detaches from the demo, so neither calls a dead player.
    virtual ~DemoPlayer();
    DemoPlayer(const DemoPlayer&) = delete;
    DemoPlayer& operator=(const DemoPlayer&) = delete;

    // Virtual slots, in this order.
    void draw() override;
    void update() override;
    virtual void loadDemo(PlayableDemo* demo);
    virtual void updateSyncTime(double row) = 0;
    // Evaluates the track of every name in `parameters` at `row` into the
    // player's own map, then writes p_time and p_beat into `parameters`.
    virtual void updateSyncParams(double row, ParameterMap& parameters);
    virtual void play();
    virtual void updateUI() = 0;
    // Seconds on the process clock; the debug player uses the song instead.
    virtual float getTime();

    // Adds `name` at 0.0 unless present (a present value is kept).
    void addParameter(std::string name);
    void removeParameter(std::string name);
    void clearParameters();
    ParameterMap* getParameterMap() { return &params; }

    PlayableDemo* getCurrentDemo() const { return currentDemo; }
    // Called by a demo that is being destroyed while loaded here.
    void forgetDemo(PlayableDemo* demo);

    // Prefix of the track files: a parameter NAME reads data/sync/trak_NAME.track.
    static constexpr const char* kSyncBase = "data/sync/trak";

protected:
    ParameterMap params;
    Window& window;
    PlayableDemo* currentDemo = nullptr; // not owned
    std::unique_ptr<SyncSource, void (*)(SyncSource*)> syncSource;
    // The tracks of params' names, for frames that evaluate params itself.
    ParameterTracks paramTracks;
    bool playing = false;
};
