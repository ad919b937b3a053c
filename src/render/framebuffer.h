// Off-screen framebuffers whose attachments are 2D textures later passes sample.
#pragma once

#include <epoxy/gl.h>

#include <vector>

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
    // last, or an incomplete framebuffer, is fatal.
    FBO(int width, int height, const FBOFormat* formats, int count);
    ~FBO();
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;

    // The texture of entry `index`; fatal outside 0 .. count - 1.
    GLuint getTexture(int index) const;
    // Binds the framebuffer for drawing and sets the viewport to its size.
    void bind() const;

    // Framebuffer size, for the viewport (each texture has its entry's own size).
    const int width;
    const int height;
    const int count;
    GLuint framebuffer = 0;
    // The colour attachment enums, in entry order.
    std::vector<GLenum> drawBuffers;

private:
    std::vector<GLuint> textures;
};

// True for the five depth formats (GL_DEPTH_COMPONENT, ..16, ..24, ..32, ..32F).
bool isDepthFormat(GLenum format);
