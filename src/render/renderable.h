// Something a scene can draw, and the ordered set of them that a scene draws.
#pragma once

#include <glm/glm.hpp>

#include <set>

#include "render/gl_state.h"

class Material;

class Renderable {
public:
    virtual ~Renderable() = default;

    // Issues the draw call with whatever program and state are current.
    virtual void render() = 0;
    // The same through the frame's state cache. One that does not override it
    // draws as render() does, and the cache forgets what that may have changed.
    virtual void renderWith(GLState& state);
    virtual Material* getRenderMaterial() = 0;
    // The model matrix, owned by the renderable.
    virtual const glm::mat4* getRenderTransformation() = 0;
    virtual bool isVisible() = 0;

protected:
    Renderable() = default;
    Renderable(const Renderable&) = default;
    Renderable& operator=(const Renderable&) = default;
};

// Ordered by address, which is the order a scene draws in.
using Scenegraph_t = std::set<Renderable*>;
