/*
 * Draws the demo's four scenes, each through a function that the frame calls once for the camera
 * pass and again for each light that casts a shadow. An effect finds its scene, places the camera
 * from the frame's parameters, draws the graph and reports the scene, its lights and any smoke
 * work through EffectOutput. Scenes are changed in place and shared between calls, so temporary
 * changes are set afresh or put back. The effect table and the parameter lists share one order.
 */
#include "demo/effects.h"

#include <epoxy/gl.h>

#include <cmath>
#include <limits>
#include <vector>

#include "demo/shadow_pass.h"
#include "demo/smoke.h"
#include "core/log.h"
#include "render/gl_state.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"

namespace {

// Truncation toward zero; values that are not numbers or leave the int range give
// its minimum, as the hardware conversion does.
int truncateToInt(float value)
{
    // -2147483904 is the next float below -2147483648, so the strict test still admits the int
    // minimum. Casting a float outside the range would be undefined.
    if (std::isfinite(value) && value > -2147483904.0f && value < 2147483648.0f)
        return static_cast<int>(value);
    // Both callers clamp negative numbers to 0, so 3e9 or a NaN selects entry 0, not the last one.
    return std::numeric_limits<int>::min();
}

} // namespace

// Copies the listed camera, so later moves leave the list as it was. With three cameras, cam_num
// 5.7 gives camera 2 and -1 gives 0. A scene without cameras keeps its active one.
int selectSceneCamera(ParameterMap& parameters, Scene* scene)
{
    int n = truncateToInt(parameters["cam_num"]);
    if (n < 0)
        n = 0;
    const int k = static_cast<int>(scene->cameras.size());
    if (k > 0 && n > k - 1)
        n = k - 1;
    if (k == 0)
        globalLog->warning("Invalid camera index %f -> %d", static_cast<double>(n), n);
    else
        scene->camera = *scene->cameras[n];
    return n;
}

void applyCameraSync(ParameterMap& parameters, Scene* scene)
{
    Camera& camera = scene->camera;
    const glm::vec3 offset(parameters["camx"], parameters["camy"], parameters["camz"]);
    // Aiming at position plus direction moves the camera without turning it: from (0, 0, 5) facing
    // (0, 0, -1), camx 1 and cam_in 2 lead to (1, 0, 3).
    const glm::vec3 direction = camera.direction;
    const glm::vec3 position = camera.position + offset + direction * parameters["cam_in"];
    camera.lookAt(position, position + direction);
}

// Adds to the present position, so repeated calls accumulate unless the caller restores the light.
// The scene must have a light.
void applyLightSync(ParameterMap& parameters, Scene* scene)
{
    Light& light = scene->lights.front();
    const glm::vec3 offset(parameters["light_x"], parameters["light_y"], parameters["light_z"]);
    light.setPosition(light.getPosition() + offset);
}

void drawSkybox(Scene* scene, EffectInput input, glm::vec3 lightDirection, glm::vec3 lightColor,
                glm::vec3 darkColor)
{
    Shader* shader = input.shaders->get("skybox");
    Mesh* quad = input.meshes->get("quad");
    // A shadow map has no colour and the sky writes no depth: nothing to draw there.
    if (input.lightIndex >= 0)
        return;
    // Effects called on their own (no frame cache) start from a cache that knows nothing.
    GLState own;
    GLState& state = input.state ? *input.state : own;
    state.depthMask(GL_FALSE);
    shader->use(state);
    Pipeline& pipeline = scene->pipeline;
    pipeline.state = &state;
    pipeline.shader = shader;
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    pipeline.setScreenSize(shader);
    pipeline.updateUniforms(scene->camera, scene->lights);
    shader->setVec3(shader->getUniformLocation("light_direction"), lightDirection);
    shader->setVec3(shader->getUniformLocation("light_color"), lightColor);
    shader->setVec3(shader->getUniformLocation("dark_color"), darkColor);
    quad->drawWith(GL_TRIANGLES, state);
    // Depth clears obey this mask as well: left off, the scene would write no depth and the next
    // clear would leave old values.
    state.depthMask(GL_TRUE);
    // The cache may be the local one, which ends with this call, so the pipeline must not keep its
    // address.
    pipeline.state = nullptr;
}

