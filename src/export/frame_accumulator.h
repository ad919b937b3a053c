// Delivery quality for the export: supersampling and motion blur on the GPU.
//
// Each render of the demo (in the default framebuffer, `factor` times the
// output size each way) is reduced to the output size and added, with weight
// 1 / renders, to a floating-point sum; resolve() turns the sum into the
// output picture. All of it happens in linear light: the demo's pictures are
// display-encoded (a 2.2 power, see data/shaders/post.glsl), so they are
// decoded before filtering and averaging, and the result is encoded again.
//
// The reduction is a tent filter one output pixel wide on each side of the
// output pixel's centre (the source pixels of its own square and half of each
// neighbour's, weighted by distance): smoother than a box at twice its taps.
// At factor 1 it takes the one source pixel.
//
// The GL state the passes change (bindings, viewport, capabilities, blending)
// is put back afterwards, so the demo's next frame finds what it left.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "render/gl_object.h"

class ShaderProgram;

// What the GL allows for a picture rendered at `width` x `height`: empty when
// it fits, else a sentence naming the limit it passes.
struct GLSizeLimits {
    GLint maxTextureSize = 0;
    GLint maxRenderbufferSize = 0;
    GLint maxViewportWidth = 0;
    GLint maxViewportHeight = 0;
};
GLSizeLimits currentGLSizeLimits();
std::string renderSizeProblem(int width, int height, const GLSizeLimits& limits);

class FrameAccumulator {
public:
    // Renders of `outputWidth * factor` x `outputHeight * factor`, `renders` of
    // them per output picture. A program that does not build is reported in `error`.
    FrameAccumulator(int outputWidth, int outputHeight, int factor, int renders);
    ~FrameAccumulator();
    FrameAccumulator(const FrameAccumulator&) = delete;
    FrameAccumulator& operator=(const FrameAccumulator&) = delete;

    // Empty when usable; otherwise why not (a shader or framebuffer failure).
    const std::string& error() const { return problem; }

    // Adds the default framebuffer's picture; `first` starts a new sum.
    void add(bool first);
    // Writes the average of the renders added since the last first one,
    // display-encoded, into outputFramebuffer().
    void resolve();
    // RGBA8, output size; the export reads its pictures from here.
    GLuint outputFramebuffer() const { return output.id(); }

private:
    int width;
    int height;
    int factor;
    int renders;
    std::string problem;
    std::unique_ptr<ShaderProgram> reduce;
    std::unique_ptr<ShaderProgram> encode;
    GLint reduceWeight = -1;
    GLVertexArray vertexArray;
    GLTexture sourceTexture; // a copy of the default framebuffer, render size
    GLFramebuffer source;
    GLTexture sumTexture; // RGBA32F, output size
    GLFramebuffer sum;
    GLTexture outputTexture;
    GLFramebuffer output;
};
