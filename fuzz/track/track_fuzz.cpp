// Bytes read as a .track file: either refused with a reason, or keys that
// encode back to exactly the same bytes and evaluate anywhere.
#include "sync/track.h"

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

    SyncTrack track{"fuzz", keys};
    for (size_t i = 0; i < keys.size(); ++i) {
        if (sync_key_search(&track, keys[i].row) != static_cast<int>(i))
            std::abort();
        sync_track_value(&track, keys[i].row + 0.5);
    }
    for (double row : {-1e12, -1.0, 0.0, 0.25, 1e12})
        sync_track_value(&track, row);
    return 0;
}
