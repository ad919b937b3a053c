// Writes the music of the audio script tests into a directory:
// song.wav (3 s, 44100 Hz stereo), song.mod (2 orders of 8 rows, 1.92 s) and
// noise.txt (not audio).
#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/audio_fixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    audio_fixtures::writeSoundFile(dir + "/song.wav", 3 * 44100, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    audio_fixtures::writeModule(dir + "/song.mod", 2, 8);
    std::ofstream(dir + "/noise.txt") << "This is a text file, not music.\n";
    return 0;
}
