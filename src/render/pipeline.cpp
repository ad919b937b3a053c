/*
 * Packs matrices, lights and camera values into CPU byte images and uniforms, and hands them to
 * the shader being drawn with. The two byte images mirror two uniform buffers; a buffer is
 * rewritten whole, and only when its image differs from what was last sent. Matrices are derived
 * from the model and the camera first, because the packing and uniform steps read the stored
 * results. Buffer and texture binds go through the state cache when one is set, and straight to
 * the GL otherwise.
 */
#include "render/pipeline.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/log.h"
#include "core/settings.h"
#include "render/camera.h"
#include "render/gl_state.h"
#include "render/light.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// Byte offsets of TransformMatrices.
constexpr std::size_t kViewOffset = 0;
// A mat4 is sixteen 4-byte floats, so the five camera matrices lie 64 bytes apart and the last
// ends at byte 320.
constexpr std::size_t kProjectionOffset = 64;
constexpr std::size_t kInverseViewOffset = 128;
constexpr std::size_t kInverseProjectionOffset = 192;
constexpr std::size_t kViewProjectionOffset = 256;
constexpr std::size_t kNormalMatrixOffset = 320;

// Byte offsets within one LightArray element.
constexpr std::size_t kLightPositionOffset = 0;
constexpr std::size_t kLightIntensityOffset = 16;
constexpr std::size_t kLightDirectionOffset = 32;
// The flag fills bytes 44 to 47, the end of a 48-byte element, which leaves the direction 12 bytes
// before it.
constexpr std::size_t kLightEnabledOffset = 44;

// Writes the bytes of a GLM value or an integer; GLM's types hold just their floats.
template <std::size_t N, class T>
void put(std::array<unsigned char, N>& data, std::size_t offset, const T& value)
{
    static_assert(std::is_standard_layout_v<T>);
    // There is no bounds check: offset plus sizeof(T) must stay within N. The size comes from the
    // argument's type, which is why callers spell out std::int32_t for the flags.
    std::memcpy(data.data() + offset, &value, sizeof(T));
}

// Leaves the new buffer bound to GL_UNIFORM_BUFFER; the caller unbinds it.
GLBuffer createBlockBuffer()
{
    GLBuffer buffer = genBuffer();
    glBindBuffer(GL_UNIFORM_BUFFER, buffer.id());
    // With a null pointer the storage is allocated but its contents are undefined until the first
    // upload.
    glBufferData(GL_UNIFORM_BUFFER, kUniformBlockSize, nullptr, GL_DYNAMIC_DRAW);
    return buffer;
}

} // namespace

Pipeline::Pipeline()
{
    // The buffers live in the window's GL context: a scene needs the window open.
    if (!glContextCurrent())
        globalLog->error("A pipeline needs an OpenGL context: open the window before creating scenes");
    transformBuffer = createBlockBuffer();
    lightBuffer = createBlockBuffer();
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // This limit counts units across all shader stages together; bindTexture checks against it.
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &textureUnitCount);
}

Pipeline::~Pipeline() = default;

void Pipeline::bindUniformBuffer(GLuint buffer)
{
    if (state)
        state->bindUniformBuffer(buffer);
    else
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
}

void Pipeline::bindBlock(GLuint index, GLuint bindingPoint, GLuint buffer)
{
    // The GL reports this index for a block the program does not have, so there is nothing to
    // feed.
    if (index == GL_INVALID_INDEX)
        return;
    if (state)
        state->bindUniformBufferRange(bindingPoint, buffer, 0, kUniformBlockSize);
    else
        glBindBufferRange(GL_UNIFORM_BUFFER, bindingPoint, buffer, 0, kUniformBlockSize);
}

