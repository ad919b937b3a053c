// The sync editor's saves killed by the kernel half-way, which needs fork and
// resource limits (Linux only; tests/windows-skipped.txt).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "saved_tracks.h"
#include "support/temp_dir.h"
#include "track/track.h"
#include "track/track_editor.h"
#include "track/track_text.h"

namespace {

using Keys = std::vector<SyncKey>;

constexpr int S = SYNC_KEY_STEP;
constexpr int L = SYNC_KEY_LINEAR;
constexpr int M = SYNC_KEY_SMOOTH;

} // namespace

// A save killed at any point leaves every file either old and whole or new and whole.
TEST(TrackEditor, AProcessKilledInTheMiddleOfASaveLeavesWholeFiles)
{
    struct Case {
        const char* what;
        rlim_t sizeLimit; // the kernel kills the saving process (SIGXFSZ) when a write passes it
        bool trackFileNew;
    };
    // 1000 keys: a 9004-byte track file and a key list of more than 10 kB.
    // The key list is written first, and the track file never without it: a
    // kill while writing the key list leaves both old.
    const Case cases[] = {
        {"killed while writing the key list", 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directories(dir.str("src"));
        const Keys old = {{0, 1.0f, L}, {64, 2.0f, S}};
        TrackEditor editor(dir.str("trak"), dir.str("src"));
        editor.addTrack("fade", old);
        {
            std::vector<std::string> errors;
            ASSERT_TRUE(editor.setKey(0, 1, 1.5f, L));
            ASSERT_EQ(editor.save(errors), 1);
            ASSERT_TRUE(editor.undo());
            ASSERT_EQ(editor.save(errors), 1); // the old keys on disk
        }
        for (int row = 0; row < 1000; ++row)
            ASSERT_TRUE(editor.setKey(0, row * 3, float(row) * 0.001f, M));

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{c.sizeLimit, c.sizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<std::string> errors;
            editor.save(errors);
            _exit(0); // not reached: the limit kills the save
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed";
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

        const Keys onDiskTrack = loadTrackFile(dir.str("trak_fade.track"));
        const Keys onDiskText = loadTextFile(dir.str("src/fade.txt"));
        EXPECT_TRUE(sameKeys(onDiskTrack, c.trackFileNew ? editor.track(0).keys : old));
        EXPECT_TRUE(sameKeys(onDiskText, old));
    }
}
