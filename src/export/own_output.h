// The outputs the engine writes itself, with no encoder program: numbered PNG
// pictures and WAV sound (16-bit PCM), the same on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// One picture of `width` x `height` RGBA pixels, bottom row first (as OpenGL
// reads them back), written to `path` as an 8-bit RGB PNG, top row first; the
// alpha is dropped. The file is replaced at once (fsys::replaceFile), never seen
// half written. False with a reason when it fails.
bool writePicture(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error);
// The same picture as the bytes of a PNG file, for a file the caller writes.
bool encodePicture(const uint8_t* pixels, int width, int height, std::string& bytes, std::string& error);

// A WAV file of interleaved float samples, written as 16-bit PCM as ffmpeg
// converts them (rounded to nearest, clipped); the sizes in the header are
// written when it is finished.
class WavWriter {
public:
    WavWriter(const std::string& path, int sampleRate, int channels);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False (with error() set) when the file could not be created.
    bool isOpen() const { return file != nullptr; }
    bool write(const float* samples, size_t frames);
    // Completes the header and closes the file; false when any write failed.
    bool finish();
    const std::string& error() const { return failure; }

private:
    bool fail(const std::string& what);

    std::string path;
    std::FILE* file = nullptr;
    int channels;
    uint64_t dataBytes = 0;
    std::string failure;
};
