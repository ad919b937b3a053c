// Where the shading pass draws: the colour buffer's texture with a copy of the
// geometry buffer's depth. Tested against that depth, the lighting runs only on
// pixels a surface covers and the background only on the others, instead of
// both for every pixel (a software renderer runs both sides of a branch).
#pragma once

#include "render/framebuffer.h"
#include "render/gl_object.h"

class GLState;

class ShadingTarget {
public:
    // Draws to attachment 0 of `colour`; the depth copy has the size of
    // `geometry`, whose last entry must be its depth. Both must outlive this
    // target. Leaves the new framebuffer bound.
    ShadingTarget(const FBO& colour, const FBO& geometry);

    // Copies the geometry buffer's depth and leaves this target bound for drawing.
    void copyDepthAndBind(GLState& state);

    GLuint framebufferId() const { return framebuffer.id(); }

private:
    const FBO& geometry;
    // Declared first so that it goes last, after its depth texture.
    GLFramebuffer framebuffer;
    GLTexture depth;
};
