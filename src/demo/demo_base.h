// The demo as the player and the scripts see it.
#pragma once

#include <string>
#include <unordered_map>

#include "core/parameter_map.h"
#include "sync/playable_demo.h"

class Window;
class Song;
class Scene;
class AssetStore;
class MeshStore;
class TextureStore;
class ShaderMap;

using SceneMap_t = std::unordered_map<std::string, Scene*>;

class DemoBase : public PlayableDemo {
public:
    DemoBase(Window& window, Song& song, AssetStore& assets);
    // Players are detached by PlayableDemo's destructor.
    ~DemoBase() override;

    // The base demo draws nothing.
    void update(Window& window, float time) override;
    void render(float time, ParameterMap params) override;
    void reloadAssets() override;
    Song& getSong() override;

    SceneMap_t& getSceneMap() { return sceneMap; }
    // The stores the demo draws from (the authoring tools reload their files).
    AssetStore& getAssets() { return assets; }

protected:
    AssetStore& assets;
    Window& window;
    Song& song;
    // The asset store's own stores, taken at construction.
    MeshStore& meshes;
    TextureStore& textures;
    ShaderMap& shaders;
    SceneMap_t sceneMap; // names to scenes; the scenes are the script's
};
