/*
 * Draws short text lines as single quads from pictures assembled on the CPU. beginFrame() checks
 * the font and makes the texture; then each draw() looks its key up, and a miss has add() copy the
 * glyphs into `pixels` and widen the dirty rectangle. quad() refers to the picture's place in the
 * texture at once, although its texels arrive only with upload(), which therefore has to run
 * before rendering. Shelves stamped with the current frame are not emptied, so quads already laid
 * out keep their pictures.
 */
#include "editor/text_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// ImGui's atlas keeps the glyphs white, their coverage in alpha; so do the lines.
constexpr uint32_t kClear = IM_COL32(255, 255, 255, 0);

bool whole(float value)
{
    return value == std::floor(value);
}

// `uv` of a texture `size` texels wide, in texels, when that is a whole number.
bool wholeTexel(float uv, int size, int& texel)
{
    const float at = uv * static_cast<float>(size);
    texel = static_cast<int>(std::lround(at));
    // The tolerance absorbs float rounding in the stored coordinates: 37.0002 counts as texel 37,
    // 37.5 is refused.
    return std::fabs(at - static_cast<float>(texel)) < 1e-3f;
}

} // namespace

// The answer, a refusal included, is kept until the current font's pointer changes. The early
// returns leave `copies` false, which turns usable() off.
bool TextCache::fontCopies()
{
    const ImFont* font = ImGui::GetFont();
    if (font == checkedFont)
        return copies;
    checkedFont = font;
    copies = false;
    const ImFontAtlas* atlas = font ? font->ContainerAtlas : nullptr;
    // Glyphs are copied from the atlas's RGBA pixels in memory, so those must exist, and a font
    // drawn at another size than it was built for would need scaling.
    if (!atlas || !atlas->TexPixelsRGBA32 || ImGui::GetFontSize() != font->FontSize || !whole(font->FontSize))
        return false;
    lineHeight = static_cast<int>(font->FontSize);
    for (const ImFontGlyph& glyph : font->Glyphs) {
        // A quad tints its whole line with one colour, which ImGui does not do to coloured glyphs.
        // A fractional advance would put the next glyph between pixels.
        if (glyph.Colored || !whole(glyph.AdvanceX))
            return false;
        // An invisible glyph, such as a space, only moves the pen, so its box does not matter.
        if (!glyph.Visible)
            continue;
        // Staying inside the advance means that copying one glyph cannot overwrite its neighbour
        // with clear texels. The texel span must equal the pixel span: a glyph 7 pixels wide has
        // to cover exactly 7 texels.
        int u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        // Whole pixels, inside its own advance, one texel a pixel.
        const bool copiesOne = whole(glyph.X0) && whole(glyph.X1) && whole(glyph.Y0) && whole(glyph.Y1) &&
            glyph.X0 >= 0.0f && glyph.X1 <= glyph.AdvanceX && glyph.Y0 >= 0.0f &&
            wholeTexel(glyph.U0, atlas->TexWidth, u0) &&
            wholeTexel(glyph.U1, atlas->TexWidth, u1) && wholeTexel(glyph.V0, atlas->TexHeight, v0) &&
            wholeTexel(glyph.V1, atlas->TexHeight, v1) && u1 - u0 == static_cast<int>(glyph.X1 - glyph.X0) &&
            v1 - v0 == static_cast<int>(glyph.Y1 - glyph.Y0);
        if (!copiesOne)
            return false;
        lineHeight = std::max(lineHeight, static_cast<int>(glyph.Y1));
    }
    // Also guarantees at least one shelf, which add() relies on when it indexes and takes the
    // remainder. It must be set before reset(), which sizes the shelves by it.
    copies = lineHeight > 0 && lineHeight <= kHeight;
    reset();
    return copies;
}

void TextCache::reset()
{
    lines.clear();
    shelves.assign(copies ? static_cast<size_t>(kHeight / lineHeight) : 0, Shelf{});
    filling = 0;
}

void TextCache::beginFrame()
{
    drawn = 0;
    running = nullptr;
    // Counted up before any line is drawn. `frame` starts at 1 and a shelf's lastFrame at 0, so a
    // fresh shelf does not look used by this frame.
    ++frame;
    if (!enabled || !fontCopies())
        return;
    if (!texture) {
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, kClear);
        texture = genTexture();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture.id());
        // Nearest: every pixel of a line takes exactly its texel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Storage without contents: each line's rectangle is filled by upload() before a quad
        // samples it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
}

bool TextCache::usable() const
{
    // Only the font checked at the frame's start: another one goes through AddText.
    return enabled && texture && copies && ImGui::GetFont() == checkedFont &&
        ImGui::GetFontSize() == checkedFont->FontSize;
}

const TextCache::Line* TextCache::lookUp(uint64_t key)
{
    if (!usable())
        return nullptr;
    const auto found = lines.find(key);
    if (found == lines.end())
        return nullptr;
    // Marks the shelf as used by this frame, so add() will not empty it under the quad about to be
    // drawn.
    shelves[static_cast<size_t>(found->second.shelf)].lastFrame = frame;
    return &found->second;
}

