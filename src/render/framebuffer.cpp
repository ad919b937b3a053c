/*
 * Creates a framebuffer with one new texture per format entry, then binds it for drawing or its
 * textures for sampling. The constructor checks the requested numbers first, then allocates and
 * attaches in one pass over the list, and checks completeness last. The binding methods come in
 * two forms: the plain ones call the GL directly, those taking a GLState go through its cache. The
 * cache sees nothing of the constructor's or the plain methods' binds, so a GLState in use needs
 * invalidate() after them.
 */
#include "render/framebuffer.h"

#include <algorithm>

#include "core/log.h"
#include "core/startup_times.h"
#include "render/gl_state.h"

namespace {

// Sizes and attachment counts the GL refuses with an error (or cannot allocate):
// fatal with the numbers that were asked for, before any GL object is made.
void checkLimits(int width, int height, const FBOFormat* formats, int count)
{
    GLint maxTexture = 0;
    GLint maxViewport[2] = {0, 0};
    GLint maxColours = 0;
    GLint maxDrawBuffers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &maxColours);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
    // The framebuffer's own size becomes a viewport, so the viewport limits count too: textures to
    // 16384 and viewports to 8192 x 8192 give 8192.
    const int limit = std::min({maxTexture, maxViewport[0], maxViewport[1]});
    // A size of 0 is no GL error: such a framebuffer is reported incomplete below.
    if (width < 0 || height < 0 || width > limit || height > limit)
        globalLog->error("Framebuffer size must be 0 to %d pixels each way, got %d x %d", limit, width,
                         height);
    if (count > 0 && !formats)
        globalLog->error("Framebuffer with %d textures but no list of their formats", count);
    int colours = 0;
    for (int i = 0; i < count; ++i) {
        const FBOFormat& entry = formats[i];
        if (entry.width < 0 || entry.height < 0 || entry.width > limit || entry.height > limit)
            globalLog->error("Framebuffer texture %d must be 0 to %d pixels each way, got %d x %d", i, limit,
                             entry.width, entry.height);
        colours += isDepthFormat(entry.internalFormat) ? 0 : 1;
    }
    // Each colour entry needs both an attachment point and a draw buffer, so the smaller maximum
    // decides: with 8 and 4, a fifth colour is refused.
    if (colours > std::min(maxColours, maxDrawBuffers))
        globalLog->error("Framebuffer with %d colour textures, more than the %d the GL allows", colours,
                         std::min(maxColours, maxDrawBuffers));
}

} // namespace

// The constructor and checkLimits both sort entries with this, so their colour counts agree; a
// format not listed here counts as colour.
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
    checkLimits(width, height, formats, this->count);
    framebuffer = genFramebuffer();
    // glFramebufferTexture, the draw buffer calls and the status check below all act on the bound
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id());
    // All names in one call, then each taken over by its handle.
    std::vector<GLuint> names(static_cast<size_t>(this->count));
    if (this->count > 0)
        glGenTextures(this->count, names.data());
    // Growing the vector moves the handles, which leaves 0 in the old ones, so no texture is
    // deleted on the way.
    for (GLuint name : names)
        textures.emplace_back(name);

    for (int i = 0; i < this->count; ++i) {
        const FBOFormat& entry = formats[i];
        const bool depth = isDepthFormat(entry.internalFormat);
        glBindTexture(GL_TEXTURE_2D, textures[i].id());
        globalLog->debug("FBO Texture: 0x%X, %d x %d. Type: %s", entry.internalFormat, entry.width,
                         entry.height, depth ? "DEPTH" : "COLOR");
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry.internalFormat), entry.width, entry.height, 0,
                     entry.format, entry.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The GL's default minifying filter needs mipmaps; only level 0 exists here, so without
        // this the texture could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        GLenum attachment;
        if (depth) {
            // This also limits the list to one depth entry, and keeps a colour entry's index equal
            // to its attachment number.
            if (i != this->count - 1)
                globalLog->error("Depth component not last in format list");
            attachment = GL_DEPTH_ATTACHMENT;
        } else {
            // The colours so far give the next number: RGBA16F, RGBA8, DEPTH24 become colour 0,
            // colour 1 and depth.
            attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(drawBuffers.size());
            drawBuffers.push_back(attachment);
        }
        glFramebufferTexture(GL_FRAMEBUFFER, attachment, textures[i].id(), 0);
    }

    // Every colour entry is drawn to; a depth-only framebuffer draws no colour.
    const GLsizei colourCount = static_cast<GLsizei>(drawBuffers.size());
    // A new framebuffer draws to colour attachment 0 by default, which is absent here. An empty
    // list also comes this way and then fails the completeness check.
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
    // Looked up first, so a bad index is fatal before the active unit changes.
    const GLuint texture = getTexture(index);
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void FBO::bind() const
{
    bindFramebuffer();
    // The viewport is not part of a framebuffer's state, so switching between sizes means setting
    // it again.
    glViewport(0, 0, width, height);
}

void FBO::bindFramebuffer() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id());
}

void FBO::bindTexture(int index, GLenum unit, GLState& state) const
{
    // Only recorded here: the texture reaches the GL at state.applyTextures(), which must come
    // before the draw.
    state.bindTexture(unit, GL_TEXTURE_2D, getTexture(index));
}

void FBO::bind(GLState& state) const
{
    bindFramebuffer(state);
    state.viewport(0, 0, width, height);
}

void FBO::bindFramebuffer(GLState& state) const
{
    state.bindFramebuffer(framebuffer.id());
}
