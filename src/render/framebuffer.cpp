#include "render/framebuffer.h"

#include "core/log.h"
#include "core/startup_times.h"

bool isDepthFormat(GLenum format)
{
    switch (format) {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
    case GL_DEPTH_COMPONENT32F:
        return true;
    default:
        return false;
    }
}

FBO::FBO(int width, int height, const FBOFormat* formats, int count)
    : width(width)
    , height(height)
    , count(count > 0 ? count : 0)
{
    const StartupPhase phase("framebuffers");
    framebuffer = genFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id());
    // All names in one call, then each taken over by its handle.
    std::vector<GLuint> names(static_cast<size_t>(this->count));
    if (this->count > 0)
        glGenTextures(this->count, names.data());
    for (GLuint name : names)
        textures.emplace_back(name);

    for (int i = 0; i < this->count; ++i) {
        const FBOFormat& entry = formats[i];
        const bool depth = isDepthFormat(entry.internalFormat);
        glBindTexture(GL_TEXTURE_2D, textures[i].id());
        globalLog->debug("FBO Texture: 0x%X, %d x %d. Type: %s", entry.internalFormat, entry.width,
                         entry.height, depth ? "DEPTH" : "COLOR");
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry.internalFormat), entry.width,
                     entry.height, 0, entry.format, entry.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        GLenum attachment;
        if (depth) {
            if (i != this->count - 1)
                globalLog->error("Depth component not last in format list");
            attachment = GL_DEPTH_ATTACHMENT;
        } else {
            attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(drawBuffers.size());
            drawBuffers.push_back(attachment);
        }
        glFramebufferTexture(GL_FRAMEBUFFER, attachment, textures[i].id(), 0);
    }

    // Every colour entry is drawn to; a depth-only framebuffer draws no colour.
    const GLsizei colourCount = static_cast<GLsizei>(drawBuffers.size());
    if (colourCount == 0) {
        glDrawBuffer(GL_NONE);
    } else if (colourCount < this->count) {
        glDrawBuffers(colourCount, drawBuffers.data());
        globalLog->info("FBO: Set %d draw buffers", colourCount);
    } else {
        glDrawBuffers(colourCount, drawBuffers.data());
    }

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        globalLog->error("Framebuffer not complete! Status: 0x%X", status);
}

FBO::~FBO() = default;

GLuint FBO::getTexture(int index) const
{
    if (index < 0 || index >= count)
        globalLog->error("Invalid texture index %d", index);
    return textures[static_cast<size_t>(index)].id();
}

void FBO::bindTexture(int index, GLenum unit) const
{
    const GLuint texture = getTexture(index);
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void FBO::bind() const
{
    bindFramebuffer();
    glViewport(0, 0, width, height);
}

void FBO::bindFramebuffer() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id());
}