// Whatever can refuse the line is checked before any shelf, pixel or key changes, so a null leaves
// the cache as it was.
const TextCache::Line* TextCache::add(uint64_t key, const char* text, const char* end)
{
    if (!usable() || text == end)
        return nullptr;
    const ImFont* font = checkedFont;
    int width = 0;
    for (const char* c = text; c != end; ++c) {
        const unsigned char code = static_cast<unsigned char>(*c);
        if (code < 32 || code >= 0x80)
            return nullptr; // new lines and UTF-8: AddText's own business
        width += static_cast<int>(font->FindGlyph(static_cast<ImWchar>(code))->AdvanceX);
    }
    if (width <= 0 || width > kWidth)
        return nullptr;
    // At 1000 texels used, a line of 30 would end at 1030, past 1024, so it moves on to the next
    // shelf, after the last one back to the first.
    if (shelves[static_cast<size_t>(filling)].used + width > kWidth) {
        // The next shelf, emptied, unless this frame draws from it.
        const int next = (filling + 1) % static_cast<int>(shelves.size());
        Shelf& shelf = shelves[static_cast<size_t>(next)];
        if (shelf.lastFrame == frame)
            return nullptr;
        // The keys go together with the pictures; a key left behind would find another line's
        // texels.
        for (const uint64_t gone : shelf.keys)
            lines.erase(gone);
        shelf.keys.clear();
        shelf.used = 0;
        filling = next;
    }
    Shelf& shelf = shelves[static_cast<size_t>(filling)];
    const Line line{shelf.used, filling * lineHeight, width, filling};
    shelf.used += width;
    shelf.lastFrame = frame;
    shelf.keys.push_back(key);
    // The glyphs where RenderText puts them, from the pen at the line's left.
    for (int y = 0; y < lineHeight; ++y)
        std::fill_n(&pixels[static_cast<size_t>(line.y + y) * kWidth + line.x], width, kClear);
    const ImFontAtlas* atlas = font->ContainerAtlas;
    const auto* source = reinterpret_cast<const uint32_t*>(atlas->TexPixelsRGBA32);
    int pen = 0;
    for (const char* c = text; c != end; ++c) {
        const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(static_cast<unsigned char>(*c)));
        if (glyph->Visible) {
            // Rounded, not truncated: a product of 36.9999 means texel 37, and a cast would give
            // 36.
            const int u = static_cast<int>(std::lround(glyph->U0 * static_cast<float>(atlas->TexWidth)));
            const int v = static_cast<int>(std::lround(glyph->V0 * static_cast<float>(atlas->TexHeight)));
            // These casts lose nothing, since fontCopies() accepted only whole glyph boxes and
            // advances.
            const int x0 = line.x + pen + static_cast<int>(glyph->X0);
            const int y0 = line.y + static_cast<int>(glyph->Y0);
            const int w = static_cast<int>(glyph->X1 - glyph->X0);
            const int h = static_cast<int>(glyph->Y1 - glyph->Y0);
            for (int y = 0; y < h; ++y)
                std::copy_n(&source[static_cast<size_t>(v + y) * atlas->TexWidth + u], w,
                            &pixels[static_cast<size_t>(y0 + y) * kWidth + x0]);
        }
        pen += static_cast<int>(glyph->AdvanceX);
    }
    // One box around the new lines. It may take in texels uploaded earlier, which does no harm
    // because `pixels` holds their current values.
    dirtyLeft = std::min(dirtyLeft, line.x);
    dirtyRight = std::max(dirtyRight, line.x + width - 1);
    dirtyTop = std::min(dirtyTop, line.y);
    dirtyBottom = std::max(dirtyBottom, line.y + lineHeight - 1);
    // draw() calls this only after lookUp() missed, so the key is new and emplace really inserts
    // the line.
    return &lines.emplace(key, line).first->second;
}

void TextCache::quad(ImDrawList* draw, ImVec2 pos, ImU32 colour, const Line& line)
{
    // One run is open at a time: moving to another draw list pops the texture from the old one
    // first. With no run open, finish() does nothing.
    if (running != draw) {
        finish(running);
        draw->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id())));
        running = draw;
    }
    // RenderText's pen starts on whole pixels.
    const ImVec2 at(std::floor(pos.x), std::floor(pos.y));
    const ImVec2 uv0(static_cast<float>(line.x) / kWidth, static_cast<float>(line.y) / kHeight);
    const ImVec2 uv1(static_cast<float>(line.x + line.width) / kWidth,
                     static_cast<float>(line.y + lineHeight) / kHeight);
    // Two triangles: 6 indices over 4 vertices. PrimRectUV writes into this space, so the
    // reservation comes first.
    draw->PrimReserve(6, 4);
    draw->PrimRectUV(at, ImVec2(at.x + static_cast<float>(line.width), at.y + static_cast<float>(lineHeight)), uv0,
                     uv1, colour);
    ++drawn;
}

void TextCache::finish(ImDrawList* draw)
{
    // A list without the open run is left alone, as popping there would unbalance its texture
    // stack.
    if (running && running == draw) {
        running->PopTextureID();
        running = nullptr;
    }
}

void TextCache::upload()
{
    // An empty rectangle has its bottom above its top, the state set at the end of each upload.
    if (!texture || dirtyBottom < dirtyTop)
        return;
    GLint bound = 0;
    GLint unpackBuffer = 0;
    GLint alignment = 4;
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    // With an unpack buffer bound, GL would read the pointer below as an offset into that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Only the rectangle of the new lines, out of the whole picture kept here.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, kWidth);
    // The skips move the first texel read to the rectangle's corner: top 42 and left 100 start at
    // 42 * 1024 + 100 = 43108 in `pixels`.
    glPixelStorei(GL_UNPACK_SKIP_ROWS, dirtyTop);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, dirtyLeft);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glTexSubImage2D(GL_TEXTURE_2D, 0, dirtyLeft, dirtyTop, dirtyRight - dirtyLeft + 1, dirtyBottom - dirtyTop + 1,
                    GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    // Inverted bounds, so the next line's min and max take its own edges.
    dirtyLeft = kWidth;
    dirtyRight = -1;
    dirtyTop = kHeight;
    dirtyBottom = -1;
}
