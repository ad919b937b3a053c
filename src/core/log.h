// The engine's one diagnostic channel: four levels, the error level is fatal.
#pragma once

// printf checks of the log's formats. The archetype is the C runtime's the engine
// formats with: cmake/platform.cmake names MinGW's own (gnu_printf: C99 formats
// such as %zu) on Windows; elsewhere it is printf.
#ifndef BRASK_PRINTF_ARCHETYPE
#define BRASK_PRINTF_ARCHETYPE printf
#endif
#define BRASK_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(BRASK_PRINTF_ARCHETYPE, formatIndex, firstArgument)))

#include <cstdarg>
#include <memory>

class LogSink {
public:
    LogSink();
    virtual ~LogSink();

    void info(const char* format, ...) BRASK_PRINTF_FORMAT(2, 3);
    void debug(const char* format, ...) BRASK_PRINTF_FORMAT(2, 3);
    void warning(const char* format, ...) BRASK_PRINTF_FORMAT(2, 3);
    // Writes "ERROR: " and the message, shows the error box (when one is
    // installed and dialogs are allowed), then exit(1).
    [[noreturn]] void error(const char* format, ...) BRASK_PRINTF_FORMAT(2, 3);

    // Size of the formatting buffer; a message keeps at most kBufferSize - 1 characters.
    static constexpr int kBufferSize = 4096;

private:
    bool useColour();
    void writePrefixed(const char* colour, const char* prefix, const char* text, const char* lineEnd);
    int colourState = -1; // -1: not decided yet, 0: plain, 1: ANSI colours
};

// The log used by every part of the engine; created by the entry point.
extern std::unique_ptr<LogSink> globalLog;

// Shows a fatal error's text to a user who may not be watching standard error;
// none by default (a tool's errors go to standard error only). The platform
// layer's box is installed by the engine's entry point (platform/error_box.h).
using ErrorBox = void (*)(const char* message);
extern ErrorBox errorBox;

// True when a modal box may be shown: a display exists and BRASK_NO_DIALOGS is not 1.
bool dialogsAllowed();

// Formats into the log's fixed buffer (cut at kBufferSize - 1 characters).
// Exposed for the tests of the formatting rule.
void formatLogMessage(char (&buffer)[LogSink::kBufferSize], const char* format, va_list args);
