/*
 * Finds scenes, named instances and first lights, treating a null entry like a missing one.
 */
#include "demo/scene_lookup.h"

#include "core/log.h"
#include "render/scene.h"

Scene* requireScene(SceneMap_t& scenes, const std::string& name)
{
    auto it = scenes.find(name);
    if (it == scenes.end() || it->second == nullptr)
        globalLog->error("Scene '%s' is not in the demo's scene map", name.c_str());
    // After a failed find the iterator is the end one, so this line relies on error() not
    // returning.
    return it->second;
}

Instance* requireNamedInstance(Scene* scene, const std::string& sceneName, const std::string& name)
{
    auto it = scene->namedInstances.find(name);
    if (it == scene->namedInstances.end() || it->second == nullptr)
        globalLog->error("Scene '%s' has no instance named '%s'", sceneName.c_str(), name.c_str());
    return it->second;
}

Light& requireFirstLight(Scene* scene, const std::string& sceneName)
{
    if (scene->lights.empty())
        globalLog->error("Scene '%s' has no lights", sceneName.c_str());
    // Refers into the scene's own vector: changes reach the scene, and growing the vector can
    // invalidate the reference.
    return scene->lights.front();
}
