/*
 * Decides which lights cast shadows and, in a shadow pass, turns the scene's view into that of one
 * light.
 */
#include "demo/shadow_pass.h"

#include "core/log.h"
#include "render/scene.h"

bool castsShadow(const Light& light)
{
    return light.enabled && light.shadow;
}

void setupShadowCamera(EffectInput input, Scene* scene, EffectOutput* output)
{
    if (input.lightIndex < 0)
        return;
    if (static_cast<size_t>(input.lightIndex) >= scene->lights.size())
        globalLog->error("Shadow pass for light %d, but the scene has %zu lights", input.lightIndex,
                         scene->lights.size());
    const Light& light = scene->lights[input.lightIndex];
    // This is the scene's own camera, so camera selection and offsets must come before this call
    // or they would undo it.
    Camera& camera = scene->camera;
    // The direction is deliberately not normalised: only the target point matters.
    camera.lookAt(light.position, light.position + light.direction);
    camera.setPerspective(kShadowFov, static_cast<float>(kShadowMapSize), static_cast<float>(kShadowMapSize),
                          kShadowNear, kShadowFar);
    // Read only after lookAt and setPerspective; the view applies first to a point, so it stands
    // on the right.
    output->lightTransform = camera.projection * camera.view;
}
