// The demo as a player sees it. The demo module's DemoBase implements it, so the
// players drive a demo without knowing anything of scenes or effects.
#pragma once

#include <vector>

#include "core/parameter_map.h"

class DemoPlayer;
class Song;
class Window;

class PlayableDemo {
public:
    PlayableDemo() = default;
    // Detaches itself from every player it is loaded in.
    virtual ~PlayableDemo();
    PlayableDemo(const PlayableDemo&) = delete;
    PlayableDemo& operator=(const PlayableDemo&) = delete;

    // Virtual slots, in this order.
    virtual void update(Window& window, float time) = 0;
    virtual void render(float time, ParameterMap params) = 0;
    virtual void reloadAssets() = 0;
    virtual Song& getSong() = 0;

    // Kept by DemoPlayer::loadDemo so a destroyed demo can detach itself.
    void attachPlayer(DemoPlayer* player);
    void detachPlayer(DemoPlayer* player);

private:
    std::vector<DemoPlayer*> players; // not owned
};
