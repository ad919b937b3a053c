// Looking up what an effect needs in the demo's scenes: anything missing is a
// fatal error that names it.
#pragma once

#include <string>

#include "demo/demo_base.h"

class Instance;
class Light;
class Scene;

// The scene `name` of the map; a missing scene is fatal, naming it.
Scene* requireScene(SceneMap_t& scenes, const std::string& name);
// The scene's instance filed under `name`; a missing one is fatal, naming both.
Instance* requireNamedInstance(Scene* scene, const std::string& sceneName, const std::string& name);
// The scene's first light; a scene without lights is fatal, naming it.
Light& requireFirstLight(Scene* scene, const std::string& sceneName);
