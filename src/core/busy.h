// Work in progress that code called back in the middle of it must not pull
// objects from under: the shader preprocessor's script runs while a shader map
// loads and the GL context is in use, and may call any engine command. The
// script binding asks here before it destroys an object for a script.
#pragma once

#include <string>

namespace busy {

// Marks `object` busy with `work` (for messages: "the shader preprocessor
// (loading shaders/x.glsl)") until the scope ends. Scopes nest.
class Scope {
public:
    Scope(const void* object, std::string work);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const void* object;
};

// The key under which the GL context is marked busy: every object that holds a
// context (holdsGraphicsContext) is busy with the same work.
const void* graphicsContext();
// `holder` holds a GL context from now on, until releasesGraphicsContext.
void holdsGraphicsContext(const void* holder);
void releasesGraphicsContext(const void* holder);

// The innermost work `object` is busy with; empty when it is not busy.
std::string workOf(const void* object);

} // namespace busy
