// Camera pass of the deferred renderer: writes the surface attributes of every
// drawn instance into the four attachments of the geometry buffer.
#include "include/common.glsl"
#include "include/gbuffer.glsl"

#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 2) in vec3 normal;
layout(location = 3) in vec2 texcoord;

out vec3 worldPos;
out vec3 worldNormal;
out vec2 uv;

void main()
{
    vec4 world = modelMatrix * position;
    worldPos = world.xyz / world.w;
    worldNormal = normalMatrix * normal;
    uv = texcoord;
    gl_Position = transforms.viewProjection * world;
}
#endif

#ifdef FRAGMENT
in vec3 worldPos;
in vec3 worldNormal;
in vec2 uv;

layout(location = 0) out vec3 outAlbedo;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec3 outPosition;
layout(location = 3) out vec4 outMaterial;

uniform sampler2D tex;
uniform sampler2D emitMap;
uniform float exponent;
uniform float specularMultiplier;

void main()
{
    vec3 n = normalize(worldNormal);
    // Faces seen from behind (open meshes) shade as their front.
    if (!gl_FrontFacing)
        n = -n;
    outAlbedo = texture(tex, uv).rgb;
    outNormal = vec4(n * 0.5 + 0.5, 1.0);
    outPosition = worldPos;
    outMaterial = vec4(packMaterial(exponent, specularMultiplier), texture(emitMap, uv).rgb);
}
#endif