void drawSceneGraph(Scene* scene, ParameterMap& parameters, EffectInput input)
{
    scene->resetGraph();
    scene->pipeline.state = input.state;
    scene->render(scene->pipeline, parameters);
    scene->pipeline.state = nullptr;
}

void useGeometryShader(ParameterMap& parameters, EffectInput input)
{
    Shader* geometry = input.shaders->get("geometry");
    if (input.state)
        geometry->use(*input.state);
    else
        geometry->use();
    geometry->setParameters(parameters);
}

// Selecting overwrites the active camera, so the offsets must follow it. The shadow step comes
// last because in a shadow pass it replaces the finished view with the light's.
void placeCamera(ParameterMap& parameters, EffectInput input, Scene* scene, EffectOutput* output)
{
    selectSceneCamera(parameters, scene);
    applyCameraSync(parameters, scene);
    setupShadowCamera(input, scene, output);
}

glm::quat wobbleOrientation(float a)
{
    // Shortest arc from v = (cos a, 1, -sin a) onto the vertical u; v.u is 1, so s is 2.
    const glm::vec3 v(std::cos(a), 1.0f, -std::sin(a));
    const glm::vec3 u(0.0f, 1.0f, 0.0f);
    const float s = std::sqrt(2.0f * (1.0f + glm::dot(v, u)));
    const glm::vec3 axis = glm::cross(v, u) / s;
    // The w component comes first. An angle of 0 gives w 1 and z 0.5, pi/2 gives w 1 and x 0.5;
    // the length is about 1.118 throughout.
    return glm::quat(s / 2.0f, axis.x, axis.y, axis.z);
}

namespace {

// Assets every effect relies on being there, even where it does not draw them.
void requireCommonAssets(EffectInput input)
{
    input.meshes->get("quad");
    input.meshes->get("titans4b");
    input.shaders->get("shading");
}

} // namespace

void drawPate(ParameterMap& parameters, EffectInput input, EffectOutput* output)
{
    // Returned as the light list; lives as long as the program.
    static std::vector<Light> pateLights;

    Scene* scene = requireScene(*input.scenes, "pate");
    Light& sceneLight = requireFirstLight(scene, "pate");
    drawSkybox(scene, input, glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.6f, 0.3f, 0.2f), glm::vec3(0.0f));
    if (pateLights.empty())
        pateLights.push_back(sceneLight);
    // Put back after the camera is placed; otherwise the offset would add up with every call.
    const Light kept = sceneLight;
    // Overwritten, not appended: the frame is walking this list when a shadow pass calls the
    // effect again. It holds one light, so there is at most one shadow pass.
    pateLights[0] = sceneLight;
    // The offset light only places the shadow camera; drawing and shading use it unmoved.
    applyLightSync(parameters, scene);
    placeCamera(parameters, input, scene, output);
    scene->lights.front() = kept;
    drawSceneGraph(scene, parameters, input);
    output->scene = scene;
    output->lights = &pateLights;
}

