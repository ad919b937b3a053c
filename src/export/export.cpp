#include "export/export.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio/song.h"
#include "audio/song_audio.h"
#include "core/audio_format.h"
#include "core/clock.h"
#include "core/log.h"
#include "export/audio_feed.h"
#include "export/container.h"
#include "export/encoder.h"
#include "export/frame_accumulator.h"
#include "export/frame_reader.h"
#include "export/interruption.h"
#include "export/own_output.h"
#include "export/progress.h"
#include "fsys/replace_file.h"
#include "export/video_codec.h"
#include "fsys/system.h"
#include "platform/window.h"
#include "sync/fixed_step_player.h"
#include "sync/playable_demo.h"

namespace fs = std::filesystem;

namespace {

// Frames read back while later ones render: enough that mapping a buffer never
// waits for its copy.
constexpr int kReadbackDepth = 3;
constexpr int kInterruptedStatus = 130;
// After Ctrl+C, how long the encoder may take to finish the file before it is
// killed (a stopped or stalled encoder never would); a second Ctrl+C kills it at once.
constexpr int kGraceSeconds = 3;
// The AAC encoder's priming: its first packet starts this many samples before
// the first sample it was given.
constexpr int kAacPriming = 1024;
constexpr int kMaxSupersampling = 4;
constexpr int kMaxRenders = 64;

std::string formatted(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* pattern, ...)
{
    char text[1024];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// True once the encoder has had its chance to finish after Ctrl+C.
bool giveUpOnEncoder()
{
    return InterruptScope::pastGrace(kGraceSeconds);
}

// How the pictures of a video are encoded.
struct VideoSettings {
    const VideoCodec* codec;
    const VideoEncoder* encoder;
    int crf;
    std::string pixelFormat;
};

// ffmpeg's command line for a video written to `temporary`.
std::vector<std::string> encoderArguments(const std::string& path, const std::string& temporary, int width,
                                          int height, int fps, const VideoSettings& video, uint64_t skipped)
{
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    args.insert(args.end(),
                {"-f", "rawvideo", "-pix_fmt", "rgba", "-video_size",
                 std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(fps), "-i",
                 "pipe:" + std::to_string(Encoder::kVideoInput)});
    // The samples of a frame come only once its picture is written: ffmpeg must
    // not read ahead to learn about a stream whose format it is told.
    args.insert(args.end(),
                {"-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar",
                 std::to_string(kOutputSampleRate), "-ac", "2", "-i",
                 "pipe:" + std::to_string(Encoder::kAudioInput)});
    // OpenGL rows run bottom to top.
    args.insert(args.end(), {"-map", "0:v", "-map", "1:a", "-vf", "vflip", "-c:v", video.encoder->name});
    args.insert(args.end(), video.encoder->options.begin(), video.encoder->options.end());
    if (video.codec->maxCrf >= 0)
        args.insert(args.end(), {"-crf", std::to_string(video.crf >= 0 ? video.crf : video.codec->defaultCrf)});
    args.insert(args.end(), {"-pix_fmt", video.pixelFormat});
    if (video.codec->losslessSound)
        args.insert(args.end(), {"-c:a", "pcm_s16le"});
    else
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    const ExportContainer* container = exportContainerNamed(path);
    if (container->ending == ".mp4" && video.codec->mp4Tag)
        args.insert(args.end(), {"-tag:v", video.codec->mp4Tag});
    // Matroska has no room for the AAC encoder's priming before the first
    // picture: the sound is given from `skipped` (the priming's length) on,
    // that much later, so both streams start at 0 and stay together.
    if (container->ending == ".mkv" && skipped > 0)
        args.insert(args.end(), {"-af", "asetpts=PTS+" + std::to_string(skipped) + "/SR/TB"});
    for (const std::string& option : container->muxerArguments())
        args.push_back(option);
    args.push_back(temporary);
    return args;
}

// The picture of a frame in a picture export: numbered by frame of the timeline.
std::string pictureName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", frame);
    return name;
}

// Writes a new file whole (in the export's own temporary directory).
bool writeNewFile(const std::string& path, const std::string& bytes, std::string& error)
{
    std::FILE* file = fsys::openFile(path, "wb");
    const bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int code = errno;
    const bool closed = file && std::fclose(file) == 0;
    if (!ok || !closed)
        error = std::string("cannot write ") + path + ": " + std::strerror(ok ? errno : code);
    return ok && closed;
}

// The samples in the data chunk of a 16-bit stereo WAV file, or -1 when the
// file is cut short or is no such file.
int64_t wavSamples(const std::string& file)
{
    std::FILE* in = fsys::openFile(file, "rb");
    if (!in)
        return -1;
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    unsigned char header[12];
    int64_t samples = -1;
    if (!ec && std::fread(header, 1, sizeof header, in) == sizeof header && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        unsigned char chunk[8];
        while (std::fread(chunk, 1, sizeof chunk, in) == sizeof chunk) {
            const uint32_t length = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
            const long at = std::ftell(in);
            if (std::memcmp(chunk, "data", 4) == 0) {
                if (at >= 0 && static_cast<uintmax_t>(at) + length <= size)
                    samples = length / 4;
                break;
            }
            if (std::fseek(in, static_cast<long>(length + (length & 1)), SEEK_CUR) != 0)
                break;
        }
    }
    std::fclose(in);
    return samples;
}

// The video packets and the duration ffprobe finds in a video file; false when it cannot read it.
bool probeVideo(const std::string& file, int64_t& frames, int64_t& audioPackets, double& seconds)
{
    std::string text;
    if (!runProgram(kProbeProgram,
                    {"-v", "error", "-count_packets", "-show_entries", "stream=codec_type,nb_read_packets:format=duration",
                     "-of", "default=noprint_wrappers=1", file},
                    text))
        return false;
    frames = -1;
    audioPackets = -1;
    seconds = -1.0;
    std::string type;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "codec_type")
            type = value;
        else if (key == "nb_read_packets" && type == "video")
            frames = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "nb_read_packets" && type == "audio")
            audioPackets = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "duration")
            seconds = std::strtod(value.c_str(), nullptr);
    }
    return true;
}

