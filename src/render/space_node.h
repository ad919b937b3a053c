// Things placed in the world: position, scale, orientation and the transformation
// they make up. Also the one rule by which Euler triples become rotations.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class ISpaceNode {
public:
    virtual ~ISpaceNode() = default;

    virtual void setPosition(glm::vec3 position) = 0;
    virtual void setScale(glm::vec3 scale) = 0;
    virtual void setOrientation(glm::quat orientation) = 0;
    virtual glm::vec3 getPosition() = 0;
    virtual glm::vec3 getScale() = 0;
    virtual glm::quat getOrientation() = 0;
    // The node's transformation, owned by the node.
    virtual const glm::mat4* getTransformation() = 0;

protected:
    ISpaceNode() = default;
    ISpaceNode(const ISpaceNode&) = default;
    ISpaceNode& operator=(const ISpaceNode&) = default;
};

// A quarter turn, as the float the Euler rule subtracts from the pitch.
inline constexpr float kQuarterTurn = 1.5707964f;

// The rotation of an Euler triple of radians as exported by the modelling tool
// (Z up): R = Ry(angles.z) * Rx(angles.x - quarter turn) * Rz(roll). Instances pass
// angles.y as the roll, cameras -angles.y.
glm::mat4 eulerRotation(const glm::vec3& angles, float roll);
