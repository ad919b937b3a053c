/*
 * Creates GL objects inside owning handles and supplies the delete functions those handles call.
 */
#include "render/gl_object.h"

#include <SDL.h>

bool glContextCurrent()
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

namespace gl_object {

// GLObject takes its delete function as a template argument; epoxy's GL entry points are run-time
// pointers, hence these wrappers.
void deleteTexture(GLuint id)
{
    glDeleteTextures(1, &id);
}

void deleteFramebuffer(GLuint id)
{
    glDeleteFramebuffers(1, &id);
}

void deleteBuffer(GLuint id)
{
    glDeleteBuffers(1, &id);
}

void deleteVertexArray(GLuint id)
{
    glDeleteVertexArrays(1, &id);
}

void deleteProgram(GLuint id)
{
    glDeleteProgram(id);
}

void deleteShader(GLuint id)
{
    glDeleteShader(id);
}

void destroyIfCurrent(GLuint id, void (*destroy)(GLuint))
{
    // Empty and moved-from handles hold 0. Without a context the name is simply dropped.
    if (id != 0 && glContextCurrent())
        destroy(id);
}

} // namespace gl_object

GLTexture genTexture()
{
    GLuint id = 0;
    glGenTextures(1, &id);
    return GLTexture(id);
}

GLFramebuffer genFramebuffer()
{
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return GLFramebuffer(id);
}

GLBuffer genBuffer()
{
    GLuint id = 0;
    glGenBuffers(1, &id);
    return GLBuffer(id);
}

GLVertexArray genVertexArray()
{
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return GLVertexArray(id);
}
