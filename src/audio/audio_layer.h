// The engine's audio layer: one output device and the channels that play on it,
// each a sample stream or a tracker module decoded from memory. The song and
// the system start-up use it through these calls only.
//
// Output format. Everything plays at 44100 Hz, stereo, 32-bit float samples.
// Channel positions and lengths are byte counts in that format: 8 bytes per
// frame, 352800 bytes per second, whatever the file's own rate or sample type.
// Byte positions handed in are rounded down to whole frames.
//
// Positions. A channel's position is its decoding position: the frame being
// handed to the device now. Between two device callbacks it advances smoothly
// with the monotonic clock (it never gets ahead of what was decoded, nor of the
// real time since the channel last started or moved), so reading it once a
// frame gives no steps the size of an audio buffer. What is heard lags
// it by the latency that BASS_GetInfo reports.
//
// Threads. The calls belong to one thread (the engine's main thread); the device
// mixes on its own thread, and everything both touch is guarded inside the layer.
// Errors are kept per thread: BASS_ErrorGetCode tells why the last call failed.
#pragma once

#include <cstdint>

#include "core/audio_format.h"

// Answers of BASS_ErrorGetCode.
enum AudioErrorCode : int {
    AUDIO_OK = 0,
    AUDIO_ERROR_NOT_INITIALISED = 1,     // BASS_Init has not run, or BASS_Free has
    AUDIO_ERROR_ALREADY_INITIALISED = 2, // BASS_Init while the device is open
    AUDIO_ERROR_BAD_PARAMETER = 3,
    AUDIO_ERROR_BAD_HANDLE = 4,     // no such channel (or one of the other kind)
    AUDIO_ERROR_UNKNOWN_FORMAT = 5, // the data is no file the decoder reads
    AUDIO_ERROR_BAD_POSITION = 6,   // beyond the channel's end
    AUDIO_ERROR_BAD_DEVICE = 7,
    AUDIO_ERROR_NOT_PLAYING = 8,   // pausing a channel that does not play
    AUDIO_ERROR_NOT_AVAILABLE = 9, // a feature this layer does not offer
};

// The output format described above.
constexpr uint32_t AUDIO_OUTPUT_RATE = kOutputSampleRate;
constexpr uint32_t AUDIO_FRAME_BYTES = kOutputFrameBytes;

// Version: the high 16 bits are the interface level (2.4), the low 16 the build.
constexpr uint32_t AUDIO_LAYER_VERSION = 0x02040001;

// BASS_Init flag: measure the output latency. The layer always knows it, so the
// flag is accepted and changes nothing.
constexpr uint32_t BASS_DEVICE_LATENCY = 0x100;
// Creation flags: scan the whole file so length and seeking are exact. Stream
// lengths are exact anyway except for MPEG audio, which the flag makes the
// layer count by decoding; module lengths are always computed.
constexpr uint32_t BASS_STREAM_PRESCAN = 0x20000;
constexpr uint32_t BASS_MUSIC_PRESCAN = 0x20000;
// The one position mode: bytes of the output format.
constexpr uint32_t BASS_POS_BYTE = 0;

// What BASS_GetInfo tells about the open device.
struct BASS_INFO {
    uint32_t latency;      // ms from the decoding position to what is heard
    uint32_t freq;         // output rate (AUDIO_OUTPUT_RATE)
    uint32_t bufferFrames; // frames the device takes per callback
    bool silent;           // true for the silent device (nothing is heard)
};

// Opens the output: `device` -1 is the default device (the silent device when
// there is no usable one), 0 the silent device. `freq` must be 44100. `window`
// and `clsid` are not used. BRASK_SILENT_AUDIO=1 makes -1 mean the silent device.
bool BASS_Init(int device, uint32_t freq, uint32_t flags, void* window, const void* clsid);
// Closes the output and frees every channel.
bool BASS_Free();
uint32_t BASS_GetVersion();
int BASS_ErrorGetCode();
// Why the last call on this thread failed, as text: the decoder's own reason
// where it gave one ("libsndfile: ...", "libopenmpt: ..."), otherwise what the
// code means. Valid until the next call of the layer on this thread.
const char* BASS_ErrorGetReason();
bool BASS_GetInfo(BASS_INFO* info);

// A sample stream from `length` bytes at `file` + `offset`; 0 on failure. Only
// memory is supported (`mem` true). The layer plays from its own copy of the
// bytes, so the caller's may go as soon as this returns.
uint32_t BASS_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags);
// A tracker module from memory, as above (the bytes are not needed after the
// call); `freq` is not used (modules render at the output rate).
uint32_t BASS_MusicLoad(bool mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags,
                        uint32_t freq);
bool BASS_StreamFree(uint32_t handle);
bool BASS_MusicFree(uint32_t handle);

// Starts playback: from the current position, or from the start with `restart`.
// A channel that reached its end stays there unless restarted or moved.
bool BASS_ChannelPlay(uint32_t handle, bool restart);
// Halts a playing channel; playing again continues from the same position.
bool BASS_ChannelPause(uint32_t handle);
// Halts the channel whatever its state; the position stays where it is.
bool BASS_ChannelStop(uint32_t handle);

// Position and length in bytes (mode BASS_POS_BYTE); all bits set on failure.
uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode);
uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode);
// Moves the decoding position, exact to the frame; fails beyond the length.
bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode);

// Conversions between bytes and seconds of the output format. Seconds are
// rounded to the nearest frame; a negative or non-finite time fails (all bits
// set), as does a bad handle (-1.0 seconds).
double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos);
uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double pos);
