// The player as the window and the scripts see it: turns the song row into
// parameters each frame and drives the demo it was given.
#pragma once

#include <memory>
#include <string>

#include "sync/parameter_map.h"

class Window;
class DemoBase;
struct SyncSource;

class DemoPlayer {
public:
    // Registers itself as the window's player.
    explicit DemoPlayer(Window& win);
    // Unregisters from the window and detaches from the demo, so neither calls a dead player.
    virtual ~DemoPlayer();
    DemoPlayer(const DemoPlayer&) = delete;
    DemoPlayer& operator=(const DemoPlayer&) = delete;

    // Virtual slots, in this order.
    virtual void draw();
    virtual void update();
    virtual void loadDemo(DemoBase* demo);
    virtual void updateSyncTime(double row) = 0;
    virtual void updateSyncParams(double row, ParameterMap& parameters);
    virtual void play();
    virtual void updateUI() = 0;
    virtual float getTime();

    void addParameter(std::string name);
    void removeParameter(std::string name);
    void clearParameters();
    ParameterMap* getParameterMap() { return &params; }

    DemoBase* getCurrentDemo() const { return currentDemo; }
    // Called by a demo that is being destroyed while loaded here.
    void forgetDemo(DemoBase* demo);

protected:
    ParameterMap params;
    Window& window;
    DemoBase* currentDemo = nullptr; // not owned
    std::unique_ptr<SyncSource, void (*)(SyncSource*)> syncSource;
    bool playing = false;
};
