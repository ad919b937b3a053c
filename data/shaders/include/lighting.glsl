// Surface lighting shared by the shading pass and the smoke: point lights with
// a smooth inverse-square falloff, normalised Blinn-Phong specular with Schlick
// Fresnel, and the filtered perspective shadow map of light 0.
// Needs common.glsl.

// Distance at which a light of energy 1 has fallen to half its intensity.
const float LIGHT_REACH = 12.0;
// The shadow camera's clip planes (fixed by the engine).
const float SHADOW_NEAR = 0.1;
const float SHADOW_FAR = 200.0;
const float SHADOW_MAP_SIZE = 1024.0;
// Tangent of half the shadow camera's 60 degree field of view.
const float SHADOW_HALF_FOV_TAN = 0.57735027;

// Element 0 holds the shadow-casting light when one is enabled; the other lights
// fill elements 1, 2, ... in order, so the first empty element past 0 ends the
// list. Loops stop there: a software renderer runs even the iterations a
// "continue" skips, for every pixel.
bool pastLastLight(int i)
{
    return i > 0 && lightArray.lights[i].enabled == 0;
}

float lightFalloff(float dist)
{
    float k = LIGHT_REACH * LIGHT_REACH;
    return k / (k + dist * dist);
}

vec3 fresnelSchlick(vec3 f0, float cosTheta)
{
    float f = pow(1.0 - clamp(cosTheta, 0.0, 1.0), 5.0);
    return f0 + (vec3(1.0) - f0) * f;
}

float shadowLinearDepth(float d)
{
    float z = d * 2.0 - 1.0;
    return 2.0 * SHADOW_NEAR * SHADOW_FAR / (SHADOW_FAR + SHADOW_NEAR - z * (SHADOW_FAR - SHADOW_NEAR));
}

const vec2 POISSON[12] = vec2[](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457),
    vec2(-0.203, 0.621), vec2(0.962, -0.195), vec2(0.473, -0.480),
    vec2(0.519, 0.767), vec2(0.185, -0.893), vec2(0.507, 0.064),
    vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

// 1 where the point is lit by light 0, 0 in its shadow, soft in between.
// `worldNormal` may be zero (volumes such as smoke): then no normal offset.
// The transform has no bias matrix: clip space is mapped to [0, 1] here.
float shadowFactor(sampler2D shadowMap, mat4 shadowTransform, vec3 worldPos,
                   vec3 worldNormal, vec3 toLight, vec2 fragCoord)
{
    float distToLight = length(lightArray.lights[0].position - worldPos);
    // World size of one shadow texel at this distance.
    float texelWorld = 2.0 * SHADOW_HALF_FOV_TAN * distToLight / SHADOW_MAP_SIZE;
    float cosTheta = clamp(dot(worldNormal, toLight), 0.0, 1.0);
    float slope = sqrt(max(1.0 - cosTheta * cosTheta, 0.0)) / max(cosTheta, 0.2);
    vec3 offsetPos = worldPos + worldNormal * texelWorld * 1.5;

    vec4 clip = shadowTransform * vec4(offsetPos, 1.0);
    if (clip.w <= SHADOW_NEAR)
        return 1.0;
    vec3 ndc = clip.xyz / clip.w;
    vec2 st = ndc.xy * 0.5 + 0.5;
    if (any(lessThan(st, vec2(0.0))) || any(greaterThan(st, vec2(1.0))))
        return 1.0;
    float receiver = clip.w; // the light-space depth along its view axis
    float bias = texelWorld * (1.0 + 2.0 * slope) + 0.01 * receiver * 0.01;

    // Rotated Poisson disc, radius of a couple of texels, stretched for a softer penumbra.
    float angle = 6.2831853 * pixelNoise(fragCoord);
    mat2 rot = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    float radius = 2.5 / SHADOW_MAP_SIZE;
    float lit = 0.0;
    for (int i = 0; i < 12; ++i) {
        vec2 offs = rot * POISSON[i] * radius;
        float occluder = shadowLinearDepth(texture(shadowMap, st + offs).r);
        lit += (receiver - bias <= occluder) ? 1.0 : 0.0;
    }
    return lit / 12.0;
}

// shadowFactor for light 0, as the loops over the lights need it: taken before
// the loop, since a software renderer runs what "if (i == 0)" guards in every
// iteration, and this lookup is the costliest part of the lighting.
float lightZeroShadow(sampler2D shadowMap, mat4 shadowTransform, vec3 worldPos, vec3 worldNormal,
                      vec2 fragCoord)
{
    vec3 toLight = lightArray.lights[0].position - worldPos;
    return shadowFactor(shadowMap, shadowTransform, worldPos, worldNormal,
                        toLight / max(length(toLight), 1e-4), fragCoord);
}

struct Surface {
    vec3 position;
    vec3 normal;
    vec3 albedo;
    float shininess;   // Blinn-Phong exponent
    float specular;    // specular multiplier
};

// Outgoing radiance towards `viewDir` (unit, surface to eye) from every enabled light.
vec3 shadeSurface(Surface s, vec3 viewDir, sampler2D shadowMap, mat4 shadowTransform, vec2 fragCoord)
{
    vec3 result = vec3(0.0);
    vec3 f0 = vec3(0.04);
    float norm = (s.shininess + 8.0) / 8.0;
    float shadow = lightZeroShadow(shadowMap, shadowTransform, s.position, s.normal, fragCoord);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (pastLastLight(i))
            break;
        if (lightArray.lights[i].enabled == 0)
            continue;
        vec3 toLight = lightArray.lights[i].position - s.position;
        float dist = length(toLight);
        vec3 l = toLight / max(dist, 1e-4);
        float nl = dot(s.normal, l);
        if (nl <= 0.0)
            continue;
        vec3 radiance = lightArray.lights[i].intensity * lightFalloff(dist);
        if (i == 0)
            radiance *= shadow;
        vec3 h = normalize(l + viewDir);
        vec3 f = fresnelSchlick(f0, dot(h, viewDir));
        vec3 glossy = f * norm * pow(max(dot(s.normal, h), 0.0), s.shininess) * s.specular;
        vec3 diffuse = (vec3(1.0) - f) * s.albedo;
        result += (diffuse + glossy) * radiance * nl;
    }
    return result;
}

// Light from the sky and the bounce off the ground, so nothing is pitch black.
vec3 ambientLight(vec3 normal)
{
    vec3 key = vec3(0.0);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (pastLastLight(i))
            break;
        if (lightArray.lights[i].enabled != 0)
            key += lightArray.lights[i].intensity;
    }
    key = key / max(luminance(key), 1.0);
    float up = normal.y * 0.5 + 0.5;
    return mix(vec3(0.020, 0.017, 0.015), vec3(0.035, 0.04, 0.05), up) + key * 0.015;
}
