// The demo's picture moved aside for docked panels: the frame the player drew
// at the window's bottom left is copied and shown scaled into the part of the
// window the panels leave free, its shape kept, so no panel covers any of it.
#pragma once

#include <epoxy/gl.h>

#include "render/gl_object.h"

namespace picture_view_detail {
void deleteRenderbuffer(GLuint id);
}

struct PictureArea {
    int x = 0; // window pixels from the top left
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the picture's shape inside `space`, centred across it and at its top.
PictureArea fitPicture(int pictureWidth, int pictureHeight, const PictureArea& space);

class PictureView {
public:
    // Copies the picture (pictureWidth x pictureHeight pixels at the bottom left
    // of the window's back buffer) into `area` of the window, whose drawable is
    // windowHeight pixels high; the rest of the window goes dark. The GL
    // bindings, clear colour and scissor test are as they were afterwards.
    void show(int pictureWidth, int pictureHeight, int windowHeight, const PictureArea& area);

private:
    GLObject<picture_view_detail::deleteRenderbuffer> colour;
    GLFramebuffer framebuffer;
    int width = 0;
    int height = 0;
};
