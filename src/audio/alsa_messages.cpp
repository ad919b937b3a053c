#include "audio/alsa_messages.h"

#include <SDL.h>

namespace {

// ALSA's snd_lib_error_handler_t, and snd_lib_error_set_handler, which takes
// null for ALSA's own handler (the one that prints). The library is reached the
// way SDL reaches it, by name at run time, so a machine without it still runs.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                              ...);
using SetErrorHandler = int (*)(ErrorHandler);

void dropMessage(const char*, int, const char*, int, const char*, ...) { }

void setHandler(void* library, ErrorHandler handler)
{
    if (!library)
        return;
    if (auto set = reinterpret_cast<SetErrorHandler>(SDL_LoadFunction(library, "snd_lib_error_set_handler")))
        set(handler);
}

} // namespace

AlsaMessagesMuted::AlsaMessagesMuted()
    : library(SDL_LoadObject("libasound.so.2"))
{
    setHandler(library, dropMessage);
}

AlsaMessagesMuted::~AlsaMessagesMuted()
{
    setHandler(library, nullptr);
    if (library)
        SDL_UnloadObject(library);
}
