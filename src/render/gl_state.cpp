/*
 * Filters GL calls through a record of what was last set. Most setters compare, record and then
 * call the GL; texture binds only update their unit's slot and mark it in unsentUnits, and
 * applyTextures() sends the marked units, so it must run before a draw. invalidate() clears those
 * marks too, so binds gathered but not yet sent are dropped and have to be made again.
 */
#include "render/gl_state.h"

#include <bit>

namespace {

// A capability's position here is its index in capabilities, so the list must hold kCapabilities
// entries.
constexpr GLenum kCachedCapabilities[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE};

} // namespace

static_assert(GLState::kTrackedUnits <= 64, "one bit per tracked unit");

GLState::GLState(TextureBinds binds)
    : textureBinds(binds)
{
    invalidate();
}

// Makes no GL call, so the constructor needs no current context. multiBind stays, as it describes
// the context rather than its state.
void GLState::invalidate()
{
    program = kUnknown;
    vertexArray = kUnknown;
    framebuffer = kUnknown;
    activeUnit = kUnknown;
    textures.fill({kUnknown, kUnknown});
    unsentUnits = 0;
    capabilities.fill(-1);
    blendSource = kUnknown;
    blendDestination = kUnknown;
    depthWrites = -1;
    // Viewport coordinates may be negative, so a separate flag marks them unknown instead of a
    // reserved value.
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
    // Unsigned, so a unit below GL_TEXTURE0 wraps to a huge index and takes the untracked path.
    const GLenum index = unit - GL_TEXTURE0;
    if (index >= kTrackedUnits) {
        activeTexture(unit);
        glBindTexture(target, texture);
        return;
    }
    TextureSlot& slot = textures[index];
    // This holds for a bind still waiting as well as for one already sent.
    if (slot.target == target && slot.texture == texture)
        return;
    // A unit holds one texture per target; the slot remembers the last one bound.
    // An unsent bind to another target of the unit goes first, so both arrive.
    const std::uint64_t bit = std::uint64_t{1} << index;
    if ((unsentUnits & bit) != 0 && slot.target != target) {
        sendTextures(static_cast<int>(index), 1);
        unsentUnits &= ~bit;
    }
    // Another bind to the same target before applyTextures() just replaces this one, and only the
    // last reaches the GL.
    slot = {target, texture};
    unsentUnits |= bit;
}

void GLState::applyTextures()
{
    // Each turn takes the lowest run of marked units. With 110110 in binary, first is 1 and count
    // 2, units 1 and 2 are sent and 110000 remains; the next turn sends units 4 and 5.
    while (unsentUnits != 0) {
        const int first = std::countr_zero(unsentUnits);
        const int count = std::countr_one(unsentUnits >> first);
        sendTextures(first, count);
        unsentUnits &= ~(((std::uint64_t{1} << count) - 1) << first);
    }
}

bool GLState::contextHasMultiBind()
{
    return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_multi_bind");
}

void GLState::sendTextures(int first, int count)
{
    // Asked at the first send, since the version query needs a current context.
    if (multiBind < 0)
        multiBind = textureBinds == TextureBinds::Batched && contextHasMultiBind();
    // glBindTextures takes each texture's own target, and a name 0 would clear
    // every target of its unit: those binds go one at a time. One unit goes in
    // one call too, unless it is the active one already.
    std::array<GLuint, kTrackedUnits> names;
    bool batch = multiBind == 1 && (count > 1 || activeUnit != GL_TEXTURE0 + static_cast<GLenum>(first));
    // A single 0 in the run ends the batch, and the whole run then goes unit by unit.
    for (int i = 0; batch && i < count; ++i) {
        names[i] = textures[first + i].texture;
        batch = names[i] != 0;
    }
    if (batch) {
        // glBindTextures leaves the active unit alone, so activeUnit stays right.
        glBindTextures(static_cast<GLuint>(first), count, names.data());
        return;
    }
    for (int i = first; i < first + count; ++i) {
        activeTexture(GL_TEXTURE0 + i);
        glBindTexture(textures[i].target, textures[i].texture);
    }
}

void GLState::bindFramebuffer(GLuint id)
{
    if (framebuffer == id)
        return;
    framebuffer = id;
    // GL_FRAMEBUFFER sets the draw and the read binding together, so one name stands for both.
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
        // Unknown is -1, which equals neither 0 nor 1, so the first call after invalidate() gets
        // through.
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
        // All three must match: the same buffer at a new offset is a new bind. Binding points from
        // kTrackedBlockBindings up reach the GL every time.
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
    // Concerns the generic binding alone; the indexed ranges in blockBindings stay as they are.
    if (uniformBuffer == buffer)
        return;
    uniformBuffer = buffer;
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
}
