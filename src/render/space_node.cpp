/*
 * Builds a rotation whose pitch is zero when angles.x equals kQuarterTurn.
 */
#include "render/space_node.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

glm::mat4 eulerRotation(const glm::vec3& angles, float roll)
{
    return glm::yawPitchRoll(angles.z, angles.x - kQuarterTurn, roll);
}
