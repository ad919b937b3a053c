#include "export/export.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "audio/song.h"
#include "audio/song_audio.h"
#include "core/audio_format.h"
#include "core/clock.h"
#include "core/log.h"
#include "export/audio_feed.h"
#include "export/encoder.h"
#include "export/frame_accumulator.h"
#include "export/frame_reader.h"
#include "export/interruption.h"
#include "export/own_output.h"
#include "export/progress.h"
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
constexpr int kMaxSupersampling = 4;
constexpr int kMaxRenders = 64;

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Where the encoder writes while it works; renamed to the final name when done.
std::string temporaryPath(Export::Kind kind, const std::string& path)
{
    return kind == Export::PICTURES ? (fs::path(path) / "audio.wav.part").string() : path + ".part";
}

// How the pictures of a video are encoded.
struct VideoSettings {
    const VideoCodec* codec;
    const VideoEncoder* encoder;
    int crf;
    std::string pixelFormat;
};

std::vector<std::string> encoderArguments(Export::Kind kind, const std::string& path, int width, int height,
                                          int fps, const VideoSettings& video)
{
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    if (kind != Export::SOUND) {
        args.insert(args.end(),
                    {"-f", "rawvideo", "-pix_fmt", "rgba", "-video_size",
                     std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(fps),
                     "-i", "pipe:" + std::to_string(Encoder::kVideoInput)});
    }
    // The samples of a frame come only once its picture is written: ffmpeg must
    // not read ahead to learn about a stream whose format it is told.
    args.insert(args.end(),
                {"-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar",
                 std::to_string(kOutputSampleRate), "-ac", "2", "-i",
                 "pipe:" + std::to_string(Encoder::kAudioInput)});
    const std::string temporary = temporaryPath(kind, path);
    switch (kind) {
    case Export::VIDEO:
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
        if (endsWith(path, ".mp4")) {
            if (video.codec->mp4Tag)
                args.insert(args.end(), {"-tag:v", video.codec->mp4Tag});
            args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
        } else
            args.insert(args.end(), {"-f", "matroska"});
        break;
    case Export::PICTURES:
    case Export::SOUND:
        break; // written by the engine itself (own_output.h)
    }
    args.push_back(temporary);
    return args;
}

// The picture of a frame in a picture export: numbered by frame of the timeline.
std::string picturePath(const std::string& directory, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", frame);
    return (fs::path(directory) / name).string();
}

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
    if (endsWith(p, "/") || fs::is_directory(p, ec))
        kind = PICTURES;
    else if (endsWith(p, ".mp4") || endsWith(p, ".mkv"))
        kind = VIDEO;
    else if (endsWith(p, ".wav"))
        kind = SOUND;
    else
        globalLog->error(
            "Can't export to %s: the name must end in .mp4, .mkv, .wav or /, or name a directory", p.c_str());

    // Pictures and sound alone are written by the engine itself; video needs ffmpeg.
    if (kind == VIDEO && findOnPath(kEncoderProgram).empty())
        globalLog->error("Can't export: %s not found on PATH (Debian package ffmpeg, installed by "
                         "tools/install-deps.sh)",
                         kEncoderProgram);

    if (kind == PICTURES && !fs::is_directory(p, ec)) {
        fs::create_directories(p, ec);
        if (ec)
            globalLog->error("Can't export to %s: %s", p.c_str(), ec.message().c_str());
    }
    // Find out now, not after rendering, whether the file can be written.
    const std::string probe = temporaryPath(kind, p);
    std::FILE* file = fsys::openFile(probe, "wb");
    if (!file)
        globalLog->error("Can't export to %s: %s", probe.c_str(), std::strerror(errno));
    std::fclose(file);
    fsys::removeFile(probe);
}

Export::~Export() = default;

void Export::setFrames(int first, int end)
{
    firstFrame = first < 0 ? 0 : first;
    endFrame = end;
    segmentCount = 0;
}

void Export::setSegment(int index, int count)
{
    if (count < 1 || index < 0 || index >= count)
        globalLog->error("Can't export segment %d of %d: segments are numbered 0 to the count less one", index,
                         count);
    segmentIndex = index;
    segmentCount = count;
}

void Export::setSupersampling(int factor)
{
    const int width = window.getSettings().width;
    const int height = window.getSettings().height;
    if (factor < 1 || factor > kMaxSupersampling)
        globalLog->error("Can't export with supersampling %d: it must be 1 to %d", factor, kMaxSupersampling);
    if (width % factor != 0 || height % factor != 0)
        globalLog->error("Can't export with supersampling %d: the window (%d x %d) must be %d times the "
                         "picture's size",
                         factor, width, height, factor);
    const std::string problem = renderSizeProblem(width, height, currentGLSizeLimits());
    if (!problem.empty())
        globalLog->error("Can't export with supersampling %d: the renders' size %s", factor, problem.c_str());
    supersampling = factor;
}

void Export::setMotionBlur(int count, double open)
{
    if (count < 1 || count > kMaxRenders || !(open >= 0.0 && open <= 1.0))
        globalLog->error("Can't export with %d renders per frame and shutter %g: the renders must be 1 to %d, "
                         "the shutter 0 to 1",
                         count, open, kMaxRenders);
    renders = count;
    shutter = open;
}

