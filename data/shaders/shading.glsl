// Deferred shading: lights the geometry buffer with every enabled light of
// LightArray (light 0 with the shadow map), adds ambient and emitted light,
// and grades the result through the colour lookup volume. Writes the
// high-dynamic-range image; background pixels pass the sky through unlit.
// Drawn at the clear depth, depth-tested so that it only lights pixels a surface
// covers; "background" fills the others.
#define FULLSCREEN_DEPTH 1.0
#include "include/common.glsl"
#include "include/gbuffer.glsl"
#include "include/lighting.glsl"
#include "include/grade.glsl"
#include "include/fullscreen.glsl"

#ifdef FRAGMENT
in vec2 uv;
layout(location = 0) out vec3 outColor;

uniform sampler2D albedobuffer;
uniform sampler2D normalbuffer;
uniform sampler2D positionbuffer;
uniform sampler2D materialbuffer;
uniform sampler2D depthbuffer;
uniform sampler2D shadowbuffer;
uniform mat4 shadowTransform;

// World position from the depth buffer: more precise than the 16-bit position attachment.
vec3 worldFromDepth(vec2 texUv, float depth)
{
    vec4 ndc = vec4(texUv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 eye = transforms.inverseProjection * ndc;
    eye /= eye.w;
    return (transforms.inverseView * eye).xyz;
}

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec3 albedo = texelFetch(albedobuffer, texel, 0).rgb;
    vec4 normalData = texelFetch(normalbuffer, texel, 0);
    vec4 material = texelFetch(materialbuffer, texel, 0);
    float depth = texelFetch(depthbuffer, texel, 0).r;

    vec3 color;
    if (normalData.a < 0.5) {
        // Background: whatever the skybox left (black where nothing was drawn).
        color = albedo;
    } else {
        vec2 texUv = (vec2(texel) + 0.5) / screenSize();
        Surface s;
        s.position = worldFromDepth(texUv, depth);
        // Far geometry: the position attachment is good enough and avoids depth precision loss.
        if (depth > 0.9995)
            s.position = texelFetch(positionbuffer, texel, 0).xyz;
        s.normal = normalize(normalData.xyz * 2.0 - 1.0);
        s.albedo = albedo;
        unpackMaterial(material.r, s.shininess, s.specular);
        vec3 viewDir = normalize(scenecam.pos - s.position);
        color = shadeSurface(s, viewDir, shadowbuffer, shadowTransform, gl_FragCoord.xy);
        color += ambientLight(s.normal) * albedo;
        color += material.gba * EMISSION_GAIN;
    }
    color = min(color, vec3(512.0));
    outColor = grade(color);
}
#endif
