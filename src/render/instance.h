// A mesh placed in the world with a material: what a scene owns and draws.
#pragma once

#include <string>

#include "render/renderable.h"
#include "render/space_node.h"

class Mesh;
class Material;

class Instance : public Renderable, public ISpaceNode {
public:
    // At the origin, unit scale, no rotation.
    Instance(Mesh* mesh, Material* material);
    // The orientation is used as given, normalised or not.
    Instance(Mesh* mesh, Material* material, glm::vec3 position, glm::vec3 scale, glm::quat orientation);
    // Euler angles in radians (see eulerRotation; the roll is rotation_euler.y).
    Instance(Mesh* mesh, Material* material, glm::vec3 position, glm::vec3 scale, glm::vec3 rotation_euler);
    Instance(const Instance& other);
    Instance& operator=(const Instance& other);
    ~Instance() override;

    // Draws the mesh as triangles; nothing without a mesh.
    void render() override;
    void renderWith(GLState& state) override;
    Material* getRenderMaterial() override;
    const glm::mat4* getRenderTransformation() override;
    bool isVisible() override;

    // Each setter recomputes the transformation.
    void setPosition(glm::vec3 position) override;
    void setScale(glm::vec3 scale) override;
    void setOrientation(glm::quat orientation) override;
    glm::vec3 getPosition() override;
    glm::vec3 getScale() override;
    glm::quat getOrientation() override;
    const glm::mat4* getTransformation() override;

    // transformation = translate(position) * rotation(orientation) * scale(scale).
    void updateTransformation();

    Mesh* mesh = nullptr;         // not owned
    Material* material = nullptr; // not owned
    std::string materialName;     // the material's name when the instance was made
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 transformation{1.0f};
    bool visible = true;
};
