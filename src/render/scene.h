// A scene as the script builds it and the demo draws it: the active camera, the
// lights, the owned cameras and instances, and the graph of what is drawn.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/camera.h"
#include "render/instance.h"
#include "render/light.h"
#include "render/pipeline.h"
#include "render/renderable.h"
#include "core/parameter_map.h"

class Scene {
public:
    // Default camera, no lights, nothing to draw.
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene owns `cam` from now on.
    void giveCamera(Camera* cam);
    // Keeps a copy of `light` and destroys `light` itself.
    void giveLight(Light* light);
    // The scene owns `instance` from now on. False only for a null instance.
    bool addPointerToScene(Instance* instance);
    // The same; a non-empty name also files the instance under it (replacing).
    bool addPointerToScene(const std::string& name, Instance* instance);
    // Adds to what render() draws; the renderable must stay alive while there.
    // True, except for a null pointer, which is not added.
    bool addToGraph(Renderable* renderable);
    // Whether it was in the graph.
    bool removeFromGraph(Renderable* renderable);
    // The graph becomes exactly the owned instances.
    void resetGraph();
    // Draws every visible renderable of the graph in address order, switching
    // program, material and light and camera uniforms only when the material
    // changes. Renderables without a material or shader are skipped.
    void render(Pipeline& pipeline, const ParameterMap& parameters);

    // Declared in reverse order of destruction: the graph goes first, the lights last.
    Camera camera; // the active camera
    std::vector<Light> lights;
    Pipeline pipeline;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::unordered_map<std::string, Instance*> namedInstances; // not owning
    std::vector<std::unique_ptr<Instance>> instances;
    Scenegraph_t graph; // not owning

private:
    bool warnedNoMaterial = false;
};
