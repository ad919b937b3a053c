/*
 * Turns image files into GL textures, in two steps that can run apart: reading and decoding to
 * pixels in memory, which works without touching the GL, and uploading, which the texture
 * constructors do. A DecodedImage carries the result between them, and null pixels in it mean that
 * nothing has been decoded yet. The store uses this split to decode a whole directory on worker
 * threads while the calling thread uploads in file order. It also keeps each texture's path, so
 * that a reload can decode the file again and swap the new contents into the existing object.
 */
#include "render/texture.h"

#include "fsys/read_file.h"
#include "fsys/source.h"
#include "core/log.h"
#include "core/startup_times.h"
#include "core/work_queue.h"
#include "render/image_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The upload format and bytes per pixel that suit `internalFormat`; false for
// a format the engine does not know (uploaded as RGB).
bool uploadFormat(GLenum internalFormat, DecodedImage& image)
{
    // The upload format describes the bytes handed over, so an sRGB format and its linear
    // counterpart share a case: GL_SRGB8_ALPHA8 gives GL_RGBA and 4 bytes per pixel. The default
    // case fills in the image too, so a caller may go on after a false answer.
    switch (internalFormat) {
    case GL_RGB:
    case GL_SRGB8:
        image.format = GL_RGB;
        image.channels = 3;
        return true;
    case GL_RGBA:
    case GL_SRGB8_ALPHA8:
        image.format = GL_RGBA;
        image.channels = 4;
        return true;
    default:
        image.format = GL_RGB;
        image.channels = 3;
        return false;
    }
}

// Needs image.channels set beforehand, by uploadFormat, because the decoder is asked for that many
// channels. On failure `image` is left alone, so its pixels stay null for callers that test them.
bool decodeBytes(const char* data, size_t size, DecodedImage& image, std::string& reason)
{
    ImagePixels decoded;
    if (!decodeImageBytes(reinterpret_cast<const unsigned char*>(data), size, image.channels, decoded, reason))
        return false;
    image.pixels = std::move(decoded.bytes);
    image.width = decoded.width;
    image.height = decoded.height;
    return true;
}

// Swaps rows in place from the outside inwards. With a height of 5, rows 0 and 4 change places,
// then 1 and 3, and the middle row 2 stays. The `flipped` flag is toggled rather than set, so a
// second call restores the file's order.
void flipRows(DecodedImage& image)
{
    const size_t rowBytes = static_cast<size_t>(image.width) * image.channels;
    unsigned char* pixels = image.pixels.get();
    for (int row = 0; row < image.height / 2; ++row) {
        unsigned char* top = pixels + row * rowBytes;
        unsigned char* bottom = pixels + (image.height - 1 - row) * rowBytes;
        std::swap_ranges(top, top + rowBytes, bottom);
    }
    image.flipped = !image.flipped;
    image.mipmaps.clear(); // made for the other row order
}

// Whether the channels of `internalFormat` are sRGB-encoded; false for a format
// whose mipmaps the CPU does not make (the GL makes those).
bool cpuMipmapFormat(GLenum internalFormat, bool& srgb)
{
    switch (internalFormat) {
    case GL_RGB:
    case GL_RGBA:
        srgb = false;
        return true;
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
        srgb = true;
        return true;
    default:
        return false;
    }
}

// Leaves the chain empty for a format the CPU does not handle; the Texture constructor then has
// the GL make the levels. Call it after any flip, since flipRows discards the chain.
void buildMipmaps(DecodedImage& image, GLenum internalFormat)
{
    bool srgb = false;
    if (cpuMipmapFormat(internalFormat, srgb))
        image.mipmaps = buildMipChain(image.pixels.get(), image.width, image.height, image.channels, srgb);
}

// Reads and decodes `path` with the channel count that suits `internalFormat`.
DecodedImage decodeImage(const std::string& path, GLenum internalFormat)
{
    const fsys::FileRead file = fsys::readFile(fsys::buildDataPath(path), fsys::FileKind::Texture);
    // An error logged here ends the process, so the decoding below always has a file to work on.
    if (!file)
        globalLog->error("Couldn't open file %s", file.error.c_str());
    DecodedImage image;
    if (!uploadFormat(internalFormat, image))
        globalLog->debug("Unknown texture internalformat, falling back to SOIL_LOAD_RGB");
    // The messages keep the decoder's old name: scripts and users know them by it.
    std::string reason;
    if (!decodeBytes(file.bytes.data(), file.bytes.size(), image, reason))
        globalLog->error("SOIL: Couldn't load image %s: %s", path.c_str(), reason.c_str());
    return image;
}

void logDecoded(const DecodedImage& image, const std::string& name, const std::string& path)
{
    globalLog->debug("SOIL: %d,0x%x, %s = %s %dx%d", image.channels, image.format, name.c_str(), path.c_str(),
                     image.width, image.height);
}