void Export::setVideoEncoding(const std::string& name, int quality, const std::string& format)
{
    const VideoCodec* chosen = findVideoCodec(name);
    if (!chosen)
        globalLog->error("Can't export with --codec %s: the codecs are %s", name.c_str(),
                         videoCodecNames(", ").c_str());
    if (kind != VIDEO)
        return;
    if (chosen->matroskaOnly && !endsWith(path, ".mkv"))
        globalLog->error("Can't export %s with --codec %s: it is written in Matroska (.mkv) only", path.c_str(),
                         name.c_str());
    if (quality > chosen->maxCrf)
        globalLog->error("Can't export with --codec %s --crf %d: its quality runs from 0 to %d", name.c_str(),
                         quality, chosen->maxCrf);
    const EncoderChoice choice = chooseEncoder(
        *chosen, format, [](const std::vector<std::string>& arguments) { return programOutput(kEncoderProgram, arguments); });
    if (!choice.encoder)
        globalLog->error("Can't export: %s", choice.error.c_str());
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

std::string Export::finalPath() const
{
    return kind == PICTURES ? (fs::path(path) / "audio.wav").string() : path;
}

void Export::frameRange(int& first, int& end)
{
    if (!player.getCurrentDemo())
        globalLog->error("Can't export: the player has no demo");
    const int total = player.frameCount();
    if (segmentCount > 0) {
        first = static_cast<int>(static_cast<int64_t>(total) * segmentIndex / segmentCount);
        end = static_cast<int>(static_cast<int64_t>(total) * (segmentIndex + 1) / segmentCount);
        if (first >= end)
            globalLog->error("Can't export segment %d of %d: the timeline has only %d frames", segmentIndex,
                             segmentCount, total);
        return;
    }
    first = std::min(firstFrame, total);
    end = endFrame < 0 ? total : std::min(endFrame, total);
    if (first >= end)
        globalLog->error("Can't export frames %d to %d: the timeline has frames 0 to %d", firstFrame,
                         endFrame < 0 ? total : endFrame, total - 1);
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
            globalLog->error("Can't export: %s", accumulator->error().c_str());
    }
    renderSubframe(first - 1, renders - 1);
}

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

    const std::string temporary = temporaryPath(kind, path);
    InterruptScope signals;
    SongAudio audio(demo->getSong());
    std::string error;
    // Video goes through ffmpeg; pictures and sound are written here.
    std::unique_ptr<Encoder> encoder;
    std::unique_ptr<WavWriter> wav;
    if (kind == VIDEO) {
        // Without a choice, H.264 from libx264, as ever, without asking ffmpeg first.
        const VideoCodec* h264 = findVideoCodec("h264");
        const VideoSettings video = codec ? VideoSettings{codec, videoEncoder, crf, pixelFormat}
                                          : VideoSettings{h264, &h264->encoders.front(), -1, kDefaultPixelFormat};
        encoder = std::make_unique<Encoder>(kEncoderProgram, encoderArguments(kind, path, width, height, fps, video),
                                            true, error);
        if (!encoder->running())
            globalLog->error("Can't export: %s", error.c_str());
    } else {
        wav = std::make_unique<WavWriter>(temporary, kOutputSampleRate, 2);
        if (!wav->isOpen())
            globalLog->error("Can't export to %s: %s", temporary.c_str(), wav->error().c_str());
    }

    globalLog->info("Exporting frames %d to %d of %d (%d x %d, %d fps) to %s", first, end - 1, total, width,
                    height, fps, path.c_str());
    std::unique_ptr<AudioFeed> feedHolder =
        encoder ? std::make_unique<AudioFeed>(audio, sampleAt(first), encoder->takeAudioDescriptor())
                : std::make_unique<AudioFeed>(
                      audio, sampleAt(first),
                      [&wav](const float* samples, size_t frames) { return wav->write(samples, frames); }, [] { });
    AudioFeed& feed = *feedHolder;
    std::string pictureError;
    Progress progress(end - first, stderr);
    int written = 0;
    bool encoderTookAll = true;
    bool interrupted = false;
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
            if (encoder ? !encoder->writeVideo(pixels, size)
                        : !writePicture(picturePath(path, first + written), pixels, width, height, pictureError))
                return false;
            ++written;
            return true;
        };
        for (int frame = first; frame < end && encoderTookAll; ++frame) {
            if (signals.interrupted()) {
                interrupted = true;
                break;
            }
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
    const bool encoded = encoder ? encoder->finish(exitStatus) : wav->finish();

    std::error_code ec;
    if (!encoder && (!encoderTookAll || !soundTaken || !encoded)) {
        fs::remove(temporary, ec);
        globalLog->error("Export to %s failed: %s; nothing was kept", path.c_str(),
                         (pictureError.empty() ? wav->error() : pictureError).c_str());
    }
    if (!encoderTookAll || !soundTaken || !encoded) {
        fs::remove(temporary, ec);
        globalLog->error(
            "Export to %s failed: ffmpeg ended with status %d (its messages are above); nothing was "
            "kept",
            path.c_str(), exitStatus);
    }
    if (written == 0) {
        fs::remove(temporary, ec);
        globalLog->warning("Export interrupted before the first frame: nothing was written");
        return kInterruptedStatus;
    }
    fs::rename(temporary, finalPath(), ec);
    if (ec)
        globalLog->error("Can't rename %s to %s: %s", temporary.c_str(), finalPath().c_str(),
                         ec.message().c_str());

    uintmax_t bytes = fs::file_size(finalPath(), ec);
    if (kind == PICTURES) {
        for (int frame = first; frame < first + written; ++frame)
            bytes += fs::file_size(picturePath(path, frame), ec);
    }
    const double seconds = static_cast<double>(written) / fps;
    const double rate = written / std::max(progress.elapsed(), 1e-9);
    if (interrupted) {
        globalLog->warning(
            "Export interrupted (Ctrl+C): %s holds the first %d of %d frames (%.3f s) and plays",
            path.c_str(), written, end - first, seconds);
        return kInterruptedStatus;
    }
    globalLog->info("Exported %s: %.3f s (%d frames at %d fps), %.1f MB, %.2f frames per second on average",
                    path.c_str(), seconds, written, fps, megabytes(bytes), rate);
    return 0;
}
