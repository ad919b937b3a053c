/*
 * Holds a light's values and checks them at construction: both constructors with arguments pass
 * the stored values to requireFinite, which ends in a fatal error at the first component that is
 * not finite. The check runs only there, not in setPosition. The scale and orientation setters
 * exist for the space node interface and change nothing.
 */
#include "render/light.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/string_cast.hpp>

#include <cmath>

#include "core/log.h"

namespace {

// Lights reach the shading pass as uniforms and place the shadow camera: one value
// that is not finite turns the whole lit picture into NaNs.
void requireFinite(const glm::vec3& pos, const glm::vec3& intensity, const glm::vec3& dir, float falloff)
{
    const glm::vec3 values[] = {pos, intensity, dir};
    const char* names[] = {"position", "intensity", "direction"};
    for (int v = 0; v < 3; ++v) {
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(values[v][i]))
                globalLog->error("Light %s must be finite, got %g in component %d", names[v], values[v][i],
                                 i);
        }
    }
    if (!std::isfinite(falloff))
        globalLog->error("Light falloff must be finite, got %g", falloff);
}

} // namespace

Light::Light() = default;

Light::Light(glm::vec3 pos, glm::vec3 intensity, glm::vec3 dir, float falloff, bool enabled)
    : position(pos)
    , intensity(intensity)
    , direction(dir)
    , falloff(falloff)
    , enabled(enabled)
{
    // The parameter hides the member of the same name, so this-> is needed to reach the stored
    // intensity.
    requireFinite(position, this->intensity, direction, falloff);
}

Light::Light(glm::vec3 pos, glm::vec3 dir, glm::vec3 color, float energy, float falloff, float /*spot_size*/,
             bool shadow, bool enabled)
    : position(pos)
    , intensity(color * energy)
    , direction(dir)
    , falloff(falloff)
    , enabled(enabled)
    , shadow(shadow)
{
    // Checked after the multiplication, so a colour and an energy that are finite by themselves
    // but overflow as a product are caught too.
    requireFinite(position, intensity, direction, falloff);
    globalLog->debug("light argument: %f, %s\ndir: %s\nintensity: %s\n", falloff,
                     glm::to_string(position).c_str(), glm::to_string(direction).c_str(),
                     glm::to_string(intensity).c_str());
}

void Light::setPosition(glm::vec3 newPosition)
{
    position = newPosition;
}

void Light::setScale(glm::vec3) { }

void Light::setOrientation(glm::quat) { }

glm::vec3 Light::getPosition()
{
    return position;
}

glm::vec3 Light::getScale()
{
    return glm::vec3(1.0f);
}

glm::quat Light::getOrientation()
{
    globalLog->error("Light orientation not implemented");
}

// Stays the identity after setPosition too, so a light's place has to be read with getPosition.
const glm::mat4* Light::getTransformation()
{
    return &transformation;
}
