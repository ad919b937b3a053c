// A small cache of the GL state the demo's frame changes most: program, vertex
// array, textures per unit, framebuffer, capabilities, blend function, depth
// mask, viewport and uniform buffer bindings. A call that would set what is
// already set is skipped. State starts unknown, and invalidate() makes it unknown
// again: call it whenever code outside the cache (the editor's overlay, a
// readback) may have changed the GL's state.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstddef>

class GLState {
public:
    GLState() { invalidate(); }

    // Forgets everything: the next call of each kind reaches the GL.
    void invalidate();

    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    // Makes `unit` (GL_TEXTURE0 + n) active and binds `texture` to `target` there.
    void bindTexture(GLenum unit, GLenum target, GLuint texture);
    void bindFramebuffer(GLuint framebuffer);
    // GL_DEPTH_TEST, GL_BLEND and GL_CULL_FACE are cached; others go straight through.
    void enable(GLenum capability);
    void disable(GLenum capability);
    void blendFunc(GLenum source, GLenum destination);
    void depthMask(GLboolean mask);
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    // glBindBufferRange on GL_UNIFORM_BUFFER; also leaves `buffer` on the generic binding.
    void bindUniformBufferRange(GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size);
    // glBindBuffer(GL_UNIFORM_BUFFER, buffer).
    void bindUniformBuffer(GLuint buffer);

    // Texture units tracked; units past these always reach the GL.
    static constexpr int kTrackedUnits = 16;
    static constexpr int kTrackedBlockBindings = 4;

private:
    // What a slot holds when its GL value is not known.
    static constexpr GLuint kUnknown = ~GLuint{0};
    static constexpr int kCapabilities = 3;

    struct TextureSlot {
        GLenum target;
        GLuint texture;
    };
    struct BufferRange {
        GLuint buffer;
        GLintptr offset;
        GLsizeiptr size;
    };

    static int capabilityIndex(GLenum capability);
    void setCapability(GLenum capability, bool on);
    void activeTexture(GLenum unit);

    GLuint program = kUnknown;
    GLuint vertexArray = kUnknown;
    GLuint framebuffer = kUnknown;
    GLenum activeUnit = kUnknown;
    std::array<TextureSlot, kTrackedUnits> textures{};
    // 0 off, 1 on, -1 unknown.
    std::array<int, kCapabilities> capabilities{};
    GLenum blendSource = kUnknown;
    GLenum blendDestination = kUnknown;
    int depthWrites = -1;
    std::array<GLint, 4> viewportBox{};
    bool viewportKnown = false;
    std::array<BufferRange, kTrackedBlockBindings> blockBindings{};
    GLuint uniformBuffer = kUnknown;
};
