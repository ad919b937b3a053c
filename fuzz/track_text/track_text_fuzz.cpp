// Key-list text of any shape: either errors, or keys that format to text which
// reads back as the same keys, bit for bit. Merging the keys back into the text
// changes nothing; merging changed keys (every other key dropped, the rest
// moved by a value and a row) gives text that reads back as exactly those keys.
#include "sync/track_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    auto same = [](const std::vector<SyncKey>& x, const std::vector<SyncKey>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].row != y[i].row || x[i].type != y[i].type ||
                std::memcmp(&x[i].value, &y[i].value, sizeof x[i].value) != 0)
                return false;
        return true;
    };
    if (!same(parsed.keys, again.keys))
        std::abort();

    const MergedTrackText unchanged = mergeTrackText(text, parsed.keys, "fuzz.txt");
    if (!unchanged.errors.empty() || unchanged.text != text)
        std::abort();
    std::vector<SyncKey> changed;
    for (size_t i = 0; i < parsed.keys.size(); ++i) {
        SyncKey key = parsed.keys[i];
        if (i % 2 == 1)
            continue;
        key.value = key.value * 0.5f + 1.0f;
        key.type = (key.type + 1) % 4;
        changed.push_back(key);
        if (key.row < INT32_MAX && (i + 1 >= parsed.keys.size() || parsed.keys[i + 1].row > key.row + 1))
            changed.push_back({key.row + 1, 0.25f, SYNC_KEY_LINEAR});
    }
    const MergedTrackText merged = mergeTrackText(text, changed, "fuzz.txt");
    const TrackText back = parseTrackText(merged.text, "merged.txt");
    if (!merged.errors.empty() || !back.errors.empty() || !same(back.keys, changed))
        std::abort();
    return 0;
}
