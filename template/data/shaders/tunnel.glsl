// Effect 0, "tunnel": a shader-only effect. ScriptDemo draws it over the whole
// picture (the vertex stage comes from include/fullscreen.glsl) and hands it
//   time, beat, row      the song's clock (seconds, beats, rows)
//   resolution           the picture's size in pixels
//   p_*                  every sync parameter of that name (here p_warp)
//   pattern              the texture "pattern" (option textures in main.tcl)
//   previous             this effect's last picture (option feedback 1)
// Its output is linear light: bloom and the final composite follow.
#include "include/fullscreen.glsl"

#ifdef FRAGMENT
in vec2 uv;
layout(location = 0) out vec4 outColor;

uniform float time;
uniform float beat;
uniform vec2 resolution;
uniform float p_warp;
uniform sampler2D pattern;
uniform sampler2D previous;

void main()
{
    vec2 p = (uv - 0.5) * vec2(resolution.x / max(resolution.y, 1.0), 1.0);
    float r = length(p);
    float a = atan(p.y, p.x);
    // Depth along the tunnel and the angle round it, twisted by p_warp.
    vec2 t = vec2(0.35 / max(r, 0.05) + time * 0.6, a / 3.14159265 + p_warp * 0.2 / max(r, 0.1));
    vec3 wall = texture(pattern, t).rgb;
    float pulse = 1.0 + 0.8 * pow(1.0 - fract(beat), 4.0);
    vec3 colour = wall * smoothstep(0.02, 0.5, r) * pulse * 1.4;
    // Feedback: last frame's picture, drawn a little larger, leaves light trails.
    vec3 trail = texture(previous, (uv - 0.5) * 0.97 + 0.5).rgb;
    outColor = vec4(max(colour, trail * 0.86), 1.0);
}
#endif
