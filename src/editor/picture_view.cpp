/*
 * Fits a picture into a space and moves the drawn frame there. The frame is first copied from the
 * window's back buffer into an off-screen renderbuffer, then the window is cleared and the copy is
 * scaled back in. The renderbuffer lives on between calls, and the caller's GL state is read first
 * and put back last.
 */
#include "editor/picture_view.h"

#include <algorithm>

namespace picture_view_detail {
void deleteRenderbuffer(GLuint id)
{
    glDeleteRenderbuffers(1, &id);
}
} // namespace picture_view_detail

PictureArea fitPicture(int pictureWidth, int pictureHeight, const PictureArea& space)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || space.width <= 0 || space.height <= 0)
        return {space.x, space.y, 0, 0};
    // The tighter direction sets the scale: 800x600 in a 1000x300 space gives min(1.25, 0.5) =
    // 0.5, so 400x300, placed 300 pixels in from the left.
    const double scale = std::min(double(space.width) / pictureWidth, double(space.height) / pictureHeight);
    // Truncation could bring a very thin picture to 0 pixels, so each side keeps at least 1.
    const int width = std::max(1, static_cast<int>(pictureWidth * scale));
    const int height = std::max(1, static_cast<int>(pictureHeight * scale));
    return {space.x + (space.width - width) / 2, space.y, width, height};
}

void PictureView::show(int pictureWidth, int pictureHeight, int windowHeight, const PictureArea& area)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || area.width <= 0 || area.height <= 0)
        return;
    GLint readBinding = 0;
    GLint drawBinding = 0;
    GLint renderbufferBinding = 0;
    GLfloat clear[4] = {};
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferBinding);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor box would cut both the clear and the blits.
    glDisable(GL_SCISSOR_TEST);

    // New storage is needed just when the picture's size changes; otherwise the last copy is
    // overwritten.
    if (!framebuffer || width != pictureWidth || height != pictureHeight) {
        GLuint id = 0;
        glGenRenderbuffers(1, &id);
        colour = GLObject<picture_view_detail::deleteRenderbuffer>(id);
        glBindRenderbuffer(GL_RENDERBUFFER, id);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pictureWidth, pictureHeight);
        framebuffer = genFramebuffer();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.id());
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, id);
        width = pictureWidth;
        height = pictureHeight;
    }
    // The picture, as drawn, into the copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.id());
    // The detour through the copy is needed because source and target share the back buffer: the
    // clear would wipe the picture, and GL leaves overlapping blits undefined.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The window dark, the copy scaled into the area (GL counts rows from the bottom).
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0.06f, 0.06f, 0.07f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.id());
    // The area counts from the top: in a window 720 high, y 100 and height 300 give bottom 320.
    const int bottom = windowHeight - (area.y + area.height);
    glBlitFramebuffer(0, 0, width, height, area.x, bottom, area.x + area.width, bottom + area.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbufferBinding));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}
