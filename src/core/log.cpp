#include "core/log.h"

#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::unique_ptr<LogSink> globalLog;
ErrorBox errorBox = nullptr;

namespace {
const char* const kYellow = "\033[93m";
const char* const kRed = "\033[91m";
const char* const kDefault = "\033[0m";
} // namespace

bool dialogsAllowed()
{
    const char* noDialogs = std::getenv("BRASK_NO_DIALOGS");
    if (noDialogs && std::strcmp(noDialogs, "1") == 0)
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void formatLogMessage(char (&buffer)[LogSink::kBufferSize], const char* format, va_list args)
{
    std::memset(buffer, 0, sizeof buffer);
    std::vsnprintf(buffer, sizeof buffer, format, args);
}

LogSink::LogSink() = default;
LogSink::~LogSink() = default;

bool LogSink::useColour()
{
    if (colourState < 0) {
        const char* noColor = std::getenv("NO_COLOR");
        colourState = (!(noColor && *noColor) && console::enableColour(stderr)) ? 1 : 0;
    }
    return colourState == 1;
}

// One write of prefix, text and line end; in colour, the line end comes before
// the colour is reset, as a console shows it.
void LogSink::writePrefixed(const char* colour, const char* prefix, const char* text, const char* lineEnd)
{
    if (useColour())
        std::fprintf(stderr, "%s%s%s%s%s", colour, prefix, text, lineEnd, kDefault);
    else
        std::fprintf(stderr, "%s%s%s", prefix, text, lineEnd);
}

void LogSink::info(const char* format, ...)
{
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    formatLogMessage(buffer, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", buffer);
}

void LogSink::debug(const char* format, ...)
{
    // Debug messages are discarded in the release engine; the arguments are
    // still not evaluated into text, so a debug call costs next to nothing.
    (void)format;
}

void LogSink::warning(const char* format, ...)
{
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    formatLogMessage(buffer, format, args);
    va_end(args);
    writePrefixed(kYellow, "WARNING: ", buffer, "\n");
}

void LogSink::error(const char* format, ...)
{
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    formatLogMessage(buffer, format, args);
    va_end(args);
    writePrefixed(kRed, "ERROR: ", buffer, "");
    std::fflush(stderr);
    if (errorBox && dialogsAllowed())
        errorBox(buffer);
    std::exit(1);
}
