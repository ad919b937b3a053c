#include "platform/gl_debug.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace {

// Shared by every context so that a test can ask whether anything went wrong, whichever
// context the code under test made; a counter only, read and added to atomically.
std::atomic<int> processErrorCount{0};

} // namespace

bool GLDebugOutput::requested()
{
    const char* value = std::getenv("BRASK_GL_DEBUG");
    return value && std::strcmp(value, "1") == 0;
}

int GLDebugOutput::processErrors()
{
    return processErrorCount.load();
}

GLDebugOutput::GLDebugOutput()
{
    if (!epoxy_is_desktop_gl() || (epoxy_gl_version() < 43 && !epoxy_has_gl_extension("GL_KHR_debug")))
        return;
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous: the callback runs inside the failing call, so a stack shows the caller.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(receive, this);
    // Only errors of GL calls: performance hints are not faults, and a shader that does
    // not compile (which drivers also report as an error) is the compiler log's business.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    listening = true;
}

GLDebugOutput::~GLDebugOutput()
{
    if (listening)
        glDebugMessageCallback(nullptr, nullptr);
}

void GLAPIENTRY GLDebugOutput::receive(GLenum source, GLenum type, GLuint id, GLenum, GLsizei,
                                       const GLchar* message, const void* self)
{
    if (source != GL_DEBUG_SOURCE_API || type != GL_DEBUG_TYPE_ERROR)
        return;
    auto* output = static_cast<GLDebugOutput*>(const_cast<void*>(self));
    ++output->errorCount;
    ++processErrorCount;
    if (globalLog)
        globalLog->warning("GL error 0x%X: %s", id, message ? message : "");
}
