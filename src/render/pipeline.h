// Where per-draw state reaches the shaders: the model matrix and what derives from
// it, the two uniform blocks TransformMatrices (binding 0) and LightArray
// (binding 1), the per-draw and camera uniforms, and texture units from 8 up.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "render/gl_object.h"

class Camera;
class GLState;
class Light;
class Shader;
struct EngineUniforms;
class TextureBase;

// Both uniform blocks are 384 bytes.
inline constexpr std::size_t kUniformBlockSize = 384;
inline constexpr GLuint kTransformBindingPoint = 0;
inline constexpr GLuint kLightBindingPoint = 1;
// Units below this one belong to the demo's passes.
inline constexpr int kFirstMaterialTextureUnit = 8;
// LightArray: element 0 for the shadow-casting light, the others for the rest.
inline constexpr int kLightArraySize = 8;
inline constexpr std::size_t kLightElementSize = 48;

class Pipeline {
public:
    // Identity matrices, no shader, both buffers allocated.
    Pipeline();
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Attach the current shader's block (if it declares it) to its binding point
    // and bind the pipeline's buffer there.
    void bindTransformBlock();
    void bindLightBlock();
    // screen.size.x and screen.size.y from the window's settings.
    void setScreenSize(Shader* shader);
    // Binds `texture` to the next free unit and points sampler `name` of the current
    // shader at it; a sampler the shader lacks consumes no unit. When the GL has no
    // unit left the texture is not bound (warned once).
    void bindTexture(TextureBase* texture, const std::string& name);
    // The same for a sampler location already looked up (-1: the shader lacks it).
    void bindTexture(TextureBase* texture, GLint location, const char* name);
    // viewProjection, modelView and normalMatrix from model and the camera.
    void updateMatrices(const Camera& camera);
    // modelMatrix and normalMatrix uniforms, then uploads TransformMatrices.
    void updateTransforms(Shader* shader, const Camera& camera);
    // Uploads LightArray: the shadow-casting enabled light in element 0, the other
    // enabled lights in order from element 1. Lights beyond element 7 are left out
    // (warned once per pipeline).
    void updateLights(const std::vector<Light>& lights);
    // scenecam.pos, scenecam.aspect, scenecam.near, scenecam.far.
    void setCameraUniforms(Shader* shader, const Camera& camera);
    // All per-draw work for the current shader, which must be set (fatal otherwise).
    void updateUniforms(const Camera& camera, const std::vector<Light>& lights);
    // The same but for the modelMatrix and normalMatrix uniforms, for a caller that
    // sets those (setModelUniforms) before each of its draws anyway.
    void updateUniformsButModel(const Camera& camera, const std::vector<Light>& lights);

    // The camera's part of TransformMatrices (everything the shaders declare);
    // the buffer is written only when that changed since its last write.
    void updateCameraBlock(const Camera& camera);
    // modelMatrix and normalMatrix of `target` from model; updateMatrices first.
    void setModelUniforms(Shader* target);

    glm::mat4 model{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::mat3 normalMatrix{1.0f};
    glm::mat4 modelView{1.0f};
    Shader* shader = nullptr; // not owned; set by whoever draws
    // The frame's state cache, when whoever draws has one; not owned.
    GLState* state = nullptr;
    int nextTextureUnit = kFirstMaterialTextureUnit;
    GLint transformBlockIndex = -1;
    GLint lightBlockIndex = -1;
    // CPU images of the two buffers, uploaded whole.
    std::array<unsigned char, kUniformBlockSize> lightData{};
    std::array<unsigned char, kUniformBlockSize> transformData{};

    // The GL names of the two buffers, for code that inspects the GL's state.
    GLuint transformBufferId() const { return transformBuffer.id(); }
    GLuint lightBufferId() const { return lightBuffer.id(); }

private:
    // Attaches the shader's blocks to their binding points once per link.
    void attachBlocks(const EngineUniforms& uniforms);
    void bindBlock(GLuint index, GLuint bindingPoint, GLuint buffer);
    void bindUniformBuffer(GLuint buffer);
    // Uploads `data` to `buffer` unless `uploaded` already holds the same bytes.
    void upload(GLuint buffer, const std::array<unsigned char, kUniformBlockSize>& data,
                std::array<unsigned char, kUniformBlockSize>& uploaded, bool& known);

    GLBuffer transformBuffer;
    GLBuffer lightBuffer;

    // What each buffer holds, to skip writes of the same bytes.
    std::array<unsigned char, kUniformBlockSize> uploadedTransform{};
    std::array<unsigned char, kUniformBlockSize> uploadedLights{};
    bool transformUploaded = false;
    bool lightsUploaded = false;

    int textureUnitCount = 0; // as the GL reports it
    bool warnedNoUnits = false;
    bool warnedTooManyLights = false;
};
