/*
 * Joins a mesh, a material and a placement into something a renderer can draw. The constructors
 * and setters store position, scale and orientation and then call updateTransformation, so the
 * cached matrix follows them; code that writes the public fields directly has to make that call
 * itself. Drawing is passed on to the mesh, while the material is only handed out, not bound here.
 */
#include "render/instance.h"

#include <glm/gtc/matrix_transform.hpp>

#include "core/log.h"
#include "render/material.h"
#include "render/mesh.h"

namespace {

std::string nameOf(const Material* material)
{
    return material ? material->name : std::string();
}

} // namespace

Instance::Instance(Mesh* mesh, Material* material)
    : mesh(mesh)
    , material(material)
    , materialName(nameOf(material))
{
    updateTransformation();
}

Instance::Instance(Mesh* mesh, Material* material, glm::vec3 position, glm::vec3 scale, glm::quat orientation)
    : mesh(mesh)
    , material(material)
    , materialName(nameOf(material))
    , position(position)
    , scale(scale)
    , orientation(orientation)
{
    updateTransformation();
}

// The angles go through a rotation matrix into a quaternion, which is all that is kept: the angles
// cannot be read back from the instance.
Instance::Instance(Mesh* mesh, Material* material, glm::vec3 position, glm::vec3 scale,
                   glm::vec3 rotation_euler)
    : mesh(mesh)
    , material(material)
    , materialName(nameOf(material))
    , position(position)
    , scale(scale)
    , orientation(glm::quat_cast(glm::mat3(eulerRotation(rotation_euler, rotation_euler.y))))
{
    globalLog->debug("inst. material:\t%s", materialName.c_str());
    updateTransformation();
}

Instance::Instance(const Instance& other)
    : Renderable(other)
    , ISpaceNode(other)
    , mesh(other.mesh)
    , material(other.material)
    , materialName(other.materialName)
    , position(other.position)
    , scale(other.scale)
    , orientation(other.orientation)
{
    updateTransformation();
}

Instance& Instance::operator=(const Instance& other)
{
    mesh = other.mesh;
    material = other.material;
    materialName = other.materialName;
    position = other.position;
    scale = other.scale;
    orientation = other.orientation;
    // Same result as the copy constructor, which leaves visible at its initial true: a copy of a
    // hidden instance is shown.
    visible = true;
    updateTransformation();
    return *this;
}

Instance::~Instance() = default;

void Instance::render()
{
    if (mesh)
        mesh->draw(GL_TRIANGLES);
}

void Instance::renderWith(GLState& state)
{
    if (mesh)
        mesh->drawWith(GL_TRIANGLES, state);
}

Material* Instance::getRenderMaterial()
{
    return material;
}

const glm::mat4* Instance::getRenderTransformation()
{
    return getTransformation();
}

bool Instance::isVisible()
{
    return visible;
}

void Instance::setPosition(glm::vec3 newPosition)
{
    position = newPosition;
    updateTransformation();
}

void Instance::setScale(glm::vec3 newScale)
{
    scale = newScale;
    updateTransformation();
}

void Instance::setOrientation(glm::quat newOrientation)
{
    orientation = newOrientation;
    updateTransformation();
}

glm::vec3 Instance::getPosition()
{
    return position;
}

glm::vec3 Instance::getScale()
{
    return scale;
}

glm::quat Instance::getOrientation()
{
    return orientation;
}

const glm::mat4* Instance::getTransformation()
{
    return &transformation;
}

// Read the product from right to left: a point is scaled, turned, then moved. With scale 2, no
// rotation and position (5, 0, 0), the point (1, 0, 0) goes to (7, 0, 0); moving first would give
// (12, 0, 0).
void Instance::updateTransformation()
{
    transformation = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(orientation) *
        glm::scale(glm::mat4(1.0f), scale);
}
