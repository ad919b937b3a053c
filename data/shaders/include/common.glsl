// Uniforms every engine pass may feed: screen size, the camera, the two
// uniform blocks and the per-draw matrices. Unused ones cost nothing.

struct ScreenSize { float x; float y; };
struct Screen { ScreenSize size; };
uniform Screen screen;

struct SceneCamera {
    vec3 pos;
    float aspect;
    float near;
    float far;
};
uniform SceneCamera scenecam;

// Binding point 0. The packed normal matrix that follows the five matrices is
// not declared: std140 cannot express it, and "normalMatrix" is a uniform too.
layout(std140) uniform TransformMatrices {
    mat4 view;
    mat4 projection;
    mat4 inverseView;
    mat4 inverseProjection;
    mat4 viewProjection;
} transforms;

// Binding point 1. Element 0 is the shadow-casting light when one is enabled.
struct LightData {
    vec3 position;
    vec3 intensity;
    vec3 direction;
    int enabled;
};
const int MAX_LIGHTS = 8;
layout(std140) uniform LightArray {
    LightData lights[MAX_LIGHTS];
} lightArray;

uniform mat4 modelMatrix;
uniform mat3 normalMatrix;

// Sync parameters that every shader may use; absent ones read as 0.
uniform float p_time;
uniform float p_beat;

vec2 screenSize()
{
    return max(vec2(screen.size.x, screen.size.y), vec2(1.0));
}

float luminance(vec3 c)
{
    return dot(c, vec3(0.2126, 0.7152, 0.0722));
}

// Per-pixel noise in [0, 1) that tiles without visible pattern (interleaved gradient noise).
float pixelNoise(vec2 fragCoord)
{
    return fract(52.9829189 * fract(dot(fragCoord, vec2(0.06711056, 0.00583715))));
}
