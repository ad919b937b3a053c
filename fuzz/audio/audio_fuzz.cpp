// Bytes of a music file, opened from memory both as a sample stream
// (libsndfile) and as a tracker module (libopenmpt) through the audio layer's
// decoders; each decoder that accepts them renders a little, seeks and renders
// again. At most about two seconds of output per decoder keeps every input quick.
#include "audio/decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 4096;

void play(Decoder& decoder)
{
    std::vector<float> out(kBlockFrames * 2);
    uint64_t rendered = 0;
    for (int block = 0; block < 10; ++block) { // about one second
        const int got = decoder.read(out.data(), kBlockFrames);
        if (got < 0 || got > kBlockFrames)
            std::abort();
        rendered += static_cast<uint64_t>(got);
        if (got < kBlockFrames)
            break;
    }
    if (decoder.position() != std::min<uint64_t>(rendered, decoder.length()))
        std::abort();
    // A seek within the first second, then a little more.
    const uint64_t target = std::min<uint64_t>(decoder.length() / 2, kRate);
    if (decoder.seek(target) && decoder.position() != target)
        std::abort();
    for (int block = 0; block < 5; ++block)
        if (decoder.read(out.data(), kBlockFrames) < kBlockFrames)
            break;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The prescan (MPEG audio counted frame by frame) is chosen by the input's length.
    if (std::unique_ptr<Decoder> stream = openStreamDecoder(data, size, size % 2 == 1))
        play(*stream);
    if (std::unique_ptr<Decoder> module = openModuleDecoder(data, size))
        play(*module);
    return 0;
}