void Pipeline::upload(GLuint buffer, const std::array<unsigned char, kUniformBlockSize>& data,
                      std::array<unsigned char, kUniformBlockSize>& uploaded, bool& known)
{
    // Both arrays start zeroed, so comparing alone is not enough: with no enabled light the first
    // image is all zeros too, and without `known` the buffer would keep its undefined contents.
    if (known && data == uploaded)
        return;
    // glBufferSubData writes to whatever buffer is bound to the target, so the bind must come
    // first.
    bindUniformBuffer(buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, kUniformBlockSize, data.data());
    uploaded = data;
    known = true;
}

// One flag covers both blocks, so whichever bind method runs first attaches the two together.
// Needs a current shader.
void Pipeline::attachBlocks(const EngineUniforms& uniforms)
{
    // A program keeps its block bindings, so they are attached once per link.
    if (shader->blocksAttached)
        return;
    // Passing GL_INVALID_INDEX on would raise a GL error.
    if (uniforms.transformBlock != GL_INVALID_INDEX)
        glUniformBlockBinding(shader->program->id(), uniforms.transformBlock, kTransformBindingPoint);
    if (uniforms.lightBlock != GL_INVALID_INDEX)
        glUniformBlockBinding(shader->program->id(), uniforms.lightBlock, kLightBindingPoint);
    shader->blocksAttached = true;
}

void Pipeline::bindTransformBlock()
{
    if (!shader)
        return;
    const EngineUniforms& uniforms = shader->engineUniforms();
    // GL_INVALID_INDEX has all bits set, so the cast turns a missing block into -1, the member's
    // initial value.
    transformBlockIndex = static_cast<GLint>(uniforms.transformBlock);
    attachBlocks(uniforms);
    bindBlock(uniforms.transformBlock, kTransformBindingPoint, transformBuffer.id());
}

void Pipeline::bindLightBlock()
{
    if (!shader)
        return;
    const EngineUniforms& uniforms = shader->engineUniforms();
    lightBlockIndex = static_cast<GLint>(uniforms.lightBlock);
    attachBlocks(uniforms);
    bindBlock(uniforms.lightBlock, kLightBindingPoint, lightBuffer.id());
}

void Pipeline::setScreenSize(Shader* target)
{
    const EngineUniforms& uniforms = target->engineUniforms();
    target->setFloat(uniforms.screenX, static_cast<float>(activeSettings.width));
    target->setFloat(uniforms.screenY, static_cast<float>(activeSettings.height));
}

void Pipeline::bindTexture(TextureBase* texture, const std::string& name)
{
    if (!texture || !shader)
        return;
    bindTexture(texture, shader->getUniformLocation(name), name.c_str());
}

void Pipeline::bindTexture(TextureBase* texture, GLint location, const char* name)
{
    if (!texture || !shader)
        return;
    // Units run from 8 to textureUnitCount - 1: with 48 on offer, 8 to 47 are usable. The counter
    // stays put here, so later calls end up here too until it is reset.
    if (nextTextureUnit >= textureUnitCount) {
        if (!warnedNoUnits)
            globalLog->warning("Out of texture units (the GL offers %d): texture '%s' for '%s' not bound",
                               textureUnitCount, texture->name.c_str(), name);
        warnedNoUnits = true;
        return;
    }
    if (state)
        texture->bindWith(GL_TEXTURE0 + nextTextureUnit, *state);
    else
        texture->bind(GL_TEXTURE0 + nextTextureUnit);
    // The texture is already bound at this point. For a sampler the shader lacks, the counter does
    // not move and the next call reuses the unit.
    if (location != -1) {
        // A sampler takes the plain unit number, not the GL_TEXTURE0 enum used for binding.
        shader->setInt(location, nextTextureUnit);
        ++nextTextureUnit;
    }
}

void Pipeline::updateMatrices(const Camera& camera)
{
    viewProjection = camera.projection * camera.view;
    modelView = camera.view * model;
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a model
    // scaled by (2, 1, 1) gives (0.5, 1, 1). It derives from the model alone, so the normals come
    // out in world space.
    normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
}

