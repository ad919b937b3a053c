#include "render/pipeline.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/log.h"
#include "core/settings.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// Byte offsets of TransformMatrices.
constexpr std::size_t kViewOffset = 0;
constexpr std::size_t kProjectionOffset = 64;
constexpr std::size_t kInverseViewOffset = 128;
constexpr std::size_t kInverseProjectionOffset = 192;
constexpr std::size_t kViewProjectionOffset = 256;
constexpr std::size_t kNormalMatrixOffset = 320;

// Byte offsets within one LightArray element.
constexpr std::size_t kLightPositionOffset = 0;
constexpr std::size_t kLightIntensityOffset = 16;
constexpr std::size_t kLightDirectionOffset = 32;
constexpr std::size_t kLightEnabledOffset = 44;

// Writes the bytes of a GLM value or an integer; GLM's types hold just their floats.
template <std::size_t N, class T>
void put(std::array<unsigned char, N>& data, std::size_t offset, const T& value)
{
    static_assert(std::is_standard_layout_v<T>);
    std::memcpy(data.data() + offset, &value, sizeof(T));
}

GLBuffer createBlockBuffer()
{
    GLBuffer buffer = genBuffer();
    glBindBuffer(GL_UNIFORM_BUFFER, buffer.id());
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
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &textureUnitCount);
}

Pipeline::~Pipeline() = default;

GLuint Pipeline::blockIndex(const char* blockName)
{
    auto cached = shader->blockIndices.find(blockName);
    if (cached != shader->blockIndices.end())
        return cached->second;
    GLuint index = glGetUniformBlockIndex(shader->program->id(), blockName);
    shader->blockIndices.emplace(blockName, index);
    return index;
}

void Pipeline::bindTransformBlock()
{
    if (!shader)
        return;
    GLuint index = blockIndex("TransformMatrices");
    transformBlockIndex = static_cast<GLint>(index);
    if (index == GL_INVALID_INDEX)
        return;
    glUniformBlockBinding(shader->program->id(), index, kTransformBindingPoint);
    glBindBufferRange(GL_UNIFORM_BUFFER, kTransformBindingPoint, transformBuffer.id(), 0, kUniformBlockSize);
}

void Pipeline::bindLightBlock()
{
    if (!shader)
        return;
    GLuint index = blockIndex("LightArray");
    lightBlockIndex = static_cast<GLint>(index);
    if (index == GL_INVALID_INDEX)
        return;
    glUniformBlockBinding(shader->program->id(), index, kLightBindingPoint);
    glBindBufferRange(GL_UNIFORM_BUFFER, kLightBindingPoint, lightBuffer.id(), 0, kUniformBlockSize);
}

void Pipeline::setScreenSize(Shader* target)
{
    glUniform1f(target->getUniformLocation("screen.size.x"), static_cast<float>(activeSettings.width));
    glUniform1f(target->getUniformLocation("screen.size.y"), static_cast<float>(activeSettings.height));
}

void Pipeline::bindTexture(TextureBase* texture, const std::string& name)
{
    if (!texture || !shader)
        return;
    if (nextTextureUnit >= textureUnitCount) {
        if (!warnedNoUnits)
            globalLog->warning("Out of texture units (the GL offers %d): texture '%s' for '%s' not bound",
                               textureUnitCount, texture->name.c_str(), name.c_str());
        warnedNoUnits = true;
        return;
    }
    texture->bind(GL_TEXTURE0 + nextTextureUnit);
    if (shader->setSampler(name, nextTextureUnit))
        ++nextTextureUnit;
}

void Pipeline::updateMatrices(const Camera& camera)
{
    viewProjection = camera.projection * camera.view;
    modelView = camera.view * model;
    normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
}

void Pipeline::updateTransforms(Shader* target, const Camera& camera)
{
    glUniformMatrix3fv(target->getUniformLocation("normalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniformMatrix4fv(target->getUniformLocation("modelMatrix"), 1, GL_FALSE, glm::value_ptr(model));
    glBindBuffer(GL_UNIFORM_BUFFER, transformBuffer.id());
    put(transformData, kViewOffset, camera.view);
    put(transformData, kProjectionOffset, camera.projection);
    put(transformData, kInverseViewOffset, camera.inverseView);
    put(transformData, kInverseProjectionOffset, camera.inverseProjection);
    put(transformData, kViewProjectionOffset, viewProjection);
    put(transformData, kNormalMatrixOffset, normalMatrix);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, kUniformBlockSize, transformData.data());
}

void Pipeline::updateLights(const std::vector<Light>& lights)
{
    glBindBuffer(GL_UNIFORM_BUFFER, lightBuffer.id());
    for (int element = 0; element < kLightArraySize; ++element)
        put(lightData, element * kLightElementSize + kLightEnabledOffset, std::int32_t{0});
    int counter = 1;
    int leftOut = 0;
    for (const Light& light : lights) {
        if (!light.enabled)
            continue;
        int element = 0;
        if (!light.shadow) {
            if (counter >= kLightArraySize) {
                ++leftOut;
                continue;
            }
            element = counter++;
        }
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
    glBufferSubData(GL_UNIFORM_BUFFER, 0, kUniformBlockSize, lightData.data());
}

void Pipeline::setCameraUniforms(Shader* target, const Camera& camera)
{
    glUniform3fv(target->getUniformLocation("scenecam.pos"), 1, glm::value_ptr(camera.position));
    glUniform1f(target->getUniformLocation("scenecam.aspect"), camera.aspect());
    glUniform1f(target->getUniformLocation("scenecam.near"), camera.nearPlane);
    glUniform1f(target->getUniformLocation("scenecam.far"), camera.farPlane);
}

void Pipeline::updateUniforms(const Camera& camera, const std::vector<Light>& lights)
{
    if (!shader)
        globalLog->error("%s called with nullptr shader", "Pipeline::updateUniforms");
    updateMatrices(camera);
    updateTransforms(shader, camera);
    updateLights(lights);
    setCameraUniforms(shader, camera);
}
