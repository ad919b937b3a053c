// The pixels of the shading pass that no surface covers: the sky the skybox left
// in the geometry buffer (black where nothing was drawn), unlit and graded as
// "shading" grades its lit pixels. Drawn at the clear depth, depth-tested so that
// it only touches those pixels.
#define FULLSCREEN_DEPTH 1.0
#include "include/common.glsl"
#include "include/grade.glsl"
#include "include/fullscreen.glsl"

#ifdef FRAGMENT
layout(location = 0) out vec3 outColor;

uniform sampler2D albedobuffer;

void main()
{
    vec3 color = texelFetch(albedobuffer, ivec2(gl_FragCoord.xy), 0).rgb;
    outColor = grade(min(color, vec3(512.0)));
}
#endif
