// Cost of saving one changed key of a 1,000-key key list with comments: the
// editor's whole save (reading the key list, merging the change into it,
// writing it and the track file through temporary files, fsync and rename),
// and the merge alone. Prints the median, the fastest and the slowest of the
// runs in milliseconds. Writes into a temporary directory (TMPDIR, else /tmp),
// so the disk there is part of the figure.
//
//   build/bench/key_list_save_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log.h"
#include "sync/track_editor.h"
#include "sync/track_text.h"

namespace {

constexpr int kKeys = 1000;

// Like the demo's key lists: a heading, aligned columns, a note on every eighth key.
std::string commentedKeyList()
{
    std::string text = "# A camera track: the dolly of every shot, from its first to its last row.\n"
                       "# row   value    interpolation\n";
    char line[128];
    for (int k = 0; k < kKeys; ++k) {
        if (k % 64 == 0)
            text += "\n# pattern " + std::to_string(k / 64) + "\n";
        std::snprintf(line, sizeof line, "%-7d %-8g %s%s\n", k * 4, double(k % 17) * 0.25,
                      k % 2 ? "step  " : "linear", k % 8 == 0 ? "    # a cut" : "");
        text += line;
    }
    return text;
}

struct Figures {
    double median;
    double fastest;
    double slowest;
};

Figures summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    globalLog = std::make_unique<LogSink>();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("brask-save-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "src");
    const std::string text = commentedKeyList();
    std::ofstream(dir / "src" / "cam.txt", std::ios::binary) << text;

    const TrackText parsed = parseTrackText(text, "cam.txt");
    if (!parsed.errors.empty() || parsed.keys.size() != kKeys) {
        std::fprintf(stderr, "the bench's key list is not what it should be\n");
        return 1;
    }
    TrackEditor editor((dir / "trak").string(), (dir / "src").string());
    editor.addTrack("cam", parsed.keys);

    std::vector<double> saves;
    std::vector<double> merges;
    std::vector<std::string> errors;
    for (int run = 0; run < runs; ++run) {
        // One key in the middle of the file, another value each run.
        editor.setKey(0, (kKeys / 2) * 4, float(run) * 0.125f + 0.1f, SYNC_KEY_SMOOTH);
        auto start = std::chrono::steady_clock::now();
        if (editor.save(errors) != 1) {
            std::fprintf(stderr, "save failed: %s\n", errors.empty() ? "?" : errors.front().c_str());
            return 1;
        }
        saves.push_back(millisecondsSince(start));

        start = std::chrono::steady_clock::now();
        const MergedTrackText merged = mergeTrackText(text, editor.track(0).keys, "cam.txt");
        merges.push_back(millisecondsSince(start));
        if (merged.text.size() < text.size() / 2)
            return 1;
    }
    std::filesystem::remove_all(dir);

    const Figures save = summarise(saves);
    const Figures merge = summarise(merges);
    std::printf("one changed key of %d in a commented key list (%zu bytes), %d runs\n", kKeys, text.size(), runs);
    std::printf("  whole save (key list and track file, fsync, rename): median %.3f ms  fastest %.3f  slowest %.3f\n",
                save.median, save.fastest, save.slowest);
    std::printf("  merge alone:                                        median %.3f ms  fastest %.3f  slowest %.3f\n",
                merge.median, merge.fastest, merge.slowest);
    return 0;
}
