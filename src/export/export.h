// Export of a demo to a file: every frame of a fixed-step player's timeline
// rendered offscreen, read back and encoded together with the song's own
// samples for exactly the same span: video by ffmpeg, pictures (PNG) and sound
// (WAV) by the engine itself (own_output.h), so those need no ffmpeg.
//
// The output follows the path: NAME.mp4 (H.264 and AAC), NAME.mkv (the same in
// Matroska), a directory (an existing one or a name ending in "/") receives
// numbered PNG files (000000.png..., numbered by frame of the timeline) and
// audio.wav, NAME.wav receives the sound alone.
//
// An export only ever commits a complete file: it is written as a temporary
// file beside it (fsys::PendingFile; pictures into a temporary directory), and
// only when every write succeeded (for video: ffmpeg ended with status 0 and
// printed no error) and the result holds every frame and the whole duration
// (ffprobe counts a video's frames) is it renamed over NAME. On any failure the previous NAME stays as it was and
// the temporary files go. The export holds a lock on NAME for its whole life,
// so a second export to the same NAME is refused.
//
// Ctrl+C (SIGINT) or SIGTERM: before the first frame is rendered (while the
// script still loads) the process ends at once with status 130; while
// rendering, the frames rendered so far become a playable file, NAME itself
// when there was none, otherwise a new file beside it (NAME.interrupted.EXT),
// and run() answers 130. An encoder that does not finish within a few seconds
// of the signal (stopped, stalled) is killed and nothing is kept.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

class Window;
class FixedStepPlayer;
class InterruptScope;

// Why an export could not start or did not complete: what() is the message for
// the user, naming the file and the cause.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FrameAccumulator;
struct VideoCodec;
struct VideoEncoder;

class Export {
public:
    enum Kind { VIDEO, PICTURES, SOUND };

    // The picture size is the window's. A path the engine cannot write, a
    // missing ffmpeg or ffprobe for a video, or another export to the same
    // path that is still running throws ExportError here, before anything is
    // rendered.
    Export(Window& window, FixedStepPlayer& player, std::string path);
    ~Export();
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

    // Only frames [first, end) of the player's timeline; end -1: to its end.
    void setFrames(int first, int end);
    // Only part `index` of `count` equal parts of the timeline (0 <= index < count):
    // frames total * index / count to total * (index + 1) / count. Replaces setFrames.
    void setSegment(int index, int count);

    // Supersampling: the window is `factor` (1 to 4) times the picture's size
    // each way, and each render is reduced to the picture's size (see
    // FrameAccumulator). A window whose size is no multiple of the factor, or
    // one past the GL's limits, is a fatal error here.
    void setSupersampling(int factor);
    // Motion blur: each picture the average of `renders` (1 to 64) renders at
    // song times spread evenly over the first `shutter` (0 to 1) of its frame
    // interval: frame n's render i shows from + (n + shutter * i / renders) / fps.
    // One render is the frame's own time, as without motion blur.
    void setMotionBlur(int renders, double shutter);
    // The video codec (see video_codec.h; default h264), its quality (the
    // encoder's -crf; -1: the codec's default) and pixel format (default
    // yuv420p). A codec or format this ffmpeg cannot write is a fatal error here.
    void setVideoEncoding(const std::string& codec, int crf, const std::string& pixelFormat);
    // Renders and encodes; 0 when the file is complete, 130 when Ctrl+C stopped
    // it (see above). Throws ExportError when the export failed, after its
    // temporary files were removed.
    int run();

    // Renders the same frames as run(), without reading them back or encoding
    // them; answers the rate in frames per second (what rendering alone allows).
    double renderOnly();

    Kind getKind() const { return kind; }

private:
    struct Output;

    // The frames run() renders: [first, end) of the player's timeline; throws when empty.
    void frameRange(int& first, int& end);
    void renderFrame(int frame);
    // Renders frame `frame`'s render `render` and, with an accumulator, adds it.
    void renderSubframe(int frame, int render);
    void primeFrameState(int first);
    // The pictures' size: the window's, divided by the supersampling factor.
    int pictureWidth() const;
    int pictureHeight() const;

    Window& window;
    FixedStepPlayer& player;
    std::string path;
    Kind kind;
    int firstFrame = 0;
    int endFrame = -1;
    std::unique_ptr<Output> output;
    std::unique_ptr<InterruptScope> signals;
    int segmentIndex = 0;
    int segmentCount = 0; // 0: no segment, the frames of setFrames
    int supersampling = 1;
    int renders = 1;
    double shutter = 0.5;
    const VideoCodec* codec = nullptr;
    const VideoEncoder* videoEncoder = nullptr;
    int crf = -1;
    std::string pixelFormat;
    // Only with supersampling or motion blur; created by run() and renderOnly().
    std::unique_ptr<FrameAccumulator> accumulator;
};

// The program that encodes: "ffmpeg", found on PATH.
inline constexpr const char* kEncoderProgram = "ffmpeg";
// The program that checks the result: "ffprobe", from the same package.
inline constexpr const char* kProbeProgram = "ffprobe";
