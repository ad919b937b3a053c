/*
 * Takes over cameras and instances as raw pointers, copies lights by value, and draws from a
 * separate graph of non-owning pointers. Adding an instance does not put it in the graph:
 * resetGraph or addToGraph must do so before render has anything to draw. A pass sets program,
 * lights and camera uniforms when the material changes, and the matrices for each renderable.
 */
#include "render/scene.h"

#include <algorithm>

#include "core/log.h"
#include "render/material.h"
#include "render/shader.h"

Scene::Scene() = default;

Scene::~Scene() = default;

void Scene::giveCamera(Camera* cam)
{
    if (!cam)
        return;
    // A camera given twice must still be destroyed once.
    for (const auto& owned : cameras)
        if (owned.get() == cam)
            return;
    cameras.emplace_back(cam);
}

void Scene::giveLight(Light* light)
{
    if (!light)
        return;
    lights.push_back(*light);
    delete light;
}

bool Scene::addPointerToScene(Instance* instance)
{
    return addPointerToScene(std::string(), instance);
}

bool Scene::addPointerToScene(const std::string& name, Instance* instance)
{
    if (!instance) {
        globalLog->warning("Scene: null instance not added");
        return false;
    }
    // A second unique_ptr to the same instance would delete it twice. An instance already owned
    // can still be given a further name below.
    bool owned = std::any_of(instances.begin(), instances.end(),
                             [instance](const auto& held) { return held.get() == instance; });
    if (!owned)
        instances.emplace_back(instance);
    // Reusing a name only redirects the entry; the earlier instance stays owned.
    if (!name.empty())
        namedInstances[name] = instance;
    return true;
}

bool Scene::addToGraph(Renderable* renderable)
{
    if (!renderable)
        return false;
    // The set ignores a pointer it already holds, and the answer is still true.
    graph.insert(renderable);
    return true;
}

bool Scene::removeFromGraph(Renderable* renderable)
{
    return graph.erase(renderable) > 0;
}

void Scene::resetGraph()
{
    // Every frame resets the graph: leave it be (and allocate nothing) when it is already right.
    const bool same = graph.size() == instances.size() &&
        std::all_of(instances.begin(), instances.end(),
                    [this](const auto& instance) { return graph.count(instance.get()) == 1; });
    if (same)
        return;
    graph.clear();
    for (const auto& instance : instances)
        graph.insert(instance.get());
}

void Scene::render(Pipeline& target, const ParameterMap& parameters)
{
    if (graph.empty())
        return;
    target.nextTextureUnit = kFirstMaterialTextureUnit;
    Material* last = nullptr;
    // The parameters go to each program once per draw: materials sharing it would
    // only set the same values again.
    Shader* parametersSet = nullptr;
    // Without this flag, a first renderable with a null material would equal the initial `last`
    // and skip the warning.
    bool first = true;
    for (Renderable* renderable : graph) {
        if (!renderable->isVisible())
            continue;
        const glm::mat4* transformation = renderable->getRenderTransformation();
        Material* material = renderable->getRenderMaterial();
        if (first || material != last) {
            first = false;
            last = material;
            if (!material) {
                if (!warnedNoMaterial)
                    globalLog->warning("Scene: a renderable without material is not drawn");
                warnedNoMaterial = true;
            } else if (!material->shader) {
                material->bind(target); // warns about the missing shader
            } else {
                Shader* shader = material->shader;
                if (target.state)
                    shader->use(*target.state);
                else
                    shader->use();
                if (shader != parametersSet)
                    shader->setParameters(parameters);
                parametersSet = shader;
                material->bind(target);
                target.updateLights(lights);
                target.setCameraUniforms(shader, camera);
            }
        }
        // Repeated for each renderable, because later ones sharing an unusable material do not
        // enter the block above.
        if (!material || !material->shader)
            continue;
        // The order matters: updateMatrices reads the model, and the two calls after it send what
        // it derived.
        target.model = *transformation;
        target.updateMatrices(camera);
        // The block holds only the camera's matrices: written once per pass.
        target.updateCameraBlock(camera);
        target.setModelUniforms(material->shader);
        if (target.state)
            renderable->renderWith(*target.state);
        else
            renderable->render();
    }
}