// Rows of any byte length upload correctly only with an unpack alignment of 1;
// the previous alignment is restored afterwards.
class TightUnpacking {
public:
    TightUnpacking()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous);
        // With an alignment of 4, the GL would take each 15-byte row of a 5-pixel RGB image to
        // fill 16 bytes, slanting the picture and reading past the end of the buffer.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpacking() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous); }
    TightUnpacking(const TightUnpacking&) = delete;
    TightUnpacking& operator=(const TightUnpacking&) = delete;

private:
    GLint previous = 4;
};

} // namespace

// Reports failure by its answer alone, without logging, and writes `out` only at the very end, so
// a failed call leaves it as it was. That lets a worker thread run it and leave the reporting to
// the thread that owns the GL context.
bool decodeTextureFile(const std::string& path, GLenum internalFormat, bool flipVertically, bool mipmaps,
                       DecodedImage& out)
{
    const fsys::FileRead file = fsys::readFile(fsys::buildDataPath(path), fsys::FileKind::Texture);
    if (!file)
        return false;
    DecodedImage image;
    uploadFormat(internalFormat, image);
    std::string reason;
    if (!decodeBytes(file.bytes.data(), file.bytes.size(), image, reason))
        return false;
    if (flipVertically)
        flipRows(image);
    if (mipmaps)
        buildMipmaps(image, internalFormat);
    out = std::move(image);
    return true;
}

TextureBase::~TextureBase() = default;

// The name stays with each object; the GL texture and its size change sides. Whoever holds a
// pointer to this texture therefore sees the new image at the next bind.
void TextureBase::swapContents(TextureBase& other)
{
    std::swap(texture, other.texture);
    std::swap(width, other.width);
    std::swap(height, other.height);
}

void TextureBase::bindTarget(GLenum target)
{
    glBindTexture(target, texture.id());
}

// The empty image has null pixels, which makes the other constructor read and decode the file
// itself.
Texture::Texture(bool flipVertically, bool mipmaps, GLenum internalFormat, const std::string& path)
    : Texture(flipVertically, mipmaps, internalFormat, path, DecodedImage())
{
}

Texture::Texture(bool flipVertically, bool mipmaps, GLenum internalFormat, const std::string& path,
                 DecodedImage image)
{
    name = fsys::extractBasename(path);
    globalLog->info("Loading texture '%s'", path.c_str());
    if (image.pixels) {
        // Format and channels are set again from `internalFormat`, so pixels passed in must have
        // been decoded for a format with the same channel count.
        if (!uploadFormat(internalFormat, image))
            globalLog->debug("Unknown texture internalformat, falling back to SOIL_LOAD_RGB");
    } else {
        image = decodeImage(path, internalFormat);
    }
    logDecoded(image, name, path);
    width = image.width;
    height = image.height;
    // The GL refuses a larger texture with an error and leaves it empty.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        globalLog->error("Texture %s is %d x %d pixels, more than the %d the GL allows each way",
                         path.c_str(), width, height, maxSize);

    // Compares the wanted order with the current one: an image a worker has already flipped is
    // left alone, and one flipped against the caller's wish is turned back.
    if (flipVertically != image.flipped)
        flipRows(image);

    texture = genTexture();
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // A mipmapping filter needs every level down to 1x1, otherwise the texture is incomplete and
    // cannot be sampled properly. Without mipmaps the filter must therefore be plain GL_LINEAR.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The chain is already there when a worker made it, unless the flip above has just dropped it.
    if (mipmaps && image.mipmaps.empty())
        buildMipmaps(image, internalFormat);
    // Lives until the constructor returns, so it covers the mipmap uploads below as well.
    TightUnpacking unpacking;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, image.format,
                 GL_UNSIGNED_BYTE, image.pixels.get());
    if (!mipmaps)
        return;
    bool srgb = false;
    if (!cpuMipmapFormat(internalFormat, srgb)) {
        glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    // The chain starts below the full image, hence i + 1: for a 256x128 texture, entry 0 goes to
    // level 1, which the GL expects to be 128x64.
    for (size_t i = 0; i < image.mipmaps.size(); ++i) {
        const MipLevel& level = image.mipmaps[i];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), static_cast<GLint>(internalFormat), level.width,
                     level.height, 0, image.format, GL_UNSIGNED_BYTE, level.bytes.data());
    }
}

// `unit` is the GL's enum (GL_TEXTURE0 + n), not a bare index. That unit stays the active one
// afterwards.
void Texture::bind(GLenum unit)
{
    glActiveTexture(unit);
    bindTarget(GL_TEXTURE_2D);
}

