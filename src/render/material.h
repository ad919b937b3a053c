// What a surface is drawn with: a shader, a colour texture ("tex"), an emission
// texture ("emitMap") and the specular parameters; and the store of materials by name.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <unordered_map>

class Pipeline;
class Shader;
class Texture;

class Material {
public:
    Material(std::string name, Shader* shader, Texture* texture, Texture* emitmap, float exponent,
             float multiplier, glm::vec3 specularColor);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Makes `shader` the pipeline's current shader (its program must be in use),
    // attaches both uniform blocks and sets screen size, textures and the specular
    // uniforms the shader has. A null texture is not bound; a null shader binds
    // nothing (warned once per material).
    void bind(Pipeline& pipeline);

    Shader* shader;   // not owned
    Texture* texture; // not owned
    Texture* emitmap; // not owned
    float exponent;   // uniform "exponent"
    glm::vec3 specularColor;
    float multiplier; // uniform "specularMultiplier"
    std::string name;

private:
    bool warnedNoShader = false;
};

class MaterialStore {
public:
    MaterialStore();
    ~MaterialStore();
    MaterialStore(const MaterialStore&) = delete;
    MaterialStore& operator=(const MaterialStore&) = delete;

    // Takes ownership; a different material stored under `name` is destroyed.
    void addMaterial(const std::string& name, Material* material);
    // The material under `name`, or null; asking for a missing name leaves an
    // empty entry under it, so exists() answers true from then on.
    Material* get(const std::string& name);
    bool exists(const std::string& name) const;

private:
    std::unordered_map<std::string, std::unique_ptr<Material>> materials;
};
