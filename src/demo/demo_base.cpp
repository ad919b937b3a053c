#include "demo/demo_base.h"

#include <algorithm>

#include "render/asset_store.h"
#include "sync/demo_player.h"

DemoBase::DemoBase(Window& window, Song& song, AssetStore& assets)
    : assets(assets)
    , window(window)
    , song(song)
    , meshes(assets.meshes)
    , textures(assets.textures)
    , shaders(assets.shaders)
{
}

DemoBase::~DemoBase()
{
    sceneMap.clear(); // the scenes are the script's; only the references go
    // Copy first: forgetDemo calls back into detachPlayer.
    const std::vector<DemoPlayer*> attached = players;
    for (DemoPlayer* player : attached)
        player->forgetDemo(this);
}

void DemoBase::update(Window&, float) {}

void DemoBase::render(float, ParameterMap) {}

void DemoBase::reloadAssets() {}

Song& DemoBase::getSong()
{
    return song;
}

void DemoBase::attachPlayer(DemoPlayer* player)
{
    if (std::find(players.begin(), players.end(), player) == players.end())
        players.push_back(player);
}

void DemoBase::detachPlayer(DemoPlayer* player)
{
    players.erase(std::remove(players.begin(), players.end(), player), players.end());
}