void drawRoomsWithSmoke(ParameterMap& parameters, EffectInput input, EffectOutput* output)
{
    Scene* scene = requireScene(*input.scenes, "rooms");
    Instance* figure = requireNamedInstance(scene, "rooms", "_ukkeli");
    requireNamedInstance(scene, "rooms", "_empty.emit");
    useGeometryShader(parameters, input);
    requireCommonAssets(input);
    placeCamera(parameters, input, scene, output);
    // The smoke runs after the shadow passes, when the scene's camera may hold a light's view, so
    // it gets this copy.
    const Camera cameraCopy = scene->camera;
    drawSkybox(scene, input, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.6f, 0.3f, 0.2f), glm::vec3(0.0f));
    // Depends on the parameters alone, so shadow passes pose the figure as the camera pass did.
    const float a = parameters["p_time"] * parameters["p_rotation"];
    figure->setOrientation(wobbleOrientation(a));
    drawSceneGraph(scene, parameters, input);
    if (input.lightIndex == -1)
        output->lights = &scene->lights;
    output->scene = scene;
    output->postShading = makeSmokeCallback("rooms", cameraCopy, 4.0f);
}

void drawMatelija(ParameterMap& parameters, EffectInput input, EffectOutput* output)
{
    Scene* scene = requireScene(*input.scenes, "matelija");
    requireNamedInstance(scene, "matelija", "_empty.emit");
    useGeometryShader(parameters, input);
    requireCommonAssets(input);
    placeCamera(parameters, input, scene, output);
    const Camera cameraCopy = scene->camera;
    if (input.lightIndex == -1)
        drawSkybox(scene, input, glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.33597749f, 0.11707562f),
                   glm::vec3(0.01f, 0.01f, 0.01f));
    drawSceneGraph(scene, parameters, input);
    output->lights = &scene->lights;
    output->scene = scene;
    output->postShading = makeSmokeCallback("matelija", cameraCopy, 8.0f);
}

// Poses the same figure as drawRoomsWithSmoke, but at a fixed two radians per unit of p_time.
// postShading stays empty, so nothing runs after shading.
void drawRooms(ParameterMap& parameters, EffectInput input, EffectOutput* output)
{
    Scene* scene = requireScene(*input.scenes, "rooms");
    Instance* figure = requireNamedInstance(scene, "rooms", "_ukkeli");
    useGeometryShader(parameters, input);
    requireCommonAssets(input);
    placeCamera(parameters, input, scene, output);
    figure->setOrientation(wobbleOrientation(2.0f * parameters["p_time"]));
    drawSceneGraph(scene, parameters, input);
    output->lights = &scene->lights;
    output->scene = scene;
}

// The position is the value of "effect": 0 is drawPate, 3 is drawRooms. Reordering means
// reordering the lists in effectParameters too.
std::array<Effect, kEffectCount> effectTable()
{
    return {drawPate, drawRoomsWithSmoke, drawMatelija, drawRooms};
}

// The index is not checked and must be 0 to 3, as effectIndexFor returns. The spans point at
// static arrays and stay valid. A name left out would still read as 0, but the read itself would
// then insert it.
std::span<const char* const> effectParameters(int index)
{
    static constexpr const char* pate[] = {"light_x", "light_y", "light_z", "cam_num",
                                           "camx",    "camy",    "camz",    "cam_in"};
    static constexpr const char* roomsWithSmoke[] = {"cam_num", "camx",   "camy",      "camz",
                                                     "cam_in",  "p_time", "p_rotation"};
    static constexpr const char* matelija[] = {"cam_num", "camx", "camy", "camz", "cam_in"};
    static constexpr const char* rooms[] = {"cam_num", "camx", "camy", "camz", "cam_in", "p_time"};
    static constexpr std::span<const char* const> lists[kEffectCount] = {pate, roomsWithSmoke, matelija,
                                                                         rooms};
    return lists[index];
}

int effectIndexFor(float effect)
{
    return effectIndexFor(effect, kEffectCount);
}

// Truncation precedes the range test: with four effects, -0.5 gives 0 and 3.9 gives 3 without a
// message, while 4.0 gives 3 and a NaN gives 0 with one.
int effectIndexFor(float effect, int count)
{
    const int index = truncateToInt(effect);
    if (index < 0 || index >= count) {
        globalLog->debug("Clamping invalid effect index %d", index);
        return index < 0 ? 0 : count - 1;
    }
    return index;
}
