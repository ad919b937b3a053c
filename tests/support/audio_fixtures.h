// Small audio files made in code for the audio tests and benchmarks.
#pragma once

#include <string>

namespace audio_fixtures {

// Writes a sound file with libsndfile (format as SF_FORMAT_* bits) of `frames`
// frames. Every channel carries the same ramp, sample i = rampValue(i, frames),
// so a decoder's output shows which source frame it came from.
void writeSoundFile(const std::string& path, long frames, int rate, int channels, int format);
float rampValue(long frame, long frames);
// A 44.1 kHz stereo WAV file of `seconds` of silence.
void writeSilence(const std::string& path, double seconds);

// A four-channel ProTracker module ("M.K."): `orders` entries of one pattern
// that plays `rows` rows (a pattern break ends it) at speed 6, tempo 125, so
// each row lasts 0.12 s and the module orders * rows * 0.12 s.
std::string makeModule(int orders, int rows);
void writeModule(const std::string& path, int orders, int rows);

} // namespace audio_fixtures
