// Vertex stage of the full-screen passes: the quad mesh covers clip space and
// carries texture coordinates from (0, 0) bottom left to (1, 1) top right.
#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = vec4(position.xy, 0.0, 1.0);
}
#endif
