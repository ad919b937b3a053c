/*
 * Ties a demo to its window, song and assets by reference, so all three must outlive it, and
 * supplies empty frame methods for derived demos to override.
 */
#include "demo/demo_base.h"

#include "render/asset_store.h"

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
}

void DemoBase::update(Window&, float) { }

void DemoBase::render(float, ParameterMap) { }

void DemoBase::reloadAssets() { }

Song& DemoBase::getSong()
{
    return song;
}
