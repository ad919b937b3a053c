// Script commands of the music and clock: system start-up and shut-down, the
// process clock, and Song.

%{
#include "core/clock.h"
#include "audio/audio_system.h"
#include "core/run_mode.h"
#include "audio/song.h"
%}

void initializeSystem();
void audioInit();
void cleanupSystem();
double getTime();
bool debugModeEnabled();

class Song {
public:
    enum SongType { SONG_STREAM = 0, SONG_TRACKER = 1 };

    Song(std::string path, double bpm, Song::SongType songtype, int rows_per_beat);
    Song(std::string path, double bpm, Song::SongType songtype);
    virtual ~Song();
    void play();
    void pause();
    void stop();
    void toggle();
    double seek(double seconds);
    double getTime();
    double getLength();
    double getBPM();
    double getBeat();
    double getRow();
    void setRow(double row);
};
