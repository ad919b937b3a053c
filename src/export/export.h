// Export of a demo to a file: every frame of a fixed-step player's timeline
// rendered offscreen, read back and encoded together with the song's own
// samples for exactly the same span: video by ffmpeg, pictures (PNG) and sound
// (WAV) by the engine itself (own_output.h), so those need no ffmpeg.
//
// The output follows the path: NAME.mp4 (H.264 and AAC), NAME.mkv (the same in
// Matroska), a directory (an existing one or a name ending in "/") receives
// numbered PNG files (000000.png..., numbered by frame of the timeline) and
// audio.wav, NAME.wav receives the sound alone. Files are written under a
// temporary name and renamed when complete, so a failed export never leaves a
// file that looks finished.
#pragma once

#include <memory>
#include <string>

class Window;
class FixedStepPlayer;

class Export {
public:
    enum Kind { VIDEO, PICTURES, SOUND };

    // The picture size is the window's. A path the engine cannot write, or a
    // missing ffmpeg for a video, is a fatal error here, before anything is rendered.
    Export(Window& window, FixedStepPlayer& player, std::string path);
    ~Export();
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

    // Only frames [first, end) of the player's timeline; end -1: to its end.
    void setFrames(int first, int end);
    // Renders and encodes; 0 when the file is complete, 130 when Ctrl+C stopped
    // it (the file then holds what was rendered and plays). An encoder failure
    // is a fatal error, after the partial output was removed.
    int run();

    // Renders the same frames as run(), without reading them back or encoding
    // them; answers the rate in frames per second (what rendering alone allows).
    double renderOnly();

    Kind getKind() const { return kind; }

private:
    std::string finalPath() const;
    // The frames run() renders: [first, end) of the player's timeline; fatal when empty.
    void frameRange(int& first, int& end);
    void renderFrame(int frame);
    void primeFrameState(int first);

    Window& window;
    FixedStepPlayer& player;
    std::string path;
    Kind kind;
    int firstFrame = 0;
    int endFrame = -1;
};

// The program that encodes: "ffmpeg", found on PATH.
inline constexpr const char* kEncoderProgram = "ffmpeg";
