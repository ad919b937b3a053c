// Key-list text of any shape: either errors, or keys that format to text which
// reads back as the same keys, bit for bit.
#include "track/track_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TrackText parsed = parseTrackText(text, "fuzz.txt");
    if (!parsed.errors.empty()) {
        for (const std::string& error : parsed.errors)
            if (error.rfind("fuzz.txt:", 0) != 0)
                std::abort();
        return 0;
    }
    const TrackText again = parseTrackText(formatTrackText(parsed.keys), "again.txt");
    if (!again.errors.empty() || again.keys.size() != parsed.keys.size())
        std::abort();
    for (size_t i = 0; i < again.keys.size(); ++i) {
        const SyncKey& a = parsed.keys[i];
        const SyncKey& b = again.keys[i];
        if (a.row != b.row || a.type != b.type || std::memcmp(&a.value, &b.value, sizeof a.value) != 0)
            std::abort();
    }
    return 0;
}
