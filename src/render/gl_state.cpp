#include "render/gl_state.h"

namespace {

constexpr GLenum kCachedCapabilities[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE};

} // namespace

void GLState::invalidate()
{
    program = kUnknown;
    vertexArray = kUnknown;
    framebuffer = kUnknown;
    activeUnit = kUnknown;
    textures.fill({kUnknown, kUnknown});
    capabilities.fill(-1);
    blendSource = kUnknown;
    blendDestination = kUnknown;
    depthWrites = -1;
    viewportKnown = false;
    blockBindings.fill({kUnknown, -1, -1});
    uniformBuffer = kUnknown;
}

void GLState::useProgram(GLuint id)
{
    if (program == id)
        return;
    program = id;
    glUseProgram(id);
}

void GLState::bindVertexArray(GLuint vao)
{
    if (vertexArray == vao)
        return;
    vertexArray = vao;
    glBindVertexArray(vao);
}

void GLState::activeTexture(GLenum unit)
{
    if (activeUnit == unit)
        return;
    activeUnit = unit;
    glActiveTexture(unit);
}

void GLState::bindTexture(GLenum unit, GLenum target, GLuint texture)
{
    const GLenum index = unit - GL_TEXTURE0;
    if (index < kTrackedUnits) {
        TextureSlot& slot = textures[index];
        if (slot.target == target && slot.texture == texture)
            return;
        activeTexture(unit);
        // A unit holds one texture per target; the slot remembers the last one bound.
        slot = {target, texture};
    } else {
        activeTexture(unit);
    }
    glBindTexture(target, texture);
}

void GLState::bindFramebuffer(GLuint id)
{
    if (framebuffer == id)
        return;
    framebuffer = id;
    glBindFramebuffer(GL_FRAMEBUFFER, id);
}

int GLState::capabilityIndex(GLenum capability)
{
    for (int i = 0; i < kCapabilities; ++i)
        if (kCachedCapabilities[i] == capability)
            return i;
    return -1;
}

void GLState::setCapability(GLenum capability, bool on)
{
    const int index = capabilityIndex(capability);
    if (index >= 0) {
        if (capabilities[index] == static_cast<int>(on))
            return;
        capabilities[index] = on;
    }
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void GLState::enable(GLenum capability)
{
    setCapability(capability, true);
}

void GLState::disable(GLenum capability)
{
    setCapability(capability, false);
}

void GLState::blendFunc(GLenum source, GLenum destination)
{
    if (blendSource == source && blendDestination == destination)
        return;
    blendSource = source;
    blendDestination = destination;
    glBlendFunc(source, destination);
}

void GLState::depthMask(GLboolean mask)
{
    const int writes = mask == GL_TRUE ? 1 : 0;
    if (depthWrites == writes)
        return;
    depthWrites = writes;
    glDepthMask(mask);
}

void GLState::viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    const std::array<GLint, 4> box{x, y, width, height};
    if (viewportKnown && viewportBox == box)
        return;
    viewportKnown = true;
    viewportBox = box;
    glViewport(x, y, width, height);
}

void GLState::bindUniformBufferRange(GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size)
{
    if (index < kTrackedBlockBindings) {
        BufferRange& range = blockBindings[index];
        if (range.buffer == buffer && range.offset == offset && range.size == size)
            return;
        range = {buffer, offset, size};
    }
    // glBindBufferRange also sets the generic binding.
    uniformBuffer = buffer;
    glBindBufferRange(GL_UNIFORM_BUFFER, index, buffer, offset, size);
}

void GLState::bindUniformBuffer(GLuint buffer)
{
    if (uniformBuffer == buffer)
        return;
    uniformBuffer = buffer;
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
}
