// Text typed into the launch dialog's resolution field. Any text parses
// without harm, and "WxH" of any two ints reads back as those numbers.
#include "host/launch_dialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = -7, height = -7;
    parseResolution(std::string(reinterpret_cast<const char*>(data), size), width, height);

    if (size >= 8) {
        int32_t w = 0, h = 0;
        std::memcpy(&w, data, 4);
        std::memcpy(&h, data + 4, 4);
        const std::string typed = std::to_string(w) + "x" + std::to_string(h) +
            std::string(reinterpret_cast<const char*>(data) + 8, size - 8);
        // What follows the height may extend it only if it starts with a digit.
        if (size > 8 && data[8] >= '0' && data[8] <= '9')
            return 0;
        int readWidth = 0, readHeight = 0;
        parseResolution(typed, readWidth, readHeight);
        if (readWidth != w || readHeight != h)
            std::abort();
    }
    return 0;
}
