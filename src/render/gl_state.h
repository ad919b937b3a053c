// A small cache of the GL state the demo's frame changes most: program, vertex
// array, textures per unit, framebuffer, capabilities, blend function, depth
// mask, viewport and uniform buffer bindings. A call that would set what is
// already set is skipped. State starts unknown, and invalidate() makes it unknown
// again: call it whenever code outside the cache (the editor's overlay, a
// readback) may have changed the GL's state.
//
// Texture binds are gathered and reach the GL when applyTextures() is called,
// which whoever draws does first: units that changed side by side go in one
// glBindTextures call where the GL offers it (4.4 or ARB_multi_bind), otherwise
// one glActiveTexture and glBindTexture per unit.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>

class GLState {
public:
    // How gathered texture binds reach the GL.
    enum class TextureBinds {
        Batched,   // glBindTextures where the GL has it, else one at a time
        OneAtATime // glActiveTexture and glBindTexture per unit
    };

    explicit GLState(TextureBinds binds = TextureBinds::Batched);

    // Forgets everything: the next call of each kind reaches the GL.
    void invalidate();

    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    // Binds `texture` to `target` on `unit` (GL_TEXTURE0 + n) at the next
    // applyTextures(); units past the tracked ones are bound at once.
    void bindTexture(GLenum unit, GLenum target, GLuint texture);
    // Sends the texture binds gathered since the last call to the GL.
    void applyTextures();
    // Whether the current context has glBindTextures (GL 4.4 or ARB_multi_bind).
    static bool contextHasMultiBind();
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

    // Texture units tracked (the GL 3.3 minimum); units past these always reach the GL.
    static constexpr int kTrackedUnits = 48;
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
    // Binds units first .. first + count - 1 as their slots say.
    void sendTextures(int first, int count);

    GLuint program = kUnknown;
    GLuint vertexArray = kUnknown;
    GLuint framebuffer = kUnknown;
    GLenum activeUnit = kUnknown;
    // What each unit holds once the gathered binds are sent.
    std::array<TextureSlot, kTrackedUnits> textures{};
    std::uint64_t unsentUnits = 0; // bit n: unit n changed since applyTextures()
    TextureBinds textureBinds;
    int multiBind = -1; // whether the GL has glBindTextures; -1 until asked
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
