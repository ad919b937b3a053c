// The demo as the player and the scripts see it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "sync/parameter_map.h"

class Window;
class Song;
class Scene;
class AssetStore;
class DemoPlayer;
class MeshStore;
class TextureStore;
class ShaderMap;

using SceneMap_t = std::unordered_map<std::string, Scene*>;

class DemoBase {
public:
    DemoBase(Window& window, Song& song, AssetStore& assets);
    // Detaches itself from every player it is loaded in.
    virtual ~DemoBase();
    DemoBase(const DemoBase&) = delete;
    DemoBase& operator=(const DemoBase&) = delete;

    // Virtual slots, in this order. The base demo draws nothing.
    virtual void update(Window& window, float time);
    virtual void render(float time, ParameterMap params);
    virtual void reloadAssets();
    virtual Song& getSong();

    SceneMap_t& getSceneMap() { return sceneMap; }

    // Kept by DemoPlayer::loadDemo so a destroyed demo can detach itself.
    void attachPlayer(DemoPlayer* player);
    void detachPlayer(DemoPlayer* player);

protected:
    AssetStore& assets;
    Window& window;
    Song& song;
    // The asset store's own stores, taken at construction.
    MeshStore& meshes;
    TextureStore& textures;
    ShaderMap& shaders;
    SceneMap_t sceneMap; // names to scenes; the scenes are the script's

private:
    std::vector<DemoPlayer*> players; // not owned
};
