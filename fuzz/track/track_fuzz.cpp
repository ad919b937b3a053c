// Bytes read as a .track file: either refused with a reason, or keys that
// encode back to exactly the same bytes and evaluate anywhere.
#include "track/track.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<SyncKey> untouched{{1, 2.0f, SYNC_KEY_LINEAR}};
    std::vector<SyncKey> keys = untouched;
    if (const char* reason = sync_parse_track(data, size, keys)) {
        if (!*reason || keys.size() != 1 || keys[0].row != 1)
            std::abort(); // a reason given, the keys left alone
        return 0;
    }
    const std::vector<unsigned char> encoded = sync_encode_track(keys);
    if (encoded.size() != size || std::memcmp(encoded.data(), data, size) != 0)
        std::abort();

    // Evaluation walks a cursor; whatever it holds, a value must equal that of a
    // fresh track. Rows go forward between the keys, then jump about.
    SyncTrack track{"fuzz", keys};
    track.cursor = static_cast<int>(size % 7) - 3;
    const auto check = [&](double row) {
        SyncTrack fresh{"fresh", keys};
        const float a = sync_track_value(&track, row), b = sync_track_value(&fresh, row);
        if (std::memcmp(&a, &b, sizeof a) != 0)
            std::abort();
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        if (sync_key_search(&track, keys[i].row) != static_cast<int>(i))
            std::abort();
        check(keys[i].row);
        check(keys[i].row + 0.5);
    }
    for (double row : {-1e12, 1e12, -1.0, 0.0, 0.25, 1e12, 3.5})
        check(row);
    return 0;
}
