// Ownership of OpenGL objects: one move-only handle per object, which deletes the
// object when it goes, as long as a GL context is still current.
#pragma once

#include <epoxy/gl.h>

#include <utility>

// Whether a GL context is current on this thread. GL objects can outlive the
// window when a script closes it first; there is nothing left to delete then.
bool glContextCurrent();

namespace gl_object {

// The GL's delete call for one name of each kind.
void deleteTexture(GLuint id);
void deleteFramebuffer(GLuint id);
void deleteBuffer(GLuint id);
void deleteVertexArray(GLuint id);
void deleteProgram(GLuint id);
void deleteShader(GLuint id);

// Deletes a non-zero `id` with `destroy` when a context is current.
void destroyIfCurrent(GLuint id, void (*destroy)(GLuint));

} // namespace gl_object

template <void (*Destroy)(GLuint)>
class GLObject {
public:
    // Holds no object.
    GLObject() = default;
    // Takes over the object `id` (0 for none).
    explicit GLObject(GLuint id)
        : name(id)
    {
    }
    ~GLObject() { reset(); }
    GLObject(GLObject&& other) noexcept
        : name(std::exchange(other.name, 0))
    {
    }
    GLObject& operator=(GLObject&& other) noexcept
    {
        if (this != &other) {
            reset();
            name = std::exchange(other.name, 0);
        }
        return *this;
    }
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    // The GL name, 0 when the handle holds nothing.
    GLuint id() const { return name; }
    explicit operator bool() const { return name != 0; }
    // Deletes the object now; the handle holds nothing afterwards.
    void reset() { gl_object::destroyIfCurrent(std::exchange(name, 0), Destroy); }

private:
    GLuint name = 0;
};

using GLTexture = GLObject<gl_object::deleteTexture>;
using GLFramebuffer = GLObject<gl_object::deleteFramebuffer>;
using GLBuffer = GLObject<gl_object::deleteBuffer>;
using GLVertexArray = GLObject<gl_object::deleteVertexArray>;
using GLProgram = GLObject<gl_object::deleteProgram>;
using GLShader = GLObject<gl_object::deleteShader>;

// A new object of each kind, one glGen* call each.
GLTexture genTexture();
GLFramebuffer genFramebuffer();
GLBuffer genBuffer();
GLVertexArray genVertexArray();
