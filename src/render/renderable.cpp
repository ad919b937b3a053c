#include "render/renderable.h"

void Renderable::renderWith(GLState& state)
{
    render();
    state.invalidate();
}
