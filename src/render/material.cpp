/*
 * Hands a surface's shader, textures and specular numbers to the pipeline, and keeps materials in
 * a map that owns them. bind records the shader first and takes the uniform locations for the rest
 * from it. A pointer obtained from the store is valid until another material is added under that
 * name or the store is destroyed.
 */
#include "render/material.h"

#include <utility>

#include "core/log.h"
#include "render/pipeline.h"
#include "render/shader.h"
#include "render/texture.h"

Material::Material(std::string name, Shader* shader, Texture* texture, Texture* emitmap, float exponent,
                   float multiplier, glm::vec3 specularColor)
    : shader(shader)
    , texture(texture)
    , emitmap(emitmap)
    , exponent(exponent)
    , specularColor(specularColor)
    , multiplier(multiplier)
    , name(std::move(name))
{
}

void Material::bind(Pipeline& pipeline)
{
    // Set before the test, so a material without a shader clears the pipeline's shader instead of
    // leaving the previous one.
    pipeline.shader = shader;
    if (!shader) {
        if (!warnedNoShader)
            globalLog->warning("Material '%s' has no shader: nothing bound", name.c_str());
        warnedNoShader = true;
        return;
    }
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    pipeline.setScreenSize(shader);
    const EngineUniforms& uniforms = shader->engineUniforms();
    if (texture)
        pipeline.bindTexture(texture, uniforms.texture, "tex");
    if (emitmap)
        pipeline.bindTexture(emitmap, uniforms.emitMap, "emitMap");
    shader->setFloat(uniforms.exponent, exponent);
    shader->setFloat(uniforms.specularMultiplier, multiplier);
}

MaterialStore::MaterialStore() = default;

MaterialStore::~MaterialStore() = default;

void MaterialStore::addMaterial(const std::string& name, Material* material)
{
    // Null skips the search, since several names may hold null; storing it destroys what the name
    // held before.
    if (material) {
        // Owning one material under two names would destroy it twice.
        for (const auto& [otherName, stored] : materials) {
            if (stored.get() == material && otherName != name) {
                globalLog->warning("Material '%s' is already stored as '%s'; not stored again as '%s'",
                                   material->name.c_str(), otherName.c_str(), name.c_str());
                return;
            }
        }
    }
    std::unique_ptr<Material>& entry = materials[name];
    // Resetting a unique_ptr to the pointer it already holds would delete the material and keep a
    // dangling pointer, so storing the same one again does nothing.
    if (entry.get() != material)
        entry.reset(material);
}

Material* MaterialStore::get(const std::string& name)
{
    return materials[name].get();
}

bool MaterialStore::exists(const std::string& name) const
{
    return materials.count(name) > 0;
}
