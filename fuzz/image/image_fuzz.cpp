// Bytes of an image file, decoded as the texture loaders do: forced to three and
// to four channels. Every byte of a decoded image is read, so a short buffer shows.
#include "render/image_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int channels : {3, 4}) {
        ImagePixels image;
        if (!decodeImageBytes(data, size, channels, image))
            continue;
        if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide ||
            image.height > kMaxImageSide)
            std::abort();
        const size_t bytes = static_cast<size_t>(image.width) * image.height * channels;
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += image.bytes[i];
        volatile unsigned sink = sum;
        (void)sink;
    }
    return 0;
}
