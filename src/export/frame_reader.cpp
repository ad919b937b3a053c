/*
 * Queues each frame's read-back into the buffer at `next` and hands the frames to the sink in the
 * order of capture. The buffers form a ring: capture() delivers the oldest frame once all of them
 * are in flight, and the caller runs drain() at the end for the rest.
 */
#include "export/frame_reader.h"

#include <algorithm>

FrameReader::FrameReader(int width, int height, int depth, GLuint framebuffer)
    : width(width)
    , height(height)
    , framebuffer(framebuffer)
    , bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    , buffers(static_cast<size_t>(std::max(depth, 1)), 0)
{
    glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (GLuint buffer : buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

FrameReader::~FrameReader()
{
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
}

bool FrameReader::capture(const Sink& sink)
{
    if (inFlight == buffers.size() && !deliverOldest(sink))
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[next]);
    // Into the bound buffer: returns at once, the copy runs on the GPU's time.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The demo's next frame finds the default framebuffer bound for reading, as always.
    if (framebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Left bound, the buffer would also catch a later glReadPixels meant for memory.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    next = (next + 1) % buffers.size();
    ++inFlight;
    return true;
}

bool FrameReader::drain(const Sink& sink)
{
    while (inFlight > 0) {
        if (!deliverOldest(sink))
            return false;
    }
    return true;
}

bool FrameReader::deliverOldest(const Sink& sink)
{
    // With 3 buffers, next = 1 and 2 frames in flight, this is (1 + 3 - 2) % 3 = 2. The frame
    // leaves the ring even when mapping fails or the sink refuses it.
    const size_t oldest = (next + buffers.size() - inFlight) % buffers.size();
    --inFlight;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[oldest]);
    const void* pixels =
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    bool accepted = false;
    if (pixels) {
        // The pointer ends with the unmap below, so the sink must copy what it keeps.
        accepted = sink(static_cast<const uint8_t*>(pixels), bytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return accepted;
}
