// The demo's music and its musical clock: one file played through the audio
// layer as a sample stream or a tracker module, with the audible time, beat and
// row derived from the playback position and the output latency.
#pragma once

#include <cstdint>
#include <string>

#include "fsys/file.h"

class Song {
public:
    // 32-bit with a fixed type, so that any integer a script passes is a value
    // of it (every type but a stream plays as a module).
    enum SongType : int32_t { SONG_STREAM = 0, SONG_TRACKER = 1 };

    // `path` is relative to the asset source. A file that cannot be read or
    // played is a fatal error. The audio device must be open.
    Song(std::string path, double bpm, SongType songtype, int rows_per_beat);
    Song(std::string path, double bpm, SongType songtype);
    virtual ~Song();
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // Starts or continues playback from the current position.
    void play();
    void pause();
    void stop();
    // Has no effect.
    void toggle();
    // Moves the decoding position to `seconds`; the audible time afterwards. A target
    // outside the song (negative, past the end, infinite or NaN) leaves the position
    // where it is.
    double seek(double seconds);
    // Audible time: the decoding position minus the output latency.
    double getTime();
    double getLength();
    double getBPM();
    double getBeat();
    double getRow();
    // Moves the decoding position to the time of `row` (not latency-corrected).
    void setRow(double row);

    // Read by the players, which use the same formulas as getBeat and getRow.
    fsys::File file;     // the audio layer plays from this memory
    uint32_t handle = 0; // the layer's channel; never 0 after construction
    double bpm;
    int rows_per_beat;
    double latency = 0.0; // seconds, read from the device once at construction
    SongType songtype;

private:
    double position();
};
