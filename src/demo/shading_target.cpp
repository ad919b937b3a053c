/*
 * Builds a framebuffer that shares the colour buffer's texture but owns a separate depth texture,
 * which copyDepthAndBind refills from the geometry buffer before shading draws.
 */
#include "demo/shading_target.h"

#include "core/log.h"
#include "render/gl_state.h"

ShadingTarget::ShadingTarget(const FBO& colour, const FBO& geometry)
    : geometry(geometry)
    , framebuffer(genFramebuffer())
    , depth(genTexture())
{
    // The one entry beyond the colour draw buffers is the depth, so four draw buffers need a count
    // of 5.
    if (geometry.drawBuffers.size() + 1 != static_cast<size_t>(geometry.count))
        globalLog->error("Shading target: the geometry buffer has no depth entry");
    // The copy's format must be the source's for the copy to be a plain blit.
    glBindTexture(GL_TEXTURE_2D, depth.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, geometry.width, geometry.height, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // The texture has a single level; the default minifying filter expects mipmaps and would leave
    // it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id());
    glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colour.getTexture(0), 0);
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depth.id(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        globalLog->error("Framebuffer not complete! Status: 0x%X", status);
}

void ShadingTarget::copyDepthAndBind(GLState& state)
{
    state.bindFramebuffer(framebuffer.id());
    // Only the read binding moves to the geometry buffer; the draw binding stays on this target,
    // so the blit writes here.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, geometry.framebufferId());
    glBlitFramebuffer(0, 0, geometry.width, geometry.height, 0, 0, geometry.width, geometry.height,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.id());
}
