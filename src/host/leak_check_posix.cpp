/*
 * Walks a colon-separated list of driver directories, those from LIBGL_DRIVERS_PATH first, and
 * stops at the first software driver that loads; without AddressSanitizer the function is empty.
 */
#include "host/leak_check.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <cstdlib>
#include <string>

void pinGLDriverForLeakCheck()
{
    std::string dirs = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib/dri";
    if (const char* custom = std::getenv("LIBGL_DRIVERS_PATH"))
        dirs = std::string(custom) + ":" + dirs;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (const char* name : {"swrast_dri.so", "kms_swrast_dri.so"}) {
            const std::string path = dir + "/" + name;
            // RTLD_NODELETE keeps the library mapped through later dlclose calls, so the handle
            // can be dropped.
            if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE))
                return;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}
#else
void pinGLDriverForLeakCheck() { }
#endif
