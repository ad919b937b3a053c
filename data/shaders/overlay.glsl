// Full-screen picture blended over the frame: the texture's own alpha times
// "p_overlay_alpha". The pictures are sRGB textures (sampled linear), so the
// colour is encoded for the display here like the final composite.
#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
uniform mat4 modelMatrix;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = modelMatrix * vec4(position.xy, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 uv;
layout(location = 0) out vec4 outColor;
uniform sampler2D tex;
uniform float p_overlay_alpha;
void main()
{
    vec4 c = texture(tex, uv);
    outColor = vec4(pow(c.rgb, vec3(1.0 / 2.2)), c.a * clamp(p_overlay_alpha, 0.0, 1.0));
}
#endif