Texture3D::Texture3D(int size, bool /*unused*/, GLenum internalFormat, const std::string& path)
{
    name = fsys::extractBasename(path);
    globalLog->info("Loading 3D texture '%s'", path.c_str());
    DecodedImage image = decodeImage(path, internalFormat);
    logDecoded(image, name, path);
    width = image.width;
    height = image.height;

    // The image must hold `size` slices of size x size pixels side by side; the
    // repacking below reads exactly that region.
    if (size <= 0)
        globalLog->error("Lookup texture %s: cube size %d must be positive", path.c_str(), size);
    // Widened before multiplying, as the square of a large size would overflow an int. A size of
    // 32 needs an image of at least 1024x32; pixels to the right of or below that region are
    // ignored.
    const long long sliceRow = static_cast<long long>(size) * size;
    if (sliceRow > width || size > height)
        globalLog->error("Lookup image %s is %dx%d pixels, smaller than the %lldx%d needed for a %d^3 cube",
                         path.c_str(), width, height, sliceRow, size, size);

    const size_t rowBytes = static_cast<size_t>(sliceRow) * image.channels;
    const size_t imageRowBytes = static_cast<size_t>(width) * image.channels;
    std::vector<unsigned char> texels(rowBytes * size);
    // Image row z becomes the whole depth layer z, and each run of `size` pixels within it becomes
    // one row y of that layer. With size 16, texel (3, 2, 5) comes from image row 5, column 2 * 16
    // + 3 = 35.
    for (int z = 0; z < size; ++z)
        std::memcpy(texels.data() + z * rowBytes, image.pixels.get() + z * imageRowBytes, rowBytes);

    texture = genTexture();
    glBindTexture(GL_TEXTURE_3D, texture.id());
    // Clamping keeps linear filtering at the border of the cube from blending in texels of the
    // opposite face.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TightUnpacking unpacking;
    glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(internalFormat), size, size, size, 0, image.format,
                 GL_UNSIGNED_BYTE, texels.data());
}

void Texture3D::bind(GLenum unit)
{
    glActiveTexture(unit);
    bindTarget(GL_TEXTURE_3D);
}

TextureStore::TextureStore() = default;
TextureStore::~TextureStore() = default;

// Answers the number of files, not of stored textures: when two files yield the same name, the
// later one replaces the earlier but both are counted.
int TextureStore::loadTextureAssets()
{
    const StartupPhase phase("textures");
    const std::string textureDir = "textures/";
    std::vector<std::string> files;
    fsys::listDirectoryFiles(textureDir, files);
    globalLog->debug("Loading texture assets from %s", textureDir.c_str());
    // Files are read and decoded on worker threads; the log lines and uploads
    // follow here in the files' order. A file the workers could not decode goes
    // the ordinary way, which reports it.
    std::vector<DecodedImage> decoded(files.size());
    // Each job writes its own element of `decoded`, which already has its final size, so the jobs
    // need no lock. The queue is declared after the vectors its jobs refer to, and so is destroyed
    // before them.
    WorkQueue workers(files.size(), [&](size_t i) {
        // The format and both flags match those given to the constructor below, which then finds
        // the rows flipped and the mipmaps made.
        decodeTextureFile(textureDir + files[i], GL_SRGB8_ALPHA8, true, true, decoded[i]);
    });
    for (size_t i = 0; i < files.size(); ++i) {
        // Waits for this one file, so early textures are uploaded while later ones are still being
        // decoded.
        workers.waitFor(i);
        if (!decoded[i].pixels)
            workers.waitAll(); // the error ends the process: no worker may still run then
        auto texture = std::make_unique<Texture>(true, true, GL_SRGB8_ALPHA8, textureDir + files[i],
                                                 std::move(decoded[i]));
        // Copied because the name is still needed as a key after the move has emptied `texture`.
        const std::string textureName = texture->name;
        textures[textureName] = std::move(texture);
        paths[textureName] = textureDir + files[i];
    }
    return static_cast<int>(files.size());
}

// A file that cannot be read or decoded is found out before the stored texture is touched, so the
// old image stays in use and `error` says why.
bool TextureStore::reload(const std::string& name, std::string& error)
{
    const auto texture = textures.find(name);
    const auto path = paths.find(name);
    if (texture == textures.end() || path == paths.end()) {
        error = "no texture named " + name;
        return false;
    }
    // The constructor treats an unreadable image as fatal: decode the file here.
    DecodedImage decoded;
    const fsys::FileRead file = fsys::readFile(fsys::buildDataPath(path->second), fsys::FileKind::Texture);
    if (!file) {
        error = file.error;
        return false;
    }
    std::string reason;
    uploadFormat(GL_SRGB8_ALPHA8, decoded);
    if (!decodeBytes(file.bytes.data(), file.bytes.size(), decoded, reason)) {
        error = path->second + ": not an image the engine can decode (" + reason + ")";
        return false;
    }
    Texture fresh(true, true, GL_SRGB8_ALPHA8, path->second, std::move(decoded));
    // Swapping keeps the Texture object in place, so pointers handed out by get() remain valid;
    // the old contents go away with `fresh`.
    texture->second->swapContents(fresh);
    return true;
}

// An unknown name is fatal, so the answer is never null. The store keeps ownership, and loading
// the assets again replaces the objects, unlike reload().
Texture* TextureStore::get(const std::string& name)
{
    auto found = textures.find(name);
    if (found == textures.end())
        globalLog->error("Couldn't find texture %s", name.c_str());
    return found->second.get();
}