// The first line of the encoder's messages that reports a fault. Some encoder
// libraries log on their own, whatever ffmpeg's log level (SVT-AV1 prints its
// configuration as "Svt[info]: ..." lines): those lines are not errors.
std::string firstLine(const std::string& text)
{
    size_t begin = 0;
    while ((begin = text.find_first_not_of(" \t\r\n", begin)) != std::string::npos) {
        const size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
        const std::string line = text.substr(begin, end - begin);
        if (line.rfind("Svt[info]", 0) != 0 && line.rfind("Svt[warn]", 0) != 0)
            return line;
        begin = end;
    }
    return "";
}

// A name beside `path` that does not exist yet: NAME.interrupted.EXT, then NAME.interrupted-2.EXT...
std::string besideName(const std::string& path, int attempt)
{
    const fs::path p(path);
    std::string name = p.stem().string() + ".interrupted";
    if (attempt > 1)
        name += "-" + std::to_string(attempt);
    return (p.parent_path() / (name + p.extension().string())).string();
}

} // namespace

// The export's hold on its output: the lock on the path, and whatever it made.
struct Export::Output {
    ~Output()
    {
        lock.release();
        // A directory made for pictures that never came goes too (only when empty).
        std::error_code ec;
        if (madeDirectory && !committed && fs::is_empty(directory, ec))
            fs::remove(directory, ec);
    }
    std::string directory; // where the output's files go
    fsys::FileLock lock;
    bool madeDirectory = false; // the pictures' directory was made by this export
    bool committed = false;
};

