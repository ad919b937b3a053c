// Images decoded from their files and uploaded as GL textures: 2D textures for materials
// and overlays, 3D colour lookup cubes for grading, and the store of the
// textures/ directory.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "render/gl_object.h"
#include "render/gl_state.h"
#include "render/mipmaps.h"

// An image file read and decoded, waiting for its upload. Made off the GL thread.
struct DecodedImage {
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    int channels = 0;     // bytes per pixel in `pixels`
    GLenum format = 0;    // pixel format of the upload
    bool flipped = false; // bottom row first
    // Levels 1 and below, when made off the GL thread; for these rows' order.
    std::vector<MipLevel> mipmaps;
};

// Reads and decodes `path` (relative to the asset source) for `internalFormat`,
// flipped when asked, with its mipmap chain when asked and the format allows,
// without the log or the GL, so it may run on any thread.
// False when the file cannot be read or decoded.
bool decodeTextureFile(const std::string& path, GLenum internalFormat, bool flipVertically, bool mipmaps,
                       DecodedImage& out);

class TextureBase {
public:
    virtual ~TextureBase();
    TextureBase(const TextureBase&) = delete;
    TextureBase& operator=(const TextureBase&) = delete;

    // Binds the texture to `target` on the current texture unit.
    virtual void bindTarget(GLenum target);
    // Makes `unit` (GL_TEXTURE0 + n) active and binds the texture there.
    virtual void bind(GLenum unit) = 0;
    // The same through the frame's state cache.
    void bindWith(GLenum unit, GLState& state) { state.bindTexture(unit, bindingTarget(), texture.id()); }
    // GL_TEXTURE_2D or GL_TEXTURE_3D.
    virtual GLenum bindingTarget() const = 0;
    // The GL texture name, for code that inspects the GL's state.
    GLuint id() const { return texture.id(); }
    // Exchanges the GL texture and its size with `other`, so a texture can be
    // replaced where materials point at it.
    void swapContents(TextureBase& other);

    std::string name; // base name of the image path
    int width = 0;    // of the decoded image, in pixels
    int height = 0;

protected:
    TextureBase() = default;

    GLTexture texture;
};

// A 2D texture, wrap GL_REPEAT, linear filtering (trilinear with mipmaps).
class Texture : public TextureBase {
public:
    // `path` is relative to the asset source. flipVertically puts the image's bottom
    // row first, as GL expects. The texture is left bound to GL_TEXTURE_2D. An image
    // larger than GL_MAX_TEXTURE_SIZE either way is fatal.
    Texture(bool flipVertically, bool mipmaps, GLenum internalFormat, const std::string& path);
    // The same with the file already decoded by decodeTextureFile (with the same
    // arguments): the log lines and the texture are the same.
    Texture(bool flipVertically, bool mipmaps, GLenum internalFormat, const std::string& path,
            DecodedImage decoded);
    void bind(GLenum unit) override;
    GLenum bindingTarget() const override { return GL_TEXTURE_2D; }
};

// A size x size x size lookup cube read from an image holding `size` square
// slices side by side: texel (x, y, z) is pixel (y * size + x, z).
// Clamped to the edge, linear filtering, no mipmaps.
class Texture3D : public TextureBase {
public:
    // The bool is accepted for symmetry with Texture and ignored.
    Texture3D(int size, bool unused, GLenum internalFormat, const std::string& path);
    void bind(GLenum unit) override;
    GLenum bindingTarget() const override { return GL_TEXTURE_3D; }
};

// Owns the textures of textures/, by base name.
class TextureStore {
public:
    TextureStore();
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // Loads every file of textures/ as an sRGB texture with mipmaps, flipped;
    // a later file with the same base name replaces the earlier one. The number of files.
    int loadTextureAssets();
    // The texture stored under `name`; a missing name is a fatal error.
    Texture* get(const std::string& name);

    // Decodes the file of `name` again and puts the new image into the same
    // Texture (materials keep their pointers). False with the reason when the
    // file cannot be read or decoded; the texture is then unchanged.
    bool reload(const std::string& name, std::string& error);
    // The asset path each texture was loaded from, by name.
    const std::unordered_map<std::string, std::string>& assetPaths() const { return paths; }

private:
    std::unordered_map<std::string, std::unique_ptr<Texture>> textures;
    std::unordered_map<std::string, std::string> paths;
};
