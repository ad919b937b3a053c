// Reads finished frames back from the GPU without making it wait: each frame
// is copied into one of a ring of pixel buffer objects, and a buffer is mapped
// only once the frames after it have been queued, when its copy has long ended.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class FrameReader {
public:
    // Hands one frame's RGBA bytes (bottom row first) to the caller; false stops the reading.
    using Sink = std::function<bool(const uint8_t* pixels, size_t size)>;

    // Frames of `width` x `height` pixels, `depth` of them in flight (at least 1),
    // read from `framebuffer` (0: the default one).
    FrameReader(int width, int height, int depth = 3, GLuint framebuffer = 0);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Queues the copy of the framebuffer's picture. When every
    // buffer is busy, first hands the oldest frame to `sink`. False when the sink refused.
    bool capture(const Sink& sink);
    // Hands every frame still in flight to `sink`, oldest first.
    bool drain(const Sink& sink);
    size_t frameBytes() const { return bytes; }

private:
    bool deliverOldest(const Sink& sink);

    int width;
    int height;
    GLuint framebuffer;
    size_t bytes;
    std::vector<GLuint> buffers;
    size_t next = 0;     // buffer the next capture fills
    size_t inFlight = 0; // captured, not yet delivered
};