namespace {

double megabytes(uintmax_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

Export::Export(Window& window, FixedStepPlayer& player, std::string path)
    : window(window)
    , player(player)
    , path(std::move(path))
{
    const std::string& p = this->path;
    std::error_code ec;
    const ExportContainer* container = exportContainerFor(p);
    if (!container)
        throw ExportError(formatted("Can't export to %s: the name must end in %s, or name a directory", p.c_str(),
                                    exportContainerEndings().c_str()));
    kind = container->kind;

    // Pictures and sound alone are written by the engine itself; video needs ffmpeg.
    for (const char* program : {kEncoderProgram, kProbeProgram}) {
        if (kind == VIDEO && findOnPath(program).empty())
            throw ExportError(formatted("Can't export: %s not found on PATH (Debian package ffmpeg, installed by "
                                     "tools/install-deps.sh)",
                                     program));
    }

    output = std::make_unique<Output>();
    if (kind == PICTURES && !fs::is_directory(p, ec)) {
        output->madeDirectory = fs::create_directories(p, ec);
        if (ec)
            throw ExportError(formatted("Can't export to %s: %s", p.c_str(), ec.message().c_str()));
    }
    const fs::path target(p);
    output->directory = kind == PICTURES ? p : (target.has_parent_path() ? target.parent_path().string() : ".");
    // The lock: a file beside the output that this export holds for its whole
    // life. It also shows, before anything is rendered, that the directory
    // takes new files. Named like any temporary file, so a killed export's
    // lock is cleaned like its other leftovers.
    const std::string base = kind == PICTURES ? std::string("pictures") : target.filename().string();
    const std::string lockPath =
        (fs::path(output->directory) / ("." + base.substr(0, 200) + ".brask-tmp-export")).string();
    std::string error;
    bool busy = false;
    if (!output->lock.acquire(lockPath, error, busy)) {
        if (busy)
            throw ExportError(formatted("Can't export to %s: another export to it is running (it holds %s)",
                                        p.c_str(), lockPath.c_str()));
        // The reason without the lock's own name: the output's directory is what fails.
        const size_t colon = error.rfind(": ");
        throw ExportError(formatted("Can't export to %s: %s", p.c_str(),
                                    colon == std::string::npos ? error.c_str() : error.c_str() + colon + 2));
    }
    // What an export killed earlier left here goes now (the lock says it is not running).
    fsys::removeStaleTemporaries(output->directory);
    signals = std::make_unique<InterruptScope>();
    signals->removeOnEnd(output->lock.path());
}

Export::~Export()
{
    signals.reset();
    output.reset();
}

void Export::setFrames(int first, int end)
{
    firstFrame = first < 0 ? 0 : first;
    endFrame = end;
    segmentCount = 0;
}

void Export::setSegment(int index, int count)
{
    if (count < 1 || index < 0 || index >= count)
        throw ExportError(formatted("Can't export segment %d of %d: segments are numbered 0 to the count less one", index,
                         count));
    segmentIndex = index;
    segmentCount = count;
}

void Export::setSupersampling(int factor)
{
    const int width = window.getSettings().width;
    const int height = window.getSettings().height;
    if (factor < 1 || factor > kMaxSupersampling)
        throw ExportError(formatted("Can't export with supersampling %d: it must be 1 to %d", factor, kMaxSupersampling));
    if (width % factor != 0 || height % factor != 0)
        throw ExportError(formatted("Can't export with supersampling %d: the window (%d x %d) must be %d times the "
                         "picture's size",
                         factor, width, height, factor));
    const std::string problem = renderSizeProblem(width, height, currentGLSizeLimits());
    if (!problem.empty())
        throw ExportError(formatted("Can't export with supersampling %d: the renders' size %s", factor, problem.c_str()));
    supersampling = factor;
}

void Export::setMotionBlur(int count, double open)
{
    if (count < 1 || count > kMaxRenders || !(open >= 0.0 && open <= 1.0))
        throw ExportError(formatted("Can't export with %d renders per frame and shutter %g: the renders must be 1 to %d, "
                         "the shutter 0 to 1",
                         count, open, kMaxRenders));
    renders = count;
    shutter = open;
}

void Export::setVideoEncoding(const std::string& name, int quality, const std::string& format)
{
    const VideoCodec* chosen = findVideoCodec(name);
    if (!chosen)
        throw ExportError(formatted("Can't export with --codec %s: the codecs are %s", name.c_str(),
                         videoCodecNames(", ").c_str()));
    if (kind != VIDEO)
        return;
    if (chosen->matroskaOnly && exportContainerNamed(path)->ending != ".mkv")
        throw ExportError(formatted("Can't export %s with --codec %s: it is written in Matroska (.mkv) only", path.c_str(),
                         name.c_str()));
    if (quality > chosen->maxCrf)
        throw ExportError(formatted("Can't export with --codec %s --crf %d: its quality runs from 0 to %d", name.c_str(),
                         quality, chosen->maxCrf));
    const EncoderChoice choice = chooseEncoder(
        *chosen, format, [](const std::vector<std::string>& arguments) { return programOutput(kEncoderProgram, arguments); });
    if (!choice.encoder)
        throw ExportError(formatted("Can't export: %s", choice.error.c_str()));
    codec = chosen;
    videoEncoder = choice.encoder;
    crf = quality;
    pixelFormat = format;
}

int Export::pictureWidth() const
{
    return window.getSettings().width / supersampling;
}

int Export::pictureHeight() const
{
    return window.getSettings().height / supersampling;
}

void Export::frameRange(int& first, int& end)
{
    PlayableDemo* demo = player.getCurrentDemo();
    if (!demo)
        throw ExportError("Can't export: the player has no demo");
    const int total = player.frameCount();
    if (total == 0) {
        // Nothing between --from and the end: say which end.
        const double length = demo->getSong().getLength();
        if (player.getTo() < 0.0)
            throw ExportError(formatted("Can't export from %.3f s: the song is only %.3f s long", player.getFrom(),
                                        length));
        throw ExportError(formatted("Can't export from %.3f s to %.3f s: no frame starts in between",
                                    player.getFrom(), player.getTo()));
    }
    if (segmentCount > 0) {
        first = static_cast<int>(static_cast<int64_t>(total) * segmentIndex / segmentCount);
        end = static_cast<int>(static_cast<int64_t>(total) * (segmentIndex + 1) / segmentCount);
        if (first >= end)
            throw ExportError(formatted("Can't export segment %d of %d: the timeline has only %d frames",
                                        segmentIndex, segmentCount, total));
        return;
    }
    first = std::min(firstFrame, total);
    end = endFrame < 0 ? total : std::min(endFrame, total);
    if (first >= end)
        throw ExportError(formatted("Can't export frames %d to %d: the timeline has frames 0 to %d", firstFrame,
                                 endFrame < 0 ? total : endFrame, total - 1));
}

void Export::renderSubframe(int frame, int render)
{
    player.setSubframe(frame, shutter * render / renders);
    player.updateSyncParams(player.getRow(), *player.getParameterMap());
    player.draw();
    if (accumulator)
        accumulator->add(render == 0);
}

void Export::renderFrame(int frame)
{
    for (int render = 0; render < renders; ++render)
        renderSubframe(frame, render);
    if (accumulator)
        accumulator->resolve();
}

void Export::primeFrameState(int first)
{
    // A frame of the demo depends on the render before it (effects draw their
    // sky with the camera the previous frame's last pass left active). Drawing
    // the last render before the first frame, unseen, makes every exported
    // frame the same whether it starts a segment or follows its neighbour in a
    // whole run. With supersampling or motion blur the accumulator is made here.
    if ((supersampling > 1 || renders > 1) && !accumulator) {
        accumulator = std::make_unique<FrameAccumulator>(pictureWidth(), pictureHeight(), supersampling, renders);
        if (!accumulator->error().empty())
            throw ExportError(formatted("Can't export: %s", accumulator->error().c_str()));
    }
    renderSubframe(first - 1, renders - 1);
}

// Returns frames per second. The clock starts after the priming frame, and glFinish makes it
// include work the GPU still had queued: 300 frames in 2.5 s give 120.
double Export::renderOnly()
{
    int first = 0;
    int end = 0;
    frameRange(first, end);
    primeFrameState(first);
    const int64_t start = monotonicNanoseconds();
    for (int frame = first; frame < end; ++frame) {
        renderFrame(frame);
        SDL_GL_SwapWindow(window.getSDLWindow());
    }
    glFinish();
    return (end - first) / (static_cast<double>(monotonicNanoseconds() - start) / 1e9);
}

int Export::run()
{
    // A failed run lets go of the lock at once: the script that gets the error
    // may end the process without deleting the export.
    struct Release {
        std::unique_ptr<Output>& output;
        const int exceptions = std::uncaught_exceptions();
        ~Release()
        {
            if (std::uncaught_exceptions() > exceptions)
                output.reset();
        }
    } release{output};
    if (!output)
        throw ExportError(formatted("Can't export to %s again after it failed", path.c_str()));
    int first = 0;
    int end = 0;
    frameRange(first, end);
    PlayableDemo* demo = player.getCurrentDemo();
    const int total = player.frameCount();

    const int width = pictureWidth();
    const int height = pictureHeight();
    const int fps = player.getFps();
    // The first sample of frame n; the samples of a frame run up to the next one's.
    const int64_t startSample = std::llround(player.getFrom() * kOutputSampleRate);
    const auto sampleAt = [&](int frame) {
        return static_cast<uint64_t>(startSample + static_cast<int64_t>(frame) * kOutputSampleRate / fps);
    };
    // Matroska's AAC sound leaves out the encoder's priming (see
    // encoderArguments); not PCM (lossless codecs), which has none, nor a span
    // too short to give up that much.
    const bool aac = !(codec && codec->losslessSound);
    const uint64_t skipped = kind == VIDEO && aac && exportContainerNamed(path)->ending == ".mkv" &&
            sampleAt(end) - sampleAt(first) > 4 * kAacPriming
        ? kAacPriming
        : 0;

    // From here on Ctrl+C ends the export after the frame being drawn.
    if (!signals)
        signals = std::make_unique<InterruptScope>();
    signals->arm();
    std::string error;
    fsys::PendingFile temporary;
    if (!temporary.create(kind == PICTURES ? (fs::path(path) / "pictures").string() : path, error, kind == PICTURES))
        throw ExportError(formatted("Can't export to %s: %s", path.c_str(), error.c_str()));
    const std::string wavPath =
        kind == PICTURES ? (fs::path(temporary.temporaryPath()) / "audio.wav").string() : temporary.temporaryPath();
    SongAudio audio(demo->getSong());
    // Video goes through ffmpeg; pictures and sound are written here.
    std::unique_ptr<Encoder> encoder;
    std::unique_ptr<WavWriter> wav;
    if (kind == VIDEO) {
        // Without a choice, H.264 from libx264, as ever, without asking ffmpeg first.
        const VideoCodec* h264 = findVideoCodec("h264");
        const VideoSettings video = codec ? VideoSettings{codec, videoEncoder, crf, pixelFormat}
                                          : VideoSettings{h264, &h264->encoders.front(), -1, kDefaultPixelFormat};
        encoder = std::make_unique<Encoder>(
            kEncoderProgram, encoderArguments(path, temporary.temporaryPath(), width, height, fps, video, skipped),
            true, error);
        if (!encoder->running())
            throw ExportError(formatted("Can't export: %s", error.c_str()));
    } else {
        wav = std::make_unique<WavWriter>(wavPath, kOutputSampleRate, 2);
        if (!wav->isOpen())
            throw ExportError(formatted("Can't export to %s: %s", path.c_str(), wav->error().c_str()));
    }

    globalLog->info("Exporting frames %d to %d of %d (%d x %d, %d fps) to %s", first, end - 1, total, width,
                    height, fps, path.c_str());
    std::unique_ptr<AudioFeed> feedHolder =
        encoder ? std::make_unique<AudioFeed>(audio, sampleAt(first) + skipped, encoder->takeAudioDescriptor(),
                                              giveUpOnEncoder)
                : std::make_unique<AudioFeed>(
                      audio, sampleAt(first),
                      [&wav](const float* samples, size_t frames) { return wav->write(samples, frames); }, [] { });
    AudioFeed& feed = *feedHolder;
    std::string pictureError;
    std::string pictureBytes;
    Progress progress(end - first, stderr);
    int written = 0;
    bool encoderTookAll = true;
    if (kind == SOUND) {
        written = end - first;
    } else {
        primeFrameState(first);
        if (accumulator)
            globalLog->info("Each frame: %d render%s of %d x %d, averaged in linear light (shutter %g)", renders,
                            renders == 1 ? "" : "s", width * supersampling, height * supersampling, shutter);
        FrameReader reader(width, height, kReadbackDepth, accumulator ? accumulator->outputFramebuffer() : 0);
        const FrameReader::Sink sink = [&](const uint8_t* pixels, size_t size) {
            feed.release(sampleAt(first + written + 1));
            if (encoder ? !encoder->writeVideo(pixels, size, giveUpOnEncoder)
                        : !(encodePicture(pixels, width, height, pictureBytes, pictureError) &&
                            writeNewFile((fs::path(temporary.temporaryPath()) / pictureName(first + written)).string(),
                                         pictureBytes, pictureError)))
                return false;
            ++written;
            return true;
        };
        for (int frame = first; frame < end && encoderTookAll; ++frame) {
            if (signals->interrupted())
                break;
            renderFrame(frame);
            encoderTookAll = reader.capture(sink);
            SDL_GL_SwapWindow(window.getSDLWindow());
            progress.update(frame - first + 1);
        }
        if (encoderTookAll)
            encoderTookAll = reader.drain(sink);
    }
    progress.end();
    if (encoder)
        encoder->closeVideo();
    const bool soundTaken = feed.finish(sampleAt(first + written));
    int exitStatus = -1;
    const bool encoded = encoder ? encoder->finish(exitStatus, giveUpOnEncoder) : wav->finish();
    const std::string messages = encoder ? encoder->messages() : std::string();
    const bool interrupted = signals->interrupted();
    const double seconds = static_cast<double>(written) / fps;

    // Why the result cannot be kept; empty when it is complete.
    std::string cause;
    if (!encoder && (!encoderTookAll || !soundTaken || !encoded))
        cause = pictureError.empty() ? wav->error() : pictureError;
    else if (encoder && !encoded && exitStatus == 128 + 9 && interrupted)
        cause = formatted("ffmpeg did not finish the file within %d s", kGraceSeconds);
    else if (encoder && !encoded)
        cause = formatted("ffmpeg ended with status %d (its messages are above)", exitStatus);
    else if (!encoderTookAll || !soundTaken)
        cause = "ffmpeg stopped reading before the end (its messages are above)";
    else if (!firstLine(messages).empty())
        cause = "ffmpeg reported an error although it ended with status 0: " + firstLine(messages);
    else if (written > 0) {
        const int64_t samples = static_cast<int64_t>(sampleAt(first + written) - sampleAt(first));
        const std::string file = temporary.temporaryPath();
        if (kind == VIDEO) {
            int64_t frames = -1;
            int64_t audioPackets = -1;
            double duration = -1.0;
            if (!probeVideo(file, frames, audioPackets, duration))
                cause = "ffprobe cannot read the result";
            else if (frames != written)
                cause = formatted("the result holds %lld of %d frames", static_cast<long long>(frames), written);
            else if (audioPackets < 1 || std::fabs(duration - seconds) > 0.1 + 1.0 / fps)
                cause = formatted("the result lasts %.3f s instead of %.3f s", duration, seconds);
        } else {
            const int64_t got = wavSamples(wavPath);
            if (got != samples)
                cause = formatted("the sound holds %lld of %lld samples",
                                  static_cast<long long>(std::max<int64_t>(got, 0)), static_cast<long long>(samples));
            for (int frame = first; kind == PICTURES && cause.empty() && frame < first + written; ++frame) {
                const fs::path picture = fs::path(file) / pictureName(frame);
                std::error_code missing;
                if (!fs::is_regular_file(picture, missing) || fs::file_size(picture, missing) == 0)
                    cause = formatted("picture %s is missing from the result", pictureName(frame).c_str());
            }
        }
    }

    if (written == 0 && interrupted) {
        temporary.discard();
        globalLog->warning("Export interrupted before the first frame: nothing was written");
        return kInterruptedStatus;
    }
    if (!cause.empty()) {
        temporary.discard();
        if (interrupted) {
            globalLog->warning("Export interrupted (Ctrl+C), and %s; nothing was kept", cause.c_str());
            return kInterruptedStatus;
        }
        throw ExportError(formatted("Export to %s failed: %s; nothing was kept", path.c_str(), cause.c_str()));
    }

    // Commit: over the old file when complete; an interrupted export never
    // replaces a file that is already there, it goes beside it.
    std::string kept = path;
    std::error_code ec;
    uintmax_t bytes = 0;
    if (kind == PICTURES) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporary.temporaryPath(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        bool taken = false;
        for (const std::string& name : names)
            taken = taken || fs::exists(fs::symlink_status(fs::path(path) / name, ec));
        if (interrupted && taken) {
            for (int attempt = 1; kept == path && attempt < 100; ++attempt) {
                const std::string candidate = (fs::path(path) / (attempt == 1 ? std::string("interrupted")
                                                                               : "interrupted-" + std::to_string(attempt)))
                                                  .string();
                if (temporary.commitAs(candidate, false, error))
                    kept = candidate + "/";
            }
            if (kept == path)
                throw ExportError(formatted("Export to %s: cannot keep the interrupted export: %s", path.c_str(),
                                         error.c_str()));
            for (const std::string& name : names)
                bytes += fs::file_size(fs::path(kept) / name, ec);
        } else {
            // Everything on the disk first, then each file in place.
            if (!temporary.flush(error))
                throw ExportError(formatted("Export to %s failed: %s; nothing was kept", path.c_str(), error.c_str()));
            for (const std::string& name : names) {
                const std::string from = (fs::path(temporary.temporaryPath()) / name).string();
                const std::string to = (fs::path(path) / name).string();
                bytes += fs::file_size(from, ec);
                if (!fsys::renameFile(from, to))
                    throw ExportError(formatted("Can't rename %s to %s: %s", from.c_str(), to.c_str(),
                                             std::strerror(errno)));
            }
            fsys::syncDirectory(path, error);
            temporary.discard();
        }
    } else {
        const bool taken = fs::exists(fs::symlink_status(path, ec));
        bool committed = false;
        if (interrupted && taken) {
            for (int attempt = 1; !committed && attempt < 100; ++attempt) {
                kept = besideName(path, attempt);
                committed = temporary.commitAs(kept, false, error);
            }
        } else {
            committed = temporary.commit(error);
        }
        if (!committed)
            throw ExportError(formatted("Export to %s failed: %s; nothing was kept", path.c_str(), error.c_str()));
        bytes = fs::file_size(kept, ec);
    }

    output->committed = true;
    const double rate = written / std::max(progress.elapsed(), 1e-9);
    if (interrupted) {
        if (kept != path)
            globalLog->warning("Export interrupted (Ctrl+C): %s holds the first %d of %d frames (%.3f s) and "
                               "plays; %s was left as it was",
                               kept.c_str(), written, end - first, seconds, path.c_str());
        else
            globalLog->warning(
                "Export interrupted (Ctrl+C): %s holds the first %d of %d frames (%.3f s) and plays",
                path.c_str(), written, end - first, seconds);
        return kInterruptedStatus;
    }
    globalLog->info("Exported %s: %.3f s (%d frames at %d fps), %.1f MB, %.2f frames per second on average",
                    path.c_str(), seconds, written, fps, megabytes(bytes), rate);
    return 0;
}
