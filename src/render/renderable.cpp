/*
 * Flushes the cache's textures before a plain render() and invalidates the cache afterwards.
 */
#include "render/renderable.h"

void Renderable::renderWith(GLState& state)
{
    state.applyTextures();
    render();
    state.invalidate();
}
