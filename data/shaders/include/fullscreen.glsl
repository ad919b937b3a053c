// Vertex stage of the full-screen passes: the quad mesh covers clip space and
// carries texture coordinates from (0, 0) bottom left to (1, 1) top right. The
// quad lies at depth 0.5 unless FULLSCREEN_DEPTH (in normalised device
// coordinates, -1 to 1) is defined before this file.
#ifndef FULLSCREEN_DEPTH
#define FULLSCREEN_DEPTH 0.0
#endif
#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = vec4(position.xy, FULLSCREEN_DEPTH, 1.0);
}
#endif
