// GL errors as the driver reports them through debug output (KHR_debug), counted
// and logged the moment they happen, with the driver's own description.
#pragma once

#include <epoxy/gl.h>

#include <atomic>

class GLDebugOutput {
public:
    // True when BRASK_GL_DEBUG is 1: windows then ask for a debug context and count errors.
    static bool requested();
    // Every GL error that any debug output has seen in this process.
    static int processErrors();

    // Listens on the current context; inactive when the context offers no debug output.
    GLDebugOutput();
    // Stops listening; the context must still be current.
    ~GLDebugOutput();
    GLDebugOutput(const GLDebugOutput&) = delete;
    GLDebugOutput& operator=(const GLDebugOutput&) = delete;

    bool active() const { return listening; }
    // GL errors seen on this context.
    int errors() const { return errorCount.load(); }

private:
    static void GLAPIENTRY receive(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                   const GLchar* message, const void* self);

    bool listening = false;
    std::atomic<int> errorCount{0};
};
