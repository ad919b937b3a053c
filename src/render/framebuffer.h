// Off-screen framebuffers whose attachments are 2D textures later passes sample.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "render/gl_object.h"

class GLState;

// One attachment: a texture of its own size and format.
struct FBOFormat {
    GLenum internalFormat; // e.g. GL_RGBA8, GL_RGB16F, GL_DEPTH_COMPONENT24
    GLenum format;         // e.g. GL_RGBA, GL_DEPTH_COMPONENT
    GLenum type;           // e.g. GL_UNSIGNED_BYTE, GL_FLOAT
    GLsizei width;
    GLsizei height;
};

// Colour entries become colour attachments 0, 1, ... in list order and the draw
// buffers; a depth entry, if any, must be last. Owns its framebuffer and textures.
class FBO {
public:
    // A complete framebuffer, left bound to GL_FRAMEBUFFER. A depth entry that is not
    // last, an incomplete framebuffer, a size (its own or an entry's) outside 0 to
    // the GL's texture and viewport limits, or more colour entries than the GL can
    // draw to, is fatal.
    FBO(int width, int height, const FBOFormat* formats, int count);
    ~FBO();
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;

    // The GL texture name of entry `index`; fatal outside 0 .. count - 1.
    GLuint getTexture(int index) const;
    // Makes `unit` (GL_TEXTURE0 + n) active and binds the texture of entry `index`
    // to GL_TEXTURE_2D there; fatal outside 0 .. count - 1.
    void bindTexture(int index, GLenum unit) const;
    // Binds the framebuffer for drawing and sets the viewport to its size.
    void bind() const;
    // Binds the framebuffer for drawing; the viewport stays as it is.
    void bindFramebuffer() const;
    // bindTexture, bind and bindFramebuffer through the frame's state cache.
    void bindTexture(int index, GLenum unit, GLState& state) const;
    void bind(GLState& state) const;
    void bindFramebuffer(GLState& state) const;
    // The GL framebuffer name, for code that inspects the GL's state.
    GLuint framebufferId() const { return framebuffer.id(); }

    // Framebuffer size, for the viewport (each texture has its entry's own size).
    const int width;
    const int height;
    const int count;
    // The colour attachment enums, in entry order.
    std::vector<GLenum> drawBuffers;

private:
    // Declared first so that it goes last, after its attachments.
    GLFramebuffer framebuffer;
    std::vector<GLTexture> textures;
};

// One entry's texture of a framebuffer, as a later pass samples it; valid while
// the framebuffer lives.
struct FBOTexture {
    const FBO* fbo = nullptr;
    int index = 0;

    // As FBO::bindTexture.
    void bind(GLenum unit) const { fbo->bindTexture(index, unit); }
    void bind(GLenum unit, GLState& state) const { fbo->bindTexture(index, unit, state); }
};

// True for the five depth formats (GL_DEPTH_COMPONENT, ..16, ..24, ..32, ..32F).
bool isDepthFormat(GLenum format);