void Pipeline::setModelUniforms(Shader* target)
{
    const EngineUniforms& uniforms = target->engineUniforms();
    target->setMat3(uniforms.normalMatrix, normalMatrix);
    target->setMat4(uniforms.modelMatrix, model);
}

void Pipeline::updateCameraBlock(const Camera& camera)
{
    put(transformData, kViewOffset, camera.view);
    put(transformData, kProjectionOffset, camera.projection);
    put(transformData, kInverseViewOffset, camera.inverseView);
    put(transformData, kInverseProjectionOffset, camera.inverseProjection);
    // Read from the member, not computed here, so updateMatrices must have run with the same
    // camera.
    put(transformData, kViewProjectionOffset, viewProjection);
    upload(transformBuffer.id(), transformData, uploadedTransform, transformUploaded);
}

// Derives nothing itself: updateMatrices has to run first, or the previous draw's matrices go out.
void Pipeline::updateTransforms(Shader* target, const Camera& camera)
{
    setModelUniforms(target);
    put(transformData, kNormalMatrixOffset, normalMatrix);
    updateCameraBlock(camera);
}
void Pipeline::updateLights(const std::vector<Light>& lights)
{
    // The image persists between calls, so flags of lights since removed or disabled must be
    // cleared. Only the flags are: the other bytes of an unused element keep old values.
    for (int element = 0; element < kLightArraySize; ++element)
        put(lightData, element * kLightElementSize + kLightEnabledOffset, std::int32_t{0});
    // Element 0 is reserved, so it stays disabled when no enabled light casts a shadow.
    int counter = 1;
    int leftOut = 0;
    for (const Light& light : lights) {
        if (!light.enabled)
            continue;
        int element = 0;
        // Shadow lights all go to element 0; with several enabled, the last in the list remains.
        if (!light.shadow) {
            // Nine enabled lights without shadow fill elements 1 to 7 and leave two out. The loop
            // goes on, since a shadow light may still follow.
            if (counter >= kLightArraySize) {
                ++leftOut;
                continue;
            }
            element = counter++;
        }
        // The last element starts at 7 * 48 = 336 and its flag ends at byte 384, exactly the block
        // size.
        std::size_t base = element * kLightElementSize;
        put(lightData, base + kLightPositionOffset, light.position);
        put(lightData, base + kLightIntensityOffset, light.intensity);
        put(lightData, base + kLightDirectionOffset, light.direction);
        put(lightData, base + kLightEnabledOffset, std::int32_t{1});
    }
    if (leftOut > 0 && !warnedTooManyLights) {
        globalLog->warning("LightArray holds %d lights besides the shadow light: %d enabled lights left out",
                           kLightArraySize - 1, leftOut);
        warnedTooManyLights = true;
    }
    upload(lightBuffer.id(), lightData, uploadedLights, lightsUploaded);
}

void Pipeline::setCameraUniforms(Shader* target, const Camera& camera)
{
    const EngineUniforms& uniforms = target->engineUniforms();
    target->setVec3(uniforms.cameraPosition, camera.position);
    target->setFloat(uniforms.cameraAspect, camera.aspect());
    target->setFloat(uniforms.cameraNear, camera.nearPlane);
    target->setFloat(uniforms.cameraFar, camera.farPlane);
}

void Pipeline::updateUniforms(const Camera& camera, const std::vector<Light>& lights)
{
    updateUniformsButModel(camera, lights);
    // Comes second because the normal matrix it sends is derived in the call above.
    setModelUniforms(shader);
}

void Pipeline::updateUniformsButModel(const Camera& camera, const std::vector<Light>& lights)
{
    // Checked before any work, as setCameraUniforms dereferences the shader.
    if (!shader)
        globalLog->error("%s called with nullptr shader", "Pipeline::updateUniforms");
    updateMatrices(camera);
    put(transformData, kNormalMatrixOffset, normalMatrix);
    updateCameraBlock(camera);
    updateLights(lights);
    setCameraUniforms(shader, camera);
}
