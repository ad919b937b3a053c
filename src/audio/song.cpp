/*
 * Plays one file from memory through a BASS channel and turns the channel's byte position into
 * seconds, beats and rows. The constructor opens the channel and reads the output latency once;
 * time, beat and row subtract it from position(), while seeking sets the position uncorrected.
 * Failing to open or free the channel ends the process through the log's error level; a failed
 * play only warns.
 */
#include "audio/song.h"

#include <utility>

#include "audio/audio_layer.h"
#include "core/log.h"
#include "core/startup_times.h"

Song::Song(std::string path, double bpm, SongType songtype, int rows_per_beat)
    : file(std::move(path), fsys::FileKind::Song)
    , bpm(bpm)
    , rows_per_beat(rows_per_beat)
    , songtype(songtype)
{
    const StartupPhase phase("song");
    globalLog->info("Loading song %s", file.getFullPath().c_str());
    const auto size = static_cast<uint64_t>(file.getSize());
    if (songtype == SONG_STREAM)
        handle = BASS_StreamCreateFile(true, file.getData(), 0, size, BASS_STREAM_PRESCAN);
    else
        handle = BASS_MusicLoad(true, file.getData(), 0, static_cast<uint32_t>(size), BASS_MUSIC_PRESCAN, 1);
    if (handle == 0)
        globalLog->error("Couldn't create stream: %s: %s", file.getFullPath().c_str(), BASS_ErrorGetReason());
    BASS_INFO info{};
    BASS_GetInfo(&info);
    latency = info.latency / 1000.0;
}

Song::Song(std::string path, double bpm, SongType songtype)
    : Song(std::move(path), bpm, songtype, 8)
{
}

// The channel is freed in the body, while the file's memory it plays from still exists: members
// are destroyed afterwards.
Song::~Song()
{
    if (handle == 0)
        return;
    // Every type but a stream was loaded as a module, so it is freed as one.
    const bool freed = songtype == SONG_STREAM ? BASS_StreamFree(handle) : BASS_MusicFree(handle);
    if (!freed)
        globalLog->error("Couldn't free stream");
}

void Song::play()
{
    if (!BASS_ChannelPlay(handle, false))
        globalLog->warning("Couldn't play channel in stream %d", static_cast<int>(handle));
}

void Song::pause()
{
    BASS_ChannelPause(handle);
}

void Song::stop()
{
    BASS_ChannelStop(handle);
}

void Song::toggle() { }

double Song::seek(double seconds)
{
    const uint64_t bytes = BASS_ChannelSeconds2Bytes(handle, seconds);
    BASS_ChannelSetPosition(handle, bytes, BASS_POS_BYTE);
    // With a latency of 0.05, seek(10) returns about 9.95.
    return getTime();
}

double Song::position()
{
    return BASS_ChannelBytes2Seconds(handle, BASS_ChannelGetPosition(handle, BASS_POS_BYTE));
}

double Song::getTime()
{
    return position() - latency;
}

double Song::getLength()
{
    return BASS_ChannelBytes2Seconds(handle, BASS_ChannelGetLength(handle, BASS_POS_BYTE));
}

double Song::getBPM()
{
    return bpm;
}

double Song::getBeat()
{
    // Negative until the position has passed the latency.
    return (bpm / 60.0) * (position() - latency);
}

double Song::getRow()
{
    return ((bpm / 60.0) * (position() - latency)) * rows_per_beat;
}

void Song::setRow(double row)
{
    // At 120 bpm and 8 rows per beat there are 16 rows a second, so row 32 seeks to 2.0 seconds.
    seek(row / ((bpm / 60.0) * rows_per_beat));
}
