// Smoke quads drawn forward over the lit image: noise-shaped puffs, lit by the
// scene's lights (light 0 through the shadow map), faded softly where they
// meet the scene's depth and where a quad is seen edge-on.
#include "include/common.glsl"
#include "include/lighting.glsl"

#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 2) in vec3 normal;
layout(location = 3) in vec2 texcoord;

out vec3 worldPos;
out vec3 worldNormal;
out vec2 uv;
out float viewDepth;

void main()
{
    vec4 world = modelMatrix * position;
    worldPos = world.xyz / world.w;
    worldNormal = normalize(normalMatrix * normal);
    uv = texcoord;
    viewDepth = -(transforms.view * world).z;
    gl_Position = transforms.viewProjection * world;
}
#endif

#ifdef FRAGMENT
in vec3 worldPos;
in vec3 worldNormal;
in vec2 uv;
in float viewDepth;
layout(location = 0) out vec4 outColor;

uniform sampler2D depthbuffer;
uniform sampler2D shadowbuffer;
uniform sampler2D noisetex;
uniform mat4 shadowTransform;

const vec3 SMOKE_COLOR = vec3(0.55, 0.56, 0.6);
const float SMOKE_DENSITY = 0.4;
// Distance over which a puff fades out in front of the scene's surfaces.
const float SOFT_DISTANCE = 1.5;

float sceneViewDepth(vec2 screenUv)
{
    float d = texture(depthbuffer, screenUv).r;
    vec4 eye = transforms.inverseProjection * vec4(screenUv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    return -eye.z / eye.w;
}

void main()
{
    vec2 centred = uv * 2.0 - 1.0;
    float radial = 1.0 - smoothstep(0.15, 1.0, length(centred));
    if (radial <= 0.0)
        discard;

    // Two octaves of the noise texture drifting at different speeds and directions.
    float t = p_time;
    float n1 = texture(noisetex, uv * 0.8 + vec2(0.031, 0.017) * t).r;
    float n2 = texture(noisetex, uv * 2.1 - vec2(0.013, 0.047) * t + n1 * 0.3).r;
    float shape = clamp((n1 * 0.65 + n2 * 0.35) * 1.6 - 0.35, 0.0, 1.0);

    vec2 screenUv = gl_FragCoord.xy / screenSize();
    float soft = clamp((sceneViewDepth(screenUv) - viewDepth) / SOFT_DISTANCE, 0.0, 1.0);
    vec3 toEye = normalize(transforms.inverseView[3].xyz - worldPos);
    float facing = smoothstep(0.05, 0.45, abs(dot(worldNormal, toEye)));
    // Fade out puffs very close to the eye instead of filling the screen.
    float nearFade = smoothstep(0.3, 2.0, viewDepth);

    float alpha = SMOKE_DENSITY * radial * shape * soft * facing * nearFade;
    if (alpha < 0.002)
        discard;

    // Volume lighting: no normal, light passes through; light 0 is shadowed.
    vec3 light = vec3(0.0);
    float shadow = lightZeroShadow(shadowbuffer, shadowTransform, worldPos, vec3(0.0), gl_FragCoord.xy);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (pastLastLight(i))
            break;
        if (lightArray.lights[i].enabled == 0)
            continue;
        vec3 toLight = lightArray.lights[i].position - worldPos;
        float dist = length(toLight);
        vec3 radiance = lightArray.lights[i].intensity * lightFalloff(dist);
        if (i == 0)
            radiance *= shadow;
        // Forward scattering: brighter when looking towards the light.
        float phase = 0.6 + 0.8 * pow(max(dot(-toEye, toLight / max(dist, 1e-4)), 0.0), 4.0);
        light += radiance * phase;
    }
    vec3 color = SMOKE_COLOR * (light * 0.8 + ambientLight(vec3(0.0, 1.0, 0.0)) * 2.0);
    outColor = vec4(color, alpha);
}
#endif
