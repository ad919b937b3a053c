// Short single lines of text that the editor draws every frame (the keys of the
// grid, the row numbers), each kept as one picture in a texture of its own: a
// line costs one quad instead of one per character, which is what a software
// GL spends its time on. The picture is the font's glyphs copied texel for
// texel where ImGui would put them, so the pixels on screen are the same as
// ImDrawList::AddText's. Fonts whose glyphs are scaled, oversampled or overlap
// their neighbours cannot be copied so: the cache then draws with AddText.
//
// Lines are added while the frame is laid out; upload() puts the new ones into
// the texture before ImGui's draw data is rendered. The texture is a ring of
// shelves, one line high: when it is full, the next shelf that no line of this
// frame uses is emptied for the new lines (a frame that uses them all draws the
// rest with AddText).
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/gl_object.h"

class TextCache {
public:
    TextCache() = default;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Off: every line is drawn with AddText (for comparing the two).
    bool enabled = true;

    // At the start of a frame, before any draw().
    void beginFrame();
    // As draw->AddText(pos, colour, text) with the current font, for the line
    // the caller knows by `key` (equal keys: equal texts). `format(buffer)`
    // writes the text into a buffer of kMaxLine bytes and answers its length;
    // it is called only when the line is not in the cache. Lines are drawn in
    // a run with the cache's texture: finish() ends the run before anything
    // else is drawn into `draw`.
    static constexpr int kMaxLine = 64;
    template <class Format>
    void draw(ImDrawList* draw, ImVec2 pos, ImU32 colour, uint64_t key, Format&& format)
    {
        if ((colour & IM_COL32_A_MASK) == 0)
            return;
        const Line* line = lookUp(key);
        if (!line) {
            char text[kMaxLine];
            // A longer text is cut, as snprintf cuts it.
            const int length = std::clamp(format(text), 0, kMaxLine - 1);
            line = add(key, text, text + length);
            if (!line) {
                finish(draw);
                draw->AddText(pos, colour, text, text + length);
                return;
            }
        }
        quad(draw, pos, colour, *line);
    }
    // Ends a run of lines drawn into `draw`.
    void finish(ImDrawList* draw);
    // The lines added since the last upload into the texture; with the GL
    // context current, before ImGui's draw data is rendered.
    void upload();

    // Lines drawn from the texture since beginFrame.
    int linesDrawn() const { return drawn; }

private:
    struct Line {
        int x = 0; // texels of the line's picture in the texture
        int y = 0;
        int width = 0;
        int shelf = 0;
    };
    struct Shelf {
        int used = 0;              // texels from the left
        uint64_t lastFrame = 0;    // the last frame that drew one of its lines
        std::vector<uint64_t> keys;   // of its lines
    };

    // Whether the current font's glyphs copy texel for texel; checked once per font.
    bool fontCopies();
    // The line of `key` in the cache, or null (also when the cache is off).
    const Line* lookUp(uint64_t key);
    // Makes the line of `key`; null when it cannot (AddText then draws it).
    const Line* add(uint64_t key, const char* text, const char* end);
    void quad(ImDrawList* draw, ImVec2 pos, ImU32 colour, const Line& line);
    bool usable() const;
    // Empties the cache (a new font).
    void reset();

    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 512;

    const ImFont* checkedFont = nullptr;
    bool copies = false;
    int lineHeight = 0; // rows of a line's picture: the font's size, or more where a glyph reaches lower
    std::vector<uint32_t> pixels; // kWidth x kHeight, as the texture
    GLTexture texture;
    std::unordered_map<uint64_t, Line> lines;
    ImDrawList* running = nullptr; // the list whose run of lines has the texture pushed
    std::vector<Shelf> shelves;
    int filling = 0; // the shelf new lines go to
    uint64_t frame = 1;
    int dirtyLeft = kWidth; // texels not yet uploaded: columns and rows, both inclusive
    int dirtyRight = -1;
    int dirtyTop = kHeight;
    int dirtyBottom = -1;
    int drawn = 0;
};
