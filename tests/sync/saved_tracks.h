// Reading back what the track editor saved: the compiled track and its key list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "track/track.h"
#include "track/track_text.h"

inline std::vector<SyncKey> loadTrackFile(const std::string& path)
{
    SyncTrack track;
    EXPECT_EQ(sync_load_track_file(&track, path.c_str()), SYNC_LOAD_OK) << path;
    return track.keys;
}

inline std::vector<SyncKey> loadTextFile(const std::string& path)
{
    TrackText text = parseTrackText(readAll(path), path);
    EXPECT_TRUE(text.errors.empty()) << path;
    return text.keys;
}
