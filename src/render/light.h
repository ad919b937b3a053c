// A light of a scene: a plain value copied freely; only enabled lights reach the
// shaders, and the shadow-casting one takes the first slot of the light block.
#pragma once

#include "render/space_node.h"

class Light : public ISpaceNode {
public:
    // Off, black, at the origin, pointing along +z, falloff 0.5.
    Light();
    // These two: a position, intensity, direction or falloff that is not finite is
    // fatal; negative values are taken as they are. Shadow off.
    Light(glm::vec3 pos, glm::vec3 intensity, glm::vec3 dir, float falloff, bool enabled);
    // intensity = color * energy; spot_size is not used by the engine.
    Light(glm::vec3 pos, glm::vec3 dir, glm::vec3 color, float energy, float falloff, float spot_size,
          bool shadow, bool enabled);

    // Moves the light; scale and orientation do not apply to a light and are ignored.
    void setPosition(glm::vec3 position) override;
    void setScale(glm::vec3 scale) override;
    void setOrientation(glm::quat orientation) override;
    glm::vec3 getPosition() override;
    // Always (1, 1, 1).
    glm::vec3 getScale() override;
    // A light has no orientation: fatal.
    glm::quat getOrientation() override;
    // The identity.
    const glm::mat4* getTransformation() override;

    glm::vec3 position{0.0f};
    glm::vec3 intensity{0.0f}; // colour times energy
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    float falloff = 0.5f;
    bool enabled = false;
    bool shadow = false;            // casts the scene's shadow
    glm::mat4 transformation{1.0f}; // never changes
};
